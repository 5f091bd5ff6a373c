/*
 * Checks the Warajevo tape reader and its unpacker with tapes built in memory. TPacker writes the
 * packed streams and keeps the bytes they stand for, so one object gives both input and expected
 * output. Its bodies go into TWBlock values, which MakeTape links into a file by offsets; the
 * failure tests then patch or cut that file and check the return code and the blocks kept. Good
 * tapes are also compared with a TAP load of the same data and with what tzxlist and tapeconv make
 * of them.
 */
#include "formats/tape/warajevoformat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "formats/tape/tapeblocks.h"
#include "formats/tape/tapformat.h"
#include "formats/tape/warajevo.h"
#include "model/blockformats.h"
#include "model/formatregistry.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::SameBytes;

// Builds packed bytes the way the unpacker reads them and keeps the bytes they stand for. Matches
// are copied one byte at a time, so they may overlap what they produce.
class TPacker {
public:
    // Bits and Byte fill two separate streams, so only the order within each stream matters.
    // Neither adds to out_, which lets tests write streams with impossible matches; the unpacked
    // length must then be given to Body by hand.
    void Bits(std::initializer_list<int> bits) { bits_.insert(bits_.end(), bits); }
    void Byte(int byte) { bytes_.push_back(static_cast<char>(byte)); }

    void Literal(int byte) {
        Bits({0});
        Byte(byte);
        out_.push_back(static_cast<char>(byte));
    }
    void Literals(std::string_view bytes) {
        for (char c : bytes) Literal(static_cast<unsigned char>(c));
    }
    // A match of Length bytes copied from Distance - 1 bytes before the byte being written.
    void Match(int length, int distance) {
        // Lengths run from 2 to 265 and distances from 2 to 5887, the most the codes below can
        // hold; length 2 takes a distance of one byte only. The source must already exist, so the
        // distance may be at most the bytes written so far plus 1.
        Bits({1});
        if (length == 2) {
            Bits({0, 1, 0});
            Byte(distance);
        } else {
            // Length 3 is 00, 4 and 5 are 10 and one bit, 6 to 9 are 11 and two bits. From 10 on,
            // 011 announces a byte holding length - 10, so 110 is stored as 64h.
            if (length == 3) {
                Bits({0, 0});
            } else if (length <= 5) {
                Bits({1, 0, length - 4});
            } else if (length <= 9) {
                Bits({1, 1, (length - 6) >> 1, (length - 6) & 1});
            } else {
                Bits({0, 1, 1});
                Byte(length - 10);
            }
            Byte(distance & 0xFF);
            // The low byte has gone to the byte stream; the high part goes into bits: 0 is 1, 1
            // and 2 are 000 and one bit, 3 to 6 are 001 and two bits, 7 to 22 are 01 and four
            // bits. Distance 519 gives the byte 7 and the bits 0001.
            const int high = distance >> 8;
            if (high == 0)
                Bits({1});
            else if (high <= 2)
                Bits({0, 0, 0, high - 1});
            else if (high <= 6)
                Bits({0, 0, 1, (high - 3) >> 1, (high - 3) & 1});
            else
                Bits({0, 1, ((high - 7) >> 3) & 1, ((high - 7) >> 2) & 1, ((high - 7) >> 1) & 1,
                      (high - 7) & 1});
        }
        // out_ grows with each step, so the source moves along and may run into bytes this match
        // has just written. After AB, length 6 and distance 3 start at A and give ABABABAB.
        for (int i = 0; i < length; ++i) out_.push_back(out_[out_.size() + 1 - distance]);
    }

