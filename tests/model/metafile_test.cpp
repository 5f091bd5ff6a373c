// The meta file: header and entry layout, every check of the reader, the file-save leaving out of
// information blocks, relative groups, a round trip over every block type, and the clipboard payload.
#include <gtest/gtest.h>

#include <algorithm>
#include <locale>
#include <string>
#include <vector>

#include "model/blockformats.h"
#include "model/metafile.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::SameBytes;

// The value is read as signed, so a stored FF FF FF FF comes back as -1, the mark for "none" in
// several fields.
int32_t S32(const RawBytes& b, size_t at) {
    ByteReader r(b);
    r.seek(at);
    return r.s32le();
}

RawBytes Write(const TSpectrumFile& doc, bool all = true) {
    RawBytes out;
    // EXPECT and not ASSERT, because the fatal GoogleTest checks can only be used in functions
    // returning void. After a failure the caller still gets whatever was written.
    EXPECT_EQ(WriteMetaFile(doc, out, all, nullptr), 0);
    return out;
}

int Read(TSpectrumFile& doc, std::string_view data) {
    // The empty text, the 0 and the false leave out the added file information, so a document
    // holds just the blocks of the file.
    return ReadMetaFile(doc, data, std::string(), 0, false, nullptr);
}

// One entry of a meta file, built by hand.
RawBytes Entry(int type, int32_t length, int32_t pause, std::string_view values, int32_t group,
               std::string_view data = {}, std::string_view extra = {}) {
    // The fixed part takes 34 bytes: type at 0, data length at 2, pause at 6, length of the values
    // at 10, group at 14, length of the extra text at 18, then 15 zeros. The data length is
    // written as given and not taken from data, which lets the tests build entries whose lengths
    // do not match their contents.
    ByteWriter w;
    w.u16le(static_cast<uint32_t>(type))
        .u32le(static_cast<uint32_t>(length))
        .u32le(static_cast<uint32_t>(pause))
        .u32le(static_cast<uint32_t>(values.size()))
        .u32le(static_cast<uint32_t>(group))
        .u8(static_cast<uint32_t>(extra.size()))
        .fill(15, 0)
        .bytes(values)
        .bytes(data)
        .bytes(extra);
    return w.take();
}

RawBytes Header() {
    // The header comes from the writer itself, so entries built by hand always follow the header
    // it currently produces.
    TSpectrumFile empty;
    return Write(empty);
}

TEST(MetaFile, EmptyDocumentWritesTheHeaderOnly) {
    RawBytes file = Header();
    // 20 bytes of text, the byte 0x1A, four bytes of version and 16 zeros make 41. Version 1.04 is
    // stored as the whole number 104.
    ASSERT_EQ(file.size(), 41u);
    EXPECT_EQ(file.substr(0, 20), "Vellumcrag Meta File");
    EXPECT_EQ(file[20], '\x1A');
    EXPECT_EQ(S32(file, 21), 104);
    EXPECT_EQ(file.substr(25), RawBytes(16, '\0'));
    TSpectrumFile doc;
    EXPECT_EQ(Read(doc, file), 0);
    EXPECT_EQ(doc.BlockCount(), 0);
}

TEST(MetaFile, EntryLayout) {
    TSpectrumFile doc;
    doc.AddDataBlock(standardblock, RawBytes("abc"), 3, 1000, false);
    doc.SetAddress(0, 16384);
    doc.AddInfoBlock(tzxtextblock, {std::string("hi")}, false);
    RawBytes file = Write(doc);
    // The extra text holds three numbers separated by byte 1, starting with the address and ending
    // with the target length, where -1 means none. The literals are split because "\x010" would be
    // read as one longer hex escape. A block without such settings, like the second one, gets no
    // extra text at all. Stored groups start at 0, while the document counts from 1.
    RawBytes expected = Header() +
                        Entry(standardblock, 3, 1000, "", 0, "abc", "16384\x01" "0\x01-1") +
                        Entry(tzxtextblock, -1, -1, "hi", 1);
    EXPECT_TRUE(SameBytes(expected, file));

    TSpectrumFile back;
    ASSERT_EQ(Read(back, file), 0);
    ASSERT_EQ(back.BlockCount(), 2);
    EXPECT_EQ(back.GetBlockRecord(0), doc.GetBlockRecord(0));
    EXPECT_EQ(back.GetAddress(0, false), 16384);
    EXPECT_EQ(GetField(back.GetBlockRecord(0), 8, '\0'), "");  // no target length
    // An information block has no length and no data.
    EXPECT_EQ(GetField(back.GetBlockRecord(1), 5, '\0'), "");
    EXPECT_EQ(back.GetBlockData(1), nullptr);
    EXPECT_EQ(back.GetBlockRecord(1), doc.GetBlockRecord(1));
}

