/*
 * Checks TZX loading and saving mostly by building tape images byte by byte, reading them into a
 * TSpectrumFile, and comparing both the document blocks and the bytes that a save gives back.
 * Small builder functions make single blocks, Tzx puts a header in front, Load and Save wrap the
 * calls under test, and Body cuts off the header where the version is not the point. Other tests
 * fill a document by hand to reach states no file gives, or exchange files with external tape
 * programs and stored fixtures. A scripted user interface, in scope before the load, collects the
 * messages. The table of block readers and writers is shared by all tests, so whatever a test
 * registers must be taken out again.
 */
#include "formats/tape/tzxformat.h"

#include "formats/tape/tapformat.h"
#include "formats/tape/tzxdatablocks.h"
#include "model/metafile.h"
#include "tap_helpers.h"

namespace vc {
namespace {

using test::ContentIndexes;
using test::ContentTypes;
using test::TapeHeader;
using test::Values;

// The header is ten bytes: seven letters, 1A, major and minor. Body and the checks on byte 9, the
// minor version, depend on this layout. Blocks follow with nothing between them, so each one has
// to carry its own id and length.
RawBytes Tzx(int major, int minor, std::initializer_list<RawBytes> blocks) {
    ByteWriter w;
    w.bytes("ZXTape!").u8(0x1A).u8(static_cast<uint32_t>(major)).u8(static_cast<uint32_t>(minor));
    for (const RawBytes& b : blocks) w.bytes(b);
    return w.take();
}

// The tape part of 0x10 (2-byte length) or 0x11/0x14 (3-byte length).
RawBytes TapePart(uint8_t flag, std::string_view data, int width) {
    ByteWriter w;
    // The length counts the flag and the checksum as well as the data, hence the 2: "x" gives 3.
    // The width has to match the block id, or the reader would take the flag for part of the
    // length.
    if (width == 2)
        w.u16le(static_cast<uint32_t>(data.size() + 2));
    else
        w.u24le(static_cast<uint32_t>(data.size() + 2));
    w.u8(flag).bytes(data).u8(test::Xor(flag, data));
    return w.take();
}

// The pause comes before the length. Standard(1000, 255, "x") starts 10 E8 03 03 00 FF 78 and ends
// with the checksum byte.
RawBytes Standard(int pause, uint8_t flag, std::string_view data) {
    ByteWriter w;
    w.u8(0x10).u16le(static_cast<uint32_t>(pause)).bytes(TapePart(flag, data, 2));
    return w.take();
}

// The timing list is written as it comes and is not counted, so it must hold exactly six values:
// pilot pulse, first sync, second sync, 0-bit, 1-bit and number of pilot pulses. One more or one
// less would shift the used bits, the pause and the length.
RawBytes Turbo(std::initializer_list<int> timing, int usedBits, int pause, uint8_t flag,
               std::string_view data) {
    ByteWriter w;
    w.u8(0x11);
    for (int t : timing) w.u16le(static_cast<uint32_t>(t));
    w.u8(static_cast<uint32_t>(usedBits)).u16le(static_cast<uint32_t>(pause)).bytes(TapePart(flag, data, 3));
    return w.take();
}

// Block 0x14 has no pilot or sync fields, but the data still go through TapePart with flag 255, so
// "pure" is stored with length 6. That lets the reader recognise a standard data block and attach
// the timing as an addition.
RawBytes PureData(int zero, int one, int usedBits, int pause, std::string_view data) {
    ByteWriter w;
    w.u8(0x14).u16le(static_cast<uint32_t>(zero)).u16le(static_cast<uint32_t>(one));
    w.u8(static_cast<uint32_t>(usedBits)).u16le(static_cast<uint32_t>(pause)).bytes(TapePart(255, data, 3));
    return w.take();
}

// The count is a single byte, so a list may hold at most 255 pulses.
RawBytes PulseSequence(std::initializer_list<int> pulses) {
    ByteWriter w;
    w.u8(0x13).u8(static_cast<uint32_t>(pulses.size()));
    for (int p : pulses) w.u16le(static_cast<uint32_t>(p));
    return w.take();
}

// The general form with a 4-byte length straight after the id. The reader can step over an id it
// does not know as long as the block has this shape.
RawBytes WithLength(uint8_t id, std::string_view body) {
    ByteWriter w;
    w.u8(id).u32le(static_cast<uint32_t>(body.size())).bytes(body);
    return w.take();
}

// showErrors feeds two separate flags of LoadTZXFile. The fixture test sets just the first of them
// and still expects the refusal message. The false between them is the flag that folds groups into
// meta blocks, which the group test turns on by calling LoadTZXFile itself.
int Load(TSpectrumFile& doc, std::string_view file, bool showErrors = false) {
    return LoadTZXFile(doc, file, "", static_cast<int64_t>(file.size()), showErrors, false, showErrors,
                       nullptr, nullptr);
}

// The return code is checked with EXPECT, so a failed save still hands back whatever was written.
// Tests that expect leftOut to be false set it to true first, which proves that the save resets
// it.
RawBytes Save(TSpectrumFile& doc, bool& leftOut, int expected = 0) {
    ByteWriter out;
    EXPECT_EQ(SaveTZXFile(doc, out, leftOut, false, nullptr), expected);
    return out.take();
}

// Drops the ten header bytes, because the writer picks the version itself and it may differ from
// that of the file read. The argument must hold at least those ten bytes.
RawBytes Body(const RawBytes& file) { return file.substr(10); }

// --- file structure --------------------------------------------------------------------------------

TEST(TzxFile, HeaderAloneIsAnEmptyTape) {
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, Tzx(1, 20, {})), 0);
    // Two file information blocks come before the version block, which is why the version sits at
    // index 2 although the tape holds nothing.
    EXPECT_EQ(doc.BlockCount(), 3);
    EXPECT_EQ(doc.GetBlockType(2), commonversioninfo);
    EXPECT_EQ(Values(doc, 2), "1.20");
    TSpectrumFile old;
    ASSERT_EQ(Load(old, Tzx(1, 2, {})), 0);
    // The minor number is shown as a plain integer without padding, so 2 gives "1.2" and stays
    // distinct from "1.20".
    EXPECT_EQ(Values(old, 2), "1.2");
}

TEST(TzxFile, ShortOrForeignHeaderIsRefusedWithItsMessage) {
    // Nine correct bytes are one too few and give 2. A full ten bytes with a wrong letter, or with
    // 1B in place of 1A, give 25.
    for (const auto& [file, code] : {std::pair<RawBytes, int>{RawBytes("ZXTape!\x1A\x01", 9), 2},
                                     {RawBytes("ZXTapf!\x1A\x01\x14", 10), 25},
                                     {RawBytes("ZXTape!\x1B\x01\x14", 10), 25}}) {
        TSpectrumFile doc;
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        EXPECT_EQ(Load(doc, file, true), code);
        EXPECT_EQ(ui.messages, std::vector<std::string>{TzxMessage(code)});
        // The header is judged before anything is added, so a refusal here leaves the document
        // without even its file information blocks.
        EXPECT_EQ(doc.BlockCount(), 0);
    }
}

// The two id sets: 1.19 is below 1.20, 1.2 (minor 2) is below too, 2.0 is above. Compared as
// integers, so minor 20 is exactly the boundary.
TEST(TzxVersion, IdSetFollowsTheVersionComparedAsIntegers) {
    struct TCase {
        int major, minor;
        bool newSet;
    } cases[] = {{1, 19, false}, {1, 20, true}, {1, 2, false}, {2, 0, true}, {1, 13, false}, {1, 21, true}};
    for (const TCase& c : cases) {
        const TTzxVersion v{c.major, c.minor};
        EXPECT_EQ(v.NewIdSet(), c.newSet) << c.major << "." << c.minor;
        // These four ids belong to versions below 1.20, and the next four to versions from 1.20
        // on. The two expectations are exact opposites, so an id that slipped into both sets would
        // fail in one half of the cases.
        for (uint8_t id : {0x16, 0x17, 0x34, 0x40})
            EXPECT_EQ(TzxIdInSet(id, v), !c.newSet) << int(id) << " in " << v.Text();
        for (uint8_t id : {0x18, 0x19, 0x2B, 0x4B})
            EXPECT_EQ(TzxIdInSet(id, v), c.newSet) << int(id) << " in " << v.Text();
        // Ids valid in both sets, then ids valid in neither. The second list picks values next to
        // valid ones, such as 29 before 2A and 36 after 35, to catch a range that is one too wide.
        for (uint8_t id : {0x10, 0x15, 0x20, 0x2A, 0x35, 0x5A}) EXPECT_TRUE(TzxIdInSet(id, v));
        for (uint8_t id : {0x00, 0x29, 0x36, 0x4A, 0xFF}) EXPECT_FALSE(TzxIdInSet(id, v));
    }
}