    // The bit stream padded to whole bytes, then the byte stream; C is the last bit-stream byte.
    RawBytes Packed(uint16_t& lastBitByte) const {
        RawBytes packed;
        // Bits fill each byte from the top and zeros pad the last one: 0 0 1 0 1 0 becomes 28h. A
        // padding bit looks like a literal, so it is the unpacked length that has to end the
        // reading.
        for (size_t i = 0; i < bits_.size(); i += 8) {
            int byte = 0;
            for (size_t j = 0; j < 8; ++j) byte = byte * 2 + (i + j < bits_.size() ? bits_[i + j] : 0);
            packed.push_back(static_cast<char>(byte));
        }
        if (packed.empty()) packed.push_back('\0');
        // This is an index, not a count: nine bits take two bytes and give 1. The zero byte added
        // for an empty bit stream keeps it at 0 instead of wrapping.
        lastBitByte = static_cast<uint16_t>(packed.size() - 1);
        return packed + bytes_;
    }
    // The packed body of a block: pack header, then the packed bytes.
    RawBytes Body() const { return Body(out_.size()); }
    // Three 16-bit fields precede the streams: unpacked length, packed length and the index of the
    // last bit byte. The unpacked length is a parameter so that a test can claim more or less than
    // the streams hold.
    RawBytes Body(size_t unpackedLength) const {
        uint16_t c;
        const RawBytes packed = Packed(c);
        ByteWriter w;
        w.u16le(static_cast<uint32_t>(unpackedLength)).u16le(static_cast<uint32_t>(packed.size())).u16le(c);
        return w.bytes(packed).take();
    }
    const RawBytes& Unpacked() const { return out_; }

private:
    std::vector<int> bits_;
    RawBytes bytes_;
    RawBytes out_;
};

// Gives the same bytes for the same seed in every run. Each byte is the top of a 32-bit linear
// congruential state, because the low bits of such a generator repeat after a few steps.
RawBytes Pattern(size_t size, int seed) {
    RawBytes bytes(size, '\0');
    uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

// Every length and distance code, with matches that never overlap the bytes they produce (the peer
// copies matches as whole areas).
TPacker EveryCode() {
    TPacker p;
    // The literals come first because the longest distance, 5887, reaches 5886 bytes back.
    p.Literals(Pattern(5900, 1));
    const int lengths[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100, 265};
    // The high parts are 1 to 7, 12 and 22, which includes both ends of each group of high codes
    // above 0.
    const int distances[] = {266, 300, 256 + 5, 2 * 256 + 7, 3 * 256, 4 * 256 + 1, 5 * 256 + 2,
                             6 * 256 + 255, 7 * 256, 12 * 256 + 77, 22 * 256 + 255};
    for (int n : lengths) {
        if (n == 2) {
            p.Match(2, 3);
            p.Match(2, 255);
            continue;
        }
        // A copy starts distance - 1 bytes back, so n + 1 is the smallest distance without
        // overlap. This matters for length 265, where 261 is raised to 266.
        for (int d : distances) p.Match(n, std::max(d, n + 1));
        p.Literal(n);
    }
    return p;
}

// A tape block in a Warajevo file: the length field, the info byte and the body.
struct TWBlock {
    // The data size of a plain block; packed and sampled blocks have a marker value here instead,
    // and their sizes stand in the pack header of the body.
    uint16_t length;
    uint8_t info;
    RawBytes body;
};

TWBlock Plain(uint8_t flag, const RawBytes& data) {
    return {static_cast<uint16_t>(data.size()), flag, data};
}
TWBlock Packed(uint8_t flag, const TPacker& p) { return {WarajevoPackedBlock, flag, p.Body()}; }
TWBlock Sampled(uint8_t info, const TPacker& p) { return {WarajevoSampledBlock, info, p.Body()}; }

struct TWTape {
    RawBytes bytes;
    std::vector<size_t> offsets;  // of each block
    size_t end = 0;               // of the closing record
};

// Blocks one after the other, each pointing to the next; the last one points to a closing record
// whose next offset is -1 (other readers stop at that record; this one at the last block's offset).
TWTape MakeTape(const std::vector<TWBlock>& blocks) {
    TWTape tape;
    // The file header takes 12 bytes, and each block has 11 before its body: previous, next,
    // length and info. Offsets are worked out before writing because a block names the one after
    // it. For the blocks "one" and "two" used below they are 12 and 26, with the closing record at
    // 40 and 51 bytes in all.
    size_t at = 12;
    for (const TWBlock& b : blocks) {
        tape.offsets.push_back(at);
        at += 11 + b.body.size();
    }
    tape.end = at;
    ByteWriter w;
    w.u32le(static_cast<uint32_t>(tape.offsets.empty() ? at : tape.offsets.front()));
    w.u32le(static_cast<uint32_t>(tape.offsets.empty() ? at : tape.offsets.back()));
    w.u32le(0xFFFFFFFF);
    size_t previous = 0xFFFFFFFF;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const size_t next = i + 1 < blocks.size() ? tape.offsets[i + 1] : tape.end;
        w.u32le(static_cast<uint32_t>(previous)).u32le(static_cast<uint32_t>(next));
        w.u16le(blocks[i].length).u8(blocks[i].info).bytes(blocks[i].body);
        previous = tape.offsets[i];
    }
    w.u32le(static_cast<uint32_t>(previous)).u32le(0xFFFFFFFF).u16le(0).u8(0);
    tape.bytes = w.take();
    return tape;
}

