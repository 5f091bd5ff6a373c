/*
 * Checks the TAP reader and writer mostly by round trip: bytes built with TapBlock, TapeHeader and
 * TapFragment are loaded into a document, its blocks inspected, and the document saved and
 * compared byte for byte. Writer tests start from hand-built documents instead, and peer tests
 * bring in files made by zmakebas and pasmo or hand ours to tzxlist. A loaded document starts with
 * file information blocks, so checks on tape content go through ContentIndexes or ContentTypes. A
 * save reports in two ways, by its return code and by a flag for content that TAP can't hold.
 */
#include "formats/tape/tapformat.h"

#include "formats/tape/tapeblocks.h"
#include "tap_helpers.h"

namespace vc {
namespace {

using test::ContentIndexes;
using test::ContentTypes;
using test::TapBlock;
using test::TapeHeader;
using test::TapFragment;
using test::Values;

// Returns whatever bytes were written even when the code differs from the expected one, since
// EXPECT_EQ records the failure and goes on. The skipped flag passes straight through to the
// caller, which judges it.
RawBytes SaveTap(TSpectrumFile& doc, bool& skipped, int expectedCode = 0) {
    ByteWriter out;
    EXPECT_EQ(SaveTAPFile(doc, out, skipped, false, nullptr), expectedCode);
    return out.take();
}

// The must-hold file: CODE header and data, a program header with LINE and its program, a block with
// a wrong parity, and the raw 0- and 1-byte blocks.
TEST(TapFile, OpensEveryBlockKindAndSavesBackByteForByte) {
    const RawBytes code = test::Pattern(300);
    const RawBytes program = test::Pattern(40, 7);
    // A block needs at least a flag and a parity byte, so bodies of 0 and 1 bytes can't be split
    // and must survive as fragments. The parity 0x42 is forced so that the reader has to keep the
    // stored byte for the save to match.
    const RawBytes file = TapBlock(0, TapeHeader(3, "code", 300, 32768, 32768)) + TapBlock(255, code) +
                          TapBlock(0, TapeHeader(0, "loader", 40, 10, 40)) + TapBlock(255, program) +
                          TapBlock(255, "broken", 0x42) + TapFragment("") + TapFragment("Z");
    TSpectrumFile doc;
    ASSERT_EQ(LoadTAPFile(doc, file, "1234ABCD", static_cast<int64_t>(file.size()), false, nullptr), 0);

    EXPECT_EQ(doc.GetBlockType(0), commonfiletypeinfo);
    EXPECT_EQ(doc.GetBlockType(1), commonfileinfo);
    const std::vector<blocktypes> expected = {tapebyteheader, standardblock, tapeprogramlineheader,
                                              standardblock,  brokenblock,   fragmentblock,
                                              fragmentblock};
    EXPECT_EQ(ContentTypes(doc), expected);
    const std::vector<int> at = ContentIndexes(doc);
    EXPECT_EQ(doc.GetNameText(at[0]), "BYTES \"code\" CODE 32768,300");
    EXPECT_EQ(doc.GetNameText(at[2]), "PROGR \"loader\" LINE 10");
    EXPECT_EQ(doc.GetInfoText(at[2]), "Prog:40;  Vars:0");
    EXPECT_EQ(Values(doc, at[4]), "66");  // the stored parity 0x42
    EXPECT_EQ(doc.GetLength(at[5]), 0);
    EXPECT_EQ(doc.GetBlockDataString(at[6]), "Z");
    EXPECT_EQ(doc.GetBlockDataString(at[1]), code);
    EXPECT_EQ(doc.GetPauseText(at[1]), "");
    // Every TAP block is a group of its own.
    for (size_t k = 1; k < at.size(); ++k) EXPECT_EQ(doc.GetGroup(at[k]), doc.GetGroup(at[k - 1]) + 1);

    // Starts as true so that the check below proves the writer cleared it.
    bool skipped = true;
    EXPECT_TRUE(test::SameBytes(file, SaveTap(doc, skipped)));
    EXPECT_FALSE(skipped);
}

// One row of the header table: a whole TAP block with its length field, the block type it must
// load as, and the description values with their separator shown as "|". The text in what becomes
// the test's name through CaseName, and gtest needs those names to differ.
struct THeaderCase {
    const char* what;
    RawBytes block;
    blocktypes type;
    const char* values;
};

// Carries no state of its own; each row reaches the test through GetParam.
class TapHeaderKinds : public ::testing::TestWithParam<THeaderCase> {};

TEST_P(TapHeaderKinds, ClassifiesTheBlock) {
    const THeaderCase& c = GetParam();
    TSpectrumFile doc;
    // The block alone serves as a complete TAP file, as the format has no file header.
    ASSERT_EQ(LoadTAPFile(doc, c.block, "", 0, false, nullptr), 0);
    // Has to stop the test on failure, because the next line takes element 0.
    ASSERT_EQ(ContentTypes(doc).size(), 1u);
    const int index = ContentIndexes(doc)[0];
    EXPECT_EQ(doc.GetBlockType(index), c.type);
    EXPECT_EQ(Values(doc, index), c.values);
    // Whatever the kind, the block goes back as it came.
    bool skipped;
    EXPECT_TRUE(test::SameBytes(c.block, SaveTap(doc, skipped)));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, TapHeaderKinds,
    ::testing::Values(
        THeaderCase{"screen", TapBlock(0, TapeHeader(3, "pic", 6912, 16384, 32768)), tapescreensheader,
                    "pic"},
        THeaderCase{"not quite a screen", TapBlock(0, TapeHeader(3, "pic", 6913, 16384, 32768)),
                    tapebyteheader, "pic|16384|6913"},
        THeaderCase{"program without line", TapBlock(0, TapeHeader(0, "p", 100, 32768, 60)),
                    tapeprogramheader, "p|60|40"},
        THeaderCase{"variables length never negative", TapBlock(0, TapeHeader(0, "p", 10, 1, 50)),
                    tapeprogramlineheader, "p|1|50|0"},
        THeaderCase{"number array", TapBlock(0, TapeHeader(1, "n", 5, 0x8100, 32768)), tapenumheader,
                    "n|a()|5"},
        THeaderCase{"character array", TapBlock(0, TapeHeader(2, "s", 5, 0xC200, 32768)),
                    tapealphaheader, "s|b$()|5"},
        THeaderCase{"custom header", TapBlock(0, TapeHeader(7, "x", 1, 2, 3)), tapecustomheader,
                    "x|7|1|2|3"},
        THeaderCase{"broken custom header", TapBlock(0, TapeHeader(7, "x", 1, 2, 3), 0x99),
                    tapebrokenheader, "x|7|1|2|3|153"},
        THeaderCase{"broken program header", TapBlock(0, TapeHeader(0, "p", 1, 2, 3), 0x01),
                    tapebrokenheader, "p|0|1|2|3|1"},
        THeaderCase{"18 bytes with flag 0", TapBlock(0, test::Pattern(18)), customblock, "0"},
        THeaderCase{"flag and parity only", TapBlock(255, ""), standardblock, ""},
        THeaderCase{"flag 0 and parity only", TapBlock(0, ""), customblock, "0"},
        THeaderCase{"custom flag", TapBlock(7, "abc"), customblock, "7"},
        THeaderCase{"broken custom flag", TapBlock(7, "abc", 1), brokencustomblock, "7|1"},
        THeaderCase{"name with control codes and trailing zeros",
                    TapBlock(0, TapeHeader(3, RawBytes("a\tb\0\0", 5), 1, 2, 3)), tapebyteheader,
                    "a?b|2|1"}),
    [](const ::testing::TestParamInfo<THeaderCase>& info) { return test::CaseName(info.param.what); });

// No bytes at all is a valid tape, not an error: the code is 0 and just the two information blocks
// are present.
TEST(TapFile, EmptyFileGivesOnlyTheFileTypeBlocks) {
    TSpectrumFile doc;
    EXPECT_EQ(LoadTAPFile(doc, "", "", 0, false, nullptr), 0);
    EXPECT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.GetInfoText(0), "Simple tape files ");
}

TEST(TapFile, FileCutInsideABlockKeepsTheBlocksBeforeAndSaysSo) {
    // The first block takes 2 + 1 + 5 + 1 = 9 bytes and the second 10, so the whole is 19. Cut at
    // 18 the last parity byte is missing, at 11 the length field stands alone, and at 10 half of
    // it is gone.
    const RawBytes whole = TapBlock(255, "first") + TapBlock(255, "second");
    // Cut inside the second block's data, after its length field, and inside its length field.
    for (size_t cut : {whole.size() - 1, size_t{11}, size_t{10}}) {
        TSpectrumFile doc;
        // A fresh interface for each cut keeps the count of messages at one per load, and the
        // scope must be open before the load for the message to land here.
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        EXPECT_EQ(LoadTAPFile(doc, whole.substr(0, cut), "", 0, true, nullptr), 4) << cut;
        EXPECT_EQ(ContentTypes(doc), std::vector<blocktypes>{standardblock}) << cut;
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0], "Invalid block length!");
    }
}