TEST(TzxVersion, BlocksOfTheOtherSetAreKeptAsExceptionRuleBlocks) {
    // Both blocks are well formed for their own version, so nothing but the version in the header
    // makes them unknown. The first has the ten fixed bytes of a recording with rate 44 AC 00,
    // which is 44100. The second has the 36 fixed bytes of a C64 block and no data.
    const RawBytes csw = WithLength(0x18, test::Hex("00 00 44 AC 00 01 00 00 00 00"));
    const RawBytes c64 = WithLength(0x16, RawBytes(36, '\0'));
    const RawBytes file119 = Tzx(1, 19, {csw, Standard(1000, 255, "x")});
    const RawBytes file120 = Tzx(1, 20, {c64, Standard(1000, 255, "x")});
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    for (const RawBytes* file : {&file119, &file120}) {
        TSpectrumFile doc;
        // The interface outlives both rounds, so without clearing, the second round would see two
        // notes.
        ui.messages.clear();
        ASSERT_EQ(Load(doc, *file, true), 0);
        EXPECT_EQ(ContentTypes(doc), (std::vector<blocktypes>{tzxexceptionruleblock, standardblock}));
        // The unknown block was not the last: the note still comes.
        EXPECT_EQ(ui.messages, std::vector<std::string>{TzxVersionNote});
        bool leftOut;
        const RawBytes saved = Save(doc, leftOut);
        EXPECT_TRUE(test::SameBytes(Body(*file), Body(saved)));
    }
}

// Blocks 0x34 and 0x40 have no length field in any version; in a 1.20 file they are outside the id
// set but still have to be measured by their own layout, or the blocks after them are lost.
TEST(TzxVersion, EmulationInfoAndSnapshotKeepTheirFixedLayoutInNewFiles) {
    // Read as a general block, the bytes after 34 would be the length 04030201h, or 67305985, far
    // beyond the file. For the snapshot, 01 03 00 00 would give 769. In truth the first has eight
    // fixed bytes, and the second has a type byte, a 3-byte length of 3 and three data bytes.
    const RawBytes emulation = test::Hex("34 01 02 03 04 05 06 07 08");
    const RawBytes snapshot = test::Hex("40 01 03 00 00 AA BB CC");
    const RawBytes file = Tzx(1, 20, {emulation, snapshot, Standard(1000, 255, "after")});
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    ASSERT_EQ(ContentTypes(doc),
              (std::vector<blocktypes>{tzxexceptionruleblock, tzxexceptionruleblock, standardblock}));
    const std::vector<int> at = ContentIndexes(doc);
    EXPECT_EQ(Values(doc, at[0]), "34");
    // The id goes into the block's values and everything after it into the data, length field
    // included. The writer can therefore put the block back without knowing its layout.
    EXPECT_EQ(doc.GetBlockDataString(at[0]), emulation.substr(1));
    EXPECT_EQ(Values(doc, at[1]), "40");
    EXPECT_EQ(doc.GetBlockDataString(at[1]), snapshot.substr(1));
    EXPECT_EQ(doc.GetBlockDataString(at[2]), "after");
    bool leftOut;
    EXPECT_TRUE(test::SameBytes(Body(file), Body(Save(doc, leftOut))));
}

TEST(TzxRuleBlocks, UnknownIdsSurviveALoadAndASave) {
    const RawBytes unknown = WithLength(0xFF, "some body");
    // A length of zero is legal and must leave a block in the document, not vanish. It also stands
    // last, so the reader has to stop cleanly at the end of the file.
    const RawBytes empty = WithLength(0x4A, "");
    const RawBytes file = Tzx(1, 13, {unknown, Standard(500, 255, "x"), empty});
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    EXPECT_EQ(ContentTypes(doc),
              (std::vector<blocktypes>{tzxexceptionruleblock, standardblock, tzxexceptionruleblock}));
    EXPECT_EQ(Values(doc, ContentIndexes(doc)[0]), "FF");
    EXPECT_EQ(doc.GetNameText(ContentIndexes(doc)[0]), "  Exception rule block");
    bool leftOut = true;
    const RawBytes saved = Save(doc, leftOut);
    // This compares the whole file with its header, so it also shows that ids FF and 4A do not
    // raise the version above 1.13.
    EXPECT_TRUE(test::SameBytes(file, saved));
    EXPECT_FALSE(leftOut);
}

TEST(TzxRuleBlocks, LengthsBeyondTheFileAreRefused) {
    // The first block claims 16 bytes and has two. The second ends in the middle of its length
    // field. The third claims FFFFFFFFh bytes and has one, a length that would go negative in a
    // signed 32-bit number or wrap when added to a position.
    for (const RawBytes& block : {test::Hex("FF 10 00 00 00 01 02"), test::Hex("FF 01 00"),
                                  test::Hex("FF FF FF FF FF 00")}) {
        TSpectrumFile doc;
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        const int code = Load(doc, Tzx(1, 20, {Standard(1000, 255, "kept"), block}), true);
        // Either code will do, since the cut can be noticed in the length field or in the body.
        // The message must belong to the code returned, and the block read before the bad one
        // stays in the document.
        EXPECT_TRUE(code == 1 || code == 2) << code;
        EXPECT_EQ(ui.messages, std::vector<std::string>{TzxMessage(code)});
        EXPECT_EQ(ContentTypes(doc), std::vector<blocktypes>{standardblock});
    }
}

TEST(TzxRuleBlocks, RaiseTheVersionSoTheyReadBackWithTheirRealReader) {
    struct TCase {
        uint8_t id;
        // The lowest minor version in which the id is known, or 13 for an id that no version
        // knows. If 0x18 were saved under 1.13, the next load would treat it as an exception rule
        // block again.
        int minor;
    } cases[] = {{0x18, 20}, {0x19, 20}, {0x2B, 20}, {0x4B, 21}, {0x99, 13}};
    for (const TCase& c : cases) {
        TSpectrumFile doc;
        doc.AddBlock(tzxexceptionruleblock, {int64_t{c.id}}, RawBytes("\x01", 1), 1, -1, false);
        bool leftOut;
        const RawBytes saved = Save(doc, leftOut);
        // Byte 9 is the minor version, after seven letters, 1A and the major number.
        EXPECT_EQ(static_cast<uint8_t>(saved[9]), c.minor) << int(c.id);
        EXPECT_TRUE(test::SameBytes(WithLength(c.id, "\x01"), Body(saved)));
    }
}

// --- version stamping -------------------------------------------------------------------------------

void AddStandard(TSpectrumFile& doc, std::string_view data, int pause = 1000) {
    // The last argument tells whether the block joins the group of the block before it. False
    // starts a new group, so each call gives a separate tape block.
    doc.AddDataBlock(standardblock, RawBytes(data), static_cast<int>(data.size()), pause, false);
}

void AddRecording(TSpectrumFile& doc) {
    // The values are the sample rate and the number of pulses. The two data bytes are two pulses,
    // so the count of 2 agrees with them.
    doc.AddBlock(cswrecordingblock, {int64_t{44100}, int64_t{2}}, RawBytes("\x10\x20", 2), 2, 0, false);
}

void AddKcs(TSpectrumFile& doc) {
    // The values follow the document's order, not the file's: 0-bit pulse, 1-bit pulse, pilot
    // pulse, pilot count, then pulses per bit, the framing bits and the bit order. The Kcs builder
    // below takes them in file order.
    doc.AddBlock(tzxkcsdata,
                 {int64_t{1458}, int64_t{729}, int64_t{729}, int64_t{24000}, int64_t{8}, int64_t{16},
                  int64_t{1}, int64_t{0}, int64_t{2}, int64_t{1}, std::string("LS bit first")},
                 RawBytes("kcs"), 3, 1000, false);
}

TEST(TzxWriter, StampsTheVersionTheBlocksNeedWhateverTheirOrder) {
    bool leftOut;
    TSpectrumFile tape;
    AddStandard(tape, "x");
    // A plain standard block needs nothing newer, so the minor byte is 0Dh, which is 13.
    EXPECT_EQ(Save(tape, leftOut).substr(0, 10), RawBytes("ZXTape!\x1A\x01\x0D", 10));

    TSpectrumFile csw;
    AddStandard(csw, "x");
    AddRecording(csw);
    EXPECT_EQ(static_cast<uint8_t>(Save(csw, leftOut)[9]), 20);

    // A recording needs 20 and KCS data need 21. Taking the need of the last block would give 20
    // for the first document, and taking that of the first block would give 20 for the second, so
    // both orders are required to show that the highest need wins.
    TSpectrumFile both, reversed;
    AddKcs(both);
    AddRecording(both);
    AddRecording(reversed);
    AddKcs(reversed);
    EXPECT_EQ(static_cast<uint8_t>(Save(both, leftOut)[9]), 21);
    EXPECT_EQ(static_cast<uint8_t>(Save(reversed, leftOut)[9]), 21);
}