TEST(MetaFile, ReaderChecks) {
    const RawBytes header = Header();
    // A valid entry of 34 + 2 bytes. Put in front of a damaged one it shows that the blocks read
    // before the error are kept.
    const RawBytes good = Entry(standardblock, 2, -1, "", 0, "xy");
    RawBytes badByte20 = header;
    badByte20[20] = 0x1B;
    RawBytes badSignature = header;
    badSignature[0] = 'v';
    struct Case {
        const char* what;
        RawBytes file;
        int code;
        int blocks;
    };
    // Code 2 means the data ends too early, 4 a bad signature, 5 an unknown type or values that do
    // not fit the pattern of their type. The cuts miss by little: 33 of 34 record bytes, three of
    // four value bytes, one of two data bytes, four of six extra text bytes. A negative length and
    // one of 0x7FFFFFFF must end in code 2 as well, not in a huge read.
    const std::vector<Case> cases = {
        {"40 bytes", header.substr(0, 40), 2, 0},
        {"byte 20", badByte20, 4, 0},
        {"signature", badSignature, 4, 0},
        {"block type 294", header + good + Entry(294, 0, -1, "", 1), 5, 1},
        {"block type 65535", header + Entry(65535, 0, -1, "", 1), 5, 0},
        {"values that do not fit", header + Entry(tzxloopstartblock, -1, -1, "x", 0), 5, 0},
        {"surplus value", header + Entry(tzxtextblock, -1, -1, "a\x01" "b", 0), 5, 0},
        {"record cut", header + good + good.substr(0, 33), 2, 1},
        {"negative values length",
         header + Entry(tzxtextblock, -1, -1, "", 0).replace(10, 4, RawBytes("\xFF\xFF\xFF\xFF", 4)), 2, 0},
        {"values beyond the end", (header + Entry(tzxtextblock, -1, -1, "abcd", 0)).substr(0, 41 + 34 + 3), 2, 0},
        {"data beyond the end", (header + good).substr(0, 41 + 34 + 1), 2, 0},
        {"huge data length", header + Entry(standardblock, 0x7FFFFFFF, -1, "", 0, "x"), 2, 0},
        {"extra text beyond the end",
         (header + Entry(standardblock, 0, -1, "", 0, "", "1\x01" "0\x01-1")).substr(0, 41 + 34 + 4), 2, 0},
        {"good", header + good + good, 0, 2},
    };
    for (const Case& c : cases) {
        TSpectrumFile doc;
        EXPECT_EQ(Read(doc, c.file), c.code) << c.what;
        EXPECT_EQ(doc.BlockCount(), c.blocks) << c.what;
    }
    EXPECT_EQ(MetaFileMessage(2), "Unexpected end of file!");
    EXPECT_EQ(MetaFileMessage(4), "Bad VMF signature!");
    EXPECT_EQ(MetaFileMessage(5), "Unknown block or newer VMF version!");
    EXPECT_EQ(MetaFileMessage(6), "Internal error!");
    // Success and an unknown code both give an empty text, so an empty message alone does not
    // prove success.
    EXPECT_EQ(MetaFileMessage(0), "");
    EXPECT_EQ(MetaFileMessage(7), "");
}

