// TZX control, information and custom information blocks: what the readers make of each body, what
// the writers rebuild, the name tables, the mended faults, and jump targets across edits.
#include "formats/tape/tzxcontrol.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "formats/tape/tzxcustom.h"
#include "formats/tape/tzxformat.h"
#include "model/metafile.h"
#include "tap_helpers.h"

namespace vc {
namespace {

using test::ContentIndexes;
using test::ContentTypes;
using test::Hex;
using test::Values;

// The header takes ten bytes: seven for "ZXTape!", then 0x1A, the major version 1 and the minor
// version. The tests rely on these positions: Body() cuts at offset 10, and saved[9] is read back
// as the minor version, so 13 stands for 1.13 and 20 for 1.20.
RawBytes Tzx(int minor, std::initializer_list<RawBytes> blocks) {
    ByteWriter w;
    w.bytes("ZXTape!").u8(0x1A).u8(1).u8(static_cast<uint32_t>(minor));
    for (const RawBytes& b : blocks) w.bytes(b);
    return w.take();
}

// Text is stored behind a single length byte, so callers must stay within 255 characters. Str("")
// gives one zero byte, which is how the tests below express an empty title.
RawBytes Str(std::string_view text) {
    ByteWriter w;
    w.u8(static_cast<uint32_t>(text.size())).bytes(text);
    return w.take();
}

// Gives a five-byte block that serves as a recognisable landmark. Values() shows the count before
// the length, so PureTone(200, 1) is later looked up as "1|200". Tests give their tones different
// lengths to tell which one a target hit.
RawBytes PureTone(int length, int count) {
    ByteWriter w;
    w.u8(0x12).u16le(static_cast<uint32_t>(length)).u16le(static_cast<uint32_t>(count));
    return w.take();
}

// The group and the block a jump, call or selection names.
int TargetGroup(const TSpectrumFile& doc, int index) {
    // Jump, call and selection all keep the target as their first value, and in a loaded document
    // that is a group number, not the relative offset stored in the file.
    TTzxValues v;
    doc.GetBlockValues(index, v.text);
    return static_cast<int>(v.Number(1, -1));
}
int TargetIndex(const TSpectrumFile& doc, int index) {
    // Turns the group number into the index of that group's first row, so a test can compare it
    // with ContentIndexes() or read the target's values.
    return doc.FindGroupStart(TargetGroup(doc, index));
}

RawBytes Custom(std::string_view identification, std::string_view body) {
    std::string id(identification);
    // The identification field is exactly 16 bytes. A shorter name is padded with spaces and a
    // longer one would be cut, so a test for an overlong name has to build its document directly
    // instead of using this helper.
    id.resize(16, ' ');
    ByteWriter w;
    w.u8(0x35).bytes(id).u32le(static_cast<uint32_t>(body.size())).bytes(body);
    return w.take();
}

class TzxControl : public ::testing::Test {
protected:
    // Runs before each test, so both registration functions are called many times in one process
    // and have to tolerate repetition.
    void SetUp() override {
        RegisterTzxControlBlocks();
        RegisterTzxCustomBlocks();
    }