TEST(TzxWriter, OldOnlyBlocksInARaisedFileAreReported) {
    TSpectrumFile doc;
    // Id 0x17 exists only below 1.20. Alone, the block saves under 1.13 and nothing is reported.
    doc.AddBlock(tzxc64turboblock,
                 {int64_t{1}, int64_t{2}, int64_t{3}, std::string("after the byte"), int64_t{1},
                  int64_t{4}, int64_t{5}, int64_t{8}, std::string("MS bit first"), int64_t{6}, int64_t{7}},
                 RawBytes("c64"), 3, 100, false);
    bool leftOut = true;
    RawBytes saved = Save(doc, leftOut);
    EXPECT_EQ(static_cast<uint8_t>(saved[9]), 13);
    EXPECT_FALSE(leftOut);
    // The recording pushes the version to 1.20, where 0x17 is outside the id set. The block is
    // still written, and leftOut warns that readers of that version will not know it.
    AddRecording(doc);
    saved = Save(doc, leftOut);
    EXPECT_EQ(static_cast<uint8_t>(saved[9]), 20);
    EXPECT_TRUE(leftOut);
    // Both blocks are in the file nonetheless.
    EXPECT_EQ(saved[10], 0x17);
    // The C64 block reads back the same in a file below 1.20.
    TSpectrumFile back;
    // Lowering the version byte brings 0x17 back into the id set, so its own reader takes it. The
    // recording behind it now becomes an exception rule block, which does not matter because the
    // first block alone is compared.
    saved[9] = 13;
    ASSERT_EQ(Load(back, saved), 0);
    EXPECT_EQ(Values(back, ContentIndexes(back)[0]), Values(doc, 0));
}

TEST(TzxWriter, ReportsBlocksWithoutTzxFormButNotFileInformation) {
    TSpectrumFile doc;
    // File information describes the file and holds no tape content, so dropping it is not a loss.
    // The register block added further down is content with no TZX form, and that does set
    // leftOut.
    doc.AddFileTypeAndVersion(tzxfile, "", 0, "1.20");
    AddStandard(doc, "x");
    bool leftOut = true;
    Save(doc, leftOut);
    EXPECT_FALSE(leftOut);
    doc.AddInfoBlock(reg1info, {std::string("01"), std::string("02"), std::string("0304"),
                                std::string("0506"), std::string("0708")},
                     false);
    const RawBytes saved = Save(doc, leftOut);
    EXPECT_TRUE(leftOut);
    EXPECT_TRUE(test::SameBytes(Standard(1000, 255, "x"), Body(saved)));
}

// --- data and pulse blocks ----------------------------------------------------------------------

// Files whose blocks read and write back byte for byte, with the document blocks they give.
struct TRoundTrip {
    // Also becomes the test name through CaseName.
    const char* what;
    RawBytes body;
    std::vector<blocktypes> types;
    // The values of the first document block, joined with "|". An empty string means that the
    // block has none.
    const char* firstValues;
    // This must be the version the writer would choose for the block, because the test compares
    // whole files including the header. That is why KCS and MSX cases say 21 and the generalized
    // case 20.
    int minor = 13;
};

class TzxRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(TzxRoundTrip, ReadsAndWritesBackTheSameBytes) {
    const TRoundTrip& c = GetParam();
    // A single TZX block may become several document blocks, for instance the data and a timing
    // addition. They must share a group, since the writer goes by the group to join them into one
    // block again.
    const RawBytes file = Tzx(1, c.minor, {c.body});
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    EXPECT_EQ(ContentTypes(doc), c.types);
    EXPECT_EQ(Values(doc, ContentIndexes(doc)[0]), c.firstValues);
    // One TZX block is one group.
    for (int i : ContentIndexes(doc)) EXPECT_EQ(doc.GetGroup(i), doc.GetGroup(ContentIndexes(doc)[0]));
    bool leftOut = true;
    const RawBytes saved = Save(doc, leftOut);
    EXPECT_FALSE(leftOut);
    EXPECT_TRUE(test::SameBytes(file, saved));
}

// The 3-byte length counts the samples alone. Unlike TapePart, nothing is added for a flag or
// checksum.
RawBytes Direct(int tstates, int pause, int used, std::string_view samples) {
    ByteWriter w;
    w.u8(0x15).u16le(static_cast<uint32_t>(tstates)).u16le(static_cast<uint32_t>(pause));
    w.u8(static_cast<uint32_t>(used)).u24le(static_cast<uint32_t>(samples.size())).bytes(samples);
    return w.take();
}

// Two bytes are packed. In bitPulses, 80h means 8 pulses for a 0-bit and a low half of 0, which
// reads as 16 for a 1-bit. In framing, 54h is 01 0 10 1 00: one start bit of value 0, two stop
// bits of value 1, and lowest bit first. The expected values "8|16|1|0|2|1|LS bit first" come from
// this.
RawBytes Kcs(int pause, int pilot, int pilots, int zero, int one, int bitPulses, int framing,
             std::string_view data) {
    ByteWriter w;
    // The 12 is the fixed part after the length: five 2-byte fields and two single bytes. A block
    // that states less than 12 is refused in the length tests below.
    w.u8(0x4B).u32le(static_cast<uint32_t>(data.size() + 12)).u16le(static_cast<uint32_t>(pause));
    w.u16le(static_cast<uint32_t>(pilot)).u16le(static_cast<uint32_t>(pilots));
    w.u16le(static_cast<uint32_t>(zero)).u16le(static_cast<uint32_t>(one));
    w.u8(static_cast<uint32_t>(bitPulses)).u8(static_cast<uint32_t>(framing)).bytes(data);
    return w.take();
}

RawBytes C64Rom(std::string_view data) {
    ByteWriter w;
    // The 36 covers everything between the length and the data: fourteen 2-byte words, three
    // single bytes, the pause and the 3-byte data length, so 28 + 3 + 2 + 3.
    w.u8(0x16).u32le(static_cast<uint32_t>(data.size() + 36));
    for (int v : {616, 3, 1176, 896, 616, 896, 896, 616}) w.u16le(static_cast<uint32_t>(v));
    w.u8(1);
    for (int v : {1176, 896, 1176, 616, 616, 2}) w.u16le(static_cast<uint32_t>(v));
    // The used bits, then the bit order, where 1 reads as "MS bit first", then a pause of 500 and
    // the length of the data.
    w.u8(6).u8(1).u16le(500).u24le(static_cast<uint32_t>(data.size())).bytes(data);
    return w.take();
}

RawBytes Generalized() {
    // A pilot of one symbol (pulses 500, 0, 0) repeated twice, then 16 data bits of two symbols.
    ByteWriter body;
    // The pause comes first, then total, most pulses and alphabet size for the pilot (1, 3, 1) and
    // the same for the data (16, 2, 2). Every symbol must then have exactly the stated number of
    // pulses, padded with zeros, which is why the pilot symbol has two of them.
    body.u16le(300).u32le(1).u8(3).u8(1).u32le(16).u8(2).u8(2);
    body.u8(0).u16le(500).u16le(0).u16le(0);
    body.u8(0).u16le(2);
    body.u8(0).u16le(855).u16le(855);
    body.u8(3).u16le(1710).u16le(1710);
    body.bytes("\xA5\x5A");
    // The length counts everything after it.
    ByteWriter out;
    // The length is 36: 14 bytes of header, 7 for the pilot symbol, 3 for its stream, 10 for the
    // two data symbols and 2 for the data.
    out.u8(0x19).u32le(static_cast<uint32_t>(body.size())).bytes(body.bytes());
    return out.take();
}

const std::string kTurboValues = "1000|300|400|500|900|4000|6";

