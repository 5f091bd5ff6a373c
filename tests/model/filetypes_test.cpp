/*
 * Checks the table of file kinds and what is built on it: recognising a kind by extension,
 * composing dialog filter strings, choosing the filter entry to preselect, and a file name object
 * that reports its changes. The table rows are tested first, since the later expectations repeat
 * their order, extensions and group bits. A filter is one string of caption and pattern fields
 * separated by '|', and entries are counted from 1, so 0 stands for no entry. Several kinds share
 * an extension such as "tap" or "dsk", and many cases pin down which of them wins.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/filetypetable.h"

namespace vc {
namespace {

// Empty fields are kept, so "a||b" gives three fields and an empty text gives one. The result
// therefore has at least one element, which the fields.back() call further down relies on.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        fields.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return fields;
        // After a trailing separator start equals the text size; find then fails and substr
        // returns an empty last field instead of throwing.
        start = end + 1;
    }
}

TEST(FileTypeTable, RowsAgreeWithTheirDescriptions) {
    int secondary = 0;
    for (int t = 1; t < FileTypeCount; ++t) {
        const TFileTypeInfo& row = FileTypeTable[t];
        // An ASSERT, not an EXPECT, because Extensions[0] is read just below. The row of
        // invalidfile has no extension and would fail here, so it is checked after the loop.
        ASSERT_GE(row.ExtensionCount, 1) << t;
        ASSERT_LE(row.ExtensionCount, 2) << t;
        // The description ends with its patterns; the three-letter short forms of the tile kinds
        // are accepted but not shown.
        std::string shown = std::string("(*.") + row.Extensions[0];
        if (row.ExtensionCount == 2 && t != ctilefile && t != btilefile && t != wtilefile)
            shown += std::string(";*.") + row.Extensions[1];
        // Equality with this offset means the patterns close the text. For "FZX character sets
        // (*.fzx)" the size is 26 and shown has 6 characters, so the match must start at 26 - 6 -
        // 1 = 19.
        EXPECT_EQ(std::string(row.Description).rfind(shown + ")"),
                  std::string(row.Description).size() - shown.size() - 1)
            << t << " " << row.Description;
        if (!row.Primary) {
            ++secondary;
            EXPECT_EQ(row.Groups, fg_archive) << t;
        }
    }
    EXPECT_EQ(secondary, 27);
    EXPECT_EQ(FileTypeTable[invalidfile].ExtensionCount, 0);
    // Groups is a bit mask: 0x1108 has bits 3, 8 and 12 set, so one kind can belong to several
    // groups.
    EXPECT_EQ(FileTypeTable[hobetabasicfile].Groups, 0x1108);
    EXPECT_STREQ(FileTypeTable[imgfile].Extensions[1], "dsk");
    EXPECT_STREQ(FileTypeTable[fzxfile].Description, "FZX character sets (*.fzx)");
    // Group names are indexed by bit number: tape kinds carry 0x1004, and its bit 2 leads to this
    // name.
    EXPECT_STREQ(FileGroupNames[2], "All tape files");
    EXPECT_STREQ(FileGroupNames[13], "All files");
}

TEST(FileTypeLookups, ByExtension) {
    struct Case {
        const char* name;
        filetypes type;
        filegroups groups;
    };
    // Where two kinds list an extension, the lookup settles on one: "tap" gives wendletapefile
    // although warajevotapefile has it too, and "dsk" gives dskfile, not imgfile. Case is ignored,
    // and a dot before the last slash or backslash does not count.
    const Case cases[] = {
        {"GAME.TAP", wendletapefile, 0x1004},
        {"game.tapw", warajevotapefile, 0x1004},
        {"x.img", imgfile, 0x1008},
        {"x.dsk", dskfile, 0x1008},
        {"x.DsK", dskfile, 0x1008},
        {"x.xyz", invalidfile, 0},
        {"noext", invalidfile, 0},
        {"trailing.", invalidfile, 0},
        {"a.b.z80", z80file, 0x1002},
        {"dir.tap/readme", invalidfile, 0},
        {"C:\\dir.tap\\readme", invalidfile, 0},
        {"x.$B", hobetabasicfile, 0x1108},
        {"x.zip", zipfile, 0x0800},
        {"x.z", zfile, 0x0800},
        {"pic.cti", ctilefile, 0x1020},
        {"x.fzx", fzxfile, 0x1080},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileTypeFromExtension(c.name), c.type) << c.name;
        EXPECT_EQ(FileGroupsFromExtension(c.name), c.groups) << c.name;
    }
    EXPECT_TRUE(IsArchiveExtension("a.zip"));
    EXPECT_TRUE(IsArchiveExtension("a.ARJ"));
    EXPECT_FALSE(IsArchiveExtension("a.tap"));
    // Without a dot the name has no extension, even if the whole name spells one.
    EXPECT_FALSE(IsArchiveExtension("zip"));

    // Unlike the lookups above, this one takes the bare extension without a dot, and returns 0 for
    // an unknown or empty one.
    EXPECT_EQ(PictureKindFromExtension("GIF"), 1);
    EXPECT_EQ(PictureKindFromExtension("jpg"), 2);
    EXPECT_EQ(PictureKindFromExtension("Bmp"), 3);
    EXPECT_EQ(PictureKindFromExtension("DWP"), 4);
    EXPECT_EQ(PictureKindFromExtension("png"), 5);
    EXPECT_EQ(PictureKindFromExtension("sev"), 6);
    EXPECT_EQ(PictureKindFromExtension("dwm"), 7);
    EXPECT_EQ(PictureKindFromExtension("jpeg"), 0);
    EXPECT_EQ(PictureKindFromExtension(""), 0);
}

TEST(BuildFileFilter, TapeGroup) {
    const std::string filter = BuildFileFilter({}, fg_tape, {true});
    // The group list names "*.tap" once although two rows have it, so the last row adds only
    // "*.tapw" here while its own entry below shows both.
    const std::string tapeList = "*.tap;*.blk;*.tzx;*.tsx;*.pzx;*.csw;*.tapw";
    EXPECT_EQ(filter, "All tape files (" + tapeList + ")|" + tapeList +
                          "|Simple tape files (*.tap;*.blk)|*.tap;*.blk"
                          "|Complex tape files (*.tzx;*.tsx)|*.tzx;*.tsx"
                          "|Perfect tape files (*.pzx)|*.pzx"
                          "|CSW recording files (*.csw)|*.csw"
                          "|Warajevo tape files (*.tap;*.tapw)|*.tap;*.tapw");
}

TEST(BuildFileFilter, GroupsRowsAndRequests) {
    // One selected row of a group gives no group entry.
    EXPECT_EQ(BuildFileFilter({z80file}, 0, {true}), "Z80 snapshot files (*.z80)|*.z80");
    // Secondary archive kinds only with the flag asked for, or with no flags at all.
    EXPECT_EQ(BuildFileFilter({arjfile}, 0, {true}), "");
    EXPECT_EQ(BuildFileFilter({arjfile}, 0, {false}), "ARJ-compressed files (*.arj)|*.arj");
    EXPECT_EQ(BuildFileFilter({arjfile}, 0, {}), "ARJ-compressed files (*.arj)|*.arj");
    // Rows of types outside the requested groups join their own group entry.
    EXPECT_EQ(BuildFileFilter({z80file, snafile}, fg_allsupported | fg_allfiles, {true}),
              "All supported files (*.z80;*.sna)|*.z80;*.sna"
              "|All snapshot files (*.z80;*.sna)|*.z80;*.sna"
              "|Z80 snapshot files (*.z80)|*.z80|Mirage Microdriver snapshots (*.sna)|*.sna"
              "|All files (*.*)|*.*");
    // The catch-all entry needs no selected kind.
    EXPECT_EQ(BuildFileFilter({}, fg_allfiles, {true}), "All files (*.*)|*.*");

    // Everything: the lists stop growing near 250 characters; the Spectrum group (bit 12) gets no
    // entry; the hex, assembler and binary kinds belong to no group and are not selected.
    const std::string all = BuildFileFilter({}, 0xFFFF, {});
    const std::vector<std::string> fields = Split(all, '|');
    // Fields come in caption and pattern pairs; the loop below reads fields[i + 1], so an odd
    // count has to stop the test.
    ASSERT_EQ(fields.size() % 2, 0u);
    EXPECT_EQ(fields[0].rfind("All supported files (", 0), 0u);
    EXPECT_LE(fields[1].size(), 250u);
    // The order is that of the table: z80 follows pzx directly, and the csw tape kind comes later.
    EXPECT_EQ(fields[1].rfind("*.tap;*.blk;*.tzx;*.tsx;*.pzx;*.z80;", 0), 0u);
    size_t groupEntries = 0;
    for (size_t i = 0; i < fields.size(); i += 2) {
        EXPECT_EQ(fields[i].find("All Spectrum files"), std::string::npos);
        // This counts captions by their first word, so a row description starting with "All "
        // would be counted as a group.
        if (fields[i].rfind("All ", 0) == 0) ++groupEntries;
        EXPECT_LE(fields[i + 1].size(), 250u) << fields[i];
        std::vector<std::string> patterns = Split(fields[i + 1], ';');
        for (size_t a = 0; a < patterns.size(); ++a)
            for (size_t b = a + 1; b < patterns.size(); ++b)
                EXPECT_NE(patterns[a], patterns[b]) << fields[i];
    }
    // All supported, 10 groups of bits 1 to 11 (the microdrive group has one row), All files.
    EXPECT_EQ(groupEntries, 12u);
    // The 12 group entries are followed by one entry for each of the 85 selected rows; a new
    // selectable row changes this number.
    EXPECT_EQ(fields.size() / 2, 12u + 85u);
    EXPECT_EQ(fields.back(), "*.*");
}

TEST(BuildExtensionMask, Cases) {
    // The all-files flag overrides the listed kinds.
    EXPECT_EQ(BuildExtensionMask({z80file, tzxfile}, fg_allfiles), "*.*");
    // The patterns follow the table, not the argument order: z80 was passed first but comes last.
    EXPECT_EQ(BuildExtensionMask({z80file, tzxfile}, 0), "*.tzx;*.tsx;*.z80");
    // A mask keeps repeated patterns, so "*.tap" appears twice, unlike in a filter's group entry.
    EXPECT_EQ(BuildExtensionMask({}, fg_tape),
              "*.tap;*.blk;*.tzx;*.tsx;*.pzx;*.csw;*.tap;*.tapw");
    EXPECT_EQ(BuildExtensionMask({}, 0), "");
}

TEST(ConfigureFileDialog, FilterIndexFollowsTheFileType) {
    TFileDialogSetup setup = ConfigureFileDialog("game", wendletapefile, {}, fg_tape);
    EXPECT_EQ(setup.FileName, "game");
    EXPECT_EQ(setup.Filter, BuildFileFilter({}, fg_tape, {true}));
    // "tap" is in the group entry, row 1 and row 38: the last matching entry wins.
    EXPECT_EQ(setup.FilterIndex, 6);
    EXPECT_EQ(setup.DefaultExtension, "tap");

    // "pzx" is in the group entry and in the row entry, which is the fourth: group, simple,
    // complex, perfect.
    setup = ConfigureFileDialog("game", pzxfile, {}, fg_tape);
    EXPECT_EQ(setup.FilterIndex, 4);
    EXPECT_EQ(setup.DefaultExtension, "pzx");

    // Asking for the all-supported entry preselects it, although the later pzx row would match as
    // well. The default extension still comes from the file type.
    setup = ConfigureFileDialog("game", pzxfile, {}, fg_tape | fg_allsupported);
    EXPECT_EQ(setup.FilterIndex, 1);
    EXPECT_EQ(setup.DefaultExtension, "pzx");

    // No tape entry lists "z80", so nothing is preselected and no default extension is offered.
    setup = ConfigureFileDialog("game", z80file, {}, fg_tape);
    EXPECT_EQ(setup.FilterIndex, 0);
    EXPECT_EQ(setup.DefaultExtension, "");
}

TEST(SaveDialogFilter, OwnEntryAndTheChosenEntrysExtension) {
    const std::string filter = BuildFileFilter({wendletapefile, tzxfile, dskfile, imgfile, hobetabasicfile}, 0, {true});
    // ".dsk" is listed by the +3 row and by the later PlusD row; each kind finds its own entry.
    const int dsk = OwnFilterEntry(filter, dskfile), img = OwnFilterEntry(filter, imgfile);
    ASSERT_GT(dsk, 0);
    EXPECT_GT(img, dsk);
    EXPECT_EQ(ConfigureFileDialog("x", dskfile, {wendletapefile, tzxfile, dskfile, imgfile, hobetabasicfile}, 0).FilterIndex,
              img) << "the shared rule picks the last entry listing the extension";
    // A kind that the filter does not contain gives 0, which WithFilterExtension below treats as
    // no choice.
    EXPECT_EQ(OwnFilterEntry(filter, z80file), 0);
    const int tzx = OwnFilterEntry(filter, tzxfile), hobeta = OwnFilterEntry(filter, hobetabasicfile);
    struct Case {
        const char* name;
        int entry;
        const char* result;
    } cases[] = {
        {"/d/sgt3", tzx, "/d/sgt3.tzx"},
        {"/d/sgt3", img, "/d/sgt3.img"},
        {"/d/sgt3", hobeta, "/d/sgt3.$b"},
        {"/d/sgt3.", tzx, "/d/sgt3.tzx"},
        {"/d.v2/sgt3", tzx, "/d.v2/sgt3.tzx"},  // a dot in the folder is no extension
        {"/d/sgt3.tap", tzx, "/d/sgt3.tap"},    // a typed extension decides
        {"/d/sgt3", 0, "/d/sgt3"},              // no entry chosen
        {"/d/sgt3", 99, "/d/sgt3"},
    };
    // The extension added is the first pattern of the chosen entry: the img entry lists img before
    // dsk and gives ".img". A lone trailing dot is completed rather than doubled, and an entry
    // number beyond the filter leaves the name as it is.
    for (const Case& c : cases) EXPECT_EQ(WithFilterExtension(c.name, filter, c.entry), c.result) << c.name;
    // "*.*" names no extension that could be added.
    EXPECT_EQ(WithFilterExtension("/d/a", "All files (*.*)|*.*", 1), "/d/a");
}

TEST(FileNameCaption, Forms) {
    EXPECT_EQ(FileNameCaption("", false), "<empty>");
    EXPECT_EQ(FileNameCaption("", true), "<empty>");
    // For an archived file only the last path part is shown, cut at either kind of slash.
    EXPECT_EQ(FileNameCaption("C:\\a\\b.tap", true), "[{ZIP}b.tap]");
    EXPECT_EQ(FileNameCaption("/a/b.tap", true), "[{ZIP}b.tap]");
    EXPECT_EQ(FileNameCaption("/a/b.tap", false), "[/a/b.tap]");
}

TEST(TSpectrumFileName, ChangesNotifyOnce) {
    int changes = 0;
    TSpectrumFileName* seen = nullptr;
    // The callback holds references to changes and seen, so both must be declared before name to
    // outlive it.
    TSpectrumFileName name([&](TSpectrumFileName& sender) {
        ++changes;
        seen = &sender;
    });
    EXPECT_EQ(name.FileType(), invalidfile);
    EXPECT_TRUE(name.NeedsSaveAs());
    EXPECT_FALSE(name.HasFileName());
    EXPECT_EQ(name.GetDisplayName(), "[<noname>]");

    // Setting a name also derives the type from its extension, yet reports a single change.
    // Setting the same name again reports none.
    name.SetFileName("/d/disk.dsk");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(seen, &name);
    EXPECT_EQ(name.FileType(), dskfile);
    name.SetFileName("/d/disk.dsk");
    EXPECT_EQ(changes, 1);

    // A kind of its own (an 819200-byte .dsk read as an IMG image) leaves the name text alone.
    name.SetFileType(imgfile);
    EXPECT_EQ(name.FileName(), "/d/disk.dsk");
    EXPECT_EQ(changes, 2);
    name.SetFileType(imgfile);
    EXPECT_EQ(changes, 2);
    name.SetFileType(invalidfile);
    EXPECT_EQ(name.FileName(), "/d/disk.dsk");
    EXPECT_EQ(name.FileType(), invalidfile);
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(name.NeedsSaveAs());
    // FileTypeCount is one past the last kind; such a value is ignored without a notification.
    name.SetFileType(static_cast<filetypes>(FileTypeCount));
    EXPECT_EQ(changes, 3);

    // A name without extension gains none.
    name.SetFileName("/d.v2/disk");
    name.SetFileType(tzxfile);
    EXPECT_EQ(name.FileName(), "/d.v2/disk");
    EXPECT_TRUE(name.HasFileName());
    EXPECT_FALSE(name.NeedsSaveAs());
    EXPECT_EQ(name.GetDisplayName(), "[/d.v2/disk]");

    changes = 0;
    name.SetInArchive(true);
    name.SetInArchive(true);
    EXPECT_EQ(changes, 1);
    // A file inside an archive needs a new name for saving even though its name and type are
    // known.
    EXPECT_TRUE(name.NeedsSaveAs());
    EXPECT_TRUE(name.HasFileName());
    EXPECT_EQ(name.GetDisplayName(), "[{ZIP}disk]");

    changes = 0;
    // Three properties change in one call with one notification. Passing invalidfile asks for the
    // type to be taken from the extension.
    name.Assign("x/game.TAP", false, invalidfile);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(name.FileType(), wendletapefile);
    EXPECT_FALSE(name.InArchive());
    // An explicit type beats the extension, which alone would give wendletapefile.
    name.Assign("x/game.tap", false, warajevotapefile);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(name.FileType(), warajevotapefile);
    EXPECT_EQ(name.FileName(), "x/game.tap");
}

TEST(TSpectrumFileName, SetupFileDialogDropsExtensionAndArchivePath) {
    TSpectrumFileName name;
    name.Assign("/arc/inner/game.tzx", true, tzxfile);
    TFileDialogSetup setup = SetupFileDialog(name, {}, fg_tape);
    // The archive's inner folder is dropped together with the extension; once the name is no
    // longer in an archive, as below, the folder stays.
    EXPECT_EQ(setup.FileName, "game");
    EXPECT_EQ(setup.FilterIndex, 3);
    EXPECT_EQ(setup.DefaultExtension, "tzx");
    name.SetInArchive(false);
    EXPECT_EQ(SetupFileDialog(name, {}, fg_tape).FileName, "/arc/inner/game");
}

}  // namespace
}  // namespace vc
