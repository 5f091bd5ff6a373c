/*
 * Builds whole Microdrive cartridge images from records placed on chosen sectors, loads them and
 * compares the resulting blocks. FileRecords cuts a file into records, TCartridge sets them among
 * empty sectors, and Sector adds the checksums, so a test can reorder, drop or alter records
 * before the image is made. Content hides the file type and file info blocks; in what it returns,
 * the volume label and write protection come first and file blocks start at index 2. Damage that
 * must survive as a wrong checksum is done to the finished image instead.
 */
#include "formats/tape/mdrformat.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/blockformats.h"
#include "model/formatregistry.h"
#include "model/loaddispatch.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::SameBytes;

// The sum is reduced modulo 255 at every byte, so the result lies between 0 and 254: 200 and 100
// give 45, and a single 0xFF gives 0.
uint8_t Checksum(std::string_view bytes) {
    unsigned sum = 0;
    for (char c : bytes) sum = (sum + static_cast<unsigned char>(c)) % 255;
    return static_cast<uint8_t>(sum);
}

RawBytes Name10(std::string_view name) {
    RawBytes field(name.substr(0, 10));
    field.resize(10, ' ');
    return field;
}

// One record as the Interface 1 writes it; Length is the record length field, Data its bytes.
struct TRecord {
    std::string fileName;
    int number = 0;
    RawBytes data;
    bool last = true;
    bool printFile = false;
    int length = -1;  // the length field when it should differ from the data's size
};

// A sector has 543 bytes: a 14-byte header and a 14-byte record descriptor, each with its
// checksum, then 512 data bytes with theirs. A null record gives a descriptor of zeros. Since the
// checksums are computed here from the values given, a wrong length field still passes as an
// undamaged sector.
RawBytes Sector(int sectorNumber, std::string_view cartridge, const TRecord* record) {
    ByteWriter header;
    header.u8(1).u8(static_cast<uint32_t>(sectorNumber)).u16le(0).bytes(Name10(cartridge));
    ByteWriter descriptor;
    RawBytes data(512, '\0');
    if (record) {
        // Bit 1 marks the last record and bit 2 a file that is not a PRINT file, so the final
        // record of a program has 6 and that of a PRINT file has 2.
        const int flags = (record->last ? 2 : 0) | (record->printFile ? 0 : 4);
        const int length = record->length >= 0 ? record->length : static_cast<int>(record->data.size());
        descriptor.u8(static_cast<uint32_t>(flags)).u8(static_cast<uint32_t>(record->number));
        descriptor.u16le(static_cast<uint32_t>(length)).bytes(Name10(record->fileName));
        // Shorter data leave the rest of the 512 bytes zero; the length in the descriptor tells
        // how many count.
        data.replace(0, std::min<size_t>(record->data.size(), 512), record->data.substr(0, 512));
    } else {
        descriptor.fill(14, 0);  // a formatted, empty sector
    }
    ByteWriter w;
    w.bytes(header.bytes()).u8(Checksum(header.bytes()));
    w.bytes(descriptor.bytes()).u8(Checksum(descriptor.bytes()));
    w.bytes(data).u8(Checksum(data));
    return w.take();
}

// A formatted cartridge with records placed on the sectors given (sector index -> record).
struct TCartridge {
    // Records are given by position in the image, not by sector number: position 0 is sector 254
    // and the numbers fall from there. If two records name the same position, the later one in the
    // list is used. With 254 sectors of 543 bytes and the closing write-protect byte the image has
    // 137923 bytes.
    std::string name = "CART";
    std::vector<std::pair<int, TRecord>> records;
    uint8_t writeProtect = 0;
    int sectors = 254;

    RawBytes Image() const {
        ByteWriter w;
        for (int i = 0; i < sectors; ++i) {
            const TRecord* record = nullptr;
            for (const auto& [at, r] : records)
                if (at == i) record = &r;
            w.bytes(Sector(254 - i, name, record));
        }
        w.u8(writeProtect);
        return w.take();
    }
};