// A standard block of length 1 has no room for flag and checksum, so it reads as a fragment. In
// the broken custom case the bytes 07 61 62 63 xor to 67h while 00 is stored, so the checksum is
// kept as found. The 70000 bytes of turbo data need the third length byte. Ten D3 bytes mark
// tokenized BASIC, and the tab in the name shows as "?". With 24h, a 0-bit of 2 pulses of 1458
// lasts as long as a 1-bit of 4 pulses of 729, both 2916.
INSTANTIATE_TEST_SUITE_P(
    Blocks, TzxRoundTrip,
    ::testing::Values(
        TRoundTrip{"standard header", Standard(900, 0, TapeHeader(3, "code", 5, 32768, 32768)),
                   {tapebyteheader}, "code|32768|5"},
        TRoundTrip{"standard data with pause 0", Standard(0, 255, "data"), {standardblock}, ""},
        TRoundTrip{"one byte fragment", test::Hex("10 E8 03 01 00 7F"), {fragmentblock}, ""},
        TRoundTrip{"broken custom data", test::Hex("10 E8 03 05 00 07 61 62 63 00"), {brokencustomblock},
                   "7|0"},
        TRoundTrip{"turbo header", Turbo({1000, 300, 400, 500, 900, 4000}, 6, 200, 0, TapeHeader(0, "p", 9, 1, 9)),
                   {tapeprogramlineheader, tzxturbodata}, "p|1|9|0"},
        TRoundTrip{"turbo data", Turbo({1000, 300, 400, 500, 900, 4000}, 6, 200, 255, test::Pattern(70000)),
                   {standardblock, tzxturbodata}, ""},
        TRoundTrip{"turbo empty fragment", test::Hex("11 78 08 9B 02 DF 02 57 03 AE 06 00 00 00 E8 03 00 00 00"),
                   {fragmentblock, tzxturbodata}, ""},
        TRoundTrip{"pure data", PureData(500, 1000, 3, 20, "pure"), {standardblock, tzxpuredata}, ""},
        TRoundTrip{"pure tone", test::Hex("12 78 08 7F 1F"), {tzxpuretone}, "8063|2168"},
        TRoundTrip{"pulse sequence", PulseSequence({2168, 2168, 2168, 667, 735}), {tzxgenericpulses},
                   "2168 *3, 667, 735"},
        TRoundTrip{"direct recording", Direct(79, 10, 5, "\xF0\x0F\xAA"), {tzxdirectrecording}, "79|5"},
        TRoundTrip{"empty direct recording", Direct(0, 0, 0, ""), {tzxdirectrecording}, "0|0"},
        TRoundTrip{"C64 ROM data", C64Rom("c64"), {tzxc64block},
                   "616|3|1176|896|616|896|896|616|1|1176|896|1176|616|616|2|6|MS bit first"},
        TRoundTrip{"C64 turbo data", test::Hex("17 15 00 00 00 01 00 02 00 0F 04 00 05 08 01 06 00 07 64 00 03 00 00 61 62 63"),
                   {tzxc64turboblock}, "1|2|3|after the byte|1|4|5|8|MS bit first|6|7"},
        TRoundTrip{"KCS data", Kcs(1000, 729, 24000, 1458, 729, 0x80, 0x54, "kcs"), {tzxkcsdata},
                   "1458|729|729|24000|8|16|1|0|2|1|LS bit first", 21},
        TRoundTrip{"MSX header", Kcs(1200, 729, 30720, 1458, 729, 0x24, 0x54, RawBytes(10, '\xD3') + "GAME\t!"),
                   {tzxmsxheader}, "tokenized BASIC|GAME?!|1200 baud|1458|729|729|30720", 21},
        TRoundTrip{"MSX data at 2400 baud", Kcs(1200, 365, 15872, 729, 365, 0x24, 0x54, "data"), {tzxmsxdata},
                   "2400 baud|729|365|365|15872", 21},
        TRoundTrip{"generalized data", Generalized(),
                   {tzxgeneralizedsync, tzxpilotsyncsymbols, tzxpilotsyncdatastream, tzxgeneralizeddata,
                    tzxdatasymbols, tzxdatasymbols, tzxdatastream},
                   "1|3", 20}),
    [](const ::testing::TestParamInfo<TRoundTrip>& info) { return test::CaseName(info.param.what); });

TEST(TzxGeneralized, ShowsSymbolsStreamsAndBitsPerSymbol) {
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, Tzx(1, 20, {Generalized()})), 0);
    // The order is pilot description, its symbol, its stream, data description, two data symbols
    // and the data stream, so the indexes run from 0 to 6.
    const std::vector<int> at = ContentIndexes(doc);
    EXPECT_EQ(Values(doc, at[1]), "0|Opposite as current|500");  // trailing zero pulses left out
    EXPECT_EQ(Values(doc, at[2]), "#0 *2");
    // The symbol number and how often it is repeated.
    EXPECT_EQ(Values(doc, at[3]), "16|2|16|1");
    // 16 symbols of at most 2 pulses, stored in 16 bits at 1 bit each, as an alphabet of two needs
    // a single bit.
    EXPECT_EQ(Values(doc, at[5]), "1|Force high|1710, 1710");
    EXPECT_EQ(doc.GetPauseText(at[0]), "300");
    EXPECT_EQ(doc.GetBlockDataString(at[6]), "\xA5\x5A");
}

TEST(TzxGeneralized, BitsPerSymbolFollowTheAlphabet) {
    // Pairs of alphabet size and bits per symbol. The bits are the base 2 logarithm rounded up, so
    // 5 symbols need 3. A stored size of 0 stands for 256 symbols and needs 8.
    for (const auto& [asd, nb] : {std::pair{2, 1}, {0, 8}, {3, 2}, {4, 2}, {5, 3}}) {
        const int symbols = asd == 0 ? 256 : asd;
        ByteWriter body;
        // The pilot total is zero, so no pilot tables follow and the data description is the first
        // document block. The data part announces 8 symbols of one pulse each.
        body.u16le(0).u32le(0).u8(0).u8(0).u32le(8).u8(1).u8(static_cast<uint32_t>(asd));
        for (int k = 0; k < symbols; ++k) body.u8(0).u16le(static_cast<uint32_t>(100 + k));
        // Rounds up to whole bytes. Eight symbols of 3 bits are 24 bits, and (24 + 7) / 8 gives 3.
        const uint32_t dataLength = static_cast<uint32_t>((nb * 8 + 7) / 8);
        body.fill(dataLength, 0x11);
        ByteWriter block;
        block.u8(0x19).u32le(static_cast<uint32_t>(body.size())).bytes(body.bytes());
        TSpectrumFile doc;
        ASSERT_EQ(Load(doc, Tzx(1, 20, {block.take()})), 0) << asd;
        EXPECT_EQ(Values(doc, ContentIndexes(doc)[0]), "8|1|" + std::to_string(8 * nb) + "|" + std::to_string(nb));
        EXPECT_EQ(doc.GetLength(ContentIndexes(doc).back()), static_cast<int>(dataLength));
    }
}

TEST(TzxGeneralized, DataBeyondTheStatedLengthIsRefused) {
    for (int delta : {-1, 1}) {
        RawBytes block = Generalized();
        // Byte 1 is the low byte of the length, so 36 becomes 35 or 37.
        block[1] = static_cast<char>(block[1] + delta);  // disagrees with what the block holds
        TSpectrumFile doc;
        // The two bytes behind the block make sure that a claim of 37 still fits in the file. The
        // refusal then comes from the mismatch inside the block and not from the end of the file.
        EXPECT_EQ(Load(doc, Tzx(1, 20, {block, test::Hex("00 00")})), 2) << delta;
    }
}

TEST(TzxGeneralized, WriterCorrectsDescriptionsThatDisagreeWithTheirMembers) {
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, Tzx(1, 20, {Generalized()})), 0);
    const std::vector<int> at = ContentIndexes(doc);
    // Changes just the totals and leaves symbols and streams alone. The writer has to count the
    // members again: 9 goes back to 1, and 99 goes back to 16 for both symbols and bits.
    doc.SetInfoText(at[0], "Total symbols:9;  Max pulses per symbol:3");
    doc.SetInfoText(at[3], "Total symbols:99;  Max pulses per symbol:2;  Total bits:99;  Bits per symbol:1");
    bool leftOut;
    const RawBytes saved = Save(doc, leftOut);
    EXPECT_TRUE(test::SameBytes(Body(Tzx(1, 20, {Generalized()})), Body(saved)));
    // Saving also puts the counted values into the document, so a save can change the texts of the
    // blocks it writes.
    EXPECT_EQ(Values(doc, at[0]), "1|3");
    EXPECT_EQ(Values(doc, at[3]), "16|2|16|1");
}