// Overwrites four bytes in place, lowest first. In a tape from MakeTape, 0 is the first offset, 4
// the last, 8 the end marker, and a block's offset plus 4 its next pointer.
void PatchU32(RawBytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

RawBytes TapeHeader17(uint8_t type, std::string_view name, int length, int p1, int p2) {
    RawBytes field(name);
    field.resize(10, ' ');
    ByteWriter w;
    w.u8(type).bytes(field).u16le(static_cast<uint32_t>(length)).u16le(static_cast<uint32_t>(p1));
    return w.u16le(static_cast<uint32_t>(p2)).take();
}

// The blocks after FILE TYPE and FILE INFO as (record, data).
std::vector<std::pair<std::string, RawBytes>> Content(const TSpectrumFile& doc) {
    std::vector<std::pair<std::string, RawBytes>> blocks;
    for (int i = 2; i < doc.BlockCount(); ++i)
        blocks.push_back({doc.GetBlockRecord(i), doc.GetBlockDataString(i)});
    return blocks;
}

int Load(const RawBytes& bytes, TSpectrumFile& doc, bool sampledAsDirect = false) {
    return LoadWarajevoFile(sampledAsDirect, doc, bytes, nullptr, static_cast<int64_t>(bytes.size()),
                            "");
}

std::string Values(const TSpectrumFile& doc, int index) {
    std::string values;
    doc.GetBlockValues(index, values);
    return values;
}

// ---- unpacker

TEST(WarajevoUnpacker, EveryCodeRoundTrips) {
    const TPacker p = EveryCode();
    uint16_t c;
    const RawBytes packed = p.Packed(c);
    RawBytes out;
    ASSERT_TRUE(UnpackWarajevoBlock(packed, c, p.Unpacked().size(), out));
    EXPECT_TRUE(SameBytes(p.Unpacked(), out));
}

struct TUnpackCase {
    const char* what;
    std::vector<int> bits;
    RawBytes bytes;
    size_t unpacked;
    bool ok;
    RawBytes expected;  // when ok
};

// Feeds the streams in as they are, past Literal and Match, since some cases hold matches whose
// source does not exist and Match would index outside out_.
RawBytes PackedOf(const TUnpackCase& c, uint16_t& lastBitByte) {
    TPacker p;
    p.Bits({});
    for (int b : c.bits) p.Bits({b});
    for (char x : c.bytes) p.Byte(static_cast<unsigned char>(x));
    return p.Packed(lastBitByte);
}

TEST(WarajevoUnpacker, HandMadeStreams) {
    // In the case that stops at the unpacked length, 011 and 64h ask for 110 bytes, but only 5 are
    // wanted and the result is still good. The long distance is 257: a low byte of 1 and the high
    // code 0000, which stands for 1.
    const std::vector<TUnpackCase> cases = {
        {"1 0 1 0 and the byte 2 copy the last byte twice", {0, 0, 1, 0, 1, 0}, "AB\x02", 4, true, "ABBB"},
        {"an overlapping match repeats a pattern", {0, 0, 1, 1, 1, 0, 0, 1}, "AB\x03", 8, true,
         "ABABABAB"},
        {"a match stops at the unpacked length", {0, 0, 1, 0, 1, 1, 1}, "AB\x64\x03", 5, true, "ABABA"},
        {"distance 0", {0, 0, 1, 0, 1, 0}, RawBytes("AB\x00", 3), 4, false, ""},
        {"distance 1", {0, 0, 1, 0, 1, 0}, "AB\x01", 4, false, ""},
        {"distance before the first byte", {0, 0, 1, 0, 1, 0}, "AB\x04", 4, false, ""},
        {"long distance before the first byte", {0, 0, 1, 0, 0, 0, 0, 0, 0}, "AB\x01", 5, false, ""},
        {"the byte stream runs out", {0, 0, 0}, "AB", 3, false, ""},
        {"the bit stream runs out", {0, 0, 0, 0, 0, 0, 0, 0}, "ABCDEFGHI", 9, false, ""},
        {"nothing to unpack", {}, "", 0, true, ""},
    };
    for (const TUnpackCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint16_t lastBitByte;
        const RawBytes packed = PackedOf(c, lastBitByte);
        RawBytes out;
        EXPECT_EQ(UnpackWarajevoBlock(packed, lastBitByte, c.unpacked, out), c.ok);
        if (c.ok) EXPECT_TRUE(SameBytes(c.expected, out));
    }
}

TEST(WarajevoUnpacker, BitStreamEndsAtItsLastByte) {
    // Eight literals in the one bit-stream byte; the ninth bit would come from the byte stream,
    // whose first byte 00h reads as another literal bit when the bit reader runs on.
    const RawBytes packed = RawBytes(1, '\0') + RawBytes(9, '\0');
    RawBytes out;
    EXPECT_TRUE(UnpackWarajevoBlock(packed, 0, 8, out));
    EXPECT_FALSE(UnpackWarajevoBlock(packed, 0, 9, out));
    // C beyond the packed bytes: every byte is bit stream and no literal can be taken.
    EXPECT_FALSE(UnpackWarajevoBlock(packed, 40, 1, out));
}

// ---- reader

TEST(WarajevoReader, TapeBlocksGiveTheBlocksOfATapFile) {
    const RawBytes header = TapeHeader17(3, "code", 6000, 32768, 32768);
    const RawBytes program = TapeHeader17(0, "loader", 20, 10, 20);
    TPacker packedHeader;
    packedHeader.Literals(program.substr(0, 8));
    packedHeader.Match(3, 2);  // the blanks of the name, overlapping
    packedHeader.Literals(program.substr(11, 4));
    // Four bytes back lies the length field, 20, which is also the value of the last parameter.
    packedHeader.Match(2, 5);
    const TPacker packedData = EveryCode();
    TPacker packedCustom;
    packedCustom.Literals("xy");
    packedCustom.Match(9, 2);
    // The first five go into the tape as plain blocks, the last three as packed ones, in the order
    // of the Packed calls below. The TAP file gets all eight unpacked, so equal results show that
    // packing leaves no trace in the records and data.
    const std::vector<std::pair<uint8_t, RawBytes>> tapeBlocks = {
        {0, header},
        {255, Pattern(300, 2)},
        {0x42, Pattern(17, 3)},
        {0, RawBytes("short")},
        {255, RawBytes()},
        {0, packedHeader.Unpacked()},
        {255, packedData.Unpacked()},
        {7, packedCustom.Unpacked()},
    };
    ASSERT_TRUE(SameBytes(program, packedHeader.Unpacked()));
    std::vector<TWBlock> blocks;
    ByteWriter tap;
    for (size_t i = 0; i < tapeBlocks.size(); ++i) {
        const auto& [flag, data] = tapeBlocks[i];
        if (i < 5) blocks.push_back(Plain(flag, data));
        // A TAP length counts the flag and parity bytes too, while a plain Warajevo block counts
        // its data alone and stores no parity.
        tap.u16le(static_cast<uint32_t>(data.size() + 2)).u8(flag).bytes(data);
        tap.u8(TapeParity(flag, data));
    }
    blocks.push_back(Packed(0, packedHeader));
    blocks.push_back(Packed(255, packedData));
    blocks.push_back(Packed(7, packedCustom));
    const TWTape tape = MakeTape(blocks);

    TSpectrumFile fromWarajevo, fromTap;
    ASSERT_EQ(LoadWarajevoFile(false, fromWarajevo, tape.bytes, nullptr, 5000, "0000ABCD"), 0);
    ASSERT_EQ(LoadTAPFile(fromTap, tap.bytes(), "", 0, false, nullptr), 0);
    EXPECT_EQ(fromWarajevo.GetBlockType(0), commonfiletypeinfo);
    // Both values come from the arguments of the load, not from the tape, which is not 5000 bytes
    // of its own accord. The literal is split because a hex escape would swallow the digits after
    // it.
    EXPECT_EQ(Values(fromWarajevo, 1), "TAP/TAPW\x01" "0000ABCD\x01" "5000");
    const auto a = Content(fromWarajevo);
    const auto b = Content(fromTap);
    ASSERT_EQ(a.size(), tapeBlocks.size());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].first, b[i].first) << "block " << i;
        EXPECT_TRUE(SameBytes(b[i].second, a[i].second)) << "block " << i;
    }
    EXPECT_EQ(fromWarajevo.GetBlockType(2), tapebyteheader);
    EXPECT_EQ(fromWarajevo.GetBlockType(7), tapeprogramlineheader);
}

