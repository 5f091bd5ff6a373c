// The fast CRC-32 routines against zlib's, the reference every stored CRC was made with: every
// length around the vector widths, at every alignment, and runs split at random places.
#include <zlib.h>

#include <random>

#include "model/crc32.h"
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

}  // namespace
}  // namespace vc
