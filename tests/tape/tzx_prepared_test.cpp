// Big TZX files have their tape block data copied on other threads ahead of the reader; the
// document must come out the same as when the reader copies everything itself.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/tape/tzxformat.h"
#include "formats/tape/tzxprepare.h"
#include "model/bytes.h"
#include "platform/filebytes.h"
#include "platform/filehelpers.h"

namespace vc {
namespace {

uint8_t Xor(uint8_t flag, std::string_view data) {
    for (char c : data) flag ^= static_cast<uint8_t>(c);
    return flag;
}

// A 0x10 (width 2) or 0x11/0x14 (width 3) tape part; a parity off by one when broken.
void TapePart(ByteWriter& w, uint8_t flag, std::string_view data, int width, bool broken = false) {
    const uint32_t length = static_cast<uint32_t>(data.size() + 2);
    if (width == 2)
        w.u16le(length);
    else
        w.u24le(length);
    w.u8(flag).bytes(data).u8(static_cast<uint8_t>(Xor(flag, data) ^ (broken ? 1 : 0)));
}

RawBytes Random(size_t n, uint32_t& seed) {
    RawBytes out(n, '\0');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return out;
}

// About 3 MB (or more) of every tape block kind (headers, data, custom flags, broken parities, bodies just
// below and above the size the threads take), with pulses, pauses and groups between them.
RawBytes MixedTape(size_t size = size_t{3} << 20) {
    ByteWriter w;
    w.bytes("ZXTape!").u8(0x1A).u8(1).u8(20);
    uint32_t seed = 77;
    const size_t sizes[] = {17, 1023, 1024, 1025, 30000, 49152, 65533, 200, 5000};
    for (int n = 0; w.size() < size; ++n) {
        const size_t length = sizes[static_cast<size_t>(n) % std::size(sizes)];
        const RawBytes data = Random(length, seed);
        const uint8_t flag = n % 7 == 3 ? 0x42 : length == 17 ? 0 : 255;
        const bool broken = n % 11 == 5;
        switch (n % 4) {
        case 0:
            w.u8(0x10).u16le(1000);
            TapePart(w, flag, data, 2, broken);
            break;
        case 1:
            w.u8(0x11).u16le(2168).u16le(667).u16le(735).u16le(855).u16le(1710).u16le(3223);
            w.u8(8).u16le(500);
            TapePart(w, flag, data, 3, broken);
            break;
        case 2:
            w.u8(0x14).u16le(855).u16le(1710).u8(6).u16le(0);
            TapePart(w, flag, data, 3, broken);
            break;
        default:
            w.u8(0x21).u8(5).bytes("group").u8(0x13).u8(2).u16le(667).u16le(735);
            w.u8(0x10).u16le(0);
            TapePart(w, flag, data, 2, broken);
            w.u8(0x20).u16le(1000).u8(0x22);
            break;
        }
    }
    return w.take();
}

struct TLoaded {
    int code = 0;
    std::vector<std::string> records;
    std::vector<std::string> data;
};

TLoaded Load(std::string_view file, bool prepared, bool implode) {
    const size_t kept = TTzxPreparedBodies::MinimumTotal;
    if (!prepared) TTzxPreparedBodies::MinimumTotal = SIZE_MAX;
    TLoaded out;
    TSpectrumFile doc;
    out.code = LoadTZXFile(doc, file, "0BADF00D", static_cast<int64_t>(file.size()), false,
                           implode, false, nullptr, nullptr);
    TTzxPreparedBodies::MinimumTotal = kept;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        out.records.push_back(doc.GetBlockRecord(i));
        const RawBytes* d = doc.GetBlockData(i);
        out.data.push_back(d ? "+" + *d : "-");
    }
    return out;
}

void ExpectSame(const TLoaded& a, const TLoaded& b, const char* what) {
    ASSERT_EQ(a.code, b.code) << what;
    ASSERT_EQ(a.records.size(), b.records.size()) << what;
    for (size_t i = 0; i < a.records.size(); ++i) {
        ASSERT_EQ(a.records[i], b.records[i]) << what << ", block " << i;
        ASSERT_EQ(a.data[i], b.data[i]) << what << ", block " << i;
    }
}

TEST(TzxPrepared, BigFilesGiveTheDocumentTheReaderMakesAlone) {
    const RawBytes file = MixedTape();
    // The file really takes the threaded way.
    TTzxPreparedBodies probe;
    probe.Prepare(file);
    ASSERT_GT(probe.Count(), 100u);

    struct TCase {
        const char* what;
        RawBytes bytes;
    };
    // Cut inside a big body near the end, and inside the length field of a block: the reader
    // stops with its message there either way.
    const size_t last = file.rfind(static_cast<char>(0x10), file.size() - 70000);
    const TCase cases[] = {
        {"whole", file},
        {"cut in a body", file.substr(0, file.size() - 20000)},
        {"cut in a length", file.substr(0, last + 3)},
    };
    for (const TCase& c : cases) {
        for (bool implode : {false, true}) {
            SCOPED_TRACE(implode ? "groups folded" : "groups open");
            ExpectSame(Load(c.bytes, true, implode), Load(c.bytes, false, implode), c.what);
        }
    }
    EXPECT_EQ(Load(file, true, false).code, 0);
}

// A big file handed over unread has its bodies read from the file and the rest as the reader goes;
// a read that fails there starts again from the whole file, so the outcome is the reader's on the
// bytes as they are.
TEST(TzxPrepared, DeferredFilesGiveTheSameDocument) {
    const RawBytes whole = MixedTape(TFileBytes::DeferredMinimum + 100000);
    const std::string name = GetTempDirectory() + "vc_tzx_prepared_test.tzx";
    const RawBytes cases[] = {whole, whole.substr(0, whole.size() - 20000),
                              whole + RawBytes(1, '\x99')};
    for (const RawBytes& bytes : cases) {
        {
            std::FILE* f = std::fopen(name.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
            std::fclose(f);
        }
        for (bool implode : {false, true}) {
            TFileBytes file;
            ASSERT_TRUE(file.Open(name));
            ASSERT_TRUE(file.Deferred());
            EXPECT_EQ(TFileBytes::Owning(file.View()), &file);
            EXPECT_EQ(CRC32OfFileBytes(file), CRC32OfBuffer(bytes));
            ExpectSame(Load(file.View(), true, implode), Load(bytes, false, implode), "deferred");
        }
    }
    std::remove(name.c_str());
}

// Damage anywhere (lengths, ids, bodies) may make the scan and the reader see the blocks otherwise;
// the document stays the one the reader makes alone, from memory and from a deferred file.
TEST(TzxPrepared, DamagedFilesGiveTheDocumentTheReaderMakesAlone) {
    const size_t kept = TTzxPreparedBodies::MinimumTotal;
    TTzxPreparedBodies::MinimumTotal = 64 << 10;
    const RawBytes small = MixedTape(400 << 10);
    uint32_t seed = 99;
    auto damaged = [&seed](RawBytes bytes, int changes) {
        for (int i = 0; i < changes; ++i) {
            seed = seed * 1103515245u + 12345u;
            const size_t at = 10 + (seed >> 4) % (bytes.size() - 10);
            seed = seed * 1103515245u + 12345u;
            bytes[at] = static_cast<char>(seed >> 20);
        }
        return bytes;
    };
    for (int round = 0; round < 200; ++round) {
        const RawBytes bytes = damaged(small, 1 + round % 8);
        SCOPED_TRACE(round);
        ExpectSame(Load(bytes, true, round % 2 == 1), Load(bytes, false, round % 2 == 1), "damaged");
    }
    const RawBytes big = MixedTape(TFileBytes::DeferredMinimum + 1000);
    const std::string name = GetTempDirectory() + "vc_tzx_damaged_test.tzx";
    for (int round = 0; round < 4; ++round) {
        const RawBytes bytes = damaged(big, 3);
        std::FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        TFileBytes file;
        ASSERT_TRUE(file.Open(name));
        ASSERT_TRUE(file.Deferred());
        SCOPED_TRACE(round);
        ExpectSame(Load(file.View(), true, false), Load(bytes, false, false), "damaged, deferred");
    }
    std::remove(name.c_str());
    TTzxPreparedBodies::MinimumTotal = kept;
}

// A body asked for where the scan found none (a reader that sees the blocks otherwise) is not
// given; the bodies after it still are, and those passed over are dropped.
TEST(TzxPrepared, BodiesAreGivenOnlyWhereTheScanFoundThem) {
    const RawBytes file = MixedTape();
    TTzxPreparedBodies prepared;
    prepared.Prepare(file);
    ASSERT_GT(prepared.Count(), 10u);
    // The first big body is the 1024-byte one of block 2 (a turbo block).
    const size_t at = file.find(RawBytes(1, static_cast<char>(0x11)), 10);
    ASSERT_NE(at, std::string::npos);
    TBlockData data;
    TByteSums sums;
    const std::string_view whole(file);
    EXPECT_FALSE(prepared.Take(whole.substr(at, 1024), data, sums));
    EXPECT_FALSE(data.has_value());
    // Find the next body the way the reader would: the 0x14 block after it.
    ByteReader in(whole);
    in.skip(at + 1 + 15);
    const size_t l = in.u24le();
    in.skip(l);
    ASSERT_EQ(in.u8(), 0x14);
    in.skip(7);
    const size_t l2 = in.u24le();
    ASSERT_EQ(l2 - 2, 1024u);
    in.skip(1);
    const std::string_view body = in.view(l2 - 2);
    ASSERT_TRUE(prepared.Take(body, data, sums));
    EXPECT_EQ(*data, body);
    EXPECT_EQ(sums.crc, CRC32OfBuffer(body));
    EXPECT_EQ(sums.xorSum, XorChecksum(body));
    // Once given, a body is gone, and so is every one before it.
    EXPECT_FALSE(prepared.Take(body, data, sums));
}

// Small files stay on the reader's thread.
TEST(TzxPrepared, SmallFilesPrepareNothing) {
    ByteWriter w;
    w.bytes("ZXTape!").u8(0x1A).u8(1).u8(20);
    uint32_t seed = 5;
    for (int n = 0; n < 20; ++n) {
        w.u8(0x10).u16le(1000);
        TapePart(w, 255, Random(40000, seed), 2);
    }
    TTzxPreparedBodies prepared;
    prepared.Prepare(w.bytes());
    EXPECT_EQ(prepared.Count(), 0u);
}

}  // namespace
}  // namespace vc
