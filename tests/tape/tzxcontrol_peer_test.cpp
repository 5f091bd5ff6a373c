// TZX control and information blocks we write, listed by the Fuse utilities' tzxlist, and the TZX
// files of the libspectrum test suite read with these blocks' readers in place.
#include <cstdlib>
#include <filesystem>

#include "formats/tape/tzxcontrol.h"
#include "formats/tape/tzxcustom.h"
#include "formats/tape/tzxformat.h"
#include "tap_helpers.h"

namespace vc {
namespace {

using test::ContentIndexes;
using test::ContentTypes;
using test::Values;

// Registers the control and custom blocks before each test, so no test depends on another having
// run first. SetUp runs once per test, so both registrations must bear being repeated in one
// process.
class TzxControlPeer : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTzxControlBlocks();
        RegisterTzxCustomBlocks();
    }
};

// What tzxlist shows of each block, in file order. The lister refuses a whole file holding 0x26,
// 0x27, 0x34 or 0x40, so those are left to our own round trips.
TEST_F(TzxControlPeer, TzxlistListsTheBlocksAsWeWroteThem) {
    VC_SKIP_WITHOUT_PROGRAM("tzxlist");
    TSpectrumFile doc;
    // The last argument says whether an entry joins the block before it. The two selections become
    // one 0x28, the three archive entries one 0x32 and the two hardware entries one 0x33, so 20
    // calls give the 16 blocks expected below. Groups count blocks, not calls: pause 1, stop 2,
    // group start 3, group end 4, jump 5.
    doc.AddInfoBlock(tzxpauseblock, {int64_t{500}}, false);
    // A stop is written as a pause of length 0, which is why 0x20 comes twice in the expected list
    // and "Length: 0 ms" among the texts.
    doc.AddPlainBlock(tzxstopblock, false);
    doc.AddInfoBlock(tzxgroupstartblock, {std::string("Side A")}, false);
    doc.AddPlainBlock(tzxgroupendblock, false);
    doc.AddInfoBlock(tzxjumpblock, {int64_t{3}}, false);  // group 5: two blocks back
    doc.AddInfoBlock(tzxloopstartblock, {int64_t{3}}, false);
    doc.AddPlainBlock(tzxloopendblock, false);
    // Groups 9 and 10 are the text and message blocks added next; seen from group 8 they lie 1 and
    // 2 blocks ahead, the offsets tzxlist must show.
    doc.AddInfoBlock(tzxselectionblock, {int64_t{9}, std::string("First part")}, false);  // group 8
    doc.AddInfoBlock(tzxselectionblock, {int64_t{10}, std::string("Second part")}, true);
    doc.AddInfoBlock(tzxtextblock, {std::string("A comment")}, false);
    doc.AddInfoBlock(tzxmessageblock, {std::string("Press play"), int64_t{4}}, false);
    doc.AddInfoBlock(tzxarchiveblock, {std::string("Title"), std::string("Peer Game")}, false);
    doc.AddInfoBlock(tzxarchiveblock, {std::string("Software house"), std::string("Us")}, true);
    doc.AddInfoBlock(tzxarchiveblock, {std::string("Year"), std::string("1984")}, true);
    doc.AddInfoBlock(tzxhardwareblock,
                     {std::string("Computer"), std::string("ZX Spectrum 48k, Plus"), std::string("runs & uses")},
                     false);
    doc.AddInfoBlock(tzxhardwareblock,
                     {std::string("Joystick"), std::string("Kempston"), std::string("runs & could use")}, true);
    doc.AddBlock(tzxcustominfoblock, {std::string("My info")}, RawBytes("abc"), 3, -1, false);
    doc.AddBlock(tzxasciiblock, {}, RawBytes("Instructions text"), 17, -1, false);
    doc.AddInfoBlock(cswsetsignallevel, {std::string("high")}, false);
    doc.AddPlainBlock(tzxstoptape48kblock, false);
    ByteWriter out;
    bool leftOut = false;
    ASSERT_EQ(SaveTZXFile(doc, out, leftOut, false, nullptr), 0);
    // The signal level raises the file to 1.20, which reads instructions only as custom information.
    EXPECT_TRUE(leftOut);
    test::TempDir dir;
    const auto path = dir / "control.tzx";
    test::WriteFile(path, out.bytes());
    const test::TPeerListing listing = test::PeerList(path);
    ASSERT_EQ(listing.status, 0) << listing.text;
    EXPECT_EQ(listing.blockTypes,
              (std::vector<std::string>{"0x20", "0x20", "0x21", "0x22", "0x23", "0x24", "0x25", "0x28",
                                        "0x30", "0x31", "0x32", "0x33", "0x35", "0x35", "0x2b", "0x2a"}));
    // Each search starts at the last hit, so a text counts only if it comes in file order. A
    // missing text leaves the position where it was, and the later ones are still checked.
    size_t at = 0;
    for (const char* shown :
         {"Length: 500 ms", "Length: 0 ms", "Name: Side A", "Offset: -2", "Count: 3",
          "Choice  0: Offset 1: First part", "Choice  1: Offset 2: Second part", "Comment: A comment",
          "Comment: Press play", "Full Title: Peer Game", "Publisher: Us", "Year: 1984",
          "48K Spectrum/Spectrum +: runs, using hardware", "Kempston joystick: runs",
          "Description: My info", "Description: Instructions", "Polarity: high"}) {
        const size_t found = listing.text.find(shown, at);
        EXPECT_NE(found, std::string::npos) << shown << "\n" << listing.text;
        if (found != std::string::npos) at = found;
    }
}

