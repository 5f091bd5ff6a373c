/*
 * Checks the CRC-32 and XOR sums over buffers, pieces and files, then a bit array with inclusive
 * index bounds and the symbol lists packed into bit streams. Single bits count from the least
 * significant bit of a byte, while multi-bit values are placed by slot in one of two bit orders.
 * Out-of-range requests are expected to do nothing or give zero, and failed searches to leave the
 * caller's index alone.
 */
#include <system_error>

#include "model/binaryarray.h"
#include "model/crc32.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::Bytes;
using test::SameBytes;

TEST(Crc32, KnownValues) {
    EXPECT_EQ(CRC32OfBuffer("123456789"), 0xCBF43926u);
    // A null pointer gives 0 even with a nonzero length, so the nine bytes must not be read.
    EXPECT_EQ(CRC32OfBuffer(nullptr, 9), 0u);
    EXPECT_EQ(CRC32OfBuffer("", 0), 0u);
    EXPECT_EQ(CRC32OfBuffer(std::string(1, '\0')), 0xD202EF8Du);
    EXPECT_EQ(CRC32Text(0xCBF43926u), "CBF43926");
    EXPECT_EQ(CRC32Text(0x0000ABCDu), "0000ABCD");
    EXPECT_EQ(CRC32TextOf("123456789"), "CBF43926");
}

// The running form has no inversions: start FFFFFFFF, fold in pieces, invert once at the end.
TEST(Crc32, UpdateInPiecesMatchesWhole) {
    RawBytes data;
    // The shifted term changes every 256 bytes, so the data does not simply repeat with the low
    // byte of the index.
    for (int i = 0; i < 70000; ++i) data.push_back(static_cast<char>(i * 7 + (i >> 8)));
    uint32_t crc = 0xFFFFFFFFu;
    // Splits 70000 bytes into pieces of 65535 and 4465; the state in crc carries over between
    // them.
    for (size_t pos = 0; pos < data.size(); pos += 65535)
        CRC32Update(data.data() + pos, std::min<size_t>(65535, data.size() - pos), crc);
    EXPECT_EQ(~crc, CRC32OfBuffer(data));

    uint32_t c = 0xFFFFFFFFu;
    CRC32Update("1234", 4, c);
    CRC32Update("56789", 5, c);
    EXPECT_EQ(~c, 0xCBF43926u);
}

TEST(Crc32, OfFile) {
    test::TempDir dir;
    // Both results start at 1, so the zeros expected for an empty file prove that they were
    // written.
    uint32_t crc = 1;
    uint64_t size = 1;
    test::WriteFile(dir / "empty", "");
    EXPECT_TRUE(CRC32OfFile((dir / "empty").string(), crc, size));
    EXPECT_EQ(crc, 0u);
    EXPECT_EQ(size, 0u);

    // Sizes around the 8192-byte read piece.
    for (size_t n : {8191u, 8192u, 8193u, 20000u}) {
        RawBytes data(n, 'x');
        for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>(i * 31);
        test::WriteFile(dir / "f", data);
        ASSERT_TRUE(CRC32OfFile((dir / "f").string(), crc, size));
        EXPECT_EQ(crc, CRC32OfBuffer(data)) << n;
        EXPECT_EQ(size, n);
    }
    // A file that cannot be opened is reported by an exception, not by a false return.
    EXPECT_THROW(CRC32OfFile((dir / "missing").string(), crc, size), std::system_error);
}

TEST(Crc32, XorChecksum) {
    EXPECT_EQ(XorChecksum(""), 0);
    EXPECT_EQ(XorChecksum(Bytes({0x00, 0x03, 0x41, 0x42})), 0x00 ^ 0x03 ^ 0x41 ^ 0x42);
    // Equal bytes cancel in pairs, so a zero sum does not mean zero data.
    EXPECT_EQ(XorChecksum(Bytes({0xFF, 0xFF})), 0);
}