    // Loads with groups unfolded (the sixth argument is false) and returns the reader's code, 0
    // meaning success. Tests that need folding or the options list call LoadTZXFile themselves.
    static int Load(TSpectrumFile& doc, std::string_view file, bool showErrors = false) {
        return LoadTZXFile(doc, file, "", static_cast<int64_t>(file.size()), showErrors, false, false,
                           nullptr, nullptr);
    }
    // Checks the writer's code here, so callers expecting a refusal pass the code and ignore the
    // returned bytes. The check is an EXPECT, so after a mismatch the caller still goes on to
    // compare whatever was written.
    static RawBytes Save(TSpectrumFile& doc, bool& leftOut, int expected = 0) {
        ByteWriter out;
        EXPECT_EQ(SaveTZXFile(doc, out, leftOut, false, nullptr), expected);
        return out.take();
    }
    // Drops the header so that two files can be compared block by block whatever version they
    // carry. A result with no blocks, or a header cut short, becomes an empty string instead of
    // making substr throw.
    static RawBytes Body(const RawBytes& file) { return file.size() > 10 ? file.substr(10) : RawBytes(); }
};

// ---- every block read and written back -----------------------------------------------------------

struct TRoundTrip {
    const char* what;
    int minor;
    RawBytes block;
    // Holds one entry for each document row, not for each TZX block: a list block such as archive
    // information turns into as many rows as it has items.
    std::vector<blocktypes> types;
    std::vector<std::string> values;  // of each block, "|" between values
};

TEST_F(TzxControl, EveryBlockReadsAsItsKindsAndWritesBackTheSameBytes) {
    // Numbers are little-endian: F4 01 is 0x01F4, a pause of 500 ms. In the trainer case a POKE is
    // a flag byte, address, value and original value, shown as address|value|page|original. Flag
    // 0x15 holds page 5 in its low three bits, and bit 4 hides the value, giving "49152|?|5|0".
    // Flag 0x28 sets bit 3, which hides the page, and bit 5, which hides the original, giving
    // "65535|1|?|?".
    const TRoundTrip cases[] = {
        {"pause", 13, Hex("20 F4 01"), {tzxpauseblock}, {"500"}},
        {"stop the tape", 13, Hex("20 00 00"), {tzxstopblock}, {""}},
        {"group start", 13, Hex("21") + Str("Level 1"), {tzxgroupstartblock}, {"Level 1"}},
        {"group end", 13, Hex("22"), {tzxgroupendblock}, {""}},
        {"loop start", 13, Hex("24 03 00"), {tzxloopstartblock}, {"3"}},
        {"loop end", 13, Hex("25"), {tzxloopendblock}, {""}},
        {"return", 13, Hex("27"), {tzxreturnblock}, {""}},
        {"stop in 48K mode", 13, Hex("2A 00 00 00 00"), {tzxstoptape48kblock}, {""}},
        {"signal level", 20, Hex("2B 01 00 00 00 01"), {cswsetsignallevel}, {"high"}},
        {"text", 13, Hex("30") + Str("Side A"), {tzxtextblock}, {"Side A"}},
        {"message", 13, Hex("31 05") + Str("Press play"), {tzxmessageblock}, {"Press play|5"}},
        {"archive info", 13,
         Hex("32 13 00 03 00") + Str("Game") + Hex("01") + Str("House") + Hex("0A") + Str("ten"),
         {tzxarchiveblock, tzxarchiveblock, tzxarchiveblock},
         {"Title|Game", "Publisher|House", "(0a)|ten"}},
        {"hardware info", 13, Hex("33 02 00 01 01 03 00 03"),
         {tzxhardwareblock, tzxhardwareblock},
         {"Computer|ZX Spectrum 48k, Plus|runs & uses",
          "Sound device|Classic AY hardware (compatible with 128k ZXs)|doesn't run on"}},
        {"hardware of 1.20", 20, Hex("33 01 10 02 00"), {tzxhardwareblock},
         {"Graphics|Memotech|runs & could use"}},
        {"snapshot", 13, Hex("40 01 03 00 00 AA BB CC"), {tzxsnapshotblock}, {"SNA"}},
        {"instructions", 13, Custom("Instructions", "Read me"), {tzxasciiblock}, {""}},
        {"quilpad document", 13, Custom("Quilpad document", Str("Notes") + "text"),
         {tzxquilpadblock}, {"Notes"}},
        {"picture", 13, Custom("Picture", Hex("01") + Str("Cover") + "JFIF"), {tzxpictureblock},
         {"Cover|JPG"}},
        {"generic custom info", 13, Custom("My data", "\x01\x02"), {tzxcustominfoblock}, {"My data"}},
        {"POKEs in a 1.20 file", 20, Custom("POKEs", Str("t") + Hex("00")), {tzxcustominfoblock},
         {"POKEs"}},
        {"POKE trainers", 13,
         Custom("POKEs", Str("Cheats") + Hex("02") + Str("Lives") + Hex("01 00 10 80 09 03") +
                             Str("Time") + Hex("02 15 00 C0 00 00 28 FF FF 01 00")),
         {tzxpoketrainerlist, tzxtrainerblock, tzxpokeblock, tzxtrainerblock, tzxpokeblock,
          tzxpokeblock},
         {"Cheats", "1|Lives", "32784|9|0|3", "2|Time", "49152|?|5|0", "65535|1|?|?"}},
    };
    for (const TRoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        const RawBytes file = Tzx(c.minor, {c.block});
        TSpectrumFile doc;
        ASSERT_EQ(Load(doc, file), 0);
        // This has to be an ASSERT: the loop below indexes c.values by row, and a different number
        // of rows would run past its end.
        ASSERT_EQ(ContentTypes(doc), c.types);
        const std::vector<int> at = ContentIndexes(doc);
        for (size_t k = 0; k < at.size(); ++k) EXPECT_EQ(Values(doc, at[k]), c.values[k]) << k;
        // One TZX block is one group.
        EXPECT_EQ(doc.GetGroup(at.front()), doc.GetGroup(at.back()));
        // Starts as true so that the later EXPECT_FALSE shows that the writer clears the flag, not
        // merely that it leaves it alone.
        bool leftOut = true;
        const RawBytes saved = Save(doc, leftOut);
        EXPECT_TRUE(test::SameBytes(c.block, Body(saved)));
        EXPECT_FALSE(leftOut);
        // Saving must keep the version the file was loaded with, since the same bytes can mean
        // something else under another version, as the two POKEs cases show.
        EXPECT_EQ(static_cast<uint8_t>(saved[9]), c.minor);
    }
}

// ---- relative targets ----------------------------------------------------------------------------

TEST_F(TzxControl, AJumpBackTwoInTheFifthBlockShowsTheThirdBlocksGroupAndWritesBackMinusTwo) {
    // FE FF is the signed word -2. Offsets count from the jump's own block, so the fifth block
    // minus two is the third, at[2].
    const RawBytes file =
        Tzx(13, {PureTone(100, 1), PureTone(200, 1), PureTone(300, 1), PureTone(400, 1),
                 Hex("23 FE FF")});
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    const std::vector<int> at = ContentIndexes(doc);
    ASSERT_EQ(doc.GetBlockType(at[4]), tzxjumpblock);
    EXPECT_EQ(TargetIndex(doc, at[4]), at[2]);
    // The group number is shown with four digits. The literal "000" fits because this small
    // document has one-digit group numbers.
    EXPECT_EQ(doc.GetNameText(at[4]), "  Jump to block 000" + std::to_string(doc.GetGroup(at[2])));
    bool leftOut;
    EXPECT_TRUE(test::SameBytes(Body(file), Body(Save(doc, leftOut))));
}

TEST_F(TzxControl, CallsAndSelectionsCountFromTheirOwnBlock) {
    // Two calls in one block, with offsets +2 and -1. Both count from the call block itself, not
    // from their place in the list: +2 reaches the second tone and -1 the first.
    const RawBytes calls = Hex("26 02 00 02 00 FF FF");
    // The length 0x0D is 13: one count byte plus two entries of six bytes, each an offset word and
    // a four-byte string. The offsets are +1 and -3.
    const RawBytes select = Hex("28 0D 00 02 01 00") + Str("One") + Hex("FD FF") + Str("Two");
    const RawBytes file = Tzx(13, {PureTone(1, 1), calls, select, PureTone(2, 1)});
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    const std::vector<int> at = ContentIndexes(doc);
    ASSERT_EQ(ContentTypes(doc), (std::vector<blocktypes>{tzxpuretone, tzxcallblock, tzxcallblock,
                                                          tzxselectionblock, tzxselectionblock,
                                                          tzxpuretone}));
    const int tone1 = doc.GetGroup(at[0]), callGroup = doc.GetGroup(at[1]);
    EXPECT_EQ(doc.GetGroup(at[2]), callGroup);
    EXPECT_EQ(TargetGroup(doc, at[1]), callGroup + 2);
    EXPECT_EQ(TargetGroup(doc, at[2]), tone1);
    EXPECT_EQ(TargetGroup(doc, at[3]), callGroup + 2);
    // The target group fills the first four characters, so the comparison skips it and checks the
    // text alone.
    EXPECT_EQ(Values(doc, at[3]).substr(4), "|One");
    // Offset -3 from the third block points one place before the first tone. The reader keeps that
    // group number as it is, which lets the writer produce the same FD FF again.
    EXPECT_EQ(TargetGroup(doc, at[4]), tone1 - 1);
    bool leftOut;
    EXPECT_TRUE(test::SameBytes(Body(file), Body(Save(doc, leftOut))));
}

TEST_F(TzxControl, EmptyCallSelectionArchiveAndHardwareListsAddNothing) {
    // Each block has a count of zero. The tone behind it proves that the reader still steps over
    // the whole body and finds the next block.
    for (const RawBytes& block :
         {Hex("26 00 00"), Hex("28 01 00 00"), Hex("32 01 00 00"), Hex("33 00")}) {
        TSpectrumFile doc;
        ASSERT_EQ(Load(doc, Tzx(13, {block, PureTone(5, 5)})), 0);
        EXPECT_EQ(ContentTypes(doc), std::vector<blocktypes>{tzxpuretone}) << test::HexDump(block);
    }
}

// A document's group numbers shift when a block is inserted or deleted before a target; the targets
// move with them, so the saved file still jumps to the block it jumped to.
TEST_F(TzxControl, TargetsFollowTheirBlocksWhenGroupsShift) {
    // The jump's +1 leads to the 200 tone. The selection is the fifth block, and FC FF is -4, so
    // it leads to the first block, the 100 tone.
    const RawBytes file = Tzx(13, {PureTone(100, 1), Hex("23 01 00"), PureTone(200, 1),
                                   PureTone(300, 1), Hex("28 05 00 01 FC FF") + Str("x"),
                                   PureTone(400, 1)});
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    std::vector<int> at = ContentIndexes(doc);
    // A block inserted before everything, one between the jump and its target, one deleted after.
    const int firstTone = at[0];
    const int jump = at[1];
    doc.InsertBlock(firstTone, tzxtextblock, {std::string("new")}, -1, std::nullopt, -1, false);
    // The first insertion moved the jump to jump + 1 and its target to jump + 2, so this one lands
    // directly between them. The saved jump must therefore grow from +1 to +2, and the selection
    // from -4 to -5.
    doc.InsertBlock(jump + 2, tzxtextblock, {std::string("between")}, -1, std::nullopt, -1, false);
    at = ContentIndexes(doc);
    // The indexes are fetched again because both insertions have shifted the rows. The block
    // deleted here lies behind all the targets, so none of them may move because of it.
    const int last = at.back();
    doc.DeleteBlock(last);
    bool leftOut;
    const RawBytes saved = Save(doc, leftOut);
    TSpectrumFile back;
    ASSERT_EQ(Load(back, saved), 0);
    at = ContentIndexes(back);
    ASSERT_EQ(ContentTypes(back),
              (std::vector<blocktypes>{tzxtextblock, tzxpuretone, tzxjumpblock, tzxtextblock,
                                       tzxpuretone, tzxpuretone, tzxselectionblock}));
    auto targetOf = [&back](int index) { return TargetIndex(back, index); };
    // Targets are checked by the values of the block they reach, since group numbers and offsets
    // are both expected to differ from the original file.
    EXPECT_EQ(Values(back, targetOf(at[2])), "1|200");
    EXPECT_EQ(Values(back, targetOf(at[6])), "1|100");
}

// What the document does itself when a block goes in or out before a target: the group shift
// re-points the targets.
TEST_F(TzxControl, InsertingAndDeletingBlocksKeepsJumpTargets) {
    const RawBytes file =
        Tzx(13, {PureTone(100, 1), Hex("23 01 00"), PureTone(200, 1), PureTone(300, 1)});
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    std::vector<int> at = ContentIndexes(doc);
    const std::string before = Values(doc, at[1]);
    doc.InsertBlock(at[0], tzxtextblock, {std::string("new")}, -1, std::nullopt, -1, false);
    // The stored group number has to change after the insertion. If it stayed the same, the jump
    // would now name the block before its real target.
    ASSERT_NE(Values(doc, at[1] + 1), before);
    doc.DeleteBlock(ContentIndexes(doc).back());
    bool leftOut;
    TSpectrumFile back;
    ASSERT_EQ(Load(back, Save(doc, leftOut)), 0);
    at = ContentIndexes(back);
    EXPECT_EQ(Values(back, TargetIndex(back, at[2])), "1|200");
}

// A jump (0x23), a call (0x26) or a selection (0x28) with one entry, to the given offset.
RawBytes Jumper(uint8_t id, int offset) {
    // All three kinds end up with the same single offset, so one test body can cover them. A call
    // puts a count word of 1 in front. A selection puts a length of 5 in front: one count byte,
    // the offset word and the two bytes of Str("t").
    ByteWriter w;
    w.u8(id);
    if (id == 0x26) w.u16le(1);
    if (id == 0x28) w.u16le(5).u8(1);
    // Masking gives the two's complement word of a negative offset: -3 becomes 0xFFFD, written as
    // FD FF.
    w.u16le(static_cast<uint32_t>(offset & 0xFFFF));
    if (id == 0x28) w.bytes(Str("t"));
    return w.take();
}

RawBytes Text(std::string_view text) { return Hex("30") + Str(text); }

// Blocks that the file written back does not hold as they were: a glue block (no TZX form), call,
// selection, archive and hardware lists without entries (read as nothing), emulation information
// (three more groups whose register rows have no TZX form). Targets across them land on the same
// block after a load, after a save and after loading that again.
TEST_F(TzxControl, TargetsLandOnTheSameBlockOverBlocksThatWriteNothing) {
    const RawBytes emulation = Hex("34 10 00 01 32 00 00 00 00");  // video sync "Normal" is 2
    struct Case {
        const char* what;
        RawBytes block;
        bool written;  // the block itself is in the file written back
        // Being absent from the saved file is not the same as being reported. Empty lists vanish
        // without a report because they made no row, while glue has a row that cannot be written.
        // Emulation information is written, but its extra register rows still raise the flag.
        bool leftOut;
    } cases[] = {
        {"glue", Hex("5A") + "XTape!" + Hex("1A 01 14"), false, true},
        {"empty call", Hex("26 00 00"), false, false},
        {"empty selection", Hex("28 01 00 00"), false, false},
        {"empty archive", Hex("32 01 00 00"), false, false},
        {"empty hardware", Hex("33 00"), false, false},
        {"emulation information", emulation, true, true},
    };
    for (const Case& c : cases) {
        for (const uint8_t id : {uint8_t{0x23}, uint8_t{0x26}, uint8_t{0x28}}) {
            for (const bool forward : {true, false}) {
                SCOPED_TRACE(std::string(c.what) + ", id " + test::HexDump(RawBytes(1, static_cast<char>(id))) +
                             (forward ? ", forward" : ", back"));
                // A block that is dropped shortens the distance across it by one. The expected
                // offset goes from 3 to 2 going forward and from -3 to -2 going back, while
                // emulation information leaves both unchanged.
                const int gone = c.written ? 0 : 1;
                // Going forward, the jumper is block 1 and "target" block 4. Going back, the
                // jumper is block 5 and "target" block 2. In both layouts the block under test
                // lies between them, and "x" sits between it and the target, so an offset wrong by
                // one lands on a different text.
                const RawBytes file =
                    forward ? Tzx(13, {Jumper(id, 3), c.block, Text("x"), Text("target"), Text("after")})
                            : Tzx(13, {Text("before"), Text("target"), Text("x"), c.block, Jumper(id, -3)});
                const RawBytes expected =
                    forward ? Tzx(13, {Jumper(id, 3 - gone), c.written ? c.block : RawBytes(), Text("x"),
                                       Text("target"), Text("after")})
                            : Tzx(13, {Text("before"), Text("target"), Text("x"),
                                       c.written ? c.block : RawBytes(), Jumper(id, gone - 3)});
                TSpectrumFile doc;
                ASSERT_EQ(Load(doc, file), 0);
                // Searches by type because the jumper's row differs between the loaded and the
                // reloaded document, depending on how many rows the block before it produced.
                // Returns -1 when there is none, which the ASSERT below catches before the index
                // is used.
                auto jumper = [](const TSpectrumFile& d) {
                    for (int i : ContentIndexes(d))
                        if (d.GetBlockType(i) == tzxjumpblock || d.GetBlockType(i) == tzxcallblock ||
                            d.GetBlockType(i) == tzxselectionblock)
                            return i;
                    return -1;
                };
                ASSERT_GE(jumper(doc), 0);
                EXPECT_EQ(Values(doc, TargetIndex(doc, jumper(doc))), "target");
                bool leftOut;
                const RawBytes saved = Save(doc, leftOut);
                EXPECT_TRUE(test::SameBytes(Body(expected), Body(saved)));
                EXPECT_EQ(leftOut, c.leftOut);
                TSpectrumFile back;
                ASSERT_EQ(Load(back, saved), 0);
                EXPECT_EQ(Values(back, TargetIndex(back, jumper(back))), "target");
            }
        }
    }
}

// Read with groups folded, a target beyond a group names the block after the meta block, one
// inside a group names its block in the meta block; both are written back as they were.
TEST_F(TzxControl, TargetsAcrossAndInsideFoldedGroups) {
    // Counted in blocks of the file, the jump goes from 1 to 7, over the group and everything in
    // it, and the selection inside the group goes from 3 to 5, the "inside" text.
    const RawBytes file = Tzx(13, {Jumper(0x23, 6), Hex("21") + Str("g"), Jumper(0x28, 2),
                                   Hex("5A") + "XTape!" + Hex("1A 01 0D"), Text("inside"), Hex("22"),
                                   Text("target")});
    TSpectrumFile doc;
    // The sixth argument turns folding on: everything from the group start to its end becomes one
    // metablock row, which is why only three rows remain.
    ASSERT_EQ(LoadTZXFile(doc, file, "", 0, false, true, false, nullptr, nullptr), 0);
    const std::vector<int> at = ContentIndexes(doc);
    ASSERT_EQ(ContentTypes(doc), (std::vector<blocktypes>{tzxjumpblock, metablock, tzxtextblock}));
    EXPECT_EQ(TargetIndex(doc, at[0]), at[2]);
    TSpectrumFile inner;
    // The folded group's data is a document of its own. Opening it shows that the selection's
    // target has been translated to the numbering inside the group.
    ASSERT_EQ(ReadMetaFile(inner, doc.GetBlockDataString(at[1]), "", 0, false, nullptr), 0);
    int selection = -1;
    for (int i = 0; i < inner.BlockCount(); ++i)
        if (inner.GetBlockType(i) == tzxselectionblock) selection = i;
    ASSERT_GE(selection, 0);
    EXPECT_EQ(Values(inner, TargetIndex(inner, selection)), "inside");
    bool leftOut;
    // The glue block inside the group is not written. Both the jump across the group and the
    // selection inside it span that block, so each offset shrinks by one: 6 to 5 and 2 to 1.
    const RawBytes expected = Tzx(13, {Jumper(0x23, 5), Hex("21") + Str("g"), Jumper(0x28, 1),
                                       Text("inside"), Hex("22"), Text("target")});
    EXPECT_TRUE(test::SameBytes(Body(expected), Body(Save(doc, leftOut))));
    EXPECT_TRUE(leftOut);
}

// A target whose own block has no place in the file is reported; the jump goes on to the block
// after it. A pause of 0 ms writes nothing (and on its own is no loss).
TEST_F(TzxControl, ATargetThatIsNotWrittenIsReportedWithTheBlocksLeftOut) {
    // Target 2 is the pause that writes nothing and target 3 the text behind it. Both must give
    // the offset +1, and the flag is what tells the two cases apart.
    for (const int target : {2, 3}) {
        TSpectrumFile doc;
        doc.AddInfoBlock(tzxjumpblock, {int64_t{target}}, false);
        doc.AddInfoBlock(tzxpauseblock, {int64_t{0}}, false);
        doc.AddInfoBlock(tzxtextblock, {std::string("x")}, false);
        // Confirms the numbering the targets rely on: each block added with false opens a new
        // group, and groups count from 1, so row 2 is group 3.
        ASSERT_EQ(doc.GetGroup(2), 3);
        bool leftOut;
        EXPECT_TRUE(test::SameBytes(Hex("23 01 00") + Text("x"), Body(Save(doc, leftOut)))) << target;
        EXPECT_EQ(leftOut, target == 2);
    }
}

TEST_F(TzxControl, TargetsOutsideSixteenBitsAreRefused) {
    TSpectrumFile doc;
    // The jump is in group 1, so the offset would be 39999, above the 32767 a signed word can
    // hold. The writer must refuse it instead of letting it wrap into a backward jump.
    doc.AddInfoBlock(tzxjumpblock, {int64_t{40000}}, false);
    bool leftOut;
    Save(doc, leftOut, tzxInvalidAdditionalInfo);
}

// ---- mended faults -------------------------------------------------------------------------------

// Both blocks carry the length of their rest; a block that holds more than the usual body is read by
// its length, so the next block is still found.
TEST_F(TzxControl, StopIn48KAndSignalLevelFollowTheirLengthFields) {
    // The first block declares three extra bytes where the usual length is 0, and the second
    // declares two where the usual length is 1. A reader with fixed sizes would take AA or EE for
    // the next block's id and lose the tone.
    const RawBytes file = Tzx(20, {Hex("2A 03 00 00 00 AA BB CC"), Hex("2B 02 00 00 00 00 EE"),
                                   PureTone(700, 3)});
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    EXPECT_EQ(ContentTypes(doc),
              (std::vector<blocktypes>{tzxstoptape48kblock, cswsetsignallevel, tzxpuretone}));
    EXPECT_EQ(Values(doc, ContentIndexes(doc)[1]), "low");
    bool leftOut;
    // The surplus bytes are not kept: both blocks come back in their usual form, with lengths 0
    // and 1.
    EXPECT_TRUE(test::SameBytes(Hex("2A 00 00 00 00 2B 01 00 00 00 00") + PureTone(700, 3),
                                Body(Save(doc, leftOut))));
}

TEST_F(TzxControl, BrokenBodiesAreRefusedWithTheUnitsMessage) {
    struct TCase {
        const char* what;
        int minor;
        RawBytes block;
        int code;
    } cases[] = {
        {"pause", 13, Hex("20 01"), tzxUnexpectedEnd},
        {"group name", 13, Hex("21 05 41"), tzxUnexpectedEnd},
        {"jump", 13, Hex("23"), tzxUnexpectedEnd},
        {"loop", 13, Hex("24 01"), tzxUnexpectedEnd},
        {"calls", 13, Hex("26 03 00 01 00"), tzxUnexpectedEnd},
        {"selection entry", 13, Hex("28 05 00 02 01 00") + Str("a"), tzxUnexpectedEnd},
        {"selection length", 13, Hex("28 40 00 01 01 00") + Str("a"), tzxUnexpectedEnd},
        {"stop in 48K", 13, Hex("2A 04 00 00 00 01"), tzxUnexpectedEnd},
        {"signal level without level", 20, Hex("2B 00 00 00 00 01"), tzxInvalidBlockLength},
        {"signal level 2", 20, Hex("2B 01 00 00 00 02"), 18},
        {"message", 13, Hex("31"), tzxUnexpectedEnd},
        {"archive item", 13, Hex("32 0E 00 02 00 0B") + "Test string", tzxUnexpectedEnd},
        {"hardware", 13, Hex("33 01 00 00"), tzxUnexpectedEnd},
        {"emulation", 13, Hex("34 00 00 00"), tzxUnexpectedEnd},
        {"snapshot", 13, Hex("40 00 05 00 00 01 02"), tzxUnexpectedEnd},
        {"glue", 13, Hex("5A") + "XTape!", tzxUnexpectedEnd},
        {"glue signature", 13, Hex("5A") + "XTapf!" + Hex("1A 01 14"), tzxBadSignature},
        {"custom length", 13, Hex("35") + RawBytes(16, 'x') + Hex("05 00 00 00 01"), tzxUnexpectedEnd},
        {"POKEs past their body", 13, Custom("POKEs", Str("t") + Hex("01") + Str("a") + Hex("01 00")),
         tzxReadError},
        {"POKEs short of their body", 13, Custom("POKEs", Str("t") + Hex("00 00")), tzxReadError},
        {"screen", 13, Custom("Spectrum Screen", Str("") + Hex("07") + RawBytes(100, '\0')),
         tzxReadError},
        {"picture format", 13, Custom("Picture", Hex("03") + Str("") + "x"), 38},
        {"picture description", 13, Custom("Picture", Hex("00 09") + "x"), tzxReadError},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The interface that records messages is declared before the scope object that refers to
        // it, so it is destroyed after it.
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        TSpectrumFile doc;
        // The tone in front shows that an error does not discard what was already read: the
        // document keeps that row, and exactly one message is given.
        EXPECT_EQ(Load(doc, Tzx(c.minor, {PureTone(1, 1), c.block}), true), c.code);
        EXPECT_EQ(ui.messages, std::vector<std::string>{TzxMessage(c.code)});
        EXPECT_EQ(ContentTypes(doc), std::vector<blocktypes>{tzxpuretone});
    }
}

// A loading screen of another size and a picture that is neither GIF nor JPEG would make a file our
// reader refuses: they are reported as blocks that cannot be converted and the rest is saved.
TEST_F(TzxControl, BlocksWithoutATzxFormAreReportedNotWritten) {
    TSpectrumFile doc;
    // 6144 bytes are the pixel area of a Spectrum screen without its 768 attribute bytes. A full
    // screen has 6912, the size used in the round trip of the empty titles.
    doc.AddBlock(tzxseparatescreensblock, {std::string("Short"), int64_t{1}}, RawBytes(6144, 'x'),
                 6144, -1, false);
    doc.AddBlock(tzxpictureblock, {std::string("Inlay"), std::string("BMP")}, RawBytes("BM..."), 5,
                 -1, false);
    doc.AddInfoBlock(tzxtextblock, {std::string("kept")}, false);
    bool leftOut = false;
    const RawBytes saved = Save(doc, leftOut);
    EXPECT_TRUE(leftOut);
    EXPECT_TRUE(test::SameBytes(Hex("30") + Str("kept"), Body(saved)));
    TSpectrumFile back;
    EXPECT_EQ(Load(back, saved), 0);
}

TEST_F(TzxControl, MoreThan255TrainersAreReportedNotCutSilently) {
    TSpectrumFile doc;
    doc.AddInfoBlock(tzxpoketrainerlist, {std::string("Many")}, false);
    // The trainer count is a single byte. With one POKE each at address 30000 + t, the last row
    // read back tells where the list was cut: 30255 belongs to trainer 255, so that trainer is
    // still complete.
    for (int t = 1; t <= 300; ++t) {
        doc.AddInfoBlock(tzxtrainerblock, {int64_t{t}, "T" + std::to_string(t)}, true);
        doc.AddInfoBlock(tzxpokeblock,
                         {int64_t{30000 + t}, std::string("0"), std::string("0"), std::string("0")},
                         true);
    }
    bool leftOut = false;
    const RawBytes saved = Save(doc, leftOut);
    EXPECT_TRUE(leftOut);
    TSpectrumFile back;
    ASSERT_EQ(Load(back, saved), 0);
    const std::vector<blocktypes> types = ContentTypes(back);
    EXPECT_EQ(std::count(types.begin(), types.end(), tzxtrainerblock), 255);
    EXPECT_EQ(Values(back, ContentIndexes(back).back()), "30255|0|0|0");
}

// ---- custom information as the Part's cases show it ----------------------------------------------

TEST_F(TzxControl, CustomKindsAreRecognisedOnlyBelowVersion120) {
    // The name is matched without regard to case or surrounding spaces. Flag 0x0D is page 5 plus
    // bit 3, and 00 40 is address 0x4000, or 16384.
    const RawBytes block = Custom("  pokes  ", Str("t") + Hex("01") + Str("a") + Hex("01 0D 00 40 01 02"));
    TSpectrumFile old, current;
    ASSERT_EQ(Load(old, Tzx(13, {block})), 0);
    ASSERT_EQ(Load(current, Tzx(20, {block})), 0);
    EXPECT_EQ(ContentTypes(old),
              (std::vector<blocktypes>{tzxpoketrainerlist, tzxtrainerblock, tzxpokeblock}));
    // The page flag (bit 3) hides page 5; written back the page number is gone.
    EXPECT_EQ(Values(old, ContentIndexes(old)[2]), "16384|1|?|2");
    EXPECT_EQ(ContentTypes(current), std::vector<blocktypes>{tzxcustominfoblock});
    EXPECT_EQ(Values(current, ContentIndexes(current)[0]), "pokes");
    bool leftOut;
    const RawBytes saved = Save(old, leftOut);
    // Recognised blocks are written with the standard spelling of their name, so "  pokes  " comes
    // back as "POKEs", and the flag shrinks from 0x0D to 0x08.
    EXPECT_TRUE(test::SameBytes(
        Custom("POKEs", Str("t") + Hex("01") + Str("a") + Hex("01 08 00 40 01 02")), Body(saved)));
}

TEST_F(TzxControl, StandInTitlesAreWrittenBackEmpty) {
    // All three blocks have an empty title. The reader shows a default text for each kind, and the
    // writer must turn it back into a zero length byte, or merely loading and saving would change
    // the file.
    const RawBytes screen = Custom("Spectrum Screen", Str("") + Hex("02") + RawBytes(6912, 'S'));
    const RawBytes picture = Custom("Picture", Hex("00") + Str("") + "GIF89a");
    const RawBytes quilpad = Custom("Quilpad document", Str("") + "text");
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, Tzx(13, {screen, picture, quilpad})), 0);
    const std::vector<int> at = ContentIndexes(doc);
    EXPECT_EQ(Values(doc, at[0]), "Loading Screen|2");
    EXPECT_EQ(Values(doc, at[1]), "Inlay Card|GIF");
    EXPECT_EQ(Values(doc, at[2]), "Instructions");
    bool leftOut;
    EXPECT_TRUE(test::SameBytes(screen + picture + quilpad, Body(Save(doc, leftOut))));
}