RawBytes Pattern(size_t size, int seed) {
    RawBytes bytes(size, '\0');
    // Without the i / 251 part the bytes would repeat every 256, making all full 512-byte pieces
    // equal and a swapped record invisible. With it, the byte at 512 is 2 more than the byte at 0.
    // The seed keeps the contents of different files apart.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed * 13 + i / 251) & 0xFF);
    return bytes;
}

// The 9-byte file header of a non-PRINT file.
RawBytes FileHeader(int type, int length, int start, int programLength, int autostart) {
    ByteWriter w;
    w.u8(static_cast<uint32_t>(type)).u16le(static_cast<uint32_t>(length));
    w.u16le(static_cast<uint32_t>(start)).u16le(static_cast<uint32_t>(programLength));
    w.u16le(static_cast<uint32_t>(autostart));
    return w.take();
}

// Records of a file cut into 512-byte pieces.
std::vector<TRecord> FileRecords(const std::string& name, const RawBytes& content, bool printFile) {
    std::vector<TRecord> records;
    for (size_t at = 0, n = 0; at < content.size(); at += 512, ++n) {
        TRecord r;
        r.fileName = name;
        r.number = static_cast<int>(n);
        r.data = content.substr(at, 512);
        r.printFile = printFile;
        r.last = at + 512 >= content.size();
        records.push_back(r);
    }
    return records;
}

struct TBlockView {
    blocktypes type;
    std::string values;
    RawBytes data;
};

// The blocks after FILE TYPE and FILE INFO.
std::vector<TBlockView> Content(const TSpectrumFile& doc) {
    std::vector<TBlockView> blocks;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        TBlockView b;
        b.type = doc.GetBlockType(i);
        if (b.type == commonfiletypeinfo || b.type == commonfileinfo) continue;
        doc.GetBlockValues(i, b.values);
        b.data = doc.GetBlockDataString(i);
        blocks.push_back(b);
    }
    return blocks;
}

// Joins values with the separator that GetBlockValues puts between them. The separator is left out
// while the text is empty, so the first value must not be an empty string.
std::string V(std::initializer_list<std::string> values) {
    std::string text;
    for (const std::string& v : values) text += (text.empty() ? "" : "\x01") + v;
    return text;
}

std::vector<TBlockView> Load(const TCartridge& cart) {
    TSpectrumFile doc;
    const RawBytes image = cart.Image();
    // A result of 1 means the image was read as a cartridge; 0 means it was not.
    EXPECT_EQ(LoadMDRFile(doc, image, "", static_cast<int64_t>(image.size()), nullptr), 1);
    return Content(doc);
}

TEST(MdrReader, BlankCartridgeHasEmptyLabelAndWriteProtection) {
    // Any non-zero byte at the end means write-protected, not just 1.
    for (int flag : {0, 1, 255}) {
        TCartridge cart;
        cart.writeProtect = static_cast<uint8_t>(flag);
        TSpectrumFile doc;
        const RawBytes image = cart.Image();
        ASSERT_EQ(image.size(), static_cast<size_t>(MicrodriveFileSize));
        ASSERT_EQ(LoadMDRFile(doc, image, "ABCD1234", 137923, nullptr), 1);
        ASSERT_EQ(doc.BlockCount(), 4);
        EXPECT_EQ(doc.GetBlockType(0), commonfiletypeinfo);
        EXPECT_EQ(doc.GetBlockType(1), commonfileinfo);
        EXPECT_EQ(doc.GetBlockType(2), volumelabel);
        EXPECT_EQ(doc.GetBlockType(3), writeprotection);
        std::string values;
        doc.GetBlockValues(2, values);
        // The sectors do carry the name CART, but with no record on the cartridge the label is
        // expected to stay empty.
        EXPECT_EQ(values, "");
        doc.GetBlockValues(3, values);
        EXPECT_EQ(values, flag ? "Yes" : "No") << flag;
    }
}

