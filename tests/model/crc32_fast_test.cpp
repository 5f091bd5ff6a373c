// The fast CRC-32 routines against zlib's, the reference every stored CRC was made with: every
// length around the vector widths, at every alignment, and runs split at random places.
#include <zlib.h>

#include <random>

#include "model/crc32.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "support/testsupport.h"

namespace vc {
namespace {

uint32_t ZlibCrc(const char* p, size_t n) {
    return static_cast<uint32_t>(::crc32(0L, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(n)));
}

RawBytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    RawBytes bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Lengths that reach each stage of a folding routine: below one vector, one short of and just past
// each block width, and long runs with every remainder.
std::vector<size_t> Lengths() {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 600; ++n) lengths.push_back(n);
    for (size_t base : {1024u, 4096u, 49152u, 65536u, 1u << 20})
        for (size_t d = 0; d < 20; ++d) lengths.push_back(base - 10 + d);
    return lengths;
}

TEST(Crc32Fast, MatchesZlibAtEveryLengthAndAlignment) {
    const RawBytes data = RandomBytes((1u << 20) + 128, 1);
    for (size_t n : Lengths()) {
        for (size_t offset : {0u, 1u, 7u, 15u, 16u, 31u, 33u, 63u}) {
            const char* p = data.data() + offset;
            ASSERT_EQ(CRC32OfBuffer(p, n), n == 0 ? 0u : ZlibCrc(p, n))
                << "length " << n << " offset " << offset;
        }
    }
    // Runs of one value: all zeros and all ones stress the folding constants differently.
    for (char fill : {'\0', '\xFF'}) {
        const RawBytes same(100000, fill);
        EXPECT_EQ(CRC32OfBuffer(same), ZlibCrc(same.data(), same.size()));
    }
}

TEST(Crc32Fast, RunningFormSplitAnywhere) {
    const RawBytes data = RandomBytes(300000, 2);
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        uint32_t crc = 0xFFFFFFFFu;
        size_t pos = 0;
        while (pos < data.size()) {
            const size_t n = std::min<size_t>(random() % (round < 100 ? 300 : 70000), data.size() - pos);
            CRC32Update(data.data() + pos, n, crc);
            pos += n;
        }
        ASSERT_EQ(~crc, ZlibCrc(data.data(), data.size())) << "round " << round;
    }
}

uint8_t ByteXor(const char* p, size_t n) {
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i) x ^= static_cast<uint8_t>(p[i]);
    return x;
}

TEST(Crc32Fast, CopyWithSumsCopiesAndSumsInOnePass) {
    const RawBytes data = RandomBytes((1u << 20) + 128, 4);
    for (size_t n : Lengths()) {
        for (size_t offset : {0u, 3u, 16u, 45u}) {
            const std::string_view source(data.data() + offset, n);
            TByteSums sums;
            sums.crc = 1;
            sums.xorSum = 1;
            const RawBytes copy = CopyWithSums(source, sums);
            ASSERT_EQ(copy, source) << "length " << n << " offset " << offset;
            ASSERT_EQ(sums.crc, n == 0 ? 0u : ZlibCrc(source.data(), n)) << "length " << n;
            ASSERT_EQ(sums.xorSum, ByteXor(source.data(), n)) << "length " << n;
            ASSERT_EQ(XorChecksum(source), sums.xorSum) << "length " << n;
        }
    }
}

// Appending keeps what the string held and sums only the bytes appended.
TEST(Crc32Fast, AppendWithSumsSumsOnlyWhatItAppends) {
    const RawBytes data = RandomBytes((1u << 20) + 128, 6);
    for (size_t n : Lengths()) {
        const std::string_view source(data.data() + 7, n);
        RawBytes out = "kept";
        out.reserve(out.size() + n);
        TByteSums sums;
        sums.crc = 1;
        AppendWithSums(out, source, sums);
        ASSERT_EQ(out, "kept" + RawBytes(source)) << "length " << n;
        ASSERT_EQ(sums.crc, n == 0 ? 0u : ZlibCrc(source.data(), n)) << "length " << n;
        ASSERT_EQ(sums.xorSum, ByteXor(source.data(), n)) << "length " << n;
    }
}

// A CRC the reader took while copying goes into the record as it is, but only where the record's
// length covers the whole buffer; a shorter length is summed afresh.
TEST(Crc32Fast, DocumentTakesAKnownCrcOnlyForTheWholeBuffer) {
    const RawBytes data = RandomBytes(1000, 5);
    const uint32_t wrong = 0x12345678u;
    struct TCase {
        int length;
        uint32_t expected;
    };
    const TCase cases[] = {
        {1000, wrong},
        {5000, wrong},  // cut to the buffer, which it then covers
        {999, ZlibCrc(data.data(), 999)},
    };
    for (const TCase& c : cases) {
        TSpectrumFile doc;
        doc.AddDataBlock(standardblock, data, c.length, -1, false, wrong);
        EXPECT_EQ(GetField(doc.GetBlockRecord(0), 9, '\0'), CRC32Text(c.expected)) << c.length;
    }
    TSpectrumFile doc;
    doc.AddDataBlock(standardblock, data, 1000, -1, false);
    EXPECT_EQ(GetField(doc.GetBlockRecord(0), 9, '\0'), CRC32Text(ZlibCrc(data.data(), 1000)));
}

}  // namespace
}  // namespace vc