TEST_F(TzxControl, CustomWritersRefuseWhatTheFormatCannotHold) {
    struct TCase {
        const char* what;
        std::function<void(TSpectrumFile&)> build;
        int code;
    } cases[] = {
        {"identification of 17 characters",
         [](TSpectrumFile& d) {
             d.AddBlock(tzxcustominfoblock, {std::string(17, 'n')}, RawBytes("x"), 1, -1, false);
         },
         39},
        {"trainer without POKEs",
         [](TSpectrumFile& d) {
             d.AddInfoBlock(tzxpoketrainerlist, {std::string("t")}, false);
             d.AddInfoBlock(tzxtrainerblock, {int64_t{1}, std::string("a")}, true);
         },
         34},
        {"POKE before any trainer",
         [](TSpectrumFile& d) {
             d.AddInfoBlock(tzxpoketrainerlist, {std::string("t")}, false);
             d.AddInfoBlock(tzxpokeblock, {int64_t{1}, std::string("1"), std::string("0"), std::string("0")},
                            true);
         },
         36},
        {"256 POKEs in one trainer",
         [](TSpectrumFile& d) {
             d.AddInfoBlock(tzxpoketrainerlist, {std::string("t")}, false);
             d.AddInfoBlock(tzxtrainerblock, {int64_t{1}, std::string("a")}, true);
             for (int k = 0; k < 256; ++k)
                 d.AddInfoBlock(tzxpokeblock,
                                {int64_t{k}, std::string("1"), std::string("0"), std::string("0")}, true);
         },
         37},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSpectrumFile doc;
        c.build(doc);
        bool leftOut;
        Save(doc, leftOut, c.code);
    }
}