TEST(MetaFile, FileSaveLeavesOutFileInformationAndStoresRelativeGroups) {
    TSpectrumFile doc;
    // AddFileTypeBlock adds two blocks, each in its own group. The last argument of AddDataBlock
    // decides whether the block joins the group before it, so the three data blocks end up in
    // groups 3, 3 and 4.
    doc.AddFileTypeBlock(wendletapefile, "1A2B3C4D", 100, true);  // groups 1 and 2
    doc.AddDataBlock(standardblock, RawBytes("a"), 1, -1, false);  // 3
    doc.AddDataBlock(standardblock, RawBytes("b"), 1, -1, true);   // 3
    doc.AddDataBlock(standardblock, RawBytes("c"), 1, -1, false);  // 4
    doc.AddInfoBlock(commonversioninfo, {std::string("1.20")}, false);
    ASSERT_EQ(doc.GetGroup(4), 4);

    RawBytes file = Write(doc, false);
    // The data blocks have one byte of data and neither values nor extra text.
    const size_t entry = 34 + 1;
    ASSERT_EQ(file.size(), 41 + 3 * entry);
    // The four bytes at the start of an entry cover the two-byte type and the lower half of the
    // length, so a length of 1 appears as 1 << 16 above the type.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(S32(file, 41 + i * entry), standardblock | 1 << 16);
    // Groups are stored relative to the first block written: 3, 3, 4 become 0, 0, 1 although two
    // blocks in front were left out. Reading them into an empty document gives 1, 1, 2.
    EXPECT_EQ(S32(file, 41 + 14), 0);
    EXPECT_EQ(S32(file, 41 + entry + 14), 0);
    EXPECT_EQ(S32(file, 41 + 2 * entry + 14), 1);

    TSpectrumFile back;
    ASSERT_EQ(Read(back, file), 0);
    ASSERT_EQ(back.BlockCount(), 3);
    EXPECT_EQ(back.GetGroup(0), 1);
    EXPECT_EQ(back.GetGroup(1), 1);
    EXPECT_EQ(back.GetGroup(2), 2);

    // The FILE TYPE of a DSK image carries its kind and is kept.
    TSpectrumFile disk;
    disk.AddInfoBlock(commonfiletypeinfo, {std::string("extended dsk")}, false);
    // This file type text names no disk image, so its block is left out while the one before it
    // stays.
    disk.AddInfoBlock(commonfiletypeinfo, {std::string("Simple tape files ")}, false);
    TSpectrumFile diskBack;
    ASSERT_EQ(Read(diskBack, Write(disk, false)), 0);
    ASSERT_EQ(diskBack.BlockCount(), 1);
    EXPECT_EQ(diskBack.GetInfoText(0), "extended dsk");
    // With all blocks nothing is left out.
    TSpectrumFile allBack;
    ASSERT_EQ(Read(allBack, Write(doc, true)), 0);
    EXPECT_EQ(allBack.BlockCount(), doc.BlockCount());
}

TEST(MetaFile, FileSaveLeavesOutDamagedFileInformationUnread) {
    TSpectrumFile doc;
    doc.AddFileTypeBlock(wendletapefile, "1A2B3C4D", 100, true);  // FILE TYPE, FILE INFO
    doc.AddInfoBlock(commonversioninfo, {std::string("1.20")}, false);
    doc.AddDataBlock(standardblock, RawBytes("a"), 1, -1, false);
    // Name and info columns that no longer fit their patterns: the values do not scan.
    doc.SetInfoText(1, "Format:?");
    doc.SetNameText(2, "Versio");
    std::string values;
    // Both damages must really stop the values from scanning; otherwise the write below would
    // succeed without proving anything.
    ASSERT_FALSE(doc.GetBlockValues(1, values));
    ASSERT_FALSE(doc.GetBlockValues(2, values));

    RawBytes file;
    // Blocks to be left out must be skipped before their values are scanned. In the other order
    // one damaged information block, which is not even stored, would make the whole save fail.
    ASSERT_EQ(WriteMetaFile(doc, file, false, nullptr), 0);
    TSpectrumFile back;
    ASSERT_EQ(Read(back, file), 0);
    ASSERT_EQ(back.BlockCount(), 1);
    EXPECT_EQ(back.GetBlockType(0), standardblock);
    // Writing every block still needs their values.
    RawBytes all;
    // Here the damaged blocks are wanted too, so the write ends with 6, the code for an internal
    // error.
    EXPECT_EQ(WriteMetaFile(doc, all, true, nullptr), 6);
}