TEST(TzxGeneralized, BrokenGroupsAreRefused) {
    struct TCase {
        // Each list is a group in which something is absent or out of place: no symbols, no
        // stream, a single data symbol, or a stream ahead of its symbol. Each kind of damage has
        // its own code.
        std::vector<blocktypes> types;
        int code;
    } cases[] = {
        {{tzxgeneralizedsync, tzxpilotsyncdatastream}, 42},
        {{tzxgeneralizedsync, tzxpilotsyncsymbols}, 43},
        {{tzxgeneralizeddata, tzxdatasymbols, tzxdatasymbols}, 45},
        {{tzxgeneralizeddata, tzxdatasymbols, tzxdatastream}, 50},
        {{tzxgeneralizeddata, tzxdatastream, tzxdatasymbols}, 31},
    };
    for (const TCase& c : cases) {
        TSpectrumFile doc;
        bool first = true;
        for (blocktypes type : c.types) {
            TBlockArgs args;
            if (type == tzxgeneralizedsync) args = {int64_t{1}, int64_t{1}};
            // Eight symbols of one bit fit the single data byte used below, so the refusal is due
            // to the members of the group and not to these numbers.
            if (type == tzxgeneralizeddata) args = {int64_t{8}, int64_t{1}, int64_t{8}, int64_t{1}};
            if (type == tzxpilotsyncsymbols || type == tzxdatasymbols)
                args = {int64_t{0}, std::string("Force low"), std::string("100")};
            if (type == tzxpilotsyncdatastream) args = {std::string("#0")};
            if (type == tzxdatastream)
                doc.AddDataBlock(type, RawBytes("x"), 1, -1, !first);
            else
                doc.AddInfoBlock(type, args, !first);
            first = false;
        }
        bool leftOut;
        ByteWriter out;
        EXPECT_EQ(SaveTZXFile(doc, out, leftOut, false, nullptr), c.code);
        // The block would have needed 1.20; a failed save keeps the header at 1.13.
        EXPECT_EQ(static_cast<uint8_t>(out.bytes()[9]), 13);
    }
}

TEST(TzxPulses, TextRoundTripAndItsLimits) {
    const uint16_t pulses[] = {2168, 2168, 2168, 667, 735, 5, 5};
    EXPECT_EQ(PulsesToText(pulses, 7), "2168 *3, 667, 735, 5 *2");
    std::vector<uint16_t> back;
    // Blanks around the numbers, commas and stars do not matter when reading, although the output
    // form is fixed.
    EXPECT_EQ(PulsesFromText(" 2168 * 3,667 ,735, 5*2", back), 0);
    EXPECT_EQ(back, std::vector<uint16_t>(pulses, pulses + 7));
    // The limit is on the pulses in total, because the count in the file is one byte. 255 and one
    // more make 256 and give 9, while 255 alone passes.
    EXPECT_EQ(PulsesFromText("1 *255, 2", back), 9);
    EXPECT_EQ(PulsesFromText("1 *255", back), 0);
    // A repeat must lie between 1 and 255, so 0 and 256 both give 11. A value outside 16 bits,
    // such as 70000 or -1, gives 10. Text that does not parse gives 12, and an empty text 20.
    EXPECT_EQ(PulsesFromText("1 *0", back), 11);
    EXPECT_EQ(PulsesFromText("1 *256", back), 11);
    EXPECT_EQ(PulsesFromText("1 *2 *3", back), 12);
    EXPECT_EQ(PulsesFromText("70000", back), 10);
    EXPECT_EQ(PulsesFromText("-1", back), 10);
    EXPECT_EQ(PulsesFromText("abc", back), 12);
    EXPECT_EQ(PulsesFromText("", back), 20);
}

TEST(TzxPulses, EmptySequenceReadsButCannotBeWritten) {
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, Tzx(1, 13, {test::Hex("13 00")})), 0);
    ASSERT_EQ(ContentTypes(doc), std::vector<blocktypes>{tzxgenericpulses});
    EXPECT_EQ(Values(doc, ContentIndexes(doc)[0]), "");
    bool leftOut;
    // The load accepts a count of zero so that the file can be opened, but the save refuses it
    // with 20, the same code as for an empty pulse text.
    Save(doc, leftOut, 20);
    // Counted pulses past the end of the file.
    TSpectrumFile cut;
    // Three pulses are announced and two are there.
    EXPECT_EQ(Load(cut, Tzx(1, 13, {test::Hex("13 03 01 00 02 00")})), 2);
}

TEST(TzxPulses, AGroupOfSinglePulsesIsOneSequence) {
    TSpectrumFile doc;
    // The first pulse starts the group and the other two join it, so the writer makes one block
    // with a count of 3 out of three document blocks.
    for (int p : {100, 200, 300}) doc.AddInfoBlock(tzxpulsesequence, {int64_t{p}}, p != 100);
    bool leftOut;
    EXPECT_TRUE(test::SameBytes(PulseSequence({100, 200, 300}), Body(Save(doc, leftOut))));
    // 70000 would wrap to 4464 in a 16-bit field. The save fails with 10 instead, the code that
    // the pulse text gives for the same number.
    doc.SetInfoText(1, "T-State length:70000");
    Save(doc, leftOut, 10);
}

TEST(TzxTurbo, HeaderWithAClearedPilotLengthGetsTheHeaderDefault) {
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, Tzx(1, 13, {Turbo({1000, 300, 400, 500, 900, 4000}, 6, 200, 0,
                                          TapeHeader(3, "x", 1, 2, 3))})),
              0);
    // The header block comes first in its group and the timing addition right after it.
    const int addition = ContentIndexes(doc)[1];
    EXPECT_EQ(Values(doc, addition), kTurboValues);
    // The first five values stay as they were read. The pilot count is emptied, so it turns into
    // 8063, the default for a header, and the last bits change from 6 to 8 with it.
    doc.SetInfoText(addition, "Pilot pulse length:1000;  1st sync pulses:300;  2nd sync pulses:400;  "
                              "0-Bit pulse length:500;  1-Bit pulse length:900;  Pilot tone pulses:;  "
                              "Last bits:6");
    bool leftOut;
    const RawBytes saved = Save(doc, leftOut);
    // The values after the cleared one take their defaults too.
    EXPECT_TRUE(test::SameBytes(Turbo({1000, 300, 400, 500, 900, 8063}, 8, 200, 0, TapeHeader(3, "x", 1, 2, 3)),
                                Body(saved)));
}

// A data block exploded into memory areas keeps its turbo addition in its group; saving writes the
// areas back as one block with that timing, not as a standard-speed block.
TEST(TzxTurbo, ExplodedBlockKeepsItsTurboTiming) {
    TSpectrumFile doc;
    // Three and two bytes form one run of five. The areas carry pauses of -1 and 300, but the
    // addition in the same group says 200, and that is the pause written.
    doc.AddDataBlock(screensblock, RawBytes("abc"), 3, -1, false);
    doc.AddDataBlock(sysvarblock, RawBytes("de"), 2, 300, true);
    doc.AddInfoBlockWithPause(tzxturbodata,
                              {int64_t{1000}, int64_t{300}, int64_t{400}, int64_t{500}, int64_t{900},
                               int64_t{4000}, int64_t{6}},
                              200, true);
    bool leftOut = true;
    const RawBytes saved = Save(doc, leftOut);
    EXPECT_FALSE(leftOut);
    EXPECT_TRUE(test::SameBytes(Turbo({1000, 300, 400, 500, 900, 4000}, 6, 200, 255, "abcde"), Body(saved)));

    // Without an addition the run is one standard block with the last fragment's pause.
    TSpectrumFile plain;
    plain.AddDataBlock(screensblock, RawBytes("abc"), 3, -1, false);
    plain.AddDataBlock(sysvarblock, RawBytes("de"), 2, 300, true);
    EXPECT_TRUE(test::SameBytes(Standard(300, 255, "abcde"), Body(Save(plain, leftOut))));
}

// A pause above 65535 ms would wrap in a 16-bit field; a 0 in a pause block would stop the tape.
TEST(TzxPause, LongPausesAreSplitAndZeroPausesLeftOut) {
    ByteWriter zero;
    WriteTzxPauseBlocks(zero, 0);
    EXPECT_EQ(zero.size(), 0u);
    ByteWriter longPause;
    // 140000 is 65535 twice and a rest of 8930, which is 22E2h and stored as E2 22.
    WriteTzxPauseBlocks(longPause, 140000);
    EXPECT_EQ(longPause.bytes(), test::Hex("20 FF FF 20 FF FF 20 E2 22"));

    TSpectrumFile doc;
    // 70000 leaves 4465, or 1171h, for a pause block after the data. The pause of 0 in the next
    // block is harmless, because in a data block it means no pause and does not stop the tape.
    AddStandard(doc, "x", 70000);
    AddStandard(doc, "y", 0);
    doc.AddBlock(tzxdirectrecording, {int64_t{79}, int64_t{8}}, RawBytes("s"), 1, 65536, false);
    // A pause of -1, which marks a block without one, is written as 0 in the field that the format
    // requires.
    doc.AddBlock(tzxdirectrecording, {int64_t{79}, int64_t{8}}, RawBytes("t"), 1, -1, false);
    bool leftOut;
    const RawBytes saved = Save(doc, leftOut);
    EXPECT_TRUE(test::SameBytes(Standard(65535, 255, "x") + test::Hex("20 71 11") + Standard(0, 255, "y") +
                                    Direct(79, 65535, 8, "s") + test::Hex("20 01 00") + Direct(79, 0, 8, "t"),
                                Body(saved)));
}