TEST(TapWriter, KeepsStoredParitiesAndComputesTheOthers) {
    TSpectrumFile doc;
    // The last value, 0x5A, is the stored parity and must be written as it stands.
    doc.AddBlock(tapebrokenheader, {std::string("x"), int64_t{3}, int64_t{1}, int64_t{2}, int64_t{3},
                                    int64_t{0x5A}},
                 RawBytes(TapeHeader(3, "x", 1, 2, 3)), 17, -1, false);
    // No parity is given here, so the writer works it out from flag and data: 7 ^ 0x61 ^ 0x62 ^
    // 0x63 = 0x67.
    doc.AddBlock(customblock, {int64_t{7}}, RawBytes("abc"), 3, -1, false);
    bool skipped;
    const RawBytes out = SaveTap(doc, skipped);
    EXPECT_TRUE(test::SameBytes(TapBlock(0, TapeHeader(3, "x", 1, 2, 3), 0x5A) + TapBlock(7, "abc"), out));
}

// The last argument true joins a block to the group of the one before. The three pieces therefore
// share one length field, one flag 255 and one parity: 6 data bytes give a length of 8.
TEST(TapWriter, MergesAFragmentRunIntoOneStandardBlock) {
    TSpectrumFile doc;
    doc.AddDataBlock(screensblock, RawBytes("aa"), 2, -1, false);
    doc.AddDataBlock(sysvarblock, RawBytes("bbb"), 3, -1, true);
    doc.AddDataBlock(programblock, RawBytes("c"), 1, -1, true);
    bool skipped;
    EXPECT_TRUE(test::SameBytes(TapBlock(255, "aabbbc"), SaveTap(doc, skipped)));
    EXPECT_FALSE(skipped);
}