TEST(WarajevoReader, SampledBlocks) {
    struct TCase {
        uint8_t info;
        int rate;
        int bits;
        int tStates;
    };
    // In these rows the low three bits of info are the sample bits minus 1 and the next two pick
    // the rate; the upper three, set in F9h, change nothing. The T-states are 3500000 / rate,
    // rounded: 3500000 / 22050 is 158.7, so 159.
    const TCase cases[] = {{0x1F, 44100, 8, 79}, {0x00, 15000, 1, 233}, {0x0A, 22050, 3, 159},
                           {0x13, 30303, 4, 116}, {0xF9, 44100, 2, 79}};
    TPacker samples;
    samples.Literals("\xAA\x55");
    samples.Match(20, 3);
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.info));
        const TWTape tape = MakeTape({Sampled(c.info, samples)});
        for (bool direct : {false, true}) {
            TSpectrumFile doc;
            ASSERT_EQ(Load(tape.bytes, doc, direct), 0);
            ASSERT_EQ(doc.BlockCount(), 3);
            EXPECT_EQ(doc.GetBlockType(2), direct ? tzxdirectrecording : warajevotonesampleblock);
            // A direct recording carries T-states per sample, the Warajevo block the rate itself;
            // the sample data is the same in both.
            EXPECT_EQ(Values(doc, 2), std::to_string(direct ? c.tStates : c.rate) + "\x01" +
                                          std::to_string(c.bits));
            EXPECT_EQ(doc.GetPauseText(2), direct ? "0" : "");
            EXPECT_TRUE(SameBytes(samples.Unpacked(), doc.GetBlockDataString(2)));
        }
    }
}