// A glue block between a jump or a selection and its target is not written back; tzxlist, which
// counts the blocks it lists, finds the target where the original file had it.
TEST_F(TzxControlPeer, TargetsBeyondAGlueBlockAreWhereTzxlistLooks) {
    VC_SKIP_WITHOUT_PROGRAM("tzxlist");
    auto text = [](std::string_view t) {
        ByteWriter w;
        w.u8(0x30).u8(static_cast<uint32_t>(t.size())).bytes(t);
        return w.take();
    };
    // The glue block is a second file header: its id 0x5A is the letter Z, and the nine bytes
    // after it complete ZXTape!, 1Ah and version 1.20.
    const RawBytes glue = RawBytes("\x5AXTape!\x1A\x01\x14", 10);
    // Both jumpers are block 0 and point 3 ahead: the glue is 1, x is 2 and target is 3. Without
    // the glue the target is block 2, so a writer that kept the 3 would name the block after it.
    // The selection's length of 5 covers its count, offset, text length and one letter.
    const RawBytes jumpers[] = {test::Hex("23 03 00"), test::Hex("28 05 00 01 03 00 01") + "t"};
    for (const RawBytes& jumper : jumpers) {
        ByteWriter file;
        file.bytes("ZXTape!").u8(0x1A).u8(1).u8(20).bytes(jumper).bytes(glue);
        file.bytes(text("x")).bytes(text("target")).bytes(text("after"));
        TSpectrumFile doc;
        ASSERT_EQ(LoadTZXFile(doc, file.bytes(), "", 0, false, false, false, nullptr, nullptr), 0);
        ByteWriter out;
        bool leftOut = false;
        ASSERT_EQ(SaveTZXFile(doc, out, leftOut, false, nullptr), 0);
        test::TempDir dir;
        const auto path = dir / "jump.tzx";
        test::WriteFile(path, out.bytes());
        const test::TPeerListing listing = test::PeerList(path);
        ASSERT_EQ(listing.status, 0) << listing.text;
        ASSERT_EQ(listing.blockTypes, (std::vector<std::string>{jumper.substr(0, 1) == "\x23" ? "0x23" : "0x28",
                                                                 "0x30", "0x30", "0x30"}));
        // The offset of block 0 and the comment of the block it names.
        const size_t offsetAt = listing.text.find("Offset");
        ASSERT_NE(offsetAt, std::string::npos) << listing.text;
        // The number may follow a blank or a colon and may be negative, so the search runs to the
        // first digit or minus sign. As the jumper is block 0, its relative offset is also the
        // number of the block it names, 2 here.
        const int offset = std::atoi(listing.text.c_str() + listing.text.find_first_of("-0123456789", offsetAt));
        const size_t named = listing.text.find("--= Block #" + std::to_string(offset) + " =--");
        ASSERT_NE(named, std::string::npos) << listing.text;
        // Limits the search to the named block's own part of the listing; for the last block next
        // is npos and substr runs to the end. The neighbours hold x and after, so a target one off
        // in either direction fails.
        const size_t next = listing.text.find("--= Block #", named + 1);
        EXPECT_NE(listing.text.substr(named, next - named).find("Comment: target"), std::string::npos)
            << listing.text;
    }
}

// ---- the libspectrum fixtures with these blocks read --------------------------------------------

struct TFixture {
    const char* name;
    int code;
    // Compared only when code is 0; a refused file returns before that, so its rows leave this
    // empty.
    std::vector<blocktypes> types;
};