TEST(TapWriter, ReportsBlocksWithoutTapForm) {
    TSpectrumFile doc;
    doc.AddFileTypeBlock(wendletapefile, "", 0, true);
    // A document of information blocks alone saves to nothing, and that doesn't count as leaving
    // something out, so the flag has to change from true to false.
    bool skipped = true;
    EXPECT_EQ(SaveTap(doc, skipped), "");
    EXPECT_FALSE(skipped);

    doc.AddDataBlock(standardblock, RawBytes("data"), 4, -1, false);
    // The text block has no place in a TAP file. The data block beside it is still written and the
    // save still returns 0; just the flag tells of the loss.
    doc.AddInfoBlock(tzxtextblock, {std::string("hello")}, false);
    EXPECT_TRUE(test::SameBytes(TapBlock(255, "data"), SaveTap(doc, skipped)));
    EXPECT_TRUE(skipped);
}

TEST(TapWriter, RefusesBlocksLongerThanTheLengthFieldHolds) {
    TSpectrumFile doc;
    // The 16-bit length field counts flag and parity too: 65534 + 2 = 65536 is one more than it
    // can hold.
    doc.AddDataBlock(standardblock, RawBytes(65534, 'x'), 65534, -1, false);
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    bool skipped;
    ByteWriter out;
    EXPECT_EQ(SaveTAPFile(doc, out, skipped, true, nullptr), 4);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Invalid block length!"});

    // The longest body that fits: 65533 + 2 = 65535 in the length field, plus the 2 bytes of the
    // field itself, makes 65537 in the file.
    TSpectrumFile fits;
    fits.AddDataBlock(standardblock, RawBytes(65533, 'x'), 65533, -1, false);
    EXPECT_EQ(SaveTap(fits, skipped).size(), 65537u);
}