TEST(WarajevoReader, ReadEndsAtTheLastBlock) {
    // First and last offsets equal: one block, although its next offset names another.
    TWTape tape = MakeTape({Plain(255, "one"), Plain(255, "two")});
    PatchU32(tape.bytes, 4, static_cast<uint32_t>(tape.offsets[0]));
    TSpectrumFile doc;
    ASSERT_EQ(Load(tape.bytes, doc), 0);
    ASSERT_EQ(doc.BlockCount(), 3);
    EXPECT_EQ(doc.GetBlockDataString(2), "one");
    // The chain may run backwards through the file.
    TWTape backwards = MakeTape({Plain(255, "one"), Plain(255, "two")});
    PatchU32(backwards.bytes, 0, static_cast<uint32_t>(backwards.offsets[1]));
    PatchU32(backwards.bytes, 4, static_cast<uint32_t>(backwards.offsets[0]));
    // The block at 26 now leads to the one at 12, which is the last. That block's own next pointer
    // still names 26 but is not followed.
    PatchU32(backwards.bytes, backwards.offsets[1] + 4, static_cast<uint32_t>(backwards.offsets[0]));
    TSpectrumFile back;
    ASSERT_EQ(Load(backwards.bytes, back), 0);
    ASSERT_EQ(back.BlockCount(), 4);
    EXPECT_EQ(back.GetBlockDataString(2), "two");
    EXPECT_EQ(back.GetBlockDataString(3), "one");
}