TEST(BinaryArray, CreateSizesAndRange) {
    EXPECT_EQ(TBinaryArray(0, 9).Bits.size(), 2u);
    EXPECT_EQ(TBinaryArray(0, 7).Bits.size(), 1u);
    // High one below Low makes an empty array. Otherwise the size is High - Low + 1 bits rounded
    // up to bytes: 40 to 1599 is 1560 bits, or 195 bytes.
    EXPECT_EQ(TBinaryArray(5, 4).Bits.size(), 0u);
    TBinaryArray a(40, 1599);
    EXPECT_EQ(a.Bits.size(), 195u);
    // Writes just outside either bound are ignored, and reads there give false.
    a.SetBit(39, true);
    a.SetBit(1600, true);
    EXPECT_FALSE(a.GetBit(39));
    EXPECT_FALSE(a.GetBit(1600));
    EXPECT_EQ(a.CountBits(true, -1, -1), 0);
    a.SetBit(40, true);
    a.SetBit(1599, true);
    EXPECT_TRUE(a.GetBit(40));
    EXPECT_TRUE(a.GetBit(1599));
    EXPECT_EQ(static_cast<unsigned char>(a.Bits[0]), 0x01);  // index Low is byte 0 bit 0
    EXPECT_EQ(static_cast<unsigned char>(a.Bits[194]), 0x80);
    a.SetBit(40, false);
    EXPECT_EQ(a.CountBits(true, -1, -1), 1);

    TBinaryArray b = TBinaryArray::CreateFromBytes(Bytes({0x81, 0x00}));
    EXPECT_EQ(b.Low, 0);
    EXPECT_EQ(b.High, 15);
    EXPECT_TRUE(b.GetBit(0));
    EXPECT_TRUE(b.GetBit(7));
    EXPECT_FALSE(b.GetBit(8));
}

// Puts the first listed bit at index 0, so positions in the list are the indexes the tests expect.
TBinaryArray FromBits(std::initializer_list<int> bits) {
    TBinaryArray a(0, static_cast<int32_t>(bits.size()) - 1);
    int i = 0;
    for (int b : bits) a.SetBit(i++, b != 0);
    return a;
}

TEST(BinaryArray, CountFindAndRuns) {
    TBinaryArray a = FromBits({1, 0, 0, 1, 0, 0, 0});
    // The sentinel -5 shows whether a failed search touched the index.
    int32_t index = -5;
    EXPECT_TRUE(a.FindRun(false, 3, index, 0, -1));
    EXPECT_EQ(index, 4);
    EXPECT_TRUE(a.FindRun(false, 2, index, 0, -1));
    EXPECT_EQ(index, 1);
    // Starting at 2 skips the run at 1; index 2 is followed by a set bit, so the next run of two
    // starts at 4.
    EXPECT_TRUE(a.FindRun(false, 2, index, 2, -1));
    EXPECT_EQ(index, 4);
    index = -5;
    EXPECT_FALSE(a.FindRun(false, 4, index, 0, -1));
    EXPECT_FALSE(a.FindRun(false, 3, index, 0, 3));  // last start 3: runs at 0..3 only
    EXPECT_FALSE(a.FindRun(false, 0, index, 0, -1));
    EXPECT_FALSE(a.FindRun(true, 8, index, 0, -1));
    EXPECT_EQ(index, -5);
    EXPECT_TRUE(a.FindRun(false, 3, index, 0, 100));  // a last start past High is pulled back
    EXPECT_EQ(index, 4);

    EXPECT_EQ(a.CountBits(true, -1, -1), 2);
    // Both bounds are inclusive: bits 1 to 4 are 0, 0, 1, 0, giving three clear bits. A last index
    // of -1 means the end of the array.
    EXPECT_EQ(a.CountBits(false, 1, 4), 3);
    EXPECT_EQ(a.CountBits(true, 4, 100), 0);
    EXPECT_EQ(a.CountBits(true, 5, 2), 0);
    EXPECT_TRUE(a.FindBit(true, index, 1, -1));
    EXPECT_EQ(index, 3);
    index = -5;
    EXPECT_FALSE(a.FindBit(true, index, 4, 6));
    EXPECT_EQ(index, -5);
}

