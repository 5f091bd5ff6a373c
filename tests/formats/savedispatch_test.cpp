// Saving by the target's file type, and the block lister's save mode built on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "formats/formats.h"
#include "formats/savedispatch.h"
#include "formats/screen/dwpformat.h"
#include "model/formatregistry.h"
#include "model/headerediting.h"
#include "model/newblocks.h"
#include "model/spectrumfile.h"
#include "support/tapblocks.h"
#include "screen/screen_helpers.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::TapBlock;
using test::TapeHeader;

// A TZX of a BASIC program (explodes on opening), a text note (no TAP form), a code file inside a
// group and a turbo-speed block; and the TAP the editor writes of it. The editor opens TZX groups
// as meta blocks, which have no TAP form either: the group's code file is left out with the note.
void SampleTape(RawBytes& tzx, RawBytes& tap) {
    // The products run past 255 and wrap: i = 24 gives 264, stored as 8.
    RawBytes program;
    for (int i = 0; i < 30; ++i) program.push_back(static_cast<char>(i * 11));
    // Each entry is a complete TAP block, its two-byte length first. The TZX pieces below reuse
    // these bytes, so both outputs come from the same source.
    const RawBytes blocks[] = {
        TapBlock(0, TapeHeader(0, "prog", 30, 10, 20)), TapBlock(0xFF, program),
        TapBlock(0, TapeHeader(3, "code", 5, 32768, 32768)), TapBlock(0xFF, "12345"),
        TapBlock(0xFF, "turbo!!")};
    // The signature is followed by the version, 1 and 20. Both outputs are overwritten, so the
    // caller may pass strings already in use.
    tzx = "ZXTape!\x1A\x01\x14";
    tap.clear();
    // A TZX block 10 is its ID, a two-byte pause (E8 03 is 1000 ms) and then the same length and
    // data as a TAP block, so the block can be appended as it is to both files.
    auto standard = [&](const RawBytes& block, bool inTap) {
        tzx += test::Hex("10 E8 03");
        tzx += block;
        if (inTap) tap += block;
    };
    standard(blocks[0], true);
    standard(blocks[1], true);
    tzx += test::Hex("30 05") + "hello";
    // Opens a group with a three-letter name; ID 22 below closes it. The two blocks between go in
    // with inTap false.
    tzx += test::Hex("21 03") + "grp";
    standard(blocks[2], false);
    standard(blocks[3], false);
    tzx += test::Hex("22");
    // A block 11 spells out its own timing. Read low byte first, the values here are the ROM's: 78
    // 08 is a pilot pulse of 2168 and 7F 1F a pilot of 8063 pulses.
    tzx += test::Hex("11 78 08 9B 02 DF 02 57 03 AE 06 7F 1F 08 E8 03");
    // Block 11 has a three-byte length, low byte first, so a zero goes in after the two length
    // bytes of the TAP block.
    tzx += blocks[4].substr(0, 2) + RawBytes(1, '\0') + blocks[4].substr(2);
    // TAP has no room for timing, so the turbo block is expected there as an ordinary one.
    tap += blocks[4];
}

