/*
 * Exercises a cursor that decodes bytes in either byte order and a chained writer that appends
 * them. Reads share one advancing position, so each expectation depends on the calls before it. A
 * failed read must leave that position alone, so that a shorter read can still succeed.
 */
#include "model/bytes.h"

#include "support/testsupport.h"

namespace vc {
namespace {

TEST(ByteReader, ReadsLittleAndBigEndianValues) {
    RawBytes data = test::Hex("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11");
    ByteReader r(data);
    EXPECT_EQ(r.u8(), 0x01);
    EXPECT_EQ(r.u16le(), 0x0302);
    EXPECT_EQ(r.u24le(), 0x060504u);
    EXPECT_EQ(r.u32le(), 0x0A090807u);
    EXPECT_EQ(r.u16be(), 0x0B0C);
    EXPECT_EQ(r.u24be(), 0x0D0E0Fu);
    EXPECT_EQ(r.remaining(), 2u);
    EXPECT_EQ(r.s8(), 0x10);
    EXPECT_EQ(r.bytes(1), "\x11");
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteReader, ReadPastTheEndThrowsAndKeepsPosition) {
    RawBytes data = test::Hex("01 02 03");
    ByteReader r(data);
    r.u8();
    EXPECT_THROW(r.u32le(), ReadPastEnd);
    EXPECT_EQ(r.position(), 1u);
    EXPECT_THROW(r.bytes(3), ReadPastEnd);
    EXPECT_THROW(r.skip(5), ReadPastEnd);
    EXPECT_THROW(r.seek(4), ReadPastEnd);
    // The offset counts from the current position: 1 + 2 is index 3, just past the last byte.
    EXPECT_THROW(r.peekU8(2), ReadPastEnd);
    uint32_t v = 0;
    EXPECT_FALSE(r.tryU32le(v));
    uint16_t w = 0;
    EXPECT_TRUE(r.tryU16le(w));
    EXPECT_EQ(w, 0x0302);
    // A huge count must not wrap around the bounds check.
    EXPECT_THROW(r.skip(SIZE_MAX), ReadPastEnd);
}

TEST(ByteReader, SubReaderIsBoundedToItsChunk) {
    RawBytes data = test::Hex("AA BB CC DD");
    ByteReader r(data);
    ByteReader chunk = r.sub(2);
    EXPECT_EQ(r.position(), 2u);
    EXPECT_EQ(chunk.u16le(), 0xBBAA);
    // The parent still has CC DD left, but the chunk ends at its own two bytes.
    EXPECT_THROW(chunk.u8(), ReadPastEnd);
}

TEST(ByteWriter, WritesAndPatches) {
    ByteWriter w;
    w.u8(0x13).u16le(0x1234).u32be(0xA1B2C3D4).bytes("hi").fill(2, 0xFF);
    w.patchU16le(1, 0xBEEF);
    EXPECT_TRUE(test::SameBytes(test::Hex("13 EF BE A1 B2 C3 D4 68 69 FF FF"), w.bytes()));
    // Four bytes from offset 9 would need a length of 13; the buffer holds 11.
    EXPECT_THROW(w.patchU32le(9, 0), std::out_of_range);
}

}  // namespace
}  // namespace vc