TEST(MetaFile, NeighbouringEqualGroupsJoin) {
    // Stored groups 5, 5, 2, 2, 5: only equality between neighbours matters.
    RawBytes file = Header();
    // The third 5 has a 2 in front of it, so it opens a new group instead of rejoining the first
    // pair. Behind the existing block in group 1 the result is 2, 2, 3, 3, 4.
    for (int g : {5, 5, 2, 2, 5}) file += Entry(standardblock, 1, -1, "", g, "z");
    TSpectrumFile doc;
    doc.AddInfoBlock(tzxtextblock, {std::string("before")}, false);
    ASSERT_EQ(Read(doc, file), 0);
    std::vector<int> groups;
    for (int i = 0; i < doc.BlockCount(); ++i) groups.push_back(doc.GetGroup(i));
    EXPECT_EQ(groups, (std::vector<int>{1, 2, 2, 3, 3, 4}));
    // A first entry stored as -1 does not join the block before it.
    TSpectrumFile other;
    other.AddInfoBlock(tzxtextblock, {std::string("before")}, false);
    ASSERT_EQ(Read(other, Header() + Entry(standardblock, 1, -1, "", -1, "z")), 0);
    EXPECT_EQ(other.GetGroup(1), 2);
}

TEST(MetaFile, BlocksBeforeAnErrorStay) {
    RawBytes file = Header() + Entry(standardblock, 1, -1, "", 0, "a") + Entry(standardblock, 1, -1, "", 1, "b");
    TSpectrumFile doc;
    // The missing byte is the data of the second entry. The reader does not roll back, so a caller
    // that wants all or nothing has to drop the blocks itself.
    EXPECT_EQ(Read(doc, file.substr(0, file.size() - 1)), 2);
    EXPECT_EQ(doc.BlockCount(), 1);
}

TEST(MetaFile, DamagedFilesNeverReadOutOfBounds) {
    TSpectrumFile source;
    // The source mixes the optional parts of an entry: values with text and numbers, data, an
    // address, a negative skip and an information block without data.
    source.AddBlock(tapebyteheader, {std::string("code"), int64_t{32768}, int64_t{3}}, RawBytes(17, 'h'),
                    17, 1000, false);
    source.AddDataBlock(standardblock, RawBytes("abc"), 3, -1, true);
    source.SetAddress(1, 32768);
    source.SetSkip(1, -2);
    source.AddInfoBlock(tzxmessageblock, {std::string("m"), int64_t{5}}, false);
    const RawBytes file = Write(source);
    // A cut between entries is a shorter meta file; any other cut is one cut short.
    std::vector<size_t> boundaries = {41};
    for (int i = 0; i < source.BlockCount(); ++i) {
        TSpectrumFile part;
        part.AppendBlocksFrom(source, 0, i);
        boundaries.push_back(Write(part).size());
    }
    for (size_t cut = 0; cut < file.size(); ++cut) {
        TSpectrumFile doc;
        const bool boundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        // At a boundary nothing tells the reader that blocks are gone, as the header holds no
        // block count. There the answer is 0.
        EXPECT_EQ(Read(doc, std::string_view(file).substr(0, cut)), boundary ? 0 : 2) << cut;
    }
    // Every byte replaced by a few telling values: the reader ends with one of its codes.
    for (size_t at = 0; at < file.size(); ++at) {
        // The values aim at length and sign handling: zero, one, the largest positive byte, the
        // smallest negative one and all bits set. A byte may already have the value, in which case
        // the file is simply good.
        for (int value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            RawBytes damaged = file;
            damaged[at] = static_cast<char>(value);
            TSpectrumFile doc;
            int code = Read(doc, damaged);
            // Code 6 is not accepted here, since damaged input must not be reported as an internal
            // error.
            EXPECT_TRUE(code == 0 || code == 2 || code == 4 || code == 5) << at << " " << value;
            for (int i = 0; i < doc.BlockCount(); ++i)
                EXPECT_LE(doc.GetBlockDataString(i).size(), damaged.size());
        }
    }
}