// ---- information blocks and their tables ---------------------------------------------------------

TEST_F(TzxControl, EmulationInfoShowsItsFlagsAndWritesThemBack) {
    // Video synchronisation bits 2 (0x10) and 0 both show "Normal" and come back as 2.
    for (const auto& [flags, back] : {std::pair<int, int>{0x0213, 0x0213}, {0x0203, 0x0213}}) {
        ByteWriter block;
        block.u8(0x34).u16le(static_cast<uint32_t>(flags)).u8(7).u16le(60).fill(3, 0);
        TSpectrumFile doc;
        ASSERT_EQ(Load(doc, Tzx(13, {block.bytes()})), 0);
        const std::vector<int> at = ContentIndexes(doc);
        // Three register rows come first, each in a group of its own, followed by eleven rows for
        // the block itself: nine settings from the flags, the refresh delay and the interrupt
        // frequency. That puts video synchronisation at 6 and autoload at 11.
        ASSERT_EQ(at.size(), 14u);
        EXPECT_EQ(Values(doc, at[0]), "Yes");  // R register
        EXPECT_EQ(Values(doc, at[1]), "Yes");  // LDIR
        EXPECT_EQ(Values(doc, at[2]), "Normal");
        EXPECT_EQ(Values(doc, at[6]), "Video synchronisation|Normal");
        EXPECT_EQ(Values(doc, at[11]), "Autoload enabled|Yes");
        EXPECT_EQ(Values(doc, at[12]), "Screen refresh delay|7");
        EXPECT_EQ(Values(doc, at[13]), "Interrupt frequency|60");
        bool leftOut;
        const RawBytes saved = Save(doc, leftOut);
        // The register information blocks have no TZX form of their own.
        EXPECT_TRUE(leftOut);
        ByteWriter expected;
        expected.u8(0x34).u16le(static_cast<uint32_t>(back)).u8(7).u16le(60).fill(3, 0);
        EXPECT_TRUE(test::SameBytes(expected.bytes(), Body(saved)));
    }
    TSpectrumFile bad;
    // Settings are found again by their names when writing, so a row whose name is not in the
    // table cannot be placed in the flags and the save is refused.
    bad.AddInfoBlock(tzxemulationblock, {std::string("Turbo mode"), std::string("Yes")}, false);
    bool leftOut;
    Save(bad, leftOut, 23);
}