struct TFailureCase {
    const char* what;
    RawBytes file;
    int code;
    // Blocks read before the error stay in the document.
    int blocksKept;  // after FILE TYPE and FILE INFO
};

TEST(WarajevoReader, BrokenFilesEndWithTheirCode) {
    std::vector<TFailureCase> cases;
    const TWTape two = MakeTape({Plain(255, "one"), Plain(255, "two")});
    cases.push_back({"a file of 11 bytes", two.bytes.substr(0, 11), 4, 0});
    {
        RawBytes f = two.bytes;
        PatchU32(f, 8, 0);
        cases.push_back({"no end marker", f, 4, 0});
    }
    {
        RawBytes f = two.bytes;
        PatchU32(f, 0, static_cast<uint32_t>(f.size()));
        cases.push_back({"first block past the end", f, 6, 0});
        PatchU32(f, 0, 0xFFFFFFF0);
        cases.push_back({"first block at a negative offset", f, 6, 0});
        PatchU32(f, 0, 4);
        cases.push_back({"first block inside the file header", f, 6, 0});
    }
    {
        RawBytes f = two.bytes;
        // With the last offset on the closing record, the reader meets the bad pointer before it
        // has a reason to stop. The patches add up: the second block leads back to 12, then the
        // first names itself, then 17, which lies inside its own 14 bytes.
        PatchU32(f, 4, static_cast<uint32_t>(two.end));  // never reached
        PatchU32(f, two.offsets[1] + 4, static_cast<uint32_t>(two.offsets[0]));
        cases.push_back({"a chain that loops", f, 6, 2});
        PatchU32(f, two.offsets[0] + 4, static_cast<uint32_t>(two.offsets[0]));
        cases.push_back({"a block that points to itself", f, 6, 1});
        PatchU32(f, two.offsets[0] + 4, static_cast<uint32_t>(two.offsets[0] + 5));
        cases.push_back({"a block inside the one before", f, 6, 1});
    }
    {
        RawBytes f = two.bytes;
        // The last offset must name no block, or the reader would stop at the second one and never
        // look at its next pointer.
        PatchU32(f, 4, 0x7FFFFFFF);
        PatchU32(f, two.offsets[1] + 4, 0x7FFFFFF0);
        cases.push_back({"next block past the end", f, 6, 2});
        // Offset 46 of 51 leaves 5 bytes, fewer than the 11 of a block header.
        PatchU32(f, two.offsets[1] + 4, static_cast<uint32_t>(f.size() - 5));
        cases.push_back({"a cut block header", f, 1, 2});
    }
    {
        RawBytes f = MakeTape({Plain(255, "one"), Plain(255, RawBytes(40, 'x'))}).bytes;
        // Drops the closing record and 30 data bytes, so the length field claims 40 bytes where 10
        // are left.
        f.resize(f.size() - 11 - 30);
        cases.push_back({"a cut plain block", f, 1, 1});
    }
    TPacker good;
    good.Literals("abc");
    good.Match(6, 3);
    TPacker distanceZero;
    distanceZero.Literals("ab");
    // A match of length 2 with distance 0, written by hand because Match would read past the end
    // of out_.
    distanceZero.Bits({1, 0, 1, 0});
    distanceZero.Byte(0);
    // good unpacks to 9 bytes, so 12 asks for too much. A length of 0 is refused here, although
    // the unpacker alone accepts it. The cut header has 3 of its 6 bytes, and the nine-byte body
    // has a whole header but 3 of 6 packed bytes.
    const std::vector<std::pair<const char*, RawBytes>> badBodies = {
        {"a packed block asking for distance 0", distanceZero.Body(4)},
        {"a packed block longer than its data", good.Body(12)},
        {"a packed block of no bytes", good.Body(0)},
        {"a cut pack header", RawBytes("\x05\x00\x09", 3)},
        {"packed bytes past the end", good.Body().substr(0, 9)},
    };
    for (const auto& [what, body] : badBodies) {
        for (uint16_t kind : {WarajevoPackedBlock, WarajevoSampledBlock}) {
            // For a cut body the closing record has to go as well, or its 11 bytes would be taken
            // for the missing ones.
            RawBytes f = MakeTape({Plain(255, "one"), TWBlock{kind, 255, body}}).bytes;
            // A cut body is the last thing in the file.
            if (body.size() < 10) f.resize(f.size() - 11);
            cases.push_back({what, f, 5, 1});
        }
    }
    for (const TFailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSpectrumFile doc;
        EXPECT_EQ(Load(c.file, doc), c.code);
        EXPECT_EQ(doc.BlockCount(), 2 + c.blocksKept);
    }
}