TEST(BinaryArray, SlotValues) {
    struct Case {
        int width, slot;
        uint32_t value;
        int order;
        int byte;
    };
    // Order 1 fills each byte from its top bit, order 0 from its bottom bit, so 0x0A in slot 0 of
    // width 4 gives A0 or 0A. Excess value bits are dropped: 0x1C5 in width 8 leaves C5. Slot 2 of
    // width 3 would need bits 6 to 8 of an 8-bit array, so nothing is written, as with a negative
    // slot or a width of 0 or 31.
    const Case cases[] = {
        {4, 0, 0x0A, 1, 0xA0}, {4, 0, 0x0A, 0, 0x0A}, {4, 1, 0x0A, 0, 0xA0},
        {4, 1, 0x0A, 1, 0x0A}, {1, 7, 1, 1, 0x01},    {1, 7, 1, 0, 0x80},
        {8, 0, 0x1C5, 1, 0xC5}, {3, 2, 7, 1, 0x00},   {4, -1, 0xF, 1, 0x00},
        {0, 0, 1, 1, 0x00},    {31, 0, 1, 1, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " slot " << c.slot << " order "
                                          << c.order);
        TBinaryArray a(0, 7);
        a.WriteValue(c.width, c.slot, c.value, c.order);
        EXPECT_EQ(static_cast<unsigned char>(a.Bits[0]), c.byte);
        // A zero byte marks a rejected write, which has no value to read back.
        if (c.byte) {
            EXPECT_EQ(a.ReadValue(c.width, c.slot, c.order), c.value & ((1u << c.width) - 1));
        }
    }
    TBinaryArray a(0, 7);
    a.SetBit(0, true);
    EXPECT_EQ(static_cast<unsigned char>(a.Bits[0]), 0x01);
    a.Bits[0] = static_cast<char>(0xA0);
    EXPECT_EQ(a.ReadValue(4, 0, 1), 0x0Au);
    EXPECT_EQ(a.ReadValue(4, 2, 1), 0u);

    // A value spanning bytes, most significant bit first, reads back as a big-endian stream.
    TBinaryArray w(0, 23);
    w.WriteValue(12, 0, 0xABC, 1);
    w.WriteValue(12, 1, 0xDEF, 1);
    EXPECT_TRUE(SameBytes(w.Bits, Bytes({0xAB, 0xCD, 0xEF})));
    EXPECT_EQ(w.ReadValue(12, 1, 1), 0xDEFu);

    bool remainder = true;
    // 24 bits hold four slots of 5 with 4 bits over. An unsupported width gives no slots and no
    // remainder.
    EXPECT_EQ(w.SlotCount(5, remainder), 4);
    EXPECT_TRUE(remainder);
    EXPECT_EQ(w.SlotCount(3, remainder), 8);
    EXPECT_FALSE(remainder);
    EXPECT_EQ(w.SlotCount(31, remainder), 0);
    EXPECT_FALSE(remainder);
}

TEST(BinaryArray, SymbolStreams) {
    RawBytes data;
    SymbolListToStream("#1, #2, #3", 2, data);
    // Symbols are packed from the top bit: 01 10 11, padded with 00, is 6C.
    EXPECT_TRUE(SameBytes(data, Bytes({0x6C})));
    int32_t mn = 0, mx = 0;
    std::string text;
    SymbolStreamToList(data, 3, 2, mn, mx, text);
    EXPECT_EQ(text, "#1, #2, #3");
    EXPECT_EQ(mn, 1);
    EXPECT_EQ(mx, 3);

    SymbolStreamToList(data, 100, 2, mn, mx, text);  // the whole byte: four symbols
    EXPECT_EQ(text, "#1, #2, #3, #0");
    EXPECT_EQ(mn, 0);

    SymbolStreamToList("", 3, 2, mn, mx, text);
    EXPECT_EQ(text, "");
    // With no symbols to compare, minimum and maximum are both -1.
    EXPECT_EQ(mn, -1);
    EXPECT_EQ(mx, -1);

    SymbolListToStream("", 2, data);
    EXPECT_TRUE(data.empty());
    SymbolListToStream("#0,zz,#0", 3, data);  // an unreadable item writes all ones
    // 000 111 000 packs to 00011100 0, and zero padding fills the second byte.
    EXPECT_TRUE(SameBytes(data, Bytes({0x1C, 0x00})));
    SymbolListToStream("5,$1F", 5, data);
    // Items may be plain decimal or $ hex: 00101 11111 gives 2F C0.
    EXPECT_TRUE(SameBytes(data, Bytes({0x2F, 0xC0})));
}

}  // namespace
}  // namespace vc