TEST(SaveDispatch, PicksTheWriterByTheTargetsExtension) {
    RegisterFormats();
    // Capitals in the extension make no difference.
    EXPECT_EQ(SaveFileTypeOf("a.MLT"), mltfile);
    EXPECT_EQ(SaveFileTypeOf("a.tap"), wendletapefile);

    TSpectrumFile doc;
    NewTapeBytesHeader(doc, 32768, 3, "code", -1);
    NewDataBlock(doc, standardblock, 3, "abc", -1, false);
    doc.AddInfoBlock(tzxtextblock, {std::string("note")}, false);
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    // Old contents make it visible that a refused save empties the stream instead of leaving it
    // alone.
    RawBytes stream = "old";
    EXPECT_EQ(SaveDocumentToStream(doc, "/x/a.xyz", stream, nullptr, true), invalidfile);
    EXPECT_TRUE(stream.empty());
    EXPECT_EQ(ui.messages, (std::vector<std::string>{
                               "*.xyz-files cannot be saved directly! Try saving to another file format."}));
    // The only dot is in the directory name, so this must count as no extension and not as one
    // called "y/name".
    EXPECT_EQ(SaveDocumentToStream(doc, "/x.y/name", stream, nullptr, true), invalidfile);
    EXPECT_EQ(ui.messages.back(),
              "The file name has no extension! Add the extension of the file format to save in, for example .tzx.");

    // The note has no TAP form: saved only when the user says Yes.
    ui.answers = {TAnswer::No, TAnswer::Yes};
    // Each save uses up one answer: the No ends this one as a failed save, and the Yes lets the
    // next go through.
    EXPECT_EQ(SaveDocumentToStream(doc, "a.tap", stream, nullptr, true), invalidfile);
    ASSERT_EQ(SaveDocumentToStream(doc, "a.tap", stream, nullptr, true), wendletapefile);
    EXPECT_EQ(ui.questions, (std::vector<std::string>(2, "One or more blocks cannot be converted. Saving anyway?")));
    EXPECT_EQ(ui.yesCancelQuestions, ui.questions) << "asked with Yes and Cancel: No counts as Cancel";
    // The header and its data are written and the note is simply left out.
    EXPECT_EQ(test::HexDump(stream),
              test::HexDump(TapBlock(0, TapeHeader(3, "code", 3, 32768, 32768)) + TapBlock(0xFF, "abc")));
}

// A save that fails always says why: the map writer's own codes (a converted screen as base saves),
// and a writer that says nothing or throws gets a message from the dispatch.
TEST(SaveDispatch, EveryFailedSaveSaysWhy) {
    RegisterFormats();
    // A null message means the save must succeed without saying anything.
    struct TCase {
        const char* what;
        std::vector<blocktypes> blocks;  // after a screen block
        filetypes written;
        const char* message;
    };
    const TCase cases[] = {
        {"screen as base", {}, dwmfile, nullptr},
        {"text after the base picture", {tzxpictureblock, tzxtextblock}, invalidfile, "Missing position list!"},
        {"position as last block", {tzxpictureblock, mappositiondata}, invalidfile, "Missing map element!"},
    };
    for (const TCase& c : cases) {
        TSpectrumFile doc;
        doc.AddDataBlock(screensblock, test::PatternBytes(6912, 1), 6912, -1, false);
        RawBytes base;
        bool skipped = false;
        int used = -1;
        // Turns the screen at index 0 into a DWP picture. Its bytes become the picture block in
        // the cases that have one after the screen.
        ASSERT_EQ(WriteDwpFile(0, doc, base, used, false, skipped), 0);
        // A position block gets the text "(0,0)"; other kinds without a picture get "note", since
        // their text does not matter here.
        for (blocktypes type : c.blocks) {
            if (type == tzxpictureblock)
                doc.AddBlock(tzxpictureblock, {std::string("DWP-picture"), std::string("DWP")}, base,
                             static_cast<int>(base.size()), -1, false);
            else
                doc.AddInfoBlock(type, {std::string(type == mappositiondata ? "(0,0)" : "note")}, false);
        }
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        RawBytes stream;
        EXPECT_EQ(SaveDocumentToStream(doc, "map.dwm", stream, nullptr, true), c.written) << c.what;
        // The call to front() is safe for an empty list, because the text after an expectation is
        // evaluated only when it fails, that is, when there is a message.
        if (c.message)
            EXPECT_EQ(ui.messages, std::vector<std::string>{c.message}) << c.what;
        else
            EXPECT_TRUE(ui.messages.empty()) << c.what << ": " << ui.messages.front();
        // Reading the map back shows that the stream holds a file the DWM reader accepts, not
        // merely that the save reported success.
        if (c.written == dwmfile) {
            TSpectrumFile back;
            EXPECT_EQ(back.LoadFromStream(stream, "map.dwm", static_cast<int64_t>(stream.size()), 0, nullptr, false,
                                          true, false),
                      dwmfile);
        }
    }

    // Writers standing in for a silent one and one that throws, on a kind that has none of its own.
    ASSERT_EQ(FindWriter(z80file), nullptr);
    // The message contains the writer's own return value, 7, or the text of its exception. The
    // second lambda needs its "-> int", since a body that only throws would be taken as returning
    // void.
    const std::pair<TFormatWriter, const char*> writers[] = {
        {[](TSaveRequest&) { return 7; }, "File not saved! The writer gave error code 7."},
        {[](TSaveRequest&) -> int { throw std::runtime_error("no room"); }, "Internal error!\r\nno room"},
    };
    for (const auto& [writer, message] : writers) {
        RegisterWriter(z80file, writer);
        TSpectrumFile doc;
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        RawBytes stream;
        EXPECT_EQ(SaveDocumentToStream(doc, "a.z80", stream, nullptr, true), invalidfile);
        EXPECT_EQ(ui.messages, std::vector<std::string>{message});
        ui.messages.clear();
        // The same failure with messages switched off must return the same result and stay silent.
        EXPECT_EQ(SaveDocumentToStream(doc, "a.z80", stream, nullptr, false), invalidfile);
        EXPECT_TRUE(ui.messages.empty());
    }
    RegisterWriter(z80file, nullptr);
}

