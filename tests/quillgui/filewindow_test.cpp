// The file window's working part without its screen: which block the editor holds, what goes back
// into it, new blocks and saving.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/diskinfo.h"
#include "formats/formats.h"
#include "model/headerediting.h"
#include "model/newblocks.h"
#include "model/selection.h"
#include "quillmere/files/filewindow.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

using vc::test::TempDir;

// A host editing blocks of some types as plain bytes.
struct TestHost {
    // Plays the editor: tests write here what a user would type, and read here what the window
    // loaded.
    RawBytes content;
    int loads = 0, stores = 0, modifiedCalls = 0;
    bool refuseStore = false;
    filetypes fileType = wendletapefile;
    // The callback looks this up at each call, so a test can change it after Attach. The same
    // holds for fileType.
    Tblockarray editable{programblock, varsblock};

    // The callbacks keep pointers to this host and to the window, so both must stay where they are
    // while the window is in use.
    void Attach(TFileWindow& w) {
        w.OnCanStore = [](blocktypes, const TBlockInfo&) { return true; };
        w.OnIsEditableBlock = [this](blocktypes t, const RawBytes*, const TBlockInfo&, int) {
            return BlockTypeInArray(t, editable);
        };
        w.OnStoreEditorContent = [this](blocktypes, RawBytes& stream, const TBlockInfo&) {
            ++stores;
            // The stream is filled even when the store is refused. The return value alone decides,
            // so the window has to drop these bytes on false.
            stream = content;
            return !refuseStore;
        };
        w.OnLoadBlockIntoEditor = [this](blocktypes, const RawBytes& stream, const TBlockInfo&) {
            ++loads;
            content = stream;
            return true;
        };
        w.OnModified = [this](bool) { ++modifiedCalls; };
        w.OnGetFileType = [this] { return fileType; };
        // The header composer adds the first header offered, for an empty program.
        w.OnComposeBlocks = [&w](const std::string&, const Tblockarray& types, int& index, int& added) {
            TSpectrumFile& doc = w.Document();
            bool ok = false;
            // Only the first type offered counts. An empty list or any other type falls through to
            // the default, adds nothing and reports failure.
            switch (types.empty() ? noblock : types[0]) {
            // The headers announce a length of 0. The right length arrives later, when the window
            // stores the program that belongs to them.
            case tapeprogramheader: ok = NewTapeProgramHeader(doc, 0, 0, "test", 0); break;
            case dskprogramheader: ok = NewDskProgramHeader(doc, 0, 0, "test", ""); break;
            case trdprogramheader: ok = NewTrdProgramHeader(doc, 0, 0, "test"); break;
            case mgtprogramheader: ok = NewMgtProgramHeader(doc, "", 0, 0, 23755, "test", ""); break;
            default: break;
            }
            index = doc.BlockCount() - 1;
            added = ok ? 1 : 0;
            return ok;
        };
    }
};

// Runs the file window without a screen: TestHost is the editor, a plain list carries the
// selection, and ui records messages and gives the prepared answers. OpenBlock, StoreEditorContent
// and SaveToFile then pass bytes between the document and host.content.
class FileWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFormats();
        host.Attach(window);
        window.SetEditableBlockTypes({programblock});
        window.Document().SetListView(&list);
    }
    // Separates the document from the list while both still exist.
    void TearDown() override { window.Document().SetListView(nullptr); }

    // Header and program of bytes, twice: rows 0-1 and 2-3.
    void TwoPrograms(const RawBytes& a, const RawBytes& b) {
        TSpectrumFile& doc = window.Document();
        // Each header gets the size of its data, so the two agree before a test changes anything.
        NewTapeProgramHeader(doc, static_cast<int>(a.size()), 0, "first", 0);
        NewDataBlock(doc, programblock, static_cast<int>(a.size()), a, 0, true);
        NewTapeProgramHeader(doc, static_cast<int>(b.size()), 0, "second", 0);
        NewDataBlock(doc, programblock, static_cast<int>(b.size()), b, 0, true);
        Sync();
        // Adding blocks is itself a change. Clearing the flag lets a test see only what it did
        // itself.
        doc.SetModified(false);
    }
    void Sync() { list.SetItemCount(window.Document().BlockCount()); }
    void Select(int first, int last) {
        // The list must know the present row count before rows are selected in it, and tests add
        // and remove blocks in between.
        Sync();
        SelectBlockRange(window.Document(), first, last);
    }
    int HeaderProgramLength(int header) {
        int prog = 0, vars = 0;
        GetProgramHeaderLengths(window.Document(), header, prog, vars);
        return prog;
    }

    TScriptedUserInterface ui;
    // Declared before the window, so that the scripted interface is in place for as long as the
    // window lives.
    TUserInterfaceScope scope{ui};
    TPlainBlockList list;
    TFileWindow window;
    TestHost host;
};