TEST(MetaFile, AddFileInformation) {
    TSpectrumFile source;
    source.AddDataBlock(standardblock, RawBytes("abc"), 3, -1, false);
    RawBytes file = Write(source);
    TSpectrumFile doc;
    // With the flag set the reader puts three blocks in front: file type, file info made from the
    // given CRC text and size, and the version from the header. Each has a group of its own, which
    // moves the data block to group 4.
    ASSERT_EQ(ReadMetaFile(doc, file, "0BADF00D", static_cast<int64_t>(file.size()), true, nullptr), 0);
    ASSERT_EQ(doc.BlockCount(), 4);
    EXPECT_EQ(doc.GetBlockType(0), commonfiletypeinfo);
    EXPECT_EQ(doc.GetInfoText(0), "Vellumcrag meta files ");
    EXPECT_EQ(doc.GetBlockType(1), commonfileinfo);
    EXPECT_EQ(doc.GetInfoText(1), "Format:VMF,  CRC:0BADF00D,  Size:" + std::to_string(file.size()));
    EXPECT_EQ(doc.GetBlockType(2), commonversioninfo);
    EXPECT_EQ(doc.GetInfoText(2), "1.04");
    EXPECT_EQ(doc.GetBlockType(3), standardblock);
    EXPECT_EQ(doc.GetGroup(3), 4);
}

TEST(MetaFile, ProgressFollowsTheStream) {
    // Both directions report once per block, but in different units: writing counts blocks,
    // reading gives the position in the stream.
    struct Progress : TProgress {
        int64_t max = -1;
        std::vector<int64_t> positions;
        void SetMax(int64_t m) override { max = m; }
        void SetPosition(int64_t p) override { positions.push_back(p); }
    } writing, reading;
    TSpectrumFile doc;
    for (int i = 0; i < 3; ++i) doc.AddDataBlock(standardblock, RawBytes("ab"), 2, -1, false);
    RawBytes file;
    ASSERT_EQ(WriteMetaFile(doc, file, true, &writing), 0);
    EXPECT_EQ(writing.max, 2);
    EXPECT_EQ(writing.positions, (std::vector<int64_t>{1, 2, 3}));
    TSpectrumFile back;
    ASSERT_EQ(ReadMetaFile(back, file, "", 0, false, &reading), 0);
    EXPECT_EQ(reading.max, static_cast<int64_t>(file.size()));
    ASSERT_EQ(reading.positions.size(), 3u);
    // The last report must reach the maximum, or a progress bar would stop short of its end.
    EXPECT_EQ(reading.positions.back(), static_cast<int64_t>(file.size()));
}

// Arguments that fit a pattern: numbers (negative ones included) for %d, hex for %x, texts (empty
// ones and bytes above 127 included) for %s.
TBlockArgs ArgsFor(std::string_view pattern, int seed) {
    TBlockArgs args;
    // The starting point n depends on the seed and moves on with each specifier, so neighbouring
    // types begin with different samples. It indexes both tables through a remainder, so the seed
    // must not be negative.
    static const int64_t decimals[] = {-7, 0, 65535, 123, -99999};
    static const char* const texts[] = {"", "Name \xE9\xA3", "x;y", ""};
    int n = seed;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        size_t j = i + 1;
        // The specifier is the run of digits, dots and the letters d, s and x behind the percent
        // sign, and its last character gives the kind: "%2x" is a number in hex.
        while (j < pattern.size() && std::string_view(".0123456789dsx").find(pattern[j]) != std::string_view::npos)
            ++j;
        // A percent sign followed by none of these characters is plain text and takes no argument.
        if (j == i + 1) continue;
        std::string_view specifier = pattern.substr(i, j - i);
        char kind = specifier.back();
        if (kind == 'd') {
            args.emplace_back(decimals[n % 5]);
        } else if (kind == 'x') {
            // "%1x" holds one digit; "%2x" is blank-filled, so a single digit shows the fill.
            args.emplace_back(specifier == "%1x" ? int64_t{0xA} : specifier == "%2x" ? int64_t{5} : int64_t{0x3F});
        } else {
            args.emplace_back(std::string(texts[n % 4]));
        }
        ++n;
        // The loop adds one itself, so the next round starts right behind the specifier.
        i = j - 1;
    }
    return args;
}

