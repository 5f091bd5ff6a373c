// Builders: blocks made of the values, and every refusal told.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dialogs/composer/composercore.h"
#include "dialogs/composer/composerdialogs.h"
#include "formats/formats.h"
#include "model/snapshotmemory.h"
#include "model/textfields.h"
#include "model/userinterface.h"

namespace vc {
namespace {

// Builds blocks through TComposerCore without a window and checks the blocks, bytes and groups
// that come out, or the message that explains a refusal. A build test selects a block type, fills
// its rows and the byte buffer Memory, and calls BuildBlock, which leaves its result in doc in
// place of what was there. The type comes first because the row numbers mean something else for
// another type. Refusals and questions collect in the scripted ui until a test clears them, so a
// check of their count depends on the builds before it. Googletest makes the fixture anew for each
// test.
class ComposerBuild : public ::testing::Test {
protected:
    // Members are constructed in this order and destroyed in reverse: scope refers to ui and core
    // refers to doc, so each of the two has to follow the object it uses.
    TScriptedUserInterface ui;
    TUserInterfaceScope scope{ui};
    TSpectrumFile doc;
    TComposerCore core{doc};

    void Set(int row, const std::string& value) { core.SetRowValue(row, value, false, false, true); }
    std::string Data(int index) { return doc.GetBlockDataString(index); }
};

// The expected line is number 10 with its high byte first, then length 5 with its low byte first,
// the REM token EAh, the three code bytes and the closing 0Dh. The length counts 1 + 3 + 1 bytes,
// without the four bytes in front. The literal is given its size of 9 because it starts with a
// zero byte.
TEST_F(ComposerBuild, CodeInRemLine) {
    core.SelectBlockType(remlinecode);
    Set(1, "3");
    core.Memory = "\x01\x02\x03";
    Set(2, "10");
    Set(3, "0");
    ASSERT_TRUE(core.BuildBlock());
    ASSERT_EQ(doc.BlockCount(), 1);
    EXPECT_EQ(doc.GetBlockType(0), programblock);
    EXPECT_EQ(Data(0), std::string("\x00\x0a\x05\x00\xea\x01\x02\x03\x0d", 9));

    // The rows and Memory keep their contents after a build, so this one change is enough for a
    // second build. The count of 2 is header plus program: the single block of the first build has
    // been replaced.
    Set(3, "1");  // with a program header before it
    ASSERT_TRUE(core.BuildBlock());
    ASSERT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.GetBlockType(0), tapeprogramheader);
    EXPECT_EQ(Data(0).substr(1, 10), "myprog    ");
}

TEST_F(ComposerBuild, CodeInDataLines) {
    core.SelectBlockType(datalinecode);
    Set(1, "250");
    core.Memory.assign(250, 7);  // no byte whose number form holds the marker 14
    Set(3, "10");
    Set(4, "10");
    Set(6, "0");
    ASSERT_TRUE(core.BuildBlock()) << (ui.messages.empty() ? "" : ui.messages.back());
    ASSERT_EQ(doc.BlockCount(), 1);
    std::string p = Data(0);
    std::vector<int> lines, numbers;
    // Walks the BASIC program line by line: a line number with the high byte first, a length with
    // the low byte first, then that many bytes. The bytes go through unsigned char, since a
    // negative char would spoil the sums. The loop ends when fewer than four bytes are left for a
    // line head.
    for (size_t at = 0; at + 4 <= p.size();) {
        int line = (static_cast<unsigned char>(p[at]) << 8) | static_cast<unsigned char>(p[at + 1]);
        size_t len = static_cast<unsigned char>(p[at + 2]) | (static_cast<unsigned char>(p[at + 3]) << 8);
        std::string body = p.substr(at + 4, len);
        lines.push_back(line);
        // In a BASIC line the byte 0Eh stands in front of the binary form of a number, so counting
        // it counts the numbers, whatever digits are written before it.
        numbers.push_back(static_cast<int>(std::count(body.begin(), body.end(), '\x0e')));
        at += 4 + len;
    }
    EXPECT_EQ(lines, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(numbers, (std::vector<int>{100, 100, 50}));

    // Bytes per line 0 is refused and says so, instead of dividing by it.
    Set(5, "0");
    EXPECT_FALSE(core.BuildBlock());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("bytes per line"), std::string::npos) << ui.messages[0];

    // Bytes per line goes back to a valid value first, so that the step is the only thing left to
    // refuse.
    Set(5, "100");
    Set(4, "0");
    EXPECT_FALSE(core.BuildBlock());
    EXPECT_EQ(ui.messages.back(), "Step value must be greater than 0!");
    Set(4, "5000");
    EXPECT_FALSE(core.BuildBlock());
    EXPECT_EQ(ui.messages.back(), "End line number exceeds 9999!");
}

// Either length fits in 16 bits alone, but 40000 + 30000 = 70000 does not. Comparing the whole
// message list also proves that one refusal gives one message.
TEST_F(ComposerBuild, ProgramLengthsOver65535AreRefusedWithTheMessage) {
    core.SelectBlockType(tapeprogramheader);
    Set(2, "40000");
    Set(3, "30000");
    EXPECT_FALSE(core.BuildBlock());
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Program + variables length exceeds 65535 bytes!"}));
    EXPECT_EQ(doc.BlockCount(), 0);
}

// Row 1 holds the number of values and the values follow from row 2. Row 3 is therefore the second
// value and ends up in the block at index 1, where the 7 is kept as four digits.
TEST_F(ComposerBuild, GroupsOfRepeatedValues) {
    core.SelectBlockType(tzxcallblock);
    Set(1, "3");
    Set(3, "7");
    ASSERT_TRUE(core.BuildBlock());
    ASSERT_EQ(doc.BlockCount(), 3);
    EXPECT_EQ(doc.GetGroup(0), doc.GetGroup(1));
    EXPECT_EQ(doc.GetGroup(1), doc.GetGroup(2));
    std::string values;
    doc.GetBlockValues(1, values);
    EXPECT_EQ(values, "0007");

    // A type without rows builds at once, and its single block takes the place of the three from
    // before.
    core.SelectBlockType(tzxstopblock);
    EXPECT_EQ(core.RowCount(), 0);
    ASSERT_TRUE(core.BuildBlock());
    EXPECT_EQ(doc.BlockCount(), 1);
}

// The table pairs a bad value with the row label that the message has to quote; a case without a
// label is one that has to build.
TEST_F(ComposerBuild, RefusedValuesSayWhichAndWhy) {
    struct Case {
        blocktypes type;
        int row;
        const char* value;
        // Zero leaves the buffer as selecting the type and setting the row have made it.
        size_t memory;  // bytes the memory editor holds at the end
        const char* label;
    } cases[] = {
        {mgtcustomheader, 2, "99", 0, "file type"},
        {colouredcharmap, 3, "2", 5, "X-chars"},
        {transparentcharmap, 4, "2", 3, "X-chars"},
        {tzxdirectrecording, 1, "10", 4, "data length"},
        {tzxc64block, 1, "10", 4, "data length"},
        {tzxc64turboblock, 1, "10", 4, "data length"},
        {pzxdatablock, 1, "10", 4, "data length"},
        {standardblock, 1, "10", 4, "data length"},
        {tzxpilotsyncsymbols, 2, "2", 0, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the count of one message below belongs to this build
        // alone.
        ui.messages.clear();
        core.SelectBlockType(c.type);
        Set(c.row, c.value);
        // Resized after the row is set, so the mismatch is still there when the build starts: a
        // data length of 10, for example, against 4 bytes.
        if (c.memory) core.Memory.resize(c.memory);
        bool ok = core.BuildBlock();
        if (!c.label) {
            EXPECT_TRUE(ok);
            continue;
        }
        EXPECT_FALSE(ok) << c.type;
        ASSERT_EQ(ui.messages.size(), 1u) << c.type;
        // The label is searched with its quotation marks, so the same words elsewhere in the
        // message do not satisfy the check.
        EXPECT_NE(ui.messages[0].find(std::string("\"") + c.label + "\""), std::string::npos) << ui.messages[0];
    }

    // Add never does nothing silently: every type that is not built from its defaults says why.
    for (const TBlockDescriptor& d : BlockDescriptors) {
        // Both lists are emptied because either counts as an explanation: a build may fail with a
        // message or after a question.
        ui.messages.clear();
        ui.questions.clear();
        core.SelectBlockType(d.BlockType);
        if (!core.BuildBlock()) {
            EXPECT_FALSE(ui.messages.empty() && ui.questions.empty()) << d.Caption;
        }
    }
}

// The last argument of the Add calls tells whether a block joins the group before it. The source
// therefore has groups {1, 2}, {stop} and {3}. After the copy the stop block is gone, pauses 1 and
// 2 still share a group, and none of the copied blocks has slipped into the group of the return
// block already in doc.
TEST_F(ComposerBuild, CopyBlocksOfTypesKeepsGroupsTogether) {
    TSpectrumFile source;
    source.AddInfoBlock(tzxpauseblock, {int64_t{1}}, false);
    source.AddInfoBlock(tzxpauseblock, {int64_t{2}}, true);
    source.AddPlainBlock(tzxstopblock, false);
    source.AddInfoBlock(tzxpauseblock, {int64_t{3}}, false);
    doc.AddPlainBlock(tzxreturnblock, false);
    CopyBlocksOfTypes(source, doc, {tzxpauseblock});
    ASSERT_EQ(doc.BlockCount(), 4);
    EXPECT_NE(doc.GetGroup(1), doc.GetGroup(0));
    EXPECT_EQ(doc.GetGroup(2), doc.GetGroup(1));
    EXPECT_NE(doc.GetGroup(3), doc.GetGroup(2));
}

// The text has 37 characters against a limit of 30 on one line. Without permission to ask, the
// check fails silently; with it, the answer decides. A limit of -1 does not apply, and the last
// limit cuts the text in place instead of refusing it.
TEST_F(ComposerBuild, TextLimitsAsk) {
    std::string text = "a text of more than thirty characters";
    EXPECT_FALSE(CheckTextLimits(text, 1, 30, -1, false));
    EXPECT_TRUE(ui.questions.empty());
    ui.answers = {TAnswer::No};
    EXPECT_FALSE(CheckTextLimits(text, 1, 30, -1, true));
    EXPECT_EQ(ui.questions.back(),
              "You should not use more than 30 characters per line and more than 1 lines. Create block anyway?");
    text = "12345";
    EXPECT_TRUE(CheckTextLimits(text, -1, -1, 3, false));
    EXPECT_EQ(text, "123");

    core.SelectBlockType(tzxtextblock);
    Set(1, "a text of more than thirty characters");
    ui.answers = {TAnswer::No};
    EXPECT_FALSE(core.BuildBlock());
    EXPECT_TRUE(ui.messages.empty());  // declined, nothing more to tell
    // The refused build has left the row as it was, so the same text is offered again and only the
    // answer differs.
    ui.answers = {TAnswer::Yes};
    EXPECT_TRUE(core.BuildBlock());
}

// Blanks after the commas are optional, and a repeat count of 0 refuses the whole sequence.
TEST_F(ComposerBuild, PulseSequences) {
    core.SelectBlockType(tzxgenericpulses);
    Set(1, "100, 200*3,300");
    EXPECT_TRUE(core.BuildBlock());
    Set(1, "100, 200*0");
    EXPECT_FALSE(core.BuildBlock());
    EXPECT_EQ(ui.messages.back(), "Invalid durations and/or repeat value found!");
}

// A pulse sequence as each reader describes it, and as the pulse editor writes it, is opened for
// editing and built again unchanged: the builder reads every form the program writes.
TEST_F(ComposerBuild, PulseSequencesOfEveryReaderBuildAgainUnchanged) {
    RegisterFormats();
    // Both strings are given their sizes because they contain zero bytes, at which a string made
    // from a plain literal would end.
    const std::string tzx("ZXTape!\x1A\x01\x14\x13\x03\x64\x00\x64\x00\x64\x00", 18);
    const std::string pzx("PZXT\x02\x00\x00\x00\x01\x00" "PULS\x06\x00\x00\x00\x03\x80\x64\x00\xC8\x00", 24);
    struct Case {
        const char* what;
        std::string file;  // a file to open, or empty for the text
        std::string name;
        std::string text;
    } cases[] = {
        {"TZX sequence of three pulses", tzx, "three.tzx", ""},
        {"PZX pulses with a repeat count", pzx, "runs.pzx", ""},
        {"pulse editor with repeats", "", "", WritePulseText({{100, 3}, {200, 1}, {300, 2}}, true, false)},
        {"typed with blanks", "", "", "100 * 3, 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSpectrumFile opened;
        std::string text = c.text;
        if (!c.file.empty()) {
            ASSERT_NE(opened.LoadFromStream(c.file, c.name, static_cast<int64_t>(c.file.size()), 0, nullptr, true,
                                            false, false),
                      invalidfile);
            // Takes the pulse text from the opened file as its reader wrote it, the first field of
            // the pulse block's values. The check after the loop makes sure that it contains a
            // repeat, without which the case would prove nothing about repeats.
            for (int i = 0; i < opened.BlockCount(); ++i)
                if (std::string values; opened.GetBlockType(i) == tzxgenericpulses && opened.GetBlockValues(i, values))
                    text = GetField(values, 1, '\x01');
            ASSERT_NE(text.find('*'), std::string::npos) << "the reader describes a repeat: " << text;
        }
        doc.Clear();
        doc.AddInfoBlock(tzxgenericpulses, {text}, false);
        // Edit mode and the source type are set before the type is selected, so that the selection
        // fills the rows from the block in doc and not from the defaults. The check of Value(1)
        // shows that it did.
        core.EditMode = true;
        core.SourceBlockType = tzxgenericpulses;
        ASSERT_TRUE(core.SelectBlockType(tzxgenericpulses));
        EXPECT_EQ(core.Value(1), text);
        ASSERT_TRUE(core.BuildBlock()) << (ui.messages.empty() ? std::string() : ui.messages.back());
        // The rebuilt block has replaced its source; a count of 2 would mean that the edit had
        // added a copy.
        ASSERT_EQ(doc.BlockCount(), 1);
        EXPECT_EQ(doc.GetBlockType(0), tzxgenericpulses);
        std::string values;
        ASSERT_TRUE(doc.GetBlockValues(0, values));
        EXPECT_EQ(GetField(values, 1, '\x01'), text);
    }
    EXPECT_EQ(WritePulseText({{100, 3}}, true, false), "100 *3") << "the editor writes the readers' form";
}

// Row 3 holds the data symbols, divided by a carriage return, and Memory the data stream. Two
// symbols give four blocks: the head, two symbols and the stream.
TEST_F(ComposerBuild, GeneralizedDataParts) {
    core.SelectBlockType(tzxgeneralizeddatablock);
    Set(3, "#0: Pol.:Opposite as current; Pulses:855, 855\r#1: Pol.:Opposite as current; Pulses:1710, 1710");
    core.Memory = "\xA5";
    ASSERT_TRUE(core.BuildBlock()) << ui.messages.back();
    // Data part alone: generalized data, two symbols and the stream in one group.
    ASSERT_EQ(doc.BlockCount(), 4);
    EXPECT_EQ(doc.GetBlockType(0), tzxgeneralizeddata);
    EXPECT_EQ(doc.GetBlockType(3), tzxdatastream);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(doc.GetGroup(i), doc.GetGroup(0));
    std::string values;
    doc.GetBlockValues(0, values);
    // The literal is split because a hex escape takes in all the hex digits that follow: the 2
    // directly after \x01 would become part of it.
    EXPECT_EQ(values, "8\x01" "2\x01" "8\x01" "1");

    // Rows 1 and 2 add a pilot/sync part of three blocks: head, one symbol and stream. It goes in
    // front of the four data blocks, which makes seven, all in one group.
    Set(1, "#0: Pol.:Opposite as current; Pulses:2168");
    Set(2, "0*3, 0");
    ASSERT_TRUE(core.BuildBlock());
    ASSERT_EQ(doc.BlockCount(), 7);
    EXPECT_EQ(doc.GetBlockType(0), tzxgeneralizedsync);
    EXPECT_EQ(doc.GetBlockType(2), tzxpilotsyncdatastream);
    for (int i = 1; i < 7; ++i) EXPECT_EQ(doc.GetGroup(i), doc.GetGroup(0));

    // Neither part is complete now: a single data symbol makes no data part, and the symbol still
    // in row 1 makes no pilot part without a sequence in row 2.
    Set(3, "#0: Pol.:Opposite as current; Pulses:855");
    Set(2, "");
    EXPECT_FALSE(core.BuildBlock());
    EXPECT_EQ(ui.messages.back(), "At least a pilot/sync or data definition needed!");
}

// A 48K SNA file: 27 header bytes and the RAM from 4000h; the PC sits on the stack.
std::string SnaFile() {
    // RAM starts at 4000h behind the 27 header bytes, so an address lies at index 27 + address -
    // 4000h; 8000h is at 27 + 4000h. The whole file has 49179 bytes.
    std::string sna(27 + 49152, '\0');
    sna[23] = '\x00';  // SP = 8000h
    sna[24] = '\x80';
    sna[25] = 1;        // IM 1
    sna[27 + 0x4000] = '\x00';  // PC 1234h at 8000h
    sna[27 + 0x4001] = '\x12';
    return sna;
}

TEST_F(ComposerBuild, MgtSnapshotHeaderReadsTheFileOfItsRow) {
    auto dir = std::filesystem::temp_directory_path() / "vc_composer_sna";
    // An existing directory is accepted, so one left behind by a run that a failed ASSERT ended
    // early is used again and its file overwritten.
    std::filesystem::create_directories(dir);
    std::string path = (dir / "game.sna").string();
    {
        // The inner block closes the stream, so all bytes are written before the builder opens the
        // file.
        std::ofstream out(path, std::ios::binary);
        std::string sna = SnaFile();
        out.write(sna.data(), static_cast<std::streamsize>(sna.size()));
    }
    core.SelectBlockType(mgt48ksnapshotheader);
    Set(1, "GAME");
    EXPECT_FALSE(core.BuildBlock());
    EXPECT_EQ(ui.messages.back(), "You must select a snapshot file as data source!");

    Set(3, (dir / "missing.sna").string());
    EXPECT_FALSE(core.BuildBlock());
    EXPECT_EQ(ui.messages.back(), "Selected snapshot file not longer exists!");

    Set(3, path);
    ASSERT_TRUE(core.BuildBlock()) << ::testing::PrintToString(ui.messages);
    ASSERT_GT(doc.BlockCount(), 1);
    EXPECT_EQ(doc.GetBlockType(0), mgt48ksnapshotheader);
    RawBytes ram;
    int a, b;
    // The range takes in the whole document: the built blocks have to give back both the 48K RAM
    // and the registers, not just a header with the right type.
    EXPECT_TRUE(Extract48kRam(doc, 0, doc.BlockCount() - 1, ram, a, b));
    TSnapshotRegisters regs;
    EXPECT_TRUE(ReadRegisterBlocks(doc, 0, doc.BlockCount() - 1, regs));

    core.SelectBlockType(mgt128ksnapshotheader);
    // The path is set again after the change of type. The file is the valid one from above, so
    // only its 48K size is left to be refused.
    Set(3, path);
    EXPECT_FALSE(core.BuildBlock());
    EXPECT_EQ(ui.messages.back(), "Type of snapshot (48k) does not match to block type (128k)!");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vc