TEST_F(FileWindowTest, SwitchingStoresTheEditedBlockAndUpdatesItsHeader) {
    TwoPrograms("AAAA", "BB");
    window.OpenBlock(1);
    EXPECT_EQ(window.EditedIndex(), 1);
    EXPECT_EQ(host.content, "AAAA");

    // The block already edited is not opened again, not even stored.
    window.OpenBlock(1);
    EXPECT_EQ(host.stores, 0);
    EXPECT_EQ(host.loads, 1);

    host.content = "CCCCCC";
    // Opening another block first stores the one being edited, then loads the new one. Row 1 grows
    // from 4 to 6 bytes, and its header in row 0 has to follow.
    window.OpenBlock(3);
    const TSpectrumFile& doc = window.Document();
    EXPECT_EQ(doc.GetBlockDataString(1), "CCCCCC");
    EXPECT_EQ(doc.GetLength(1), 6);
    EXPECT_EQ(HeaderProgramLength(0), 6);
    EXPECT_EQ(window.EditedIndex(), 3);
    EXPECT_EQ(host.content, "BB");
}

TEST_F(FileWindowTest, SwitchingWithUnchangedContentWritesNothing) {
    TwoPrograms("AAAA", "BB");
    window.OpenBlock(1);
    // The whole record is kept, not only the data, so a change to any other value of the block
    // would show too.
    const std::string record = window.Document().GetBlockRecord(1);
    window.OpenBlock(3);
    // The content is fetched once to be compared, but as it equals the block nothing is written
    // and the document stays unmodified.
    EXPECT_EQ(host.stores, 1);
    EXPECT_EQ(window.Document().GetBlockRecord(1), record);
    EXPECT_FALSE(window.Document().Modified);
}

