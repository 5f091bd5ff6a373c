// Header-aware editing: header lengths kept in step with their data, splitting program and code
// blocks by their header or address, meta blocks exploded, and imploding as the exact inverse.
#include <gtest/gtest.h>

#include <string>
#include <functional>
#include <tuple>
#include <vector>

#include "model/blockgroups.h"
#include "model/crc32.h"
#include "model/headerediting.h"
#include "model/headerrecords.h"
#include "model/metafile.h"
#include "model/newblocks.h"
#include "model/selection.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::Bytes;
using test::HexDump;

// GetBlockValues returns the values as one string separated by the character 1; splitting it lets
// a test compare value by value.
std::vector<std::string> Values(const TSpectrumFile& doc, int index) {
    std::string values;
    doc.GetBlockValues(index, values);
    TStringList list;
    SplitToList(list, values, '\1');
    return list;
}

// Reads a 16-bit value, low byte first: 0x2C, 0x01 gives 300. The casts matter because char may be
// signed and a byte such as 0xFF would otherwise turn negative. The caller must make sure that at
// + 1 is inside the buffer.
int WordAt(const RawBytes& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

// Every record and every data buffer of the document.
std::vector<std::string> State(const TSpectrumFile& doc) {
    std::vector<std::string> state;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        std::string record = doc.GetBlockRecord(i);
        // Records separate their fields with zero bytes; a visible character keeps the failure
        // message readable.
        for (char& c : record)
            if (c == '\0') c = '|';
        // Data enters the state only as its CRC text, so a mismatch shows which block differs but
        // not which bytes.
        state.push_back(record + " data " + CRC32TextOf(doc.GetBlockDataString(i)));
    }
    return state;
}

using Parts = std::vector<std::pair<blocktypes, int>>;

// Lists type and length from the given row on, so a test can leave out the header in front of the
// parts.
Parts PartsOf(const TSpectrumFile& doc, int first) {
    Parts parts;
    for (int i = first; i < doc.BlockCount(); ++i) parts.emplace_back(doc.GetBlockType(i), doc.GetLength(i));
    return parts;
}

// The block's data replaced, as an editing dialog does.
void SetData(TSpectrumFile& doc, int index, RawBytes data) {
    std::string record = doc.GetBlockRecord(index);
    // The length and the CRC must be taken before the data is moved into the document. The tape
    // header in front is not touched here; a test calls UpdateHeaderLengths afterwards with the
    // old length.
    const int length = static_cast<int>(data.size());
    SetRecordLength(record, length);
    SetRecordCrc(record, &data, length);
    doc.ReplaceBlock(index, record, std::move(data));
}

// Gives repeatable bytes in which neighbours differ: seed 1 starts 1, 8, 15. The sequence repeats
// every 256 bytes, so a part cut at an offset wrong by less than that has different content.
RawBytes Pattern(size_t length, int seed) {
    RawBytes bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return bytes;
}