// A tape header is 17 bytes by definition, so one of 16 ends the save with code 2, not the 4 of a
// block that is too long.
TEST(TapWriter, HeaderWithoutSeventeenBytesIsRefused) {
    TSpectrumFile doc;
    doc.AddBlock(tapebyteheader, {std::string("x"), int64_t{1}, int64_t{2}}, RawBytes(16, ' '), 16, -1,
                 false);
    bool skipped;
    SaveTap(doc, skipped, 2);
}

// A header or data block carrying turbo or pure-data timing (a TZX 0x11 or 0x14 block) has a plain
// tape form: it is written, and the lost timing is reported so that the user can decide.
TEST(TapWriter, WritesTimedBlocksPlainAndReportsTheLostTiming) {
    const RawBytes header = TapeHeader(3, "fast", 4, 40000, 32768);
    TSpectrumFile doc;
    doc.AddBlock(tapebyteheader, {std::string("fast"), int64_t{40000}, int64_t{4}}, RawBytes(header),
                 17, 1000, false);
    // The timing is a block of its own, joined by true to the group of the header before it. The
    // writer has to take the bytes from the header and drop this one.
    doc.AddInfoBlockWithPause(tzxturbodata,
                              {int64_t{1000}, int64_t{300}, int64_t{300}, int64_t{400}, int64_t{800},
                               int64_t{4000}, int64_t{8}},
                              1000, true);
    doc.AddDataBlock(standardblock, RawBytes("data"), 4, 1000, false);
    doc.AddInfoBlockWithPause(tzxpuredata, {int64_t{400}, int64_t{800}, int64_t{8}}, 1000, true);
    // An exploded block: its fragments and the addition share a group.
    doc.AddDataBlock(screensblock, RawBytes("ab"), 2, -1, false);
    // The fragments "ab" and "cd" are merged first, as in a run without timing, so the group gives
    // one block "abcd".
    doc.AddDataBlock(sysvarblock, RawBytes("cd"), 2, -1, true);
    doc.AddInfoBlockWithPause(tzxturbodata,
                              {int64_t{1000}, int64_t{300}, int64_t{300}, int64_t{400}, int64_t{800},
                               int64_t{4000}, int64_t{8}},
                              0, true);
    // Starts as false so that the check below proves the lost timing was reported.
    bool skipped = false;
    const RawBytes out = SaveTap(doc, skipped);
    EXPECT_TRUE(test::SameBytes(TapBlock(0, header) + TapBlock(255, "data") + TapBlock(255, "abcd"), out));
    EXPECT_TRUE(skipped);
}