TEST_F(FileWindowTest, AStoreThatDoesNotFitKeepsTheBlockAndSaysSo) {
    TwoPrograms("AAAA", "BB");
    window.OpenBlock(1);
    host.content = "changed";
    host.refuseStore = true;
    window.OpenBlock(3);
    // The switch is given up when the store fails. Had the editor moved on to row 3, the changed
    // text would be lost.
    EXPECT_EQ(window.EditedIndex(), 1);
    EXPECT_EQ(window.Document().GetBlockDataString(1), "AAAA");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("does not match to the data block"), std::string::npos);
    // 4 is the size of the block in the document, not that of the 7 bytes that were refused.
    EXPECT_NE(ui.messages[0].find("(data size=4)"), std::string::npos);
    EXPECT_NE(ui.messages[0].find("Data block or file could not be saved!"), std::string::npos);
    // Saving needs the store too: nothing is written.
    TempDir dir;
    EXPECT_FALSE(window.SaveToFile((dir / "x.tap").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.tap"));
}

// A paste before the edited block (here: before its group, with a later row of the group
// selected) must not make the next store write into a pasted block.
TEST_F(FileWindowTest, PasteBeforeTheEditedBlockKeepsStoringIntoIt) {
    TwoPrograms("AAAA", "BB");
    window.OpenBlock(3);
    TSpectrumFile clip;
    window.Document().AppendBlockTo(clip, 0, true, false);
    window.Document().AppendBlockTo(clip, 1, false, true);
    // Only the later row of the group is selected. The paste still goes before its header in row
    // 2, so the order becomes first program, pasted copy, second program.
    Select(3, 3);
    window.PasteBlocks(clip);
    ASSERT_EQ(window.Document().BlockCount(), 6);
    EXPECT_EQ(window.EditedIndex(), 5);
    host.content = "NEW";
    ASSERT_TRUE(window.StoreEditorContent());
    EXPECT_EQ(window.Document().GetBlockDataString(5), "NEW");
    // This is the row the edited block had before the paste. A store using the old index would
    // have put "NEW" here.
    EXPECT_EQ(window.Document().GetBlockDataString(3), "AAAA");
    EXPECT_EQ(window.Document().GetBlockDataString(1), "AAAA");
}

TEST_F(FileWindowTest, TheEditedBlockCannotBeDeletedButRowsBeforeItCan) {
    TwoPrograms("AAAA", "BB");
    window.OpenBlock(3);
    Select(2, 3);
    window.DeleteSelection();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Edited block cannot be deleted!");
    // The selection is refused as a whole: the header in row 2 stays as well, although it is not
    // the edited block itself.
    EXPECT_EQ(window.Document().BlockCount(), 4);

    Select(0, 1);
    window.DeleteSelection();
    ASSERT_EQ(window.Document().BlockCount(), 2);
    // Two rows went away before the edited block, so its index drops from 3 to 1 while it remains
    // the same block.
    EXPECT_EQ(window.EditedIndex(), 1);
    EXPECT_EQ(window.Document().GetBlockDataString(1), "BB");
    EXPECT_GT(host.modifiedCalls, 0);
    // Its header is refused too: the header's group runs into the edited block.
    EXPECT_FALSE(window.ActionStates(false).del && window.EditedBlockInSelection());
}

TEST_F(FileWindowTest, MovingKeepsTheEditedBlock) {
    TwoPrograms("AAAA", "BB");
    window.OpenBlock(1);
    Select(0, 1);
    // Rows 0 and 1 pass the group below them, so the edited program goes from row 1 to row 3.
    window.MoveSelectionDown();  // the edited block moves with the selection
    EXPECT_EQ(window.Document().GetBlockDataString(window.EditedIndex()), "AAAA");
    EXPECT_EQ(window.EditedIndex(), 3);
    Select(0, 1);
    // Now the other program is on top and moves down past the edited one, which returns from row 3
    // to row 1 without being selected.
    window.MoveSelectionDown();  // the edited block is in the group passed
    EXPECT_EQ(window.EditedIndex(), 1);
    host.content = "Z";
    window.StoreEditorContent();
    EXPECT_EQ(window.Document().GetBlockDataString(1), "Z");
    EXPECT_EQ(window.Document().GetBlockDataString(3), "BB");
}

TEST_F(FileWindowTest, AScreenWithPaletteGetsAPaletteBlockAndLosesItAgain) {
    host.editable = {screensblock};
    window.SetEditableBlockTypes({screensblock});
    window.AddScreenHeaderAndBlock(false, awBlock, true, 1, invalidfile, false);
    TSpectrumFile& doc = window.Document();
    ASSERT_EQ(doc.BlockCount(), 1);
    EXPECT_EQ(window.EditedIndex(), 0);
    EXPECT_EQ(host.content.size(), 6912u);

    host.content = RawBytes(6912, '\x07') + RawBytes(64, '\x55');
    ASSERT_TRUE(window.StoreEditorContent());
    // One store of 6976 bytes becomes two blocks: the first 6912 are the screen, the 64 behind
    // them the palette.
    ASSERT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.GetBlockType(0), screensblock);
    EXPECT_EQ(doc.GetLength(0), 6912);
    EXPECT_EQ(doc.GetBlockType(1), ulapluspalette);
    EXPECT_EQ(doc.GetBlockDataString(1), RawBytes(64, '\x55'));

    // Opened again, the editor gets screen and palette; edited back to a plain screen the palette
    // block goes.
    window.OpenBlock(-1);
    window.OpenBlock(0);
    // Both blocks are joined again for the editor, 6912 + 64. A store without the last 64 bytes
    // therefore means that the palette is gone.
    EXPECT_EQ(host.content.size(), 6976u);
    host.content = RawBytes(6912, '\x01');
    ASSERT_TRUE(window.StoreEditorContent());
    ASSERT_EQ(doc.BlockCount(), 1);
    EXPECT_EQ(doc.GetBlockDataString(0), RawBytes(6912, '\x01'));
}