TEST(TzxPause, PauseBlocksNeverStopTheTapeByAccident) {
    TSpectrumFile doc;
    // A pause of 0 is dropped, since 20 00 00 in the file is the stop command. The stop block is
    // the one that writes those three bytes.
    doc.AddInfoBlock(tzxpauseblock, {int64_t{0}}, false);
    doc.AddInfoBlock(tzxpauseblock, {int64_t{70000}}, false);
    doc.AddPlainBlock(tzxstopblock, false);
    doc.AddInfoBlock(pzxpauseblock, {int64_t{0}, std::string("low")}, false);
    // 100000 splits into 65535 and 34465, which is 86A1h. The level text of these blocks has no
    // place in block 0x20, yet leftOut remains false, just as it does for the dropped zero pauses.
    doc.AddInfoBlock(pzxpauseblock, {int64_t{100000}, std::string("high")}, false);
    doc.AddInfoBlock(tzxpauseblock, {int64_t{1}}, false);
    bool leftOut = true;
    const RawBytes saved = Save(doc, leftOut);
    EXPECT_FALSE(leftOut);
    EXPECT_TRUE(test::SameBytes(test::Hex("20 FF FF 20 71 11  20 00 00  20 FF FF 20 A1 86  20 01 00"), Body(saved)));
}

TEST(TzxLengths, BlocksShorterThanTheirFixedPartAreRefused) {
    // The wrong pulse count case holds one data byte, 05, which is one pulse, while its header
    // says 2. The KCS case past the end states 16 bytes, so 4 of data after the fixed 12, and has
    // one. Cut data give 1 or 2 depending on the reader of the block, so the codes cannot be
    // derived from the kind of damage alone.
    struct TCase {
        const char* what;
        RawBytes block;
        int code;
    } cases[] = {
        {"CSW length below 10", test::Hex("18 09 00 00 00 00 00 44 AC 00 01 00 00 00 00"), 7},
        {"KCS length below 12", test::Hex("4B 0B 00 00 00 00 00 00 00 00 00 00 00 00 00 24 54"), 7},
        {"KCS data past the end", test::Hex("4B 10 00 00 00 00 00 00 00 00 00 00 00 00 00 24 54 01"), 1},
        {"CSW compression 3", test::Hex("18 0A 00 00 00 00 00 44 AC 00 03 00 00 00 00"), 14},
        {"CSW pulse count wrong", test::Hex("18 0B 00 00 00 00 00 44 AC 00 01 02 00 00 00 05"), 13},
        {"turbo header cut", test::Hex("11 00 01"), 2},
        {"turbo data cut", test::Hex("11 78 08 9B 02 DF 02 57 03 AE 06 00 00 08 E8 03 05 00 00 FF"), 2},
        {"direct recording data cut", test::Hex("15 4F 00 00 00 08 05 00 00 01"), 1},
        {"generalized header cut", test::Hex("19 00 00 00"), 2},
    };
    for (const TCase& c : cases) {
        TSpectrumFile doc;
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        // Version 1.21 puts all these ids in the valid set, so each block reaches its own reader.
        // In an older file the newer ids would be kept as exception rule blocks. The good block in
        // front must survive the refusal.
        EXPECT_EQ(Load(doc, Tzx(1, 21, {Standard(1000, 255, "ok"), c.block}), true), c.code) << c.what;
        EXPECT_EQ(ui.messages, std::vector<std::string>{TzxMessage(c.code)}) << c.what;
        EXPECT_EQ(ContentTypes(doc).front(), standardblock) << c.what;
    }
}

TEST(TzxCsw, RecordingIsStoredCompressedAndForcesVersion120) {
    TSpectrumFile doc;
    doc.AddBlock(cswrecordingblock, {int64_t{22050}, int64_t{1}}, RawBytes("\x32", 1), 1, 10, false);
    bool leftOut;
    const RawBytes saved = Save(doc, leftOut);
    EXPECT_EQ(static_cast<uint8_t>(saved[9]), 20);
    // The id follows the ten header bytes, then the length takes bytes 11 to 14, the pause 15 and
    // 16, and the rate 17 to 19. The kind of compression is therefore byte 20.
    EXPECT_EQ(saved[10], 0x18);
    EXPECT_EQ(saved[20], 2);  // zlib, although longer than the single byte
    TSpectrumFile back;
    ASSERT_EQ(Load(back, saved), 0);
    ASSERT_EQ(ContentTypes(back), std::vector<blocktypes>{cswrecordingblock});
    EXPECT_EQ(Values(back, ContentIndexes(back)[0]), "22050|1");
    // The document holds the pulses uncompressed, so the load has to undo the compression that the
    // save applied.
    EXPECT_EQ(back.GetBlockDataString(ContentIndexes(back)[0]), "\x32");
    EXPECT_EQ(back.GetPauseText(ContentIndexes(back)[0]), "10");
}

// --- groups imploded into meta blocks ----------------------------------------------------------------

// Group brackets as the control block unit reads and writes them; installed only for a test when
// that unit has not registered its own.
int ReadGroupStart(TTzxReader& r, uint8_t) {
    // The id has been consumed before the reader is called, so the name is next. The block is
    // added only once the name has been read in full, and any other code is passed up to end the
    // load.
    std::string name;
    if (int code = ReadTzxString(r.in, name)) return code;
    r.doc.AddInfoBlock(tzxgroupstartblock, {name}, false);
    return 0;
}
// A group end has no body at all, so nothing is taken from the input.
int ReadGroupEnd(TTzxReader& r, uint8_t) {
    r.doc.AddPlainBlock(tzxgroupendblock, false);
    return 0;
}
// The writer puts out the id itself and then the name, which carries a length byte in front, as in
// 21 05 "outer".
int WriteGroupStart(TTzxWriter& w, int first, int) {
    std::string name;
    w.doc.GetBlockValues(first, name);
    w.out.u8(0x21);
    return WriteTzxString(w.out, name);
}
int WriteGroupEnd(TTzxWriter& w, int, int) {
    w.out.u8(0x22);
    return 0;
}

// Registers on construction and clears on destruction, so the brackets last exactly as long as the
// object in the test. It must be declared before the load and live until after the save, since
// both look up the table.
class TGroupBlocks {
public:
    TGroupBlocks() {
        // The reader of 0x21 stands for all four entries: if it is there, none of them is
        // replaced.
        if (!FindTzxBlockReader(0x21)) {
            installed_ = true;
            RegisterTzxBlockReader(0x21, ReadGroupStart);
            RegisterTzxBlockReader(0x22, ReadGroupEnd);
            RegisterTzxBlockWriter(tzxgroupstartblock, WriteGroupStart);
            RegisterTzxBlockWriter(tzxgroupendblock, WriteGroupEnd);
        }
    }
    ~TGroupBlocks() {
        if (!installed_) return;
        // A null entry makes the id unknown again, so the tests that run afterwards find the table
        // as it was.
        RegisterTzxBlockReader(0x21, nullptr);
        RegisterTzxBlockReader(0x22, nullptr);
        RegisterTzxBlockWriter(tzxgroupstartblock, nullptr);
        RegisterTzxBlockWriter(tzxgroupendblock, nullptr);
    }

private:
    // True only if this object made the entries. Without it, the destructor would remove the
    // functions registered by the control block unit.
    bool installed_ = false;
};

TEST(TzxGroups, NestedGroupsFoldIntoOneMetaBlockAndAreWrittenBack) {
    TGroupBlocks groups;
    // Three ends meet three starts, but not in pairs: "inner" and "outer" close before "c", the
    // third end has no open group, and "open" has no end. The byte before each name is its length.
    const RawBytes file = Tzx(1, 13, {test::Hex("21 05") + "outer", Standard(1000, 255, "a"), test::Hex("21 05") + "inner",
                                      Standard(1000, 255, "b"), test::Hex("22"), test::Hex("22"),
                                      Standard(1000, 255, "c"), test::Hex("22"), test::Hex("21 04") + "open",
                                      Standard(1000, 255, "d")});
    TSpectrumFile doc;
    // Called directly because Load keeps the folding flag off. The true here is what turns
    // complete groups into meta blocks.
    ASSERT_EQ(LoadTZXFile(doc, file, "", 0, false, true, false, nullptr, nullptr), 0);
    // The stray group end after "c" closes nothing; the group left open stays unfolded.
    EXPECT_EQ(ContentTypes(doc), (std::vector<blocktypes>{metablock, standardblock, tzxgroupendblock,
                                                          tzxgroupstartblock, standardblock}));
    EXPECT_EQ(Values(doc, ContentIndexes(doc)[0]), "outer");
    bool leftOut;
    // The save unfolds the meta block again, nested group and brackets included, so the result
    // matches the original bytes.
    EXPECT_TRUE(test::SameBytes(Body(file), Body(Save(doc, leftOut))));
    EXPECT_FALSE(leftOut);
}