TEST(TapeBlocks, ReaderAndSplitterAgreeOnEveryLength) {
    // Bodies of 0, 1, 2 and 5 bytes: two too short to split, one with flag and parity but no data,
    // and one whose stored parity 1 differs from the true 0x7C. The explicit sizes belong to the
    // binary bodies.
    for (const RawBytes& body : {RawBytes(), RawBytes("A"), RawBytes("\xFF\xFF", 2), RawBytes("\x07xyz\x01", 5)}) {
        // Set to 0 so that the comparisons below are defined even where a call leaves them alone
        // for a body with no flag or parity.
        uint8_t flag1 = 0, parity1 = 0, flag2 = 0, parity2 = 0;
        bool frag1, frag2;
        int len1, len2;
        ByteWriter w;
        // ReadTapeBlock expects the length field in front of the body, while SplitTapeBlockText
        // gets the body by itself, so just the reader's input carries it.
        w.u16le(static_cast<uint32_t>(body.size())).bytes(body);
        ByteReader in(w.bytes());
        TBlockData a = ReadTapeBlock(in, flag1, parity1, frag1, 1, len1);
        TBlockData b = SplitTapeBlockText(body, flag2, parity2, frag2, len2);
        EXPECT_EQ(len1, len2);
        EXPECT_EQ(frag1, frag2);
        EXPECT_EQ(a, b);
        EXPECT_EQ(flag1, flag2);
        EXPECT_EQ(parity1, parity2);
        EXPECT_TRUE(in.atEnd());
    }
    // A length field that promises more than is left gives no block and reads nothing beyond.
    const RawBytes cut = test::Hex("05 00 FF 01");
    ByteReader in(cut);
    uint8_t flag, parity;
    bool fragment;
    int length;
    EXPECT_FALSE(ReadTapeBlock(in, flag, parity, fragment, 2, length));
    // A length of -1 tells a failed read from an empty fragment, whose length is 0.
    EXPECT_EQ(length, -1);
}

TEST(TapeBlocks, ParityIsTheXorOfFlagAndData) {
    // 1001 is 125 eights and one over, so a calculation that takes several bytes at a time has its
    // remainder checked too. With no data the parity is the flag itself.
    const RawBytes data = test::Pattern(1001);
    EXPECT_EQ(TapeParity(0x55, data), test::Xor(0x55, data));
    EXPECT_EQ(TapeParity(7, ""), 7);
}

// --- peers -------------------------------------------------------------------------------------

TEST(TapPeers, ZmakebasProgramOpensAsProgramWithLine) {
    VC_SKIP_WITHOUT_PROGRAM("zmakebas");
    test::TempDir dir;
    test::WriteFile(dir / "p.bas", "10 PRINT \"HI\"\n20 GOTO 10\n");
    ASSERT_EQ(test::RunCommand("zmakebas -a 10 -n hello -o " + test::ShellQuote((dir / "p.tap").string()) +
                                   " " + test::ShellQuote((dir / "p.bas").string())),
              0);
    const RawBytes file = test::ReadFile(dir / "p.tap");
    TSpectrumFile doc;
    ASSERT_EQ(LoadTAPFile(doc, file, "", static_cast<int64_t>(file.size()), false, nullptr), 0);
    EXPECT_EQ(ContentTypes(doc), (std::vector<blocktypes>{tapeprogramlineheader, standardblock}));
    EXPECT_EQ(Values(doc, ContentIndexes(doc)[0]), "hello|10|24|0");
    bool skipped;
    EXPECT_TRUE(test::SameBytes(file, SaveTap(doc, skipped)));
}