TEST_F(FileWindowTest, KindTwoScreenOpensTheScreenNotThePalette) {
    // Both types are editable here, so the palette block, which is added last, could be opened
    // just as well. The screen must win.
    host.editable = {screensblock, ulapluspalette};
    window.AddScreenHeaderAndBlock(false, awBlock, true, 2, invalidfile, false);
    ASSERT_EQ(window.Document().BlockCount(), 2);
    EXPECT_EQ(window.Document().GetBlockType(1), ulapluspalette);
    EXPECT_EQ(window.EditedIndex(), 0);
}

TEST_F(FileWindowTest, NewProgramBlocksTakeThePauseOfTheMediumAndJoinVariables) {
    struct Case {
        filetypes type;
        std::string pause;
    };
    for (const Case& c : {Case{dskfile, ""}, Case{mgtfile, ""}, Case{wendletapefile, "0"}, Case{tzxfile, "0"}}) {
        // True as the first argument starts a new document, so there is one block in each round.
        // The calls with false further down add to what is there.
        window.AddProgramHeaderAndBlock(true, awBlock, true, c.type);
        ASSERT_EQ(window.Document().BlockCount(), 1) << c.type;
        EXPECT_EQ(window.Document().GetBlockType(0), programblock);
        EXPECT_EQ(window.Document().GetLength(0), 0);
        // Only whether there is a pause text is compared: the disk types have none, the tape types
        // have one.
        EXPECT_EQ(window.Document().GetPauseText(0).empty(), c.pause.empty()) << c.type;
        EXPECT_EQ(window.EditedIndex(), 0);
    }
    // Added to the document left by the last round. The variables take the group of the program
    // before them, and the next program joins them too.
    window.AddVariablesHeaderAndBlock(false, awBlock, true, wendletapefile);
    EXPECT_EQ(window.Document().GetGroup(1), window.Document().GetGroup(0));
    window.AddProgramHeaderAndBlock(false, awBlock, true, wendletapefile);
    EXPECT_EQ(window.Document().GetGroup(2), window.Document().GetGroup(1));
    // Both parts: the composer's header, then the program in a group of its own.
    window.AddProgramHeaderAndBlock(true, awBoth, true, wendletapefile);
    ASSERT_EQ(window.Document().BlockCount(), 2);
    EXPECT_EQ(window.Document().GetBlockType(0), tapeprogramheader);
    EXPECT_EQ(window.EditedIndex(), 1);
}

TEST_F(FileWindowTest, CharacterMapsFollowTheDescriptorAndTheLastName) {
    host.editable = {colouredcharmap};
    window.AddCharMapHeaderAndBlock(false, awBoth, true, false, 20, 9, "A");
    TSpectrumFile& doc = window.Document();
    ASSERT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.GetBlockType(1), colouredcharmap);
    // 20 by 9 pixels are rounded up to whole cells, 3 by 2, and each cell takes 9 bytes: 3 * 2 * 9
    // = 54.
    EXPECT_EQ(doc.GetLength(1), 54);
    // With no size and no name given, the name goes on from the last map: after A comes B.
    window.AddCharMapHeaderAndBlock(false, awBlock, true, false, -1, -1, "");
    std::string values;
    ASSERT_TRUE(doc.GetBlockValues(2, values));
    EXPECT_EQ(values.substr(0, 1), "B");

    // A descriptor of an absurd size (as a file may hold one) makes no map of that size.
    window.Clear();
    // Both sides are the largest 32-bit number, so their product cannot be held in 32 bits.
    doc.AddInfoBlock(imageformatdescription, {int64_t(2147483647), int64_t(2147483647)}, false);
    window.AddCharMapHeaderAndBlock(false, awBlock, true, false, -1, -1, "Z");
    // Whether a map is added at all is left open; no block may reach 16 MiB.
    for (int i = 0; i < doc.BlockCount(); ++i) EXPECT_LT(doc.GetLength(i), 1 << 24);
}