TEST(MetaFile, RoundTripOverEveryBlockType) {
    TSpectrumFile doc;
    // One block per type. The different remainders switch the options on and off independently, so
    // many combinations come up without a table of cases.
    for (int t = 0; t < BlockTypeCount; ++t) {
        blocktypes type = static_cast<blocktypes>(t);
        TBlockArgs args = ArgsFor(BlockFormats[t], t);
        // No data and empty data are different things: type 6 has none and length -1, while type 7
        // has data of 7 % 7 = 0 bytes and length 0.
        const bool withData = t % 3 != 0;
        TBlockData data;
        int length = -1;
        if (withData) {
            data = RawBytes(static_cast<size_t>(t % 7), static_cast<char>(t));
            // The length must be taken before the data is moved into the document below.
            length = static_cast<int>(data->size());
        }
        doc.InsertBlock(-1, type, args, t % 4 == 0 ? t * 10 : -1, std::move(data), length, t % 5 == 1);
        const int i = doc.BlockCount() - 1;
        if (t % 6 == 1) doc.SetAddress(i, 16384 + t);
        // Both signs are covered: type 2 gets a skip of -3, type 10 one of 5.
        if (t % 8 == 2) doc.SetSkip(i, t % 16 == 2 ? -3 : 5);
        if (t % 9 == 3) doc.SetTargetLength(i, 6912);
        std::string values;
        // Checked per block so that a pattern that can't be scanned back is reported with its
        // type; WriteMetaFile would just return one code for the whole document.
        ASSERT_TRUE(doc.GetBlockValues(i, values)) << "type " << t << " does not scan";
    }
    RawBytes file;
    ASSERT_EQ(WriteMetaFile(doc, file, true, nullptr), 0);
    TSpectrumFile back;
    ASSERT_EQ(Read(back, file), 0);
    ASSERT_EQ(back.BlockCount(), doc.BlockCount());
    for (int i = 0; i < doc.BlockCount(); ++i) {
        // The index equals the type number, as the blocks were added in type order. Comparing
        // whole records also covers names, pauses, groups, addresses, skips and target lengths.
        EXPECT_EQ(back.GetBlockRecord(i), doc.GetBlockRecord(i)) << "type " << i;
        EXPECT_TRUE(SameBytes(doc.GetBlockDataString(i), back.GetBlockDataString(i))) << "type " << i;
    }
}

TEST(MetaFile, VersionTextIgnoresTheLocale) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The global locale now writes a decimal comma, which would turn 1.04 into "1,04" in any
    // conversion that follows it. The locale object owns the facet and deletes it.
    std::locale saved = std::locale::global(std::locale(std::locale::classic(), new Comma));
    EXPECT_EQ(MetaVersionToText(104), "1.04");
    EXPECT_EQ(MetaVersionFromText("1.04"), 104);
    // The old locale has to come back before other tests run. The two checks above are EXPECT so
    // that a failure still reaches this line.
    std::locale::global(saved);

    EXPECT_EQ(MetaVersionToText(100), "1.00");
    EXPECT_EQ(MetaVersionToText(7), "0.07");
    // The whole part is zero here, so the sign would be lost if it were taken from that part.
    EXPECT_EQ(MetaVersionToText(-5), "-0.05");
    EXPECT_EQ(MetaVersionFromText("2"), 200);
    // Blanks around the number are ignored and a third decimal is rounded: 1.045 * 100 = 104.5
    // gives 105.
    EXPECT_EQ(MetaVersionFromText(" 1.045 "), 105);
    EXPECT_EQ(MetaVersionFromText("1,04"), -1);
    EXPECT_EQ(MetaVersionFromText("abc"), -1);
    EXPECT_EQ(MetaVersionFromText(""), -1);
    // The exponent is beyond the range of a double, and this too ends in -1 instead of an
    // arbitrary number.
    EXPECT_EQ(MetaVersionFromText("1e400"), -1);
}