TEST(WarajevoReader, RefusedThroughTheLoadDispatchWithAMessage) {
    // The format must be registered before the dispatch can choose it. The files all go in as
    // game.tap, so the name does not tell them from a plain TAP file; the intact tape must still
    // come out as warajevotapefile.
    RegisterWarajevoFormat();
    const TWTape two = MakeTape({Plain(255, "one"), Plain(255, "two")});
    RawBytes loop = two.bytes;
    PatchU32(loop, 4, static_cast<uint32_t>(two.end));
    PatchU32(loop, two.offsets[1] + 4, static_cast<uint32_t>(two.offsets[0]));
    TPacker distanceZero;
    distanceZero.Literals("ab");
    distanceZero.Bits({1, 0, 1, 0});
    distanceZero.Byte(0);
    const RawBytes zero = MakeTape({TWBlock{WarajevoPackedBlock, 255, distanceZero.Body(4)}}).bytes;
    const std::vector<std::pair<RawBytes, std::string>> cases = {
        {loop, "Invalid block pointer!"}, {zero, "Internal error!"}};
    for (const auto& [file, message] : cases) {
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        TSpectrumFile doc;
        EXPECT_EQ(doc.LoadFromStream(file, "game.tap", static_cast<int64_t>(file.size()), 0, nullptr,
                                     true, false, false),
                  invalidfile);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0], message);
    }
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    TSpectrumFile doc;
    EXPECT_EQ(doc.LoadFromStream(two.bytes, "game.tap", static_cast<int64_t>(two.bytes.size()), 0,
                                 nullptr, true, false, false),
              warajevotapefile);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(doc.BlockCount(), 4);
}

TEST(WarajevoReader, BadBlockOffsetFixture) {
    const auto path = test::Fixture("libspectrum/invalid-warajevo-blockoffset.tap");
    if (path.empty()) GTEST_SKIP() << "fixture absent";
    const RawBytes file = test::ReadFile(path);
    TSpectrumFile doc;
    EXPECT_EQ(Load(file, doc), warajevoInvalidBlockPointer);
    EXPECT_EQ(doc.BlockCount(), 2);
}

// ---- peers