TEST(BlockListTool, SaveModeWritesWhatTheEditorWrites) {
    const std::string tool = std::string(VC_BINARY_DIR) + "/tests/tools/vcblocks";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "vcblocks is not built";
    test::TempDir dir;
    RawBytes tzx;
    RawBytes tap;
    SampleTape(tzx, tap);
    test::WriteFile(dir / "in.tzx", tzx);
    const std::string in = test::ShellQuote((dir / "in.tzx").string());
    std::string errors;
    // The order of the redirections matters: error output is first sent to the pipe and normal
    // output is then dropped. Reversed, both would be lost and errors would be empty.
    ASSERT_EQ(test::RunCommand(test::ShellQuote(tool) + " --save " +
                                   test::ShellQuote((dir / "out.tap").string()) + " " + in + " 2>&1 >/dev/null",
                               &errors),
              0);
    // The tool prints the question and carries on as if the answer were Yes, so the file is
    // written although blocks are left out.
    EXPECT_EQ(errors, "kind 2\nquestion: One or more blocks cannot be converted. Saving anyway?\n");
    EXPECT_EQ(test::HexDump(test::ReadFile(dir / "out.tap")), test::HexDump(tap));

    // The same document saved in-process, with the editor's opening options.
    RegisterFormats();
    TSpectrumFile doc;
    doc.LoadFromStream(tzx, "in.tzx", static_cast<int64_t>(tzx.size()), 0, nullptr, false, true, true);
    // Exploding comes after loading and before saving, so the bytes compared below come from the
    // split blocks.
    ExplodeAllBlocks(doc, false);
    RawBytes stream;
    TScriptedUserInterface ui;
    ui.answers = {TAnswer::Yes};
    TUserInterfaceScope scope(ui);
    ASSERT_EQ(SaveDocumentToStream(doc, "x.tap", stream, nullptr, true), wendletapefile);
    EXPECT_EQ(stream, tap);

    // A refused target gives exit code 1, with the reason on the error output, and must not leave
    // an empty file behind.
    EXPECT_EQ(test::RunCommand(test::ShellQuote(tool) + " --save " +
                                   test::ShellQuote((dir / "out.xyz").string()) + " " + in + " 2>&1 >/dev/null",
                               &errors),
              1);
    EXPECT_NE(errors.find("message: *.xyz-files cannot be saved directly!"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xyz"));

    // A map from a screen file saves; a tape has no picture to make one of, and says so.
    test::WriteFile(dir / "in.scr", test::PatternBytes(6912, 2));
    EXPECT_EQ(test::RunCommand(test::ShellQuote(tool) + " --save " + test::ShellQuote((dir / "out.dwm").string()) +
                                   " " + test::ShellQuote((dir / "in.scr").string()) + " 2>&1 >/dev/null",
                               &errors),
              0)
        << errors;
    EXPECT_TRUE(std::filesystem::exists(dir / "out.dwm"));
    // Only the start of the message line is checked, so the wording may change, but a failure
    // without any reason would be caught.
    EXPECT_EQ(test::RunCommand(test::ShellQuote(tool) + " --save " + test::ShellQuote((dir / "tape.dwm").string()) +
                                   " " + in + " 2>&1 >/dev/null",
                               &errors),
              1);
    EXPECT_NE(errors.find("message: "), std::string::npos) << errors;
}

// Exploding on opening changes nothing the tape writers write, turbo-speed blocks included.
TEST(SaveDispatch, ExplodedTapesWriteTheSameBytes) {
    RegisterFormats();
    RawBytes tzx;
    RawBytes tap;
    SampleTape(tzx, tap);
    // A program at turbo speed: header and data with their turbo additions.
    RawBytes program;
    // Ninety bytes, the length given in the header below; a different count would make header and
    // data disagree.
    for (int i = 0; i < 90; ++i) program.push_back(static_cast<char>(i * 5));
    for (const RawBytes& block : {TapBlock(0, TapeHeader(0, "fast", 90, 32768, 60)), TapBlock(0xFF, program)}) {
        // The same timing and the same widening of the length to three bytes as for the turbo
        // block in SampleTape.
        tzx += test::Hex("11 78 08 9B 02 DF 02 57 03 AE 06 7F 1F 08 E8 03");
        tzx += block.substr(0, 2) + RawBytes(1, '\0') + block.substr(2);
    }
    TScriptedUserInterface ui;
    // Three targets saved twice make six saves. With one question each at most, eight answers are
    // enough.
    ui.answers = std::vector<TAnswer>(8, TAnswer::Yes);
    TUserInterfaceScope scope(ui);
    for (const char* target : {"out.tap", "out.tzx", "out.pzx"}) {
        SCOPED_TRACE(target);
        TSpectrumFile plain;
        TSpectrumFile doc;
        for (TSpectrumFile* d : {&plain, &doc})
            d->LoadFromStream(tzx, "in.tzx", static_cast<int64_t>(tzx.size()), 0, nullptr, false, true, false);
        // Only doc is exploded; plain stays as loaded and gives the bytes to compare with. A
        // negative result would mean that exploding failed.
        ASSERT_GE(ExplodeAllBlocks(doc, true), 0);
        // Makes sure something was really split, as otherwise the comparison would be of two equal
        // documents.
        ASSERT_GT(doc.BlockCount(), plain.BlockCount());
        RawBytes fromPlain;
        RawBytes fromExploded;
        // The expected kind is taken from the unexploded document, so one loop serves all three
        // formats.
        const filetypes kind = SaveDocumentToStream(plain, target, fromPlain, nullptr, true);
        ASSERT_NE(kind, invalidfile);
        ASSERT_EQ(SaveDocumentToStream(doc, target, fromExploded, nullptr, true), kind);
        EXPECT_EQ(fromExploded, fromPlain);
    }
}

// A 48K snapshot's RAM, one code block at 16384, explodes into the memory areas its own system
// variables mark; saved again, the snapshot is the one saved from the unexploded document.
TEST(SaveDispatch, SnapshotRamExplodesByItsSystemVariables) {
    RegisterFormats();
    // The 27 bytes of registers come first and the 49152 bytes of RAM are added after the
    // variables are set. SP is stored at offset 23, low byte first.
    RawBytes sna(27, '\0');
    sna[23] = '\x00';
    sna[24] = '\xFF';  // SP FF00
    RawBytes ram(49152, '\0');
    // Neighbouring bytes differ, so an area cut one byte too early or too late does not go
    // unnoticed.
    for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<char>(i * 7 + 3);
    // Stores a word low byte first at a Spectrum address, RAM starting at 16384. For put(23635,
    // 23800), which is 5CF8 in hex, F8 goes to ram[7251] and 5C to ram[7252].
    auto put = [&](int address, int value) {
        ram[address - 16384] = static_cast<char>(value & 0xFF);
        ram[address - 16383] = static_cast<char>(value >> 8);
    };
    put(23635, 23800);  // PROG
    put(23627, 25000);  // VARS
    put(23641, 25300);  // E_LINE
    put(23675, 65368);  // UDG
    put(23730, 31999);  // RAMTOP
    put(23732, 65535);  // P_RAMT
    sna += ram;

    TSpectrumFile plain;
    TSpectrumFile doc;
    for (TSpectrumFile* d : {&plain, &doc})
        ASSERT_EQ(d->LoadFromStream(sna, "t.sna", static_cast<int64_t>(sna.size()), 0, nullptr, false, true,
                                    true),
                  snafile);
    // The RAM is found by its type and full length, because information and register blocks may
    // come before it.
    int ramIndex = -1;
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (doc.GetBlockType(i) == standardblock && doc.GetLength(i) == 49152) ramIndex = i;
    ASSERT_GE(ramIndex, 0);
    ASSERT_EQ(doc.GetAddress(ramIndex, false), 16384);
    ExplodeAllBlocks(doc, false);
    // The areas follow one another without gaps and add up to 49152. The program runs from PROG to
    // VARS, 25000 - 23800 = 1200; the variables end one byte before E_LINE, at 25299; machine code
    // starts at RAMTOP + 1 = 32000; and the UDG area fills the last 168 bytes up to 65536.
    const std::vector<std::tuple<blocktypes, int, int>> expected{
        {screensblock, 16384, 6912}, {sysvarblock, 23296, 438},  {channelblock, 23734, 66},
        {programblock, 23800, 1200}, {varsblock, 25000, 299},    {stacksblock, 25299, 6701},
        {mcodeblock, 32000, 33368},  {udgblock, 65368, 168}};
    for (size_t k = 0; k < expected.size(); ++k) {
        // The pieces take the place of the RAM block, so the first is at its old index and the
        // others follow in address order, all in one group.
        const int i = ramIndex + static_cast<int>(k);
        SCOPED_TRACE(k);
        EXPECT_EQ(doc.GetBlockType(i), std::get<0>(expected[k]));
        EXPECT_EQ(doc.GetAddress(i, true), std::get<1>(expected[k]));
        EXPECT_EQ(doc.GetLength(i), std::get<2>(expected[k]));
        EXPECT_EQ(doc.GetGroup(i), doc.GetGroup(ramIndex));
    }
    // Index 3 is the program. Comparing its bytes shows that the data was cut at the right place,
    // and not just labelled with the right address and length.
    EXPECT_EQ(doc.GetBlockDataString(ramIndex + 3), ram.substr(23800 - 16384, 1200));

    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    RawBytes fromPlain;
    RawBytes fromExploded;
    ASSERT_EQ(SaveDocumentToStream(plain, "a.sna", fromPlain, nullptr, true), snafile);
    // The writer has to join the eight pieces into one RAM image again; a lost or shifted byte
    // would make the two files differ.
    ASSERT_EQ(SaveDocumentToStream(doc, "a.sna", fromExploded, nullptr, true), snafile);
    EXPECT_EQ(fromExploded, fromPlain);
    // No message may appear, so the exploded blocks count as fully convertible to a snapshot.
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace vc