// Wraps a document's blocks into a meta block of another document, depth times over.
void AddMetaBlock(TSpectrumFile& doc, const TSpectrumFile& content, int depth) {
    RawBytes meta;
    // ASSERT_EQ leaves this helper and not the test that called it. On a failure the document is
    // simply left without its meta block.
    ASSERT_EQ(WriteMetaFile(content, meta, true, nullptr), 0);
    // The block added at the end is a level of its own, so the loop runs depth - 1 times: not at
    // all for 1, twice for 3.
    for (int level = 1; level < depth; ++level) {
        TSpectrumFile wrapper;
        // The wrapper gets a copy of the bytes, because the same buffer is emptied and used for
        // the next level's output.
        wrapper.AddBlock(metablock, {std::string("level")}, RawBytes(meta), static_cast<int>(meta.size()), -1,
                         false);
        meta.clear();
        ASSERT_EQ(WriteMetaFile(wrapper, meta, true, nullptr), 0);
    }
    doc.AddBlock(metablock, {std::string("outer")}, RawBytes(meta), static_cast<int>(meta.size()), -1, false);
}

TEST(TzxMeta, MetaBlocksAreWrittenAsTheBlocksTheyHold) {
    TSpectrumFile content;
    AddStandard(content, "a");
    // The document holds the number of pulses first and their length second, while the file has
    // them the other way round: 64 00 for 100, then 05 00 for 5.
    content.AddInfoBlock(tzxpuretone, {int64_t{5}, int64_t{100}}, false);
    const RawBytes expected = Standard(1000, 255, "a") + test::Hex("12 64 00 05 00");
    bool leftOut;
    // 64 is the deepest nesting accepted. The document with 65 levels further down is refused with
    // 51, the same code as for data that are not a meta file.
    for (int depth : {1, 3, 64}) {
        TSpectrumFile doc;
        AddMetaBlock(doc, content, depth);
        EXPECT_TRUE(test::SameBytes(expected, Body(Save(doc, leftOut)))) << depth;
    }
    // Nesting beyond any editor's making, or data that are no meta file, are refused.
    TSpectrumFile deep;
    AddMetaBlock(deep, content, 65);
    Save(deep, leftOut, 51);
    TSpectrumFile junk;
    junk.AddBlock(metablock, {std::string("x")}, RawBytes("junk"), 4, -1, false);
    Save(junk, leftOut, 51);
}

// --- what must hold with the peer --------------------------------------------------------------------

TEST(TzxPeers, EverySignalBlockWeWriteIsListedWithPassingChecksums) {
    VC_SKIP_WITHOUT_PROGRAM("tzxlist");
    TSpectrumFile doc;
    const RawBytes header = TapeHeader(3, "code", 300, 32768, 32768);
    // The values repeat what the 17 header bytes say, but in a different order: the block takes
    // name, start and length, while TapeHeader takes the length before the start.
    doc.AddBlock(tapebyteheader, {std::string("code"), int64_t{32768}, int64_t{300}}, RawBytes(header), 17,
                 1000, false);
    doc.AddDataBlock(standardblock, test::Pattern(300), 300, 1000, false);
    doc.AddBlock(tapebyteheader, {std::string("fast"), int64_t{40000}, int64_t{2000}},
                 RawBytes(TapeHeader(3, "fast", 2000, 40000, 32768)), 17, 500, false);
    // Joining the group of the block before it makes that block a 0x11 instead of a 0x10. The same
    // is done for the data that follow, and the pure data addition further down leads to 0x14.
    doc.AddInfoBlockWithPause(tzxturbodata,
                              {int64_t{1800}, int64_t{600}, int64_t{600}, int64_t{700}, int64_t{1400},
                               int64_t{4000}, int64_t{8}},
                              500, true);
    doc.AddDataBlock(standardblock, test::Pattern(2000, 9), 2000, 500, false);
    doc.AddInfoBlockWithPause(tzxturbodata,
                              {int64_t{1800}, int64_t{600}, int64_t{600}, int64_t{700}, int64_t{1400},
                               int64_t{2000}, int64_t{8}},
                              500, true);
    doc.AddInfoBlock(tzxpuretone, {int64_t{100}, int64_t{2168}}, false);
    doc.AddInfoBlock(tzxgenericpulses, {std::string("667, 735")}, false);
    doc.AddDataBlock(standardblock, test::Pattern(100, 4), 100, 300, false);
    doc.AddInfoBlockWithPause(tzxpuredata, {int64_t{855}, int64_t{1710}, int64_t{8}}, 300, true);
    doc.AddBlock(tzxdirectrecording, {int64_t{79}, int64_t{8}}, test::Pattern(64, 5), 64, 100, false);
    bool leftOut;
    test::TempDir dir;
    test::WriteFile(dir / "ours.tzx", Save(doc, leftOut));
    EXPECT_FALSE(leftOut);
    const test::TPeerListing list = test::PeerList(dir / "ours.tzx");
    // Eight blocks are expected although the document has more, because the timing additions are
    // part of the block they belong to.
    EXPECT_EQ(list.status, 0) << list.text;
    EXPECT_EQ(list.blockTypes,
              (std::vector<std::string>{"0x10", "0x10", "0x11", "0x11", "0x12", "0x13", "0x14", "0x15"}))
        << list.text;
    EXPECT_EQ(list.fails, 0) << list.text;
    // The name is padded to ten characters, which explains the six blanks after "code".
    EXPECT_NE(list.text.find("Bytes: \"code      \" CODE  32768, 300"), std::string::npos) << list.text;
    // The lister shows checksums of standard blocks only; as a TAP every tape block shows its own.
    VC_SKIP_WITHOUT_PROGRAM("tapeconv");
    ASSERT_EQ(test::RunCommand("tapeconv " + test::ShellQuote((dir / "ours.tzx").string()) + " " +
                               test::ShellQuote((dir / "ours.tap").string())),
              0);
    const test::TPeerListing tap = test::PeerList(dir / "ours.tap");
    // Five blocks carry a flag and checksum: two headers, their two data blocks and the pure data
    // block. The tone, the pulses and the direct recording have none.
    EXPECT_EQ(tap.passes, 5) << tap.text;
    EXPECT_EQ(tap.fails, 0) << tap.text;
}

TEST(TzxPeers, TapeconvTapOfOurTzxIsOurOwnTap) {
    VC_SKIP_WITHOUT_PROGRAM("tapeconv");
    TSpectrumFile doc;
    // The same document goes down two roads, once as TZX through tapeconv and once through
    // SaveTAPFile, and both must end in the same bytes. The custom and the broken block are in it
    // because each has an extra value that a standard block lacks and that has to come through
    // both ways.
    doc.AddBlock(tapeprogramlineheader, {std::string("run"), int64_t{10}, int64_t{50}, int64_t{0}},
                 RawBytes(TapeHeader(0, "run", 50, 10, 50)), 17, 1000, false);
    doc.AddDataBlock(programblock, test::Pattern(50), 50, 1000, false);
    doc.AddBlock(customblock, {int64_t{0x42}}, test::Pattern(9, 3), 9, 1000, false);
    doc.AddBlock(brokenblock, {int64_t{0x11}}, test::Pattern(12, 8), 12, 1000, false);
    doc.AddDataBlock(standardblock, test::Pattern(3000, 2), 3000, 200, false);
    doc.AddInfoBlockWithPause(tzxturbodata,
                              {int64_t{1800}, int64_t{600}, int64_t{600}, int64_t{700}, int64_t{1400},
                               int64_t{2000}, int64_t{8}},
                              200, true);
    bool leftOut;
    test::TempDir dir;
    test::WriteFile(dir / "ours.tzx", Save(doc, leftOut));
    ASSERT_EQ(test::RunCommand("tapeconv " + test::ShellQuote((dir / "ours.tzx").string()) + " " +
                               test::ShellQuote((dir / "x.tap").string())),
              0);
    ByteWriter tap;
    bool skipped;
    ASSERT_EQ(SaveTAPFile(doc, tap, skipped, false, nullptr), 0);
    EXPECT_TRUE(skipped);  // the turbo timing is lost in TAP
    EXPECT_TRUE(test::SameBytes(tap.bytes(), test::ReadFile(dir / "x.tap")));
}