// The data of the 0x10 and 0x15 blocks of a TZX file (tape blocks with flag and parity).
std::vector<std::pair<int, RawBytes>> TzxBlocks(const RawBytes& tzx) {
    std::vector<std::pair<int, RawBytes>> blocks;
    ByteReader in(tzx);
    in.skip(10);
    while (!in.atEnd()) {
        const int id = in.u8();
        if (id == 0x10) {
            in.skip(2);
            blocks.push_back({id, in.bytes(in.u16le())});
        } else if (id == 0x15) {
            // Block 0x15 has T-states per sample, pause and the used bits of the last byte before
            // its 24-bit length: 2 + 2 + 1 bytes.
            in.skip(5);
            blocks.push_back({id, in.bytes(in.u24le())});
        } else {
            // The size of another block is not known here, so there is no way to step over it.
            ADD_FAILURE() << "unexpected TZX block " << id;
            break;
        }
    }
    return blocks;
}

TEST(WarajevoPeer, TzxlistAndTapeconvReadOurTapesAsWeDo) {
    VC_SKIP_WITHOUT_PROGRAM("tzxlist");
    const RawBytes header = TapeHeader17(3, "peer", 6000, 32768, 32768);
    // Unlike the header packed in the reader test, this one has no overlapping match: three blanks
    // come from three bytes back, then 32768 is repeated from the two bytes before it.
    TPacker packedHeader;
    packedHeader.Literals(header.substr(0, 8));
    packedHeader.Match(3, 4);
    packedHeader.Literals(header.substr(11, 4));
    packedHeader.Match(2, 3);
    ASSERT_TRUE(SameBytes(header, packedHeader.Unpacked()));
    const TPacker packedData = EveryCode();
    TPacker samples;
    samples.Literals(Pattern(40, 9));
    samples.Match(30, 35);
    const TWTape tape = MakeTape({Plain(0, TapeHeader17(0, "loader", 3, 10, 3)), Plain(255, "\x01\x02\x03"),
                                  Packed(0, packedHeader), Packed(255, packedData), Plain(0x42, "custom"),
                                  Sampled(0x1F, samples)});
    TSpectrumFile doc;
    ASSERT_EQ(Load(tape.bytes, doc), 0);
    ASSERT_EQ(doc.BlockCount(), 8);

    test::TempDir dir;
    const auto path = dir / "peer.tap";
    test::WriteFile(path, tape.bytes);
    std::string listing;
    ASSERT_EQ(test::RunCommand("tzxlist " + test::ShellQuote(path.string()) + " 2>&1", &listing), 0)
        << listing;
    std::istringstream lines(listing);
    std::vector<std::string> types;
    for (std::string line; std::getline(lines, line);)
        if (line.find("Block type") != std::string::npos) types.push_back(line);
    ASSERT_EQ(types.size(), 6u) << listing;
    for (int i = 0; i < 5; ++i) EXPECT_NE(types[i].find("0x10"), std::string::npos) << listing;
    EXPECT_NE(types[5].find("0x15"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Program: \"loader    \""), std::string::npos) << listing;
    EXPECT_NE(listing.find("Bytes: \"" + header.substr(1, 10) + "\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("Each bit is 79 tstates"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("FAIL"), std::string::npos) << listing;

    // The tzxlist checks have already run at this point; only the comparison with tapeconv is
    // skipped.
    if (test::FindProgram("tapeconv").empty()) GTEST_SKIP() << "peer tool tapeconv is not installed";
    const auto tzxPath = dir / "peer.tzx";
    std::string output;
    ASSERT_EQ(test::RunCommand("tapeconv " + test::ShellQuote(path.string()) + " " +
                                   test::ShellQuote(tzxPath.string()) + " 2>&1",
                               &output),
              0)
        << output;
    const auto peer = TzxBlocks(test::ReadFile(tzxPath));
    ASSERT_EQ(peer.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const RawBytes ours = doc.GetBlockDataString(2 + i);
        if (peer[i].first == 0x15) {
            EXPECT_TRUE(SameBytes(peer[i].second, ours));
        } else {
            // Flag, data, parity.
            ASSERT_GE(peer[i].second.size(), 2u);
            // Takes off the flag in front and the parity at the end, which the document's data
            // does not hold. A direct recording has neither and is compared whole.
            EXPECT_TRUE(SameBytes(peer[i].second.substr(1, peer[i].second.size() - 2), ours));
        }
    }
}

}  // namespace
}  // namespace vc