TEST_F(TzxControl, HardwareNamesOutsideTheTableReadBackAsTheirNumbers) {
    // Type 16 is unknown to 1.13 files; its parenthesised numbers are written back as they were.
    const RawBytes block = Hex("33 01 10 03 01");
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, Tzx(13, {block})), 0);
    EXPECT_EQ(Values(doc, ContentIndexes(doc)[0]), "(10)|(03)|runs & uses");
    bool leftOut;
    RawBytes saved = Save(doc, leftOut);
    EXPECT_TRUE(test::SameBytes(block, Body(saved)));
    // Numbers in parentheses do not count as names from the newer table, so they must not raise
    // the version.
    EXPECT_EQ(static_cast<uint8_t>(saved[9]), 13);

    // A computer only the newer table names raises the file to 1.20.
    TSpectrumFile inves;
    inves.AddInfoBlock(tzxhardwareblock,
                       {std::string("Computer"), std::string("Inves Spectrum+"), std::string("runs & uses")},
                       false);
    saved = Save(inves, leftOut);
    EXPECT_EQ(static_cast<uint8_t>(saved[9]), 20);
    // The name is translated back to its number: type 0, id 0x1E, which is 30, and 01 for "runs &
    // uses".
    EXPECT_TRUE(test::SameBytes(Hex("33 01 00 1E 01"), Body(saved)));

    std::string type, id;
    // The same type 0 and id 30 looked up in the older table: the type has a name there, the id
    // does not and falls back to two lower-case hexadecimal digits in parentheses.
    GetHardwareNames(HardwareTypes113, HighestHardwareType113, 0, 30, type, id);
    EXPECT_EQ(type + "|" + id, "Computer|(1e)");
    GetHardwareNames(HardwareTypes120, HighestHardwareType120, 8, 4, type, id);
    EXPECT_EQ(id, "DK\xB4Tronics");
    int t = -1, i = -1;
    EXPECT_TRUE(FindHardwareIds(HardwareTypes120, HighestHardwareType120, "external STORAGE",
                                "divide", t, i));
    // Joins both results into one number: 122 stands for type 1 and id 22. The search above also
    // shows that upper and lower case do not matter.
    EXPECT_EQ(t * 100 + i, 122);
}