TEST(MdrReader, PrintFileRecordsJoinInRecordOrder) {
    const RawBytes content = Pattern(612, 1);
    TCartridge cart;
    // The control character and the blanks at the end disappear from the label. In the file name
    // below, the control character becomes a question mark and the padding is kept.
    cart.name = "Label\x01  ";
    const std::vector<TRecord> records = FileRecords("notes\x02", content, true);
    ASSERT_EQ(records.size(), 2u);
    // Record 1 comes first on the loop.
    cart.records = {{10, records[1]}, {40, records[0]}};
    const std::vector<TBlockView> blocks = Load(cart);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].type, volumelabel);
    EXPECT_EQ(blocks[0].values, "Label");
    EXPECT_EQ(blocks[2].type, mdrprintheader);
    EXPECT_EQ(blocks[2].values, "notes?    ");  // all 10 characters
    EXPECT_EQ(blocks[3].type, standardblock);
    EXPECT_EQ(blocks[3].data.size(), 612u);
    EXPECT_TRUE(SameBytes(content, blocks[3].data));
}

struct THeaderCase {
    const char* what;
    RawBytes header;
    blocktypes type;  // noblock: no header block
    std::string values;
};

TEST(MdrReader, HeaderBlocksByType) {
    // For a program the last value is the file length less the program length: 500 - 400 = 100,
    // and 0 when the program claims 600 of 500. An autostart of 32768 or 40000 gives the header
    // without a line, 10 the one with it. Length 6912 at address 16384 makes a bytes file a
    // screen, even though only 500 bytes of data follow here.
    const std::vector<THeaderCase> cases = {
        {"program", FileHeader(0, 500, 23755, 400, 32768), mdrprogramheader, V({"prog", "400", "100"})},
        {"program with line", FileHeader(0, 500, 23755, 400, 10), mdrprogramlineheader,
         V({"prog", "10", "400", "100"})},
        {"program longer than its data", FileHeader(0, 500, 23755, 600, 40000), mdrprogramheader,
         V({"prog", "600", "0"})},
        // The array name is in byte 5, the low byte of the program-length field.
        {"number array", FileHeader(1, 500, 0x0500, 0x00C1, 0), mdrnumheader, V({"prog", "a()", "500"})},
        {"character array", FileHeader(2, 500, 0x0500, 0x00C2, 0), mdralphaheader,
         V({"prog", "b$()", "500"})},
        {"bytes", FileHeader(3, 500, 32768, 0, 0), mdrbyteheader, V({"prog", "32768", "500"})},
        {"screen", FileHeader(3, 6912, 16384, 0, 0), mdrscreensheader, V({"prog"})},
        {"unknown", FileHeader(7, 500, 0, 0, 0), noblock, ""},
    };
    const RawBytes content = Pattern(500, 2);
    for (const THeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        TCartridge cart;
        // Header and content make 509 bytes, which fit one record, so element 0 is the whole file.
        cart.records = {{3, FileRecords("prog", c.header + content, false)[0]}};
        ASSERT_EQ(cart.records[0].second.data.size(), 509u);
        const std::vector<TBlockView> blocks = Load(cart);
        // An unknown type gives no header block, but its data are kept, and the 9 header bytes are
        // still taken off them.
        ASSERT_EQ(blocks.size(), c.type == noblock ? 3u : 4u);
        if (c.type != noblock) {
            EXPECT_EQ(blocks[2].type, c.type);
            EXPECT_EQ(blocks[2].values, c.values);
            EXPECT_TRUE(SameBytes(c.header, blocks[2].data));
        }
        EXPECT_EQ(blocks.back().type, standardblock);
        EXPECT_TRUE(SameBytes(content, blocks.back().data));
    }
}

TEST(MdrReader, FilesAcrossManyRecordsAndTwoCopies) {
    const RawBytes first = FileHeader(3, 3000, 40000, 0, 0) + Pattern(3000, 3);
    const RawBytes second = FileHeader(3, 1500, 50000, 0, 0) + Pattern(1500, 4);
    TCartridge cart;
    // The second copy of "code" lies first on the loop only for record 2: that record is taken from
    // it, every other record from the first copy; the other file is interleaved with it.
    std::vector<TRecord> a = FileRecords("code", first, false);
    std::vector<TRecord> b = FileRecords("other", second, false);
    int at = 20;
    for (const TRecord& r : a) cart.records.push_back({at, r}), at += 3;
    at = 21;
    for (const TRecord& r : b) cart.records.push_back({at, r}), at += 3;
    TRecord copy = a[2];
    copy.data = RawBytes(512, 'x');
    cart.records.push_back({5, copy});
    const std::vector<TBlockView> blocks = Load(cart);
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(blocks[2].type, mdrbyteheader);
    EXPECT_EQ(blocks[2].values, V({"code", "40000", "3000"}));
    RawBytes expected = first.substr(9);
    // Record 2 begins at byte 1024 of the file, which is 1015 once the 9 header bytes are gone.
    expected.replace(2 * 512 - 9, 512, RawBytes(512, 'x'));
    EXPECT_TRUE(SameBytes(expected, blocks[3].data));
    EXPECT_EQ(blocks[4].values, V({"other", "50000", "1500"}));
    EXPECT_TRUE(SameBytes(second.substr(9), blocks[5].data));
}