class TzxControlFixtures : public TzxControlPeer, public ::testing::WithParamInterface<TFixture> {};

TEST_P(TzxControlFixtures, ReadAsTheirTableSays) {
    const TFixture& c = GetParam();
    const auto path = test::Fixture(std::string("libspectrum/") + c.name);
    if (path.empty()) GTEST_SKIP() << "fixtures are absent";
    const RawBytes file = test::ReadFile(path);
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    TSpectrumFile doc;
    EXPECT_EQ(LoadTZXFile(doc, file, "", 0, true, false, false, nullptr, nullptr), c.code);
    if (c.code != 0) {
        EXPECT_EQ(ui.messages, std::vector<std::string>{TzxMessage(c.code)});
        return;
    }
    EXPECT_EQ(ContentTypes(doc), c.types);
    ByteWriter out;
    bool leftOut;
    ASSERT_EQ(SaveTZXFile(doc, out, leftOut, false, nullptr), 0);
    // Skips the ten header bytes, because the writer sets the version by the blocks it holds. From
    // the first block on, the file must come back byte for byte.
    EXPECT_TRUE(test::SameBytes(file.substr(10), out.bytes().substr(10)));
}

// One block of the file can become several in the document: the generalized data of
// no-pilot-gdb.tzx reads as four. CaseName makes test names of the file names, since GoogleTest
// takes only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Libspectrum, TzxControlFixtures,
    ::testing::Values(TFixture{"jump.tzx", 0, {tzxjumpblock, tzxpuretone, tzxpuretone}},
                      TFixture{"loop.tzx", 0, {tzxloopstartblock, tzxloopendblock}},
                      TFixture{"loop2.tzx", 0, {tzxloopstartblock, tzxpuretone, tzxloopendblock}},
                      TFixture{"loopend.tzx", 0, {tzxloopendblock}},
                      TFixture{"trailing-pause-block.tzx", 0, {fragmentblock, tzxpauseblock}},
                      TFixture{"no-pilot-gdb.tzx",
                               0,
                               {cswsetsignallevel, tzxgeneralizeddata, tzxdatasymbols, tzxdatasymbols,
                                tzxdatastream}},
                      // Blocks that claim more than the file holds.
                      TFixture{"invalid-archiveinfo.tzx", tzxUnexpectedEnd, {}},
                      TFixture{"invalid-custominfo.tzx", tzxUnexpectedEnd, {}},
                      TFixture{"invalid-hardwareinfo.tzx", tzxUnexpectedEnd, {}}),
    [](const ::testing::TestParamInfo<TFixture>& info) { return test::CaseName(info.param.name); });

TEST_F(TzxControlPeer, TheJumpOfTheFixtureNamesTheThirdBlock) {
    const auto path = test::Fixture("libspectrum/jump.tzx");
    if (path.empty()) GTEST_SKIP() << "fixtures are absent";
    TSpectrumFile doc;
    const RawBytes file = test::ReadFile(path);
    ASSERT_EQ(LoadTZXFile(doc, file, "", 0, false, false, false, nullptr, nullptr), 0);
    const std::vector<int> at = ContentIndexes(doc);
    TTzxValues v;
    doc.GetBlockValues(at[0], v.text);
    // The document keeps a jump as the group number of its target, not as the file's relative
    // offset, so the value is compared with the group of the third content block.
    EXPECT_EQ(v.Number(1, -1), doc.GetGroup(at[2]));
}

// Every tape fixture of the folder is read, or refused with the unit's message.
TEST_F(TzxControlPeer, EveryTapeFixtureIsReadOrRefusedWithAMessage) {
    const auto dir = test::FixturesDir();
    if (dir.empty()) GTEST_SKIP() << "fixtures are absent";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "libspectrum")) {
        if (entry.path().extension() != ".tzx") continue;
        ++seen;
        const RawBytes file = test::ReadFile(entry.path());
        // Each file is loaded with imploding off and on; a fresh interface per pass keeps one
        // load's message out of the next comparison.
        for (bool implode : {false, true}) {
            TScriptedUserInterface ui;
            TUserInterfaceScope scope(ui);
            TSpectrumFile doc;
            const int code = LoadTZXFile(doc, file, "", 0, true, implode, false, nullptr, nullptr);
            if (code != 0)
                EXPECT_EQ(ui.messages, std::vector<std::string>{TzxMessage(code)}) << entry.path();
        }
    }
    // Without this the test would pass on a folder that holds no .tzx files at all.
    EXPECT_GE(seen, 10);
}

}  // namespace
}  // namespace vc
