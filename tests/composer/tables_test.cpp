// The descriptor and value-kind tables and their lookups.
#include <gtest/gtest.h>

#include <set>

#include "dialogs/composer/composertables.h"

namespace vc {
namespace {

// Walks each descriptor and each of its entries, so a misspelt kind name or a missing label in the
// table fails with the caption and entry number. The kinds met are collected to show that the kind
// table is really used.
TEST(ComposerTables, EveryEntryNamesAKnownKindAndGroupsFitTheirDefinitions) {
    std::set<int> used;
    for (const TBlockDescriptor& d : BlockDescriptors) {
        int e = EntryCount(d);
        // The repeated group is made of the descriptor's own entries, so it cannot be larger than
        // their number.
        EXPECT_GE(e, d.GroupSize) << d.Caption;
        // Entries are counted from 1, like the rows of the composer.
        for (int n = 1; n <= e; ++n) {
            TValueEntry entry = GetValueEntry(d, n);
            int kind = ValueKindIndex(entry.KindName);
            // ValueKindIndex gives -1 for an unknown name and 0 for an empty one, so "greater than
            // 0" rejects both.
            EXPECT_GT(kind, 0) << d.Caption << " entry " << n << " " << entry.KindName;
            EXPECT_FALSE(entry.Label.empty()) << d.Caption << " entry " << n;
            used.insert(kind);
        }
        EXPECT_LT(d.FileFilter, MemoryEditorFilterCount);
        EXPECT_NE(d.Tabs, 0) << d.Caption;
        // Tabs is a set of bits; bit 0 stands for the recently used tab and must stay clear in the
        // table.
        EXPECT_EQ(d.Tabs & 1, 0) << "no row is listed on the recently used tab";
    }
    // Every kind but the unnamed one and HEADTYPE-like ones is used by some row.
    EXPECT_GE(used.size(), 70u);
}

TEST(ComposerTables, RowsAndLookups) {
    ASSERT_EQ(BlockDescriptorCount, 134);
    EXPECT_EQ(BlockDescriptors[0].BlockType, tapeprogramheader);
    // The last index is the count less one. Adding or moving a descriptor changes these numbers,
    // and index 47 below with them.
    EXPECT_EQ(BlockDescriptors[133].BlockType, tzxkcsdata);
    EXPECT_STREQ(BlockDescriptors[133].Caption, "KCS custom data (TZX 1.21)");

    // Two rows for types 13 and 14: a lookup finds the first.
    int index;
    ASSERT_TRUE(FindBlockDescriptor(programblock, index));
    EXPECT_EQ(index, 47);
    EXPECT_STREQ(BlockDescriptors[index].Caption, "program data");
    EXPECT_FALSE(FindBlockDescriptor(mdrprintheader, index));
    // A failed lookup also writes index, so an earlier result, here 47, does not linger.
    EXPECT_EQ(index, -1);

    EXPECT_EQ(GetMemoryEditorMode(tzxpauseblock), 0);
    EXPECT_EQ(GetMemoryEditorMode(tapeprogramheader), 2);
    // A type without a descriptor gives 0, the same as a described type with no memory editor
    // mode, so 0 alone does not tell the two apart.
    EXPECT_EQ(GetMemoryEditorMode(mdrprintheader), 0);

    Tblockarray types;
    GetComposableBlockTypes(types);
    // The list holds more types than the 134 descriptors and includes noblock, so membership does
    // not mean that a descriptor exists.
    EXPECT_EQ(types.size(), 288u);
    EXPECT_FALSE(BlockTypeInArray(tzxpokeblock, types));
    EXPECT_FALSE(BlockTypeInArray(tzxdatasymbols, types));
    EXPECT_TRUE(BlockTypeInArray(noblock, types));
    EXPECT_TRUE(BlockTypeInArray(wtileblock, types));

    EXPECT_EQ(ValueKindIndex(""), 0);
    // Names are matched without regard to case. An empty name is the valid index 0, unlike an
    // unknown one, which is -1.
    EXPECT_EQ(ValueKindIndex("msxword"), vk_MSXWORD);
    EXPECT_EQ(ValueKindIndex("VAR$"), vk_VARstr);
    EXPECT_EQ(ValueKindIndex("NOSUCHKIND"), -1);

    const TBlockDescriptor& select = *FindBlockDescriptor(tzxselectionblock);
    EXPECT_EQ(select.GroupSize, 2);
    // Actions are bit flags, so the comparison demands exactly these two and no others.
    EXPECT_EQ(DescriptorActions(select), ca_add | ca_insert);
    EXPECT_EQ(DescriptorActions(*FindBlockDescriptor(tzxpuredata)), ca_connect);
    EXPECT_EQ(DescriptorActions(*FindBlockDescriptor(mgtformat)), ca_addfirst);
    const TBlockDescriptor& ascii = *FindBlockDescriptor(tzxasciiblock);
    EXPECT_TRUE(ascii.StripLineFeeds);
    EXPECT_EQ(ascii.FileFilter, 3);
    EXPECT_EQ(ascii.FileRule, 2);

    // The register row's alternate set is labelled with the 8-bit acute accent.
    EXPECT_EQ(GetValueEntry(*FindBlockDescriptor(reg1info), 6).Label, "a\xB4 register");
    TValueEntry trdType = GetValueEntry(*FindBlockDescriptor(trdcustomheader), 2);
    // The default keeps its quotes, because this kind reads a quoted character as a type code: "C"
    // is stored as 67.
    EXPECT_EQ(trdType.Default, "\"C\"");
    EXPECT_EQ(GetValueEntry(*FindBlockDescriptor(tzxemulationblock), 9).Label,
              "auto type LOAD\"\" in 128k mode");
}

TEST(ComposerTables, PickLists) {
    EXPECT_EQ(PickList(vk_HEADTYPE).size(), 256u);
    std::string text;
    ASSERT_TRUE(PickListText(PickList(vk_HEADTYPE), 200, text));
    EXPECT_EQ(text, "200 (custom)");

    // TR-DOS types: every code once, the four named first.
    const TPickList& trd = PickList(vk_TRDHEADTYPE);
    EXPECT_EQ(trd.size(), 256u);
    std::set<int> ids;
    for (const auto& [id, t] : trd) ids.insert(id);
    // A set drops duplicates, so 256 ids here together with 256 entries above prove that no code
    // appears twice.
    EXPECT_EQ(ids.size(), 256u);
    EXPECT_EQ(trd[0].second, "\"B\" (BASIC program)");
    EXPECT_EQ(trd[3].first, '#');
    // A code without a name of its own is labelled by its character when that can be shown, as
    // with 'E', and by its number when it cannot, as with 1.
    ASSERT_TRUE(PickListText(trd, 'E', text));
    EXPECT_EQ(text, "\"E\" (custom)");
    ASSERT_TRUE(PickListText(trd, 1, text));
    EXPECT_EQ(text, "#1 (custom)");

    // One entry more than the 256 byte values: the extra one has id -1 and stands first.
    EXPECT_EQ(PickList(vk_TRDEXTENT).size(), 257u);
    EXPECT_EQ(PickList(vk_TRDEXTENT)[0].first, -1);
    int id;
    // The text is found whatever its case; the id comes back through the last argument and the
    // return value tells whether there was a match.
    ASSERT_TRUE(PickListId(PickList(vk_RUNABILITY), "RUNS & USES", id));
    EXPECT_EQ(id, 2);
    EXPECT_EQ(PickList(vk_MGTFILETYPE).size(), 32u);
    EXPECT_EQ(PickList(vk_ARCHIVECLASS).size(), 12u);
    EXPECT_EQ(PickList(vk_HARDWARETYPE).size(), 17u);
    EXPECT_TRUE(PickList(vk_WORD).empty());
    // The argument is a hardware type id, 4 being the joysticks. The type list has 17 entries, and
    // asking for 17 gives an empty list, not an error.
    TPickList joysticks = HardwareIdPickList(4);
    ASSERT_FALSE(joysticks.empty());
    EXPECT_EQ(joysticks[0], (std::pair<int, std::string>{0, "Kempston"}));
    EXPECT_TRUE(HardwareIdPickList(17).empty());

    int pickKinds = 0;
    // The comparison counts as 0 or 1, so the sum is the number of kinds edited with a pick list.
    for (const TValueKindRow& k : ValueKinds) pickKinds += k.Editor == ve_picklist;
    EXPECT_EQ(pickKinds, 20);
}

}  // namespace
}  // namespace vc