// The counterpart of WordAt: 23755 is stored as 0xCB, 0x5C.
void PutWord(RawBytes& bytes, size_t at, int value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// 48K of RAM from 16384 whose system variables hold the given values.
RawBytes Ram48k(int prog, int vars, int eline, int udg, int ramtop, int pramt) {
    RawBytes ram = Pattern(49152, 3);
    // The buffer starts at address 16384, so an address becomes an offset by subtraction; 23635
    // lies at offset 7251.
    PutWord(ram, 23635 - 16384, prog);
    PutWord(ram, 23627 - 16384, vars);
    PutWord(ram, 23641 - 16384, eline);
    PutWord(ram, 23675 - 16384, udg);
    PutWord(ram, 23730 - 16384, ramtop);
    PutWord(ram, 23732 - 16384, pramt);
    return ram;
}

// With join set the block goes into the group of the block before it; by default it starts its
// own.
void AddData(TSpectrumFile& doc, const RawBytes& data, int pause = -1, bool join = false) {
    doc.AddDataBlock(standardblock, data, static_cast<int>(data.size()), pause, join);
}

TEST(HeaderEditing, FindHeaderBeforeStepsOverAdditionsOnly) {
    TSpectrumFile doc;
    NewTapeBytesHeader(doc, 32768, 2, "code", -1);
    doc.AddInfoBlock(tzxpuredata, {int64_t{855}, int64_t{1710}, int64_t{8}}, true);
    AddData(doc, "ab");
    NewTapeNumArrayHeader(doc, "a", 2, "arr", -1);
    AddData(doc, "cd");
    // Starts with a value that no call should leave behind, so the tests see that the index is
    // written on success and set to -1 on failure.
    int header = 7;
    EXPECT_EQ(FindHeaderBefore(doc, 2, header), tapebyteheader);
    EXPECT_EQ(header, 0);
    EXPECT_EQ(FindHeaderBefore(doc, 4, header), noblock);  // array headers are no header here
    EXPECT_EQ(header, -1);
    EXPECT_EQ(FindHeaderBefore(doc, 0, header), noblock);
    EXPECT_EQ(FindHeaderBefore(doc, 3, header), noblock);  // a data block stands before it
}

TEST(HeaderEditing, ProgramAndVariablesGrowIntoTheirHeader) {
    TSpectrumFile doc;
    ASSERT_TRUE(NewTapeProgramHeader(doc, 1000, 200, "prog", -1));
    doc.AddDataBlock(programblock, Pattern(1000, 1), 1000, -1, false);
    doc.AddDataBlock(varsblock, Pattern(200, 2), 200, -1, true);

    // Replacing the data leaves the header at its old 1200 bytes in total. UpdateHeaderLengths is
    // told the length the block had before and changes the header only if that agrees with what
    // the header says.
    SetData(doc, 1, Pattern(1100, 1));
    UpdateHeaderLengths(doc, 1, 999);  // the header never said 999: nothing changes
    EXPECT_EQ(WordAt(doc.GetBlockDataString(0), 11), 1200);
    UpdateHeaderLengths(doc, 1, 1000);
    RawBytes record = doc.GetBlockDataString(0);
    // The total at offset 11 becomes 1100 + 200 = 1300, while offset 15 holds the program part
    // alone.
    EXPECT_EQ(WordAt(record, 11), 1300);
    EXPECT_EQ(WordAt(record, 15), 1100);
    EXPECT_EQ(doc.GetInfoText(0), "Prog:1100;  Vars:200");
    // The record must carry the CRC of the changed header bytes; it is read as the eight
    // characters before the last zero byte.
    EXPECT_EQ(doc.GetBlockRecord(0).substr(doc.GetBlockRecord(0).rfind('\0') - 8, 8),
              CRC32TextOf(record));

    // The variables block finds the header across the program block.
    SetData(doc, 2, Pattern(50, 2));
    // Only the variables shrink, from 200 to 50, so the total is 1100 + 50 = 1150 and the program
    // length stays.
    UpdateHeaderLengths(doc, 2, 200);
    record = doc.GetBlockDataString(0);
    EXPECT_EQ(WordAt(record, 11), 1150);
    EXPECT_EQ(WordAt(record, 15), 1100);
    EXPECT_EQ(Values(doc, 0), (std::vector<std::string>{"prog", "1100", "50"}));

    // 40000 + 30000 = 70000 does not fit the 16-bit total, so the call is refused and the old
    // values remain.
    EXPECT_FALSE(SetProgramHeaderLengths(doc, 0, 40000, 30000));
    EXPECT_FALSE(SetProgramHeaderLengths(doc, 1, 10, 10));  // no header
    EXPECT_EQ(WordAt(doc.GetBlockDataString(0), 11), 1150);
}

// Every medium's record takes the new values at its own offsets, +3 records with file length and
// checksum.
TEST(HeaderEditing, HeaderSettersWriteEveryMedium) {
    TSpectrumFile doc;
    ASSERT_TRUE(NewDskProgramLineHeader(doc, 10, 20, 5, "p.bas", "A"));
    ASSERT_TRUE(NewTrdProgramHeader(doc, 10, 20, "p"));
    ASSERT_TRUE(NewMgtProgramLineHeader(doc, "", 10, 20, 9, 23755, "p", "R"));
    TMicrodriveHeaderRecord mdr;
    mdr.type = 3;
    // The microdrive header is added from a raw record. Its start and length are still zero, which
    // the refused calls below must leave unchanged.
    doc.AddBlock(mdrbyteheader, {std::string("m"), int64_t{0}, int64_t{0}}, mdr.ToBytes(), 9, -1, false);
    ASSERT_TRUE(NewTrdBytesHeader(doc, 1, 2, "c"));
    ASSERT_TRUE(NewMgtBytesHeader(doc, "", 1, 2, 30000, "c", ""));

    ASSERT_TRUE(SetProgramHeaderLengths(doc, 0, 300, 44));
    RawBytes r = doc.GetBlockDataString(0);
    EXPECT_EQ(WordAt(r, 28), 344);
    EXPECT_EQ(WordAt(r, 32), 300);
    // The file length at offset 23 counts the 128-byte +3DOS header as well: 300 + 44 + 128 = 472.
    // As that field is covered by the checksum in byte 139, the checksum has to be computed after
    // the lengths are written.
    EXPECT_EQ(WordAt(r, 23), 344 + 128);
    EXPECT_EQ(static_cast<uint8_t>(r[139]), Plus3DosRecordChecksum(r));
    EXPECT_EQ(Values(doc, 0), (std::vector<std::string>{"p.bas", "5", "300", "44", "A"}));

    ASSERT_TRUE(SetProgramHeaderLengths(doc, 1, 300, 44));
    r = doc.GetBlockDataString(1);
    EXPECT_EQ(std::make_tuple(WordAt(r, 9), WordAt(r, 11)), std::make_tuple(344, 300));
    ASSERT_TRUE(SetProgramHeaderLengths(doc, 2, 300, 44));
    r = doc.GetBlockDataString(2);
    EXPECT_EQ(std::make_tuple(WordAt(r, 15), WordAt(r, 19)), std::make_tuple(344, 300));
    EXPECT_EQ(Values(doc, 2), (std::vector<std::string>{"p", "9", "300", "44", "R", "23755"}));

    // Each tuple holds the block index, the offset of the length and the offset of the start; the
    // order of the two fields differs between the media.
    const std::vector<std::tuple<int, size_t, size_t>> code{{3, 1, 3}, {4, 11, 9}, {5, 15, 17}};
    for (const auto& [index, lengthAt, startAt] : code) {
        SCOPED_TRACE(index);
        // A start above 65535 is refused, not cut to 16 bits.
        EXPECT_FALSE(SetCodeHeaderValues(doc, index, 65536 + 100, 10));
        EXPECT_FALSE(SetCodeHeaderValues(doc, index, 100, 65536));
        EXPECT_FALSE(SetCodeHeaderValues(doc, index, -1, 10));
        r = doc.GetBlockDataString(index);
        // After the three refusals the start is still the one the header was made with.
        EXPECT_EQ(WordAt(r, startAt), index == 3 ? 0 : 1);
        // Start and length are limited separately: 65535 with 4000 bytes is accepted although the
        // end lies beyond 64K.
        ASSERT_TRUE(SetCodeHeaderValues(doc, index, 65535, 4000));
        r = doc.GetBlockDataString(index);
        EXPECT_EQ(std::make_tuple(WordAt(r, lengthAt), WordAt(r, startAt)), std::make_tuple(4000, 65535));
        int start = 0;
        int length = 0;
        ASSERT_TRUE(GetCodeHeaderValues(doc, index, start, length));
        EXPECT_EQ(std::make_tuple(start, length), std::make_tuple(65535, 4000));
    }
    EXPECT_EQ(doc.GetNameText(5), "BYTES \"c\" CODE 65535,4000");
    // Setting start and length must not disturb the header's other values; this one was given when
    // the header was made.
    EXPECT_EQ(Values(doc, 5).back(), "30000");
}

// Editing one part of an exploded code file moves the whole file's length by the change.
TEST(HeaderEditing, EditingAPartOfACodeFileKeepsTheFileLength) {
    TSpectrumFile doc;
    ASSERT_TRUE(NewTapeBytesHeader(doc, 16000, 6912, "code", -1));
    AddData(doc, Pattern(6912, 5));
    int count = 0;
    // The code starts at 16000, 384 bytes below the screen at 16384, so it is cut there: 384 +
    // 6528 = 6912. Neither piece is a whole memory area, and both stay standard blocks.
    ASSERT_TRUE(ExplodeBlock(doc, 1, count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(PartsOf(doc, 1), (Parts{{standardblock, 384}, {standardblock, 6528}}));

    SetData(doc, 1, Pattern(400, 5));
    UpdateHeaderLengths(doc, 1, 384, false);  // as the BASIC editor calls it: no change
    EXPECT_EQ(WordAt(doc.GetBlockDataString(0), 11), 6912);
    // The change of this part is added to the whole: 6912 + (400 - 384) = 6928. The start address
    // stays.
    UpdateHeaderLengths(doc, 1, 384);
    int start = 0;
    int length = 0;
    ASSERT_TRUE(GetCodeHeaderValues(doc, 0, start, length));
    EXPECT_EQ(std::make_tuple(start, length), std::make_tuple(16000, 6928));
    EXPECT_EQ(WordAt(doc.GetBlockDataString(0), 11), 6928);

    // A file that would outgrow 64K is left as it was.
    SetData(doc, 1, Pattern(65000, 5));
    // The new total would be 6928 - 400 + 65000 = 71528, more than the 16-bit length can hold.
    UpdateHeaderLengths(doc, 1, 400);
    ASSERT_TRUE(GetCodeHeaderValues(doc, 0, start, length));
    EXPECT_EQ(length, 6928);
}

TEST(HeaderEditing, CodeBlocksSplitIntoTheirMemoryAreas) {
    {
        TSpectrumFile doc;
        NewTapeScreenHeader(doc, "scr", -1);
        AddData(doc, Pattern(6912, 1), 700);
        int count = 0;
        // A block that is exactly one area is not cut; it only gets the area's type and address,
        // which counts as success with one part.
        ASSERT_TRUE(ExplodeBlock(doc, 1, count));
        EXPECT_EQ(count, 1);
        EXPECT_EQ(PartsOf(doc, 1), (Parts{{screensblock, 6912}}));
        EXPECT_EQ(doc.GetAddress(1, false), 16384);
        EXPECT_EQ(doc.GetPauseText(1), "700");
    }
    {
        TSpectrumFile doc;
        AddData(doc, Ram48k(23755, 24000, 24100, 65368, 65367, 65535), 1000);
        doc.SetAddress(0, 16384);
        TMemoryAreas areas;
        int address = -1;
        // The address must be passed in: -1 fails even though the block has an address of its own.
        ASSERT_TRUE(GetMemoryAreaBounds(doc, 0, address, -1, areas) == false);
        address = 16384;
        ASSERT_TRUE(GetMemoryAreaBounds(doc, 0, address, -1, areas));
        // Each area ends where the next begins. The stack area starts at 24099, one below the edit
        // line address 24100. RAMTOP + 1 and the UDG address are both 65368, which leaves an empty
        // area between them, and 65535 + 1 closes the last one.
        EXPECT_EQ(areas.starts, (std::array<int, 12>{0, 16384, 23296, 23734, 23755, 24000, 24099,
                                                     65368, 65368, 65536, 65536, 65536}));
        int count = 0;
        ASSERT_TRUE(ExplodeBlock(doc, 0, count));
        // Empty areas yield no block, so the twelve bounds give seven parts. Their lengths are the
        // differences of the bounds, such as 24000 - 23755 = 245, and add up to 49152.
        EXPECT_EQ(count, 7);
        EXPECT_EQ(PartsOf(doc, 0), (Parts{{screensblock, 6912},
                                          {sysvarblock, 438},
                                          {channelblock, 21},
                                          {programblock, 245},
                                          {varsblock, 99},
                                          {stacksblock, 41269},
                                          {udgblock, 168}}));
        for (int i = 0; i < 7; ++i) EXPECT_EQ(doc.GetGroup(i), 1);
        // The address follows from the parts before it: 16384 + 6912 + 438 + 21 = 23755.
        EXPECT_EQ(doc.GetAddress(3, true), 23755);
        EXPECT_EQ(doc.GetAddress(4, true), 24000);
        // The pause belongs after the whole data, so the last part takes it over.
        EXPECT_EQ(doc.GetPauseText(6), "1000");
    }
    {
        // Past 65535: not split, but the block takes the address as its own.
        TSpectrumFile doc;
        // 60000 + 6000 = 66000 runs over the end of the 64K address space.
        NewTapeBytesHeader(doc, 60000, 6000, "code", -1);
        AddData(doc, Pattern(6000, 1));
        int count = 0;
        EXPECT_FALSE(ExplodeBlock(doc, 1, count));
        EXPECT_EQ(count, 1);
        ASSERT_EQ(doc.BlockCount(), 2);
        EXPECT_EQ(doc.GetAddress(1, false), 60000);
    }
    {
        // Code above the system variables, without them, and a program whose header lengths do
        // not add up to its data: refused, and nothing changes, the modified flag neither.
        for (const bool program : {false, true}) {
            TSpectrumFile doc;
            if (program)
                NewTapeProgramHeader(doc, 300, 41, "prog", -1);
            else
                NewTapeBytesHeader(doc, 32768, 6000, "code", -1);
            // The program header promises 300 + 41 = 341 bytes, one more than the data has.
            AddData(doc, Pattern(program ? 340 : 6000, 1));
            // Building the document marks it as modified; the flag is cleared so that the check
            // below sees only what ExplodeBlock does.
            doc.SetModified(false);
            const auto before = State(doc);
            int count = 0;
            EXPECT_FALSE(ExplodeBlock(doc, 1, count)) << program;
            EXPECT_EQ(State(doc), before) << program;
            EXPECT_FALSE(doc.Modified) << program;
        }
    }
    {
        // Custom-flag data would lose its flag in the parts.
        TSpectrumFile doc;
        NewTapeScreenHeader(doc, "scr", -1);
        doc.AddBlock(customblock, {int64_t{7}}, Pattern(6912, 1), 6912, -1, false);
        int count = 0;
        EXPECT_FALSE(ExplodeBlock(doc, 1, count));
        EXPECT_EQ(doc.GetBlockType(1), customblock);
    }
}

TEST(HeaderEditing, ProgramBlocksSplitByTheirHeader) {
    TSpectrumFile doc;
    NewTapeProgramLineHeader(doc, 300, 40, 10, "prog", -1);
    AddData(doc, Pattern(340, 1), 1500);
    NewTapeProgramHeader(doc, 300, 0, "prog", -1);
    AddData(doc, Pattern(300, 1));
    NewTapeProgramHeader(doc, 300, 41, "prog", -1);  // does not match its data: left alone
    AddData(doc, Pattern(340, 1));
    // The result is a row number: row 4 of the new list is the second program block, the last one
    // that was changed. A call that explodes nothing gives -1.
    EXPECT_EQ(ExplodeAllBlocks(doc, true), 4);
    EXPECT_EQ(PartsOf(doc, 0), (Parts{{tapeprogramlineheader, 17},
                                      {programblock, 300},
                                      {varsblock, 40},
                                      {tapeprogramheader, 17},
                                      {programblock, 300},
                                      {tapeprogramheader, 17},
                                      {standardblock, 340}}));
    // The first header is group 1; both of its parts share the group the data block had.
    EXPECT_EQ(doc.GetGroup(1), 2);
    EXPECT_EQ(doc.GetGroup(2), 2);
    EXPECT_EQ(doc.GetPauseText(2), "1500");
    // A program is split by the lengths in its header, so its parts get no memory address.
    EXPECT_EQ(doc.GetAddress(1, false), -1);
    // Joining the two parts must give back every byte in order.
    EXPECT_EQ(doc.GetBlockDataString(1) + doc.GetBlockDataString(2), Pattern(340, 1));
}

// Explode and implode give back the document they started from: bytes, types, groups, addresses,
// pauses and header values.
TEST(HeaderEditing, ImplodeUndoesExplode) {
    struct Case {
        const char* what;
        std::function<void(TSpectrumFile&)> build;
        int row;        // the block to explode
        int parts;      // the blocks it becomes
    };
    // The trailing headers and the turbo addition stand directly after the data, so imploding has
    // to stop at the right block and put the parts back in front of them. RAMTOP 24999 in the
    // header case opens one more area from 25000 up to the UDG address, which makes eight parts
    // instead of seven.
    const std::vector<Case> cases{
        {"program with variables",
         [](TSpectrumFile& d) {
             NewTapeProgramHeader(d, 700, 90, "prog", 900);
             AddData(d, Pattern(790, 1), 1200);
             NewTapeBytesHeader(d, 32768, 5, "after", -1);
         },
         1, 2},
        {"program with its turbo addition",
         [](TSpectrumFile& d) {
             NewTapeProgramHeader(d, 700, 90, "prog", 900);
             AddData(d, Pattern(790, 1), 1200);
             d.AddInfoBlock(tzxturbodata,
                            {int64_t{2168}, int64_t{667}, int64_t{735}, int64_t{855}, int64_t{1710},
                             int64_t{3223}, int64_t{8}},
                            true);
             NewTapeBytesHeader(d, 32768, 5, "after", -1);
         },
         1, 2},
        {"program without variables",
         [](TSpectrumFile& d) {
             NewTapeProgramHeader(d, 700, 0, "prog", 900);
             AddData(d, Pattern(700, 1), 1200);
         },
         1, 1},
        {"48K of RAM with its own address",
         [](TSpectrumFile& d) {
             AddData(d, Ram48k(23755, 24000, 24100, 65368, 65367, 65535), 1000);
             d.SetAddress(0, 16384);
         },
         0, 7},
        {"48K of code after its header, in the header's group",
         [](TSpectrumFile& d) {
             NewTapeBytesHeader(d, 16384, 49152, "ram", -1);
             AddData(d, Ram48k(23755, 24000, 24100, 65368, 24999, 65535), 1000, true);
             NewTapeScreenHeader(d, "next", -1);
         },
         1, 8},
        {"a whole screen",
         [](TSpectrumFile& d) {
             NewTapeScreenHeader(d, "scr", -1);
             AddData(d, Pattern(6912, 4));
         },
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSpectrumFile doc;
        TPlainBlockList list;
        doc.SetListView(&list);
        c.build(doc);
        // An empty update pair is enough to make the attached list fill its rows, which have to
        // exist before one can be selected.
        doc.BeginUpdate();  // the list shows every row
        doc.EndUpdate();
        const auto before = State(doc);
        int headerIndex = -1;
        // Only the index is of use here. The RAM block at row 0 has no header, so the index stays
        // -1 and the header comparison is skipped.
        FindHeaderBefore(doc, c.row, headerIndex);
        const RawBytes header = headerIndex >= 0 ? doc.GetBlockDataString(headerIndex) : RawBytes();

        SelectBlock(doc, c.row);
        // Catches messages that the commands would show, so that a complaint during the round trip
        // fails the test at the end.
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        ExplodeSelectedBlock(doc);
        // The parts replace the one exploded block, hence the - 1. The test stops on a mismatch
        // because the loop and the selection below use these rows.
        ASSERT_EQ(doc.BlockCount(), static_cast<int>(before.size()) + c.parts - 1);
        // This holds for a single part too, since its type changes.
        EXPECT_NE(State(doc), before);
        for (int i = c.row; i < c.row + c.parts; ++i) EXPECT_TRUE(list.IsSelected(i));

        // Selecting just the last part is enough; imploding finds the other parts that belong to
        // it.
        SelectBlock(doc, c.row + c.parts - 1);
        ImplodeSelectedBlocks(doc);
        EXPECT_EQ(State(doc), before);
        if (headerIndex >= 0) {
            // State compares the header by CRC only; the hex dump shows the bytes themselves when
            // they differ.
            EXPECT_EQ(HexDump(doc.GetBlockDataString(headerIndex)), HexDump(header));
        }
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST(HeaderEditing, MetaBlocksExplodeIntoTheirBlocks) {
    TSpectrumFile inner;
    NewTapeBytesHeader(inner, 32768, 3, "code", -1);
    AddData(inner, "abc", -1, true);
    inner.AddInfoBlock(tzxtextblock, {std::string("hello")}, false);
    RawBytes meta;
    // The inner document is written as a complete meta file, and those bytes become the data of
    // the meta block below.
    ASSERT_EQ(WriteMetaFile(inner, meta, true, nullptr), vmfOk);

    TSpectrumFile doc;
    TPlainBlockList list;
    doc.SetListView(&list);
    doc.AddInfoBlock(tzxtextblock, {std::string("before")}, false);
    const int length = static_cast<int>(meta.size());
    doc.AddBlock(metablock, {std::string("group")}, meta, length, -1, false);
    doc.AddInfoBlock(tzxtextblock, {std::string("after")}, false);
    // With false the meta block is left in place, so the next call still finds it at row 1.
    EXPECT_EQ(ExplodeAllBlocks(doc, false), -1);
    ASSERT_EQ(ExplodeAllBlocks(doc, true), 1);
    EXPECT_EQ(PartsOf(doc, 0), (Parts{{tzxtextblock, 0},
                                      {tapebyteheader, 17},
                                      {standardblock, 3},
                                      {tzxtextblock, 0},
                                      {tzxtextblock, 0}}));
    // The header and its data were joined in the inner document and must still share a group after
    // being moved out.
    EXPECT_EQ(doc.GetGroup(1), doc.GetGroup(2));
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{1, 2, 3}));

    // A broken meta block stays and says so.
    RawBytes broken = meta.substr(0, 50);
    doc.AddBlock(metablock, {std::string("cut")}, broken, 50, -1, false);
    doc.BeginUpdate();
    doc.EndUpdate();
    SelectBlock(doc, 5);
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    ExplodeSelectedBlock(doc);
    EXPECT_EQ(doc.BlockCount(), 6);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Block cannot be exploded properly!"}));
    SelectBlock(doc, 0);
    ExplodeSelectedBlock(doc);  // no data: nothing to say
    // Imploding a block that is no exploded part does report a failure, so the count rises from
    // one message to two.
    ImplodeSelectedBlocks(doc);
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages.back(), "Blocks cannot be imploded properly!");

    // A screen no explode made (no header before it, no address) stays a screen.
    doc.AddDataBlock(screensblock, RawBytes(6912, 'x'), 6912, -1, false);
    doc.BeginUpdate();
    doc.EndUpdate();
    SelectBlock(doc, 6);
    ImplodeSelectedBlocks(doc);
    EXPECT_EQ(doc.GetBlockType(6), screensblock);
    EXPECT_EQ(ui.messages.size(), 3u);
}

TEST(HeaderEditing, InsertBlockPartsChecksItsLengths) {
    TSpectrumFile doc;
    AddData(doc, "x");
    const RawBytes data = "abcdef";
    int inserted = -1;
    // The lengths must add up to the stated total: 2 + 3 is 5, not 6.
    EXPECT_FALSE(InsertBlockParts(doc, 1, {2, 3}, {programblock, varsblock}, data, 6, -1, "", false,
                                  false, &inserted));
    EXPECT_FALSE(InsertBlockParts(doc, 1, {4, 4}, {programblock, varsblock}, data, 8, -1, "", false,
                                  false, &inserted));  // more than the data holds
    EXPECT_EQ(doc.BlockCount(), 1);
    // Zero and negative lengths are passed over together with their types, so 2 + 4 = 6 matches
    // the total and only two blocks appear.
    ASSERT_TRUE(InsertBlockParts(doc, 1, {2, -5, 0, 4}, {programblock, varsblock, udgblock, mcodeblock},
                                 data, 6, 30000, "2000", false, false, &inserted));
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(PartsOf(doc, 1), (Parts{{programblock, 2}, {mcodeblock, 4}}));
    EXPECT_EQ(doc.GetBlockDataString(2), "cdef");
    EXPECT_EQ(doc.GetGroup(1), 2);
    EXPECT_EQ(doc.GetGroup(2), 2);
    EXPECT_EQ(doc.GetAddress(1, false), 30000);
    // The second part begins two bytes after the first, at 30000 + 2.
    EXPECT_EQ(doc.GetAddress(2, true), 30002);
    EXPECT_EQ(doc.GetPauseText(2), "2000");
    // Here the first of the two flags is true, and parts of length zero are inserted as blocks
    // without data instead of being passed over.
    ASSERT_TRUE(InsertBlockParts(doc, 3, {0, 0}, {programblock, varsblock}, "", 0, -1, "", true,
                                 false, &inserted));
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(doc.GetBlockData(3), nullptr);
}

TEST(HeaderEditing, WriteSkippedExpandedData) {
    const RawBytes data = "abcdef";
    // Each tuple is length, skip, target and expected bytes. A negative skip puts that many zero
    // bytes in front, and a target cuts or pads with zeros: skipping 1 of 6 leaves 5 bytes, and
    // target 8 adds 3. With skip -3 and target 2 only the leading zeros survive. A length of 99 is
    // limited to the data. Expected texts with zero bytes need their explicit size, or they would
    // end at the first zero.
    const std::vector<std::tuple<int, int, int, RawBytes>> cases{
        {6, 0, -1, "abcdef"},
        {6, 2, -1, "cdef"},
        {6, 9, -1, ""},
        {6, -2, -1, RawBytes("\0\0abcdef", 8)},
        {6, 0, 4, "abcd"},
        {6, 1, 8, RawBytes("bcdef\0\0\0", 8)},
        {6, -3, 2, RawBytes("\0\0", 2)},
        {4, 0, -1, "abcd"},
        {99, 0, -1, "abcdef"},
    };
    for (const auto& [length, skip, target, expected] : cases) {
        SCOPED_TRACE(std::to_string(skip) + " " + std::to_string(target));
        // The old content shows that the stream is replaced, not appended to.
        RawBytes stream = "old";
        WriteSkippedExpandedData(&data, length, skip, target, &stream);
        EXPECT_EQ(HexDump(stream), HexDump(expected));
    }
    RawBytes stream = "old";
    // Missing data still empties the stream, while a missing stream, as in the last call, must
    // simply be tolerated.
    WriteSkippedExpandedData(nullptr, 6, 0, -1, &stream);
    EXPECT_TRUE(stream.empty());
    WriteSkippedExpandedData(&data, 6, 0, -1, nullptr);
}

}  // namespace
}  // namespace vc