TEST_F(FileWindowTest, SavingChecksTheFormatAndAsksForBlocksLeftOut) {
    TwoPrograms("AAAA", "BB");
    window.OpenBlock(1);
    TempDir dir;
    for (const char* name : {"x.csw", "x.txt"}) {
        // Cleared in each round, so that exactly one message is expected for each name.
        ui.messages.clear();
        EXPECT_FALSE(window.SaveToFile((dir / name).string()));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0], "Could not save unsupported file format!");
        EXPECT_FALSE(std::filesystem::exists(dir / name));
    }

    host.content = "AAAAA";
    const std::string tap = (dir / "x.tap").string();
    // Saving stores the editor content first, so the fifth A reaches the document and the file
    // without a separate store.
    ASSERT_TRUE(window.SaveToFile(tap));
    EXPECT_EQ(window.Document().GetLength(1), 5);
    const RawBytes saved = vc::test::ReadFile(tap);
    // In a TAP file each block has a two-byte length and is wrapped in a flag and a checksum byte:
    // 17 + 2 for a header, 5 + 2 and 2 + 2 for the programs. The total is 57 bytes.
    EXPECT_EQ(saved.size(), (2 + 19) + (2 + 7) + (2 + 19) + (2 + 4u));

    // A block TAP cannot hold: the question, and No writes nothing.
    window.Document().AddDataBlock(ctileblock, RawBytes(64, '\0'), 64, -1, false);
    ui.answers = {TAnswer::No};
    EXPECT_FALSE(window.SaveToFile(tap));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("Saving anyway?"), std::string::npos);
    // The earlier file is unchanged byte for byte, so the question has to come before the file is
    // opened for writing.
    EXPECT_EQ(vc::test::ReadFile(tap), saved);
    ui.answers = {TAnswer::Yes};
    EXPECT_TRUE(window.SaveToFile(tap));

    // A folder that is not there: the message, and no file.
    ui.messages.clear();
    // The block that TAP cannot hold is still in the document, so the question comes first and
    // needs a Yes before writing is even tried.
    ui.answers = {TAnswer::Yes};
    EXPECT_FALSE(window.SaveToFile((dir / "missing" / "x.tap").string()));
    ASSERT_FALSE(ui.messages.empty());
    // rfind with position 0 tests only the start of the message; what follows it is left open.
    EXPECT_EQ(ui.messages.back().rfind("Could not write file to disk!", 0), 0u);
}

// A program typed into a new file of each kind is saved there and read back as the same program
// with a header announcing its length.
TEST_F(FileWindowTest, EveryContainerFormatWritesTheProgramAndReadsItBack) {
    // The length is given because the bytes contain zeros: without it, the string would end before
    // its first byte.
    const RawBytes program("\x00\x0a\x05\x00\xf5\x22\x41\x22\x0d", 9);
    struct Case {
        filetypes type;
        const char* name;
    };
    for (const Case& c : {Case{wendletapefile, "x.tap"}, Case{tzxfile, "x.tzx"}, Case{pzxfile, "x.pzx"},
                          Case{dskfile, "x.dsk"}, Case{trdfile, "x.trd"}, Case{sclfile, "x.scl"},
                          Case{mgtfile, "x.mgt"}, Case{imgfile, "x.img"}, Case{vmffile, "x.vmf"}}) {
        host.fileType = c.type;
        window.Clear();
        TSpectrumFile& doc = window.Document();
        // The disk images get a format preset before the program is added; the other types start
        // from an empty document.
        if (c.type == dskfile) AddDskFormatPreset(doc, 1, 0);
        if (c.type == trdfile) AddTrdFormatPreset(doc, 1);
        if (c.type == mgtfile || c.type == imgfile) AddMgtFormatPreset(doc, c.type == mgtfile ? 1 : 2);
        window.AddProgramHeaderAndBlock(false, awBoth, true, c.type);
        ASSERT_GE(window.EditedIndex(), 0) << c.name;
        // The header composed a moment ago still says 0. Saving stores these bytes and brings the
        // header to 9, which is checked after reading back.
        host.content = program;
        TempDir dir;
        const std::string name = (dir / c.name).string();
        ui.messages.clear();
        ASSERT_TRUE(window.SaveToFile(name)) << c.name << ": " << (ui.messages.empty() ? "" : ui.messages.back());

        // A second window with its own host reads the file, so nothing left over in the first can
        // make the comparison pass.
        TFileWindow reader;
        TestHost other;
        other.Attach(reader);
        ASSERT_TRUE(reader.LoadFile(name, false, true)) << c.name;
        EXPECT_EQ(other.content, program) << c.name;
        const int edited = reader.EditedIndex();
        int header = -1;
        FindHeaderBefore(reader.Document(), edited, header);
        int prog = 0, vars = 0;
        EXPECT_TRUE(GetProgramHeaderLengths(reader.Document(), header, prog, vars)) << c.name;
        EXPECT_EQ(prog, 9) << c.name;
    }
}