// Each case spoils one file named "bad"; the file "good" beside it must stay.
struct TDamageCase {
    const char* what;
    std::vector<TRecord> records;
    int spoilSector = -1;  // a sector whose data checksum is broken
};

TEST(MdrReader, IncompleteOrDamagedFilesAreLeftOut) {
    // With its header the body has 1009 bytes and so two records, 0 and 1; the cases below change
    // one of them or its marks.
    const RawBytes body = FileHeader(3, 1000, 30000, 0, 0) + Pattern(1000, 5);
    std::vector<TDamageCase> cases;
    {
        TDamageCase c{"a damaged record", FileRecords("bad", body, false), 1};
        cases.push_back(c);
    }
    {
        std::vector<TRecord> r = FileRecords("bad", body, false);
        // Only record 0 is left, and it doesn't carry the last-record mark.
        r.erase(r.begin() + 1);
        cases.push_back({"a missing record", r});
    }
    {
        std::vector<TRecord> r = FileRecords("bad", body, false);
        r.back().last = false;
        cases.push_back({"no last-record mark", r});
    }
    {
        // One record that never says it is the last: not known to be the whole file.
        std::vector<TRecord> r = FileRecords("bad", FileHeader(3, 20, 30000, 0, 0) + Pattern(20, 6), false);
        r[0].last = false;
        cases.push_back({"a single record without its mark", r});
    }
    {
        // Records beyond the marked one.
        std::vector<TRecord> r = FileRecords("bad", body, false);
        r[0].last = true;
        r[1].last = false;
        cases.push_back({"a mark before the highest record", r});
    }
    {
        // A first record too short for the 9-byte header.
        std::vector<TRecord> r = FileRecords("bad", RawBytes(516, 'z'), false);
        r[0].data = RawBytes("\x03\x10\x00\x00", 4);
        cases.push_back({"a first record of 4 bytes", r});
    }
    {
        // 65536 bytes after the header: one more than a length field holds.
        std::vector<TRecord> big = FileRecords("bad", FileHeader(3, 0, 0, 0, 0) + Pattern(65536, 7), false);
        cases.push_back({"a file of 65536 bytes", big});
    }
    {
        std::vector<TRecord> r = FileRecords("bad", body, false);
        // The field alone is changed, so the checksums still match and only the range of the
        // length can give the record away.
        r[1].length = 513;
        cases.push_back({"a record length above 512", r});
    }
    {
        std::vector<TRecord> r = FileRecords("bad", body, false);
        r[1].length = 0;
        cases.push_back({"a record of length 0", r});
    }
    const RawBytes goodBody = FileHeader(3, 10, 30000, 0, 0) + Pattern(10, 8);
    for (const TDamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        TCartridge cart;
        cart.records.push_back({0, FileRecords("good", goodBody, false)[0]});
        for (size_t i = 0; i < c.records.size(); ++i)
            cart.records.push_back({static_cast<int>(i) + 1, c.records[i]});
        RawBytes image = cart.Image();
        if (c.spoilSector >= 0) {
            // The added 1 steps over the good file at position 0. Byte 100 of a sector lies beyond
            // the 30 bytes of header and descriptor, so the data checksum fails while the
            // descriptor can still be read.
            const size_t at = (static_cast<size_t>(c.spoilSector) + 1) * MdrSectorSize + 100;
            image[at] = static_cast<char>(image[at] ^ 0x55);
        }
        TSpectrumFile doc;
        ASSERT_EQ(LoadMDRFile(doc, image, "", static_cast<int64_t>(image.size()), nullptr), 1);
        const std::vector<TBlockView> blocks = Content(doc);
        // Label, write protection and the two blocks of the good file; a single block from the
        // damaged one would change the count.
        ASSERT_EQ(blocks.size(), 4u);
        EXPECT_EQ(blocks[2].values, V({"good", "30000", "10"}));
        EXPECT_TRUE(SameBytes(goodBody.substr(9), blocks[3].data));
    }
}