TEST(TapPeers, PasmoCodeOpensAsBytesHeaderAndData) {
    VC_SKIP_WITHOUT_PROGRAM("pasmo");
    test::TempDir dir;
    // Assembles to 3 bytes, two for the load and one for the return, which is the length expected
    // in the header.
    test::WriteFile(dir / "c.asm", "org 32768\nld a,1\nret\n");
    ASSERT_EQ(test::RunCommand("pasmo --tap " + test::ShellQuote((dir / "c.asm").string()) + " " +
                               test::ShellQuote((dir / "c.tap").string())),
              0);
    const RawBytes file = test::ReadFile(dir / "c.tap");
    TSpectrumFile doc;
    ASSERT_EQ(LoadTAPFile(doc, file, "", 0, false, nullptr), 0);
    EXPECT_EQ(ContentTypes(doc), (std::vector<blocktypes>{tapebyteheader, standardblock}));
    // pasmo names the block after the output file.
    EXPECT_TRUE(Values(doc, ContentIndexes(doc)[0]).ends_with("|32768|3"));
}

TEST(TapPeers, EveryTapWeWriteIsListedWithPassingChecksums) {
    VC_SKIP_WITHOUT_PROGRAM("tzxlist");
    TSpectrumFile doc;
    // The lengths in both headers match the data blocks after them, 20 and 5000. No parity is
    // given for any of the five blocks, so the passes tzxlist counts are for parities the writer
    // computed.
    doc.AddBlock(tapeprogramlineheader,
                 {std::string("run"), int64_t{10}, int64_t{20}, int64_t{0}},
                 RawBytes(TapeHeader(0, "run", 20, 10, 20)), 17, -1, false);
    doc.AddDataBlock(programblock, test::Pattern(20), 20, -1, false);
    doc.AddBlock(tapebyteheader, {std::string("code"), int64_t{32768}, int64_t{5000}},
                 RawBytes(TapeHeader(3, "code", 5000, 32768, 32768)), 17, -1, false);
    doc.AddDataBlock(standardblock, test::Pattern(5000, 3), 5000, -1, false);
    doc.AddBlock(customblock, {int64_t{0x12}}, test::Pattern(30), 30, -1, false);
    bool skipped;
    test::TempDir dir;
    test::WriteFile(dir / "ours.tap", SaveTap(doc, skipped));
    const test::TPeerListing list = test::PeerList(dir / "ours.tap");
    EXPECT_EQ(list.status, 0) << list.text;
    EXPECT_EQ(list.blockTypes.size(), 5u) << list.text;
    EXPECT_EQ(list.passes, 5) << list.text;
    EXPECT_EQ(list.fails, 0) << list.text;
}

// Checks the number of blocks and that the file comes back byte for byte; skipped when the fixture
// folder isn't there.
TEST(TapFixtures, StandardTapHasTwoStandardBlocks) {
    const auto path = test::Fixture("libspectrum/standard-tap.tap");
    if (path.empty()) GTEST_SKIP() << "fixtures are absent";
    const RawBytes file = test::ReadFile(path);
    TSpectrumFile doc;
    ASSERT_EQ(LoadTAPFile(doc, file, "", 0, false, nullptr), 0);
    const std::vector<blocktypes> types = ContentTypes(doc);
    ASSERT_EQ(types.size(), 2u);
    bool skipped;
    EXPECT_TRUE(test::SameBytes(file, SaveTap(doc, skipped)));
}

// A Warajevo head whose first offset lies outside the file is no Warajevo tape: the TAP reader
// takes the file and refuses it.
TEST(TapFixtures, WarajevoHeadWithBadOffsetIsRefusedAsTap) {
    const auto path = test::Fixture("libspectrum/invalid-warajevo-blockoffset.tap");
    if (path.empty()) GTEST_SKIP() << "fixtures are absent";
    const RawBytes file = test::ReadFile(path);
    // Loading goes through LoadFromStream here, not straight to LoadTAPFile, so the TAP format has
    // to be registered first. The outcome is then the general invalidfile, with the reader's own
    // message shown once.
    RegisterTapFormat();
    TSpectrumFile doc;
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    EXPECT_EQ(doc.LoadFromStream(file, "invalid.tap", static_cast<int64_t>(file.size()), 0, nullptr, true,
                                 false, false),
              invalidfile);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Invalid block length!"});
}

}  // namespace
}  // namespace vc