TEST_F(FileWindowTest, LoadingOpensTheFirstProgramOrAsksToAddOne) {
    TwoPrograms("AAAA", "BB");
    TempDir dir;
    const std::string tap = (dir / "two.tap").string();
    ASSERT_TRUE(window.SaveToFile(tap));
    window.Clear();
    ASSERT_TRUE(window.LoadFile(tap, true, true));
    EXPECT_EQ(window.EditedIndex(), window.FindEditableBlock(false));
    // Of the two programs in the file, the first is the one opened.
    EXPECT_EQ(host.content, "AAAA");

    // A tape without a program: Cancel leaves an empty document.
    TSpectrumFile& doc = window.Document();
    window.Clear();
    NewTapeBytesHeader(doc, 16384, 3, "code", 0);
    NewDataBlock(doc, mcodeblock, 3, "xyz", 0, true);
    const std::string code = (dir / "code.tap").string();
    ASSERT_TRUE(window.SaveToFile(code));
    ui.answers = {TAnswer::Cancel};
    EXPECT_FALSE(window.LoadFile(code, true, true));
    // The file itself could be read, but Cancel drops its blocks too, and the load counts as
    // failed.
    EXPECT_EQ(doc.BlockCount(), 0);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], NoCompatibleBlocksQuestion);
    // Yes adds a program header and block, unmodified.
    ui.answers = {TAnswer::Yes};
    // Reset here so that the count below covers this load only. The added header and program must
    // not mark the new document as changed.
    host.modifiedCalls = 0;
    EXPECT_TRUE(window.LoadFile(code, true, true));
    EXPECT_EQ(doc.GetBlockType(doc.BlockCount() - 2), tapeprogramheader);
    EXPECT_EQ(window.EditedIndex(), doc.BlockCount() - 1);
    EXPECT_EQ(host.modifiedCalls, 0);
    // A file that does not exist gives false as well, like the cancelled load.
    EXPECT_FALSE(window.LoadFile((dir / "none.tap").string(), true, true));
}

TEST_F(FileWindowTest, ALoaderOpensItsProgramPlaceholder) {
    // 0 creates no file with a loader and gives false, so only the call with 1 leaves a block to
    // edit.
    EXPECT_FALSE(window.NewFileWithLoader(0));
    EXPECT_TRUE(window.NewFileWithLoader(1));
    const int edited = window.EditedIndex();
    ASSERT_GE(edited, 0);
    EXPECT_EQ(edited, window.FindEditableBlock(true));
    EXPECT_EQ(window.Document().GetBlockType(edited), programblock);
}

TEST_F(FileWindowTest, BlockInfoGivesAddressAndMapSize) {
    TSpectrumFile& doc = window.Document();
    NewTapeProgramHeader(doc, 3, 0, "p", 0);
    NewDataBlock(doc, programblock, 3, "abc", 0, true);
    // The values are name, width and height in cells; 3 * 2 cells of 9 bytes make the 54.
    doc.AddBlock(colouredcharmap, {std::string("A"), int64_t(3), int64_t(2)}, RawBytes(54, '\0'), 54, -1, false);
    // Row 99 does not exist. The answer is an info with address 0, so callers may ask without
    // checking the row first.
    const TBlockInfo none = window.BlockInfo(99);
    EXPECT_EQ(none.Address, 0);
    EXPECT_EQ(window.BlockInfo(2).Width, 3);
    EXPECT_EQ(window.BlockInfo(2).Height, 2);
}

}  // namespace
}  // namespace vc::quill