TEST_F(TzxControl, ArchiveItemsAreFoundByAnyNameAndUnknownOnesAsHexadecimal) {
    struct TCase {
        const char* name;
        int id, row;
    } cases[] = {{"Software house", 1, 2}, {"publisher", 1, 1}, {"Loader", 7, 9}, {"Comment", 255, 11},
                 {"0A", 10, -1},           {"(0a)", 10, -1},    {"nonsense", 255, -1}};
    for (const TCase& c : cases) {
        // Starts at a value no case expects, so a lookup that leaves the id untouched fails the
        // comparison.
        int id = -5;
        EXPECT_EQ(FindArchiveInfoId(c.name, id), c.row) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
    std::string name, second;
    GetArchiveInfoName(7, name, second);
    EXPECT_EQ(name + "|" + second, "Protection|Loader");
    GetArchiveInfoName(0x20, name, second);
    EXPECT_EQ(name + "|" + second, "(20)|");

    // The reader's options list gets the second names of the items that have one.
    TSpectrumFile doc;
    TStringList options;
    const RawBytes file = Tzx(13, {Hex("32 0D 00 02 00") + Str("Game") + Hex("06") + Str("1.99")});
    ASSERT_EQ(LoadTZXFile(doc, file, "", 0, false, false, false, nullptr, &options), 0);
    EXPECT_EQ(options, (TStringList{"Game Name", "Game\x01"}));
}

TEST_F(TzxControl, WritersRefuseCountsAndWordsTheFormatCannotHold) {
    struct TCase {
        const char* what;
        blocktypes type;
        int count;
        TBlockArgs args;
        int code;
    } cases[] = {
        {"256 selections", tzxselectionblock, 256, {int64_t{1}, std::string("x")}, 46},
        {"256 archive items", tzxarchiveblock, 256, {std::string("Comment"), std::string("x")}, 47},
        {"archive of 65536 bytes", tzxarchiveblock, 255,
         {std::string("Comment"), std::string(255, 'c')}, 21},
        {"256 hardware entries", tzxhardwareblock, 256,
         {std::string("Joystick"), std::string("Kempston"), std::string("runs & uses")}, 22},
        {"group name of 256 characters", tzxgroupstartblock, 1, {std::string(256, 'g')}, 16},
        {"snapshot of no known type", tzxsnapshotblock, 1, {std::string("unknown")}, 24},
        {"signal level", cswsetsignallevel, 1, {std::string("middle")}, 18},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSpectrumFile doc;
        // The first row opens a group and the rest join it, so the writer sees one TZX block with
        // many entries. Rows in groups of their own would become separate blocks and stay within
        // the limits.
        for (int k = 0; k < c.count; ++k) doc.AddInfoBlock(c.type, c.args, k > 0);
        bool leftOut;
        Save(doc, leftOut, c.code);
    }
}

// Opening a tape whose blocks all sit in one group, or in groups nested inside one, stays linear:
// 16,000 pause blocks (a 48 KB file) open in well under a second.
TEST_F(TzxControl, OneGroupOfManyBlocksFoldsInOnePass) {
    for (const bool nested : {false, true}) {
        ByteWriter w;
        w.bytes("ZXTape!").u8(0x1A).u8(1).u8(20);
        w.u8(0x21).u8(5).bytes("outer");
        constexpr int Blocks = 16000;
        for (int i = 0; i < Blocks; ++i) {
            // The nested variant opens an inner group before every hundredth pause and closes it
            // after the last of that hundred, giving 160 groups inside the outer one.
            if (nested && i % 100 == 0) w.u8(0x21).u8(5).bytes("inner");
            // Lengths run from 1 to 1000 and avoid 0 on purpose, because a length of 0 is read as
            // the stop-the-tape block and not as a pause.
            w.u8(0x20).u16le(static_cast<uint32_t>(1 + i % 1000));
            if (nested && i % 100 == 99) w.u8(0x22);
        }
        w.u8(0x22);
        const RawBytes file = w.take();
        TSpectrumFile doc;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(LoadTZXFile(doc, file, "", 0, false, true, false, nullptr, nullptr), 0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The limit is far above the expected time, so a slow machine passes, while work that
        // grows with the square of the block count should stand out.
        EXPECT_LT(seconds, 3.0) << (nested ? "nested" : "flat");
        ASSERT_EQ(ContentTypes(doc), (std::vector<blocktypes>{metablock}));
        EXPECT_EQ(Values(doc, ContentIndexes(doc)[0]), "outer");
        bool leftOut;
        // Inner groups are folded into the single outer row as well, so the comparison also proves
        // that nested group starts and ends survive the save.
        EXPECT_TRUE(test::SameBytes(Body(file), Body(Save(doc, leftOut))));
        EXPECT_FALSE(leftOut);
    }
}

TEST_F(TzxControl, GlueIsReadButHasNoTzxForm) {
    TSpectrumFile doc;
    // The block is a TZX file header met in the middle of a tape: 0x5A is the letter Z of
    // "ZXTape!", taken as the block id, and the other nine header bytes are its body. It becomes a
    // skip row, which the writer leaves out and reports.
    ASSERT_EQ(Load(doc, Tzx(13, {Hex("5A") + "XTape!" + Hex("1A 01 14"), PureTone(3, 3)})), 0);
    EXPECT_EQ(ContentTypes(doc), (std::vector<blocktypes>{tzxskipblock, tzxpuretone}));
    bool leftOut = false;
    EXPECT_TRUE(test::SameBytes(PureTone(3, 3), Body(Save(doc, leftOut))));
    EXPECT_TRUE(leftOut);
}

}  // namespace
}  // namespace vc