TEST(TzxPeers, FilesOfTheToolsOpenWithTheExpectedBlocks) {
    VC_SKIP_WITHOUT_PROGRAM("pasmo");
    VC_SKIP_WITHOUT_PROGRAM("tapeconv");
    VC_SKIP_WITHOUT_PROGRAM("zmakebas");
    test::TempDir dir;
    // The code is five bytes long, two for each of the first two instructions and one for ret.
    // Together with the origin this gives the "|40000|5" expected below.
    test::WriteFile(dir / "c.asm", "org 40000\nld a,7\nout (254),a\nret\n");
    ASSERT_EQ(test::RunCommand("pasmo --tzx " + test::ShellQuote((dir / "c.asm").string()) + " " +
                               test::ShellQuote((dir / "c.tzx").string())),
              0);
    test::WriteFile(dir / "p.bas", "10 BORDER 1\n20 GO TO 10\n");
    // The option -a 10 sets the line at which the program starts, which shows up as the second
    // value of its header.
    ASSERT_EQ(test::RunCommand("zmakebas -a 10 -n prog -o " + test::ShellQuote((dir / "p.tap").string()) +
                               " " + test::ShellQuote((dir / "p.bas").string()) + " && tapeconv " +
                               test::ShellQuote((dir / "p.tap").string()) + " " +
                               test::ShellQuote((dir / "p.tzx").string())),
              0);
    const RawBytes code = test::ReadFile(dir / "c.tzx");
    TSpectrumFile codeDoc;
    ASSERT_EQ(Load(codeDoc, code), 0);
    EXPECT_EQ(ContentTypes(codeDoc), (std::vector<blocktypes>{tapebyteheader, standardblock}));
    // pasmo names the block after the output file.
    EXPECT_TRUE(Values(codeDoc, ContentIndexes(codeDoc)[0]).ends_with("|40000|5"));
    EXPECT_EQ(codeDoc.GetPauseText(ContentIndexes(codeDoc)[1]), "1000");

    const RawBytes program = test::ReadFile(dir / "p.tzx");
    TSpectrumFile programDoc;
    ASSERT_EQ(Load(programDoc, program), 0);
    EXPECT_EQ(ContentTypes(programDoc), (std::vector<blocktypes>{tapeprogramlineheader, standardblock}));
    // The rest of the values depends on how long the tool makes the program, so the check stops
    // after the start line.
    EXPECT_TRUE(Values(programDoc, ContentIndexes(programDoc)[0]).starts_with("prog|10|"));
    bool leftOut;
    EXPECT_TRUE(test::SameBytes(Body(program), Body(Save(programDoc, leftOut))));
}

TEST(TzxPeers, SnapshotLoaderOfStandardAndTurboBlocksOpensAndGoesBack) {
    VC_SKIP_WITHOUT_PROGRAM("snap2tzx");
    test::TempDir dir;
    // A 48K snapshot in SNA form has 27 bytes of registers and then 49152 bytes of memory. SP is
    // stored low byte first at 23 and 24, byte 25 is the interrupt mode and byte 26 the border
    // colour.
    RawBytes sna(27, '\0');
    sna[0] = 0x3F;
    sna[24] = static_cast<char>(0x80);  // SP 8000h
    sna[25] = 1;
    sna[26] = 7;
    test::WriteFile(dir / "s.sna", sna + test::Pattern(49152, 11));
    ASSERT_EQ(test::RunCommand("snap2tzx -o " + test::ShellQuote((dir / "s.tzx").string()) + " " +
                               test::ShellQuote((dir / "s.sna").string()) + " >/dev/null 2>&1"),
              0);
    const RawBytes file = test::ReadFile(dir / "s.tzx");
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    const std::vector<blocktypes> types = ContentTypes(doc);
    EXPECT_EQ(types.front(), tapeprogramlineheader);
    // How many turbo blocks the loader uses is up to the tool, so there is just a lower limit. No
    // exception rule blocks may appear, which means that every id in its output had a reader.
    EXPECT_GE(std::count(types.begin(), types.end(), tzxturbodata), 2);
    EXPECT_EQ(std::count(types.begin(), types.end(), tzxexceptionruleblock), 0);
    bool leftOut;
    EXPECT_TRUE(test::SameBytes(Body(file), Body(Save(doc, leftOut))));
}

// --- the public fixtures ---------------------------------------------------------------------------

struct TFixture {
    const char* name;
    // 0 means that the file loads, and a positive number is the exact refusal code.
    int code;
    // Expected blocks with the id they came from: an id whose reader has not been built reads as an
    // exception rule block.
    std::vector<std::pair<int, blocktypes>> blocks;
    // Code -1 is a refusal whose code depends on which readers are built; with an id, the refusal
    // comes from that id's reader, and until it is built the block is kept whole.
    int refusingId = 0;
};

class TzxFixtures : public ::testing::TestWithParam<TFixture> {};

TEST_P(TzxFixtures, ReadAsTheirTableSays) {
    const TFixture& c = GetParam();
    const auto path = test::Fixture(std::string("libspectrum/") + c.name);
    // An absent fixture skips the case and does not fail it.
    if (path.empty()) GTEST_SKIP() << "fixtures are absent";
    const RawBytes file = test::ReadFile(path);
    TSpectrumFile doc;
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    const int code = LoadTZXFile(doc, file, "", static_cast<int64_t>(file.size()), true, false, false,
                                 nullptr, nullptr);
    // For code -1 with id 32h, the file counts as refused if a reader for 32h is registered.
    // Otherwise it should load and give one exception rule block. With code -1 and no id, a
    // refusal is expected in either case.
    const bool refused = c.code > 0 || (c.code < 0 && (c.refusingId == 0 ||
                                                       FindTzxBlockReader(static_cast<uint8_t>(c.refusingId))));
    if (c.code < 0 && refused)
        EXPECT_NE(code, 0);
    else
        EXPECT_EQ(code, refused ? c.code : 0);
    if (refused) {
        // One message and no more, with the text of the code returned. The document is not looked
        // at after a refusal.
        EXPECT_EQ(ui.messages, std::vector<std::string>{TzxMessage(code)});
        return;
    }
    // An id without a registered reader turns the expected type into an exception rule block, so
    // the table stays valid whichever readers are linked in.
    std::vector<blocktypes> expected;
    for (const auto& [id, type] : c.blocks)
        expected.push_back(FindTzxBlockReader(static_cast<uint8_t>(id)) ? type : tzxexceptionruleblock);
    EXPECT_EQ(ContentTypes(doc), expected);
    bool leftOut;
    const RawBytes saved = Save(doc, leftOut);
    EXPECT_TRUE(test::SameBytes(Body(file), Body(saved)));
}

// An id is repeated for each document block that its tape block gives. In the file without a
// pilot, one 0x19 block leads to four entries: a description, two symbols and the data stream.
INSTANTIATE_TEST_SUITE_P(
    Libspectrum, TzxFixtures,
    ::testing::Values(
        TFixture{"empty-drb.tzx", 0, {{0x15, tzxdirectrecording}}},
        TFixture{"raw-data-block.tzx", 0, {{0x15, tzxdirectrecording}}},
        TFixture{"no-pilot-gdb.tzx",
                 0,
                 {{0x2B, cswsetsignallevel},
                  {0x19, tzxgeneralizeddata},
                  {0x19, tzxdatasymbols},
                  {0x19, tzxdatasymbols},
                  {0x19, tzxdatastream}}},
        TFixture{"turbo-zeropilot.tzx", 0, {{0x11, fragmentblock}, {0x11, tzxturbodata}}},
        TFixture{"trailing-pause-block.tzx", 0, {{0x10, fragmentblock}, {0x20, tzxpauseblock}}},
        TFixture{"jump.tzx", 0, {{0x23, tzxjumpblock}, {0x12, tzxpuretone}, {0x12, tzxpuretone}}},
        TFixture{"loop.tzx", 0, {{0x24, tzxloopstartblock}, {0x25, tzxloopendblock}}},
        TFixture{"loop2.tzx", 0, {{0x24, tzxloopstartblock}, {0x12, tzxpuretone}, {0x25, tzxloopendblock}}},
        TFixture{"loopend.tzx", 0, {{0x25, tzxloopendblock}}},
        TFixture{"invalid.tzx", 2, {}},
        TFixture{"invalid-gdb.tzx", 2, {}},
        // Claims a second item that is not there; as a whole block it still fits the file.
        TFixture{"invalid-archiveinfo.tzx", -1, {{0x32, tzxarchiveblock}}, 0x32},
        TFixture{"invalid-custominfo.tzx", -1, {}},
        TFixture{"invalid-hardwareinfo.tzx", -1, {}}),
    [](const ::testing::TestParamInfo<TFixture>& info) { return test::CaseName(info.param.name); });

}  // namespace
}  // namespace vc