TEST(BlockClipboard, CopyAndPasteKeepRecords) {
    TSpectrumFile doc;
    doc.AddBlock(tapebyteheader, {std::string("code"), int64_t{32768}, int64_t{4}}, RawBytes(17, 'h'), 17,
                 1000, false);
    doc.AddDataBlock(standardblock, RawBytes("data"), 4, -1, true);
    doc.AddInfoBlock(tzxtextblock, {std::string("")}, false);
    RawBytes payload;
    ASSERT_TRUE(BuildBlockClipboardData(doc, payload));
    // The payload is a four-byte size followed by a complete meta file; the size does not count
    // its own four bytes.
    EXPECT_EQ(S32(payload, 0), static_cast<int32_t>(payload.size() - 4));
    EXPECT_EQ(payload.substr(4, 20), "Vellumcrag Meta File");

    TSpectrumFile target;
    target.AddInfoBlock(tzxtextblock, {std::string("already there")}, false);
    ASSERT_TRUE(PasteBlockClipboardData(target, payload));
    ASSERT_EQ(target.BlockCount(), 4);
    for (int i = 0; i < 3; ++i) {
        std::string expected = doc.GetBlockRecord(i);
        // Field 2 of a record is its group. The target already has a block in group 1, so pasted
        // groups move up by one, and the rest of each record must stay the same.
        SetField(expected, 2, '\0', std::to_string(doc.GetGroup(i) + 1));
        EXPECT_EQ(target.GetBlockRecord(i + 1), expected);
    }
}

TEST(BlockClipboard, BrokenPayloadsAreRefused) {
    TSpectrumFile doc;
    doc.AddDataBlock(standardblock, RawBytes("data"), 4, -1, false);
    RawBytes payload;
    ASSERT_TRUE(BuildBlockClipboardData(doc, payload));

    TScriptedUserInterface ui;
    // The scope routes messages to ui, which is declared first and so outlives it.
    TUserInterfaceScope scope(ui);
    RawBytes tooLong = payload;
    // The size now claims one byte more than the payload has.
    tooLong[0] = static_cast<char>(tooLong[0] + 1);
    RawBytes negative = payload;
    negative.replace(0, 4, "\xFF\xFF\xFF\xFF");
    // Here the size is right, 0x29 = 41, but the content is no meta file. The explicit length is
    // needed because the zero bytes would end a plain literal.
    RawBytes notMeta = RawBytes("\x29\0\0\0", 4) + RawBytes(41, 'x');
    // The size is right again, 0x20 = 28 + 4 = 32, yet a header needs 41 bytes. The reader itself
    // has to notice the early end.
    RawBytes cut = RawBytes("\x20\0\0\0", 4) + Header().substr(0, 28) + RawBytes(4, '\0');
    for (const RawBytes& bad : {tooLong, negative, RawBytes("\x01\0", 2), RawBytes()}) {
        TSpectrumFile target;
        EXPECT_FALSE(PasteBlockClipboardData(target, bad));
        EXPECT_EQ(target.BlockCount(), 0);
    }
    // A payload whose size does not fit is refused silently. Once the size is right, an error of
    // the meta file reader is shown to the user, as the two pastes below prove.
    EXPECT_TRUE(ui.messages.empty());
    TSpectrumFile target;
    EXPECT_FALSE(PasteBlockClipboardData(target, notMeta));
    EXPECT_FALSE(PasteBlockClipboardData(target, cut));
    EXPECT_EQ(target.BlockCount(), 0);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Bad VMF signature!", "Unexpected end of file!"}));
}

TEST(BlockClipboard, APayloadWithoutBlocksPastesNothing) {
    TSpectrumFile empty;
    RawBytes payload;
    ASSERT_TRUE(BuildBlockClipboardData(empty, payload));
    EXPECT_EQ(payload.size(), 4 + MetaFileHeaderSize);
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    TSpectrumFile target;
    target.AddDataBlock(standardblock, RawBytes("x"), 1, -1, false);
    // Adding a block may mark the document as changed, so the mark is cleared to show that the
    // paste does not set it.
    target.SetModified(false);
    // The payload is valid, so no message appears; false just tells the caller that nothing was
    // added.
    EXPECT_FALSE(PasteBlockClipboardData(target, payload));
    EXPECT_EQ(target.BlockCount(), 1);
    EXPECT_FALSE(target.Modified);
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace vc