TEST(MdrReader, LargestFileFits) {
    // 65535 is the most a 16-bit length can say. The 9 header bytes don't count towards it, so the
    // records hold 65544 bytes in all.
    const RawBytes body = FileHeader(3, 65535, 0, 0, 0) + Pattern(65535, 9);
    TCartridge cart;
    int at = 0;
    for (const TRecord& r : FileRecords("big", body, false)) cart.records.push_back({at++, r});
    const std::vector<TBlockView> blocks = Load(cart);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[3].data.size(), 65535u);
    EXPECT_TRUE(SameBytes(body.substr(9), blocks[3].data));
}

TEST(MdrReader, ShortImagesAndProgress) {
    const RawBytes image = TCartridge{}.Image();
    // Without the write-protect byte after the last whole sector there is no cartridge.
    for (size_t size : {size_t{0}, size_t{542}, size_t{543}, size_t{137922}}) {
        TSpectrumFile doc;
        EXPECT_EQ(LoadMDRFile(doc, image.substr(0, size), "", static_cast<int64_t>(size), nullptr), 0);
        EXPECT_EQ(doc.BlockCount(), 2) << size;
    }
    struct TCount : TProgress {
        int64_t max = -1, position = -1;
        void SetMax(int64_t m) override { max = m; }
        void SetPosition(int64_t p) override { position = p; }
    } progress;
    TCartridge cart;
    cart.records = {{7, FileRecords("a", RawBytes("print me"), true)[0]},
                    {9, FileRecords("b", RawBytes("lost"), true)[0]}};
    // This file has lost its last-record mark and is left out, but the progress still counts it: a
    // maximum of 2 for two files, and 6 blocks with only the first one's header and data.
    cart.records[1].second.last = false;
    const RawBytes two = cart.Image();
    TSpectrumFile doc;
    ASSERT_EQ(LoadMDRFile(doc, two, "", 137923, &progress), 1);
    EXPECT_EQ(progress.max, 2);
    EXPECT_EQ(progress.position, 2);
    EXPECT_EQ(doc.BlockCount(), 6);
}

TEST(MdrReader, ThroughTheLoadDispatch) {
    // The format has to be registered before the dispatch can choose it for the image.
    RegisterMdrFormat();
    TCartridge cart;
    cart.records = {{0, FileRecords("x", RawBytes("abc"), true)[0]}};
    const RawBytes image = cart.Image();
    TSpectrumFile doc;
    EXPECT_EQ(doc.LoadFromStream(image, "tape.mdr", static_cast<int64_t>(image.size()), 0x1234,
                                 nullptr, false, false, false),
              microdrivefile);
    EXPECT_EQ(doc.BlockCount(), 6);
    std::string values;
    doc.GetBlockValues(1, values);
    // The checksum 0x1234 handed to the load appears as eight hexadecimal digits, between the
    // format name and the size.
    EXPECT_EQ(values, V({"MDR", "00001234", "137923"}));
}

TEST(MdrReader, WriteProtectedFixture) {
    const auto path = test::Fixture("libspectrum/writeprotected.mdr");
    if (path.empty()) GTEST_SKIP() << "fixture absent";
    const RawBytes image = test::ReadFile(path);
    TSpectrumFile doc;
    ASSERT_EQ(LoadMDRFile(doc, image, "", static_cast<int64_t>(image.size()), nullptr), 1);
    const std::vector<TBlockView> blocks = Content(doc);
    // Only label and write protection: the cartridge holds no file that gives blocks.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].values, "");
    EXPECT_EQ(blocks[1].type, writeprotection);
    EXPECT_EQ(blocks[1].values, "Yes");
}

}  // namespace
}  // namespace vc
