// SevenUp, big-character and tile files: the readers' blocks and codes, the writers' rules, and
// files written that read back as the same maps.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "formats/screen/chxformat.h"
#include "formats/screen/sevformat.h"
#include "formats/screen/tileformat.h"
#include "screen_helpers.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::PatternBytes;

// Builds the 14 header bytes that come before the map data: the signature with its closing zero
// byte, two version bytes of which only the second varies here, then kind, frames, width and
// height as little-endian words. The frames word counts from zero, so passing 2 describes a file
// of three frames.
RawBytes SevHeader(int minor, int kind, int frames, int width, int height) {
    ByteWriter w;
    // The explicit length of 4 keeps the zero byte, which a string_view made from the bare literal
    // would drop.
    w.bytes(std::string_view("Sev\0", 4)).u8(0).u8(static_cast<uint32_t>(minor));
    w.u16le(static_cast<uint32_t>(kind)).u16le(static_cast<uint32_t>(frames));
    w.u16le(static_cast<uint32_t>(width)).u16le(static_cast<uint32_t>(height));
    return w.take();
}

// Fetches a block's values as one string and swaps the \x01 separators for bars, so that
// expectations can be written as plain text such as "20|12".
std::string Values(const TSpectrumFile& doc, int index) {
    std::string v;
    doc.GetBlockValues(index, v);
    for (char& c : v)
        if (c == '\x01') c = '|';
    return v;
}

// A picture of 20 x 12 pixels rounds up to 3 x 2 cells. A coloured map takes 9 bytes a cell, 54 in
// all, and a transparent one 8, so 48; kind 2 stores both for each frame, one after the other.
// Three frames and the format block make seven blocks.
TEST(SevFile, FramesGiveColouredAndTransparentMapsInTurn) {
    const RawBytes file = SevHeader(8, 2, 2, 20, 12) + PatternBytes(3 * (54 + 48), 1);
    TSpectrumFile doc;
    ASSERT_EQ(ReadSevFile(doc, file, "", false, true, false, static_cast<int64_t>(file.size())), 0);
    ASSERT_EQ(doc.BlockCount(), 7);
    EXPECT_EQ(Values(doc, 0), "20|12");
    for (int frame = 0; frame < 3; ++frame) {
        // Block 0 holds the format, so frame 0 owns blocks 1 and 2, frame 1 blocks 3 and 4, and
        // frame 2 blocks 5 and 6.
        const int c = 1 + frame * 2;
        EXPECT_EQ(doc.GetBlockType(c), colouredcharmap);
        EXPECT_EQ(doc.GetBlockType(c + 1), transparentcharmap);
        EXPECT_EQ(Values(doc, c), std::to_string(frame + 1) + "|3|2");
        EXPECT_EQ(doc.GetLength(c), 54);
        EXPECT_EQ(doc.GetLength(c + 1), 48);
    }
    RawBytes out;
    // Starts at the opposite of the expected result, so the check below proves that the writer
    // sets the flag itself.
    bool leftOut = true;
    ASSERT_EQ(WriteSevFile(doc, out, leftOut, false), 0);
    EXPECT_FALSE(leftOut);
    EXPECT_TRUE(test::SameBytes(file, out));
}

TEST(SevFile, ReaderCodes) {
    struct Case {
        RawBytes file;
        int code;
    };
    // The first five entries carry no map data, yet they give 3 or 4 rather than the 2 of a short
    // file: a bad header field is reported ahead of absent data. A frames word of 32 means 33
    // frames, which the writer refuses too. Kind 1 needs 9 bytes for one cell, so 8 bytes give 2.
    // Minor version 0 is accepted with kind 1 but not with kind 2.
    const Case cases[] = {
        {SevHeader(8, 1, 0, 257, 8), 4},
        {SevHeader(8, 1, 0, 8, 0), 4},
        {SevHeader(7, 1, 0, 8, 8), 3},
        {SevHeader(0, 2, 0, 8, 8), 4},
        {SevHeader(8, 1, 32, 8, 8), 4},
        {SevHeader(8, 1, 0, 8, 8) + PatternBytes(8, 1), 2},
        {RawBytes("Sev"), 2},
        {RawBytes("Sex") + SevHeader(8, 1, 0, 8, 8).substr(3), 5},
        {SevHeader(0, 1, 0, 8, 8) + PatternBytes(9, 1), 0},
    };
    for (const Case& c : cases) {
        TSpectrumFile doc;
        EXPECT_EQ(ReadSevFile(doc, c.file, "", false, true, true, static_cast<int64_t>(c.file.size())), c.code)
            << test::HexDump(c.file.substr(0, 14));
    }
}

// A document of the format block and maps in the order given: 'c' coloured, 't' transparent.
void SevDocument(TSpectrumFile& doc, const std::string& order, int width = 16, int height = 8) {
    doc.AddInfoBlock(imageformatdescription, {int64_t{width}, int64_t{height}}, false);
    // Rounds pixels up to whole cells: 16 x 8 gives 2 x 1. A width of 0 gives no cells and so an
    // empty map, which the zero width check further down uses.
    const int w = (width + 7) / 8, h = (height + 7) / 8;
    for (char kind : order) {
        const int length = w * h * (kind == 'c' ? 9 : 8);
        doc.AddBlock(kind == 'c' ? colouredcharmap : transparentcharmap, {std::string("1"), int64_t{w}, int64_t{h}},
                     PatternBytes(static_cast<size_t>(length), 7), length, -1, false);
    }
}

TEST(SevFile, WriterRefusesWhatWouldNotReadBack) {
    struct Case {
        std::string order;
        int code;
    };
    // When both kinds are equal in number, a wrong order gives 8. Two coloured maps to one
    // transparent give 13, though coloured maps alone are accepted. 33 frames give 12, and a
    // format block without maps gives 9.
    const Case cases[] = {
        {"c", 0},
        {"ctct", 0},
        {"cctt", 8},
        {std::string(33, 'c'), 12},
        {"cct", 13},
        // Alternating but not coloured first, or two coloured maps in a row: the file would read
        // back as other frames.
        {"tctc", 8},
        {"cctctt", 8},
        {"", 9},
    };
    for (const Case& c : cases) {
        TSpectrumFile doc;
        SevDocument(doc, c.order);
        RawBytes out;
        bool leftOut = false;
        ASSERT_EQ(WriteSevFile(doc, out, leftOut, false), c.code) << c.order;
        if (c.code != 0) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        TSpectrumFile back;
        ASSERT_EQ(ReadSevFile(back, out, "", false, true, false, static_cast<int64_t>(out.size())), 0) << c.order;
        ASSERT_EQ(back.BlockCount(), doc.BlockCount());
        for (int i = 1; i < doc.BlockCount(); ++i) {
            EXPECT_EQ(back.GetBlockType(i), doc.GetBlockType(i));
            EXPECT_EQ(*back.GetBlockData(i), *doc.GetBlockData(i));
        }
    }
}

TEST(SevFile, MapDataMustBeTheCellsOfTheFormat) {
    TSpectrumFile doc;
    doc.AddInfoBlock(imageformatdescription, {int64_t{16}, int64_t{8}}, false);
    // Two coloured cells need 18 bytes, so this map is one byte short.
    doc.AddBlock(colouredcharmap, {std::string("1"), int64_t{2}, int64_t{1}}, PatternBytes(17, 1), 17, -1, false);
    RawBytes out;
    bool leftOut = false;
    EXPECT_EQ(WriteSevFile(doc, out, leftOut, false), 16);
    TSpectrumFile wrongCells;
    wrongCells.AddInfoBlock(imageformatdescription, {int64_t{16}, int64_t{8}}, false);
    // 18 bytes is the right total for the format, but 1 x 2 cells is not the 2 x 1 that 16 x 8
    // pixels call for: matching the length alone is not enough.
    wrongCells.AddBlock(colouredcharmap, {std::string("1"), int64_t{1}, int64_t{2}}, PatternBytes(18, 1), 18, -1, false);
    EXPECT_EQ(WriteSevFile(wrongCells, out, leftOut, false), 16);
    TSpectrumFile noFormat;
    noFormat.AddBlock(colouredcharmap, {std::string("1"), int64_t{1}, int64_t{1}}, PatternBytes(9, 1), 9, -1, false);
    EXPECT_EQ(WriteSevFile(noFormat, out, leftOut, false), 6);
    TSpectrumFile zeroWidth;
    SevDocument(zeroWidth, "c", 0, 8);
    EXPECT_EQ(WriteSevFile(zeroWidth, out, leftOut, false), 11);
    TSpectrumFile twoFormats;
    // An empty order adds just the format block, so the second one follows it directly and gives
    // 7. In the next document a map stands between the two, which gives 10.
    SevDocument(twoFormats, "");
    twoFormats.AddInfoBlock(imageformatdescription, {int64_t{8}, int64_t{8}}, false);
    EXPECT_EQ(WriteSevFile(twoFormats, out, leftOut, false), 7);
    TSpectrumFile formatLate;
    SevDocument(formatLate, "c");
    formatLate.AddInfoBlock(imageformatdescription, {int64_t{8}, int64_t{8}}, false);
    EXPECT_EQ(WriteSevFile(formatLate, out, leftOut, false), 10);
}

// Lays out a five-byte header, a table of 256 two-byte offsets and then the definitions. Offsets
// count from the start of the file, so the first definition sits at 5 + 512 = 517. Codes not
// listed keep offset 0, which yields no map on reading.
RawBytes Chx(const std::vector<std::pair<int, RawBytes>>& definitions) {
    ByteWriter w;
    w.bytes(std::string_view("CHX\0", 4)).u8(0).fill(512, 0);
    RawBytes body;
    for (const auto& [code, definition] : definitions) {
        // The offset must be taken before the definition is appended. With a 12-byte definition
        // for code 32 and another for code 65, the words at 69 and 135 become 517 and 529.
        w.patchU16le(5 + 2 * static_cast<size_t>(code), static_cast<uint32_t>(517 + body.size()));
        body += definition;
    }
    return w.take() + body;
}

TEST(ChxFile, DefinitionsBecomeNamedMapsAndReadBack) {
    // The three leading bytes are the kind (0 coloured, 1 transparent), then width and height in
    // cells. One coloured cell needs 9 bytes, and 2 x 3 transparent cells need 48.
    const RawBytes space = test::Bytes({0, 1, 1}) + PatternBytes(9, 1);
    const RawBytes a = test::Bytes({1, 2, 3}) + PatternBytes(48, 2);
    const RawBytes file = Chx({{32, space}, {65, a}});
    TSpectrumFile doc;
    ASSERT_EQ(ReadChxFile(doc, file, "", false, static_cast<int64_t>(file.size())), 0);
    ASSERT_EQ(doc.BlockCount(), 4);
    EXPECT_EQ(doc.GetBlockType(2), colouredcharmap);
    EXPECT_EQ(Values(doc, 2), "[32]|1|1");
    EXPECT_EQ(doc.GetBlockType(3), transparentcharmap);
    EXPECT_EQ(Values(doc, 3), "A|2|3");
    RawBytes out;
    bool leftOut = true;
    ASSERT_EQ(WriteChxFile(doc, out, leftOut, false), 0);
    EXPECT_FALSE(leftOut);
    EXPECT_TRUE(test::SameBytes(file, out));
}

TEST(ChxFile, ReaderAndWriterCodes) {
    TSpectrumFile doc;
    // 516 bytes end one short of a full offset table. The cases below it are a table with no
    // definitions, an unknown kind, a width of 5 cells, and a coloured cell with one of its 9
    // bytes.
    EXPECT_EQ(ReadChxFile(doc, RawBytes(516, '\0'), "", false, 516), 2);
    EXPECT_EQ(ReadChxFile(doc, Chx({}), "", false, 517), 3);
    EXPECT_EQ(ReadChxFile(doc, Chx({{32, test::Bytes({2, 1, 1})}}), "", false, 520), 4);
    EXPECT_EQ(ReadChxFile(doc, Chx({{32, test::Bytes({0, 5, 1})}}), "", false, 520), 4);
    EXPECT_EQ(ReadChxFile(doc, Chx({{32, test::Bytes({0, 1, 1, 0})}}), "", false, 521), 2);
    RawBytes badVersion = Chx({{32, test::Bytes({0, 1, 1}) + PatternBytes(9, 1)}});
    badVersion[4] = 1;
    EXPECT_EQ(ReadChxFile(doc, badVersion, "", false, 529), 5);

    struct Case {
        std::vector<std::tuple<std::string, int, int, int>> maps;  // name, width, height, data length
        int code;
    };
    // A file needs a map for code 32, so "A" alone gives 3, while a plain space is accepted as
    // well as "[32]". A name used twice gives 8, a code beyond 255 gives 9, and a width of 5 is
    // refused as on reading.
    const Case cases[] = {
        {{{"A", 1, 1, 9}}, 3},
        {{{"[32]", 1, 1, 9}, {"A", 1, 1, 9}, {"A", 1, 1, 9}}, 8},
        {{{"[32]", 1, 1, 9}, {"[300]", 1, 1, 9}}, 9},
        {{{"[32]", 5, 1, 45}}, 7},
        // Data that is not the cells the sizes name would shift every later definition.
        {{{"[32]", 1, 1, 10}}, 7},
        {{{"[32]", 2, 1, 9}}, 7},
        {{{" ", 1, 1, 9}}, 0},
    };
    for (const Case& c : cases) {
        TSpectrumFile maps;
        for (const auto& [name, width, height, length] : c.maps)
            maps.AddBlock(colouredcharmap, {name, int64_t{width}, int64_t{height}},
                          PatternBytes(static_cast<size_t>(length), 3), length, -1, false);
        RawBytes out;
        bool leftOut = false;
        EXPECT_EQ(WriteChxFile(maps, out, leftOut, false), c.code) << std::get<0>(c.maps.back());
    }
}

// Space and 127 are written as bracketed numbers, and a code past 255 gives empty text. The way
// back reports bad text as -1, because 0 would be a code in the table.
TEST(ChxFile, CharacterNames) {
    EXPECT_EQ(ChxCharIdToText(65), "A");
    EXPECT_EQ(ChxCharIdToText(32), "[32]");
    EXPECT_EQ(ChxCharIdToText(127), "[127]");
    EXPECT_EQ(ChxCharIdToText(256), "");
    EXPECT_EQ(ChxCharIdFromText("A"), 65);
    EXPECT_EQ(ChxCharIdFromText("[200]"), 200);
    EXPECT_EQ(ChxCharIdFromText("[x]"), -1);
    EXPECT_EQ(ChxCharIdFromText("AB"), -1);
    EXPECT_EQ(ChxCharIdFromText(""), -1);
}

TEST(TileFiles, WholeTilesBecomeBlocksAndRender) {
    TSpectrumFile doc;
    // 130 bytes hold two ctiles of 64 or two btiles of 48, and a single wtile. The bytes left over
    // do not make the read fail, and tile blocks start at index 2.
    const RawBytes file = PatternBytes(130, 9);
    ASSERT_EQ(ReadTileFile(doc, file, "", false, 130, ctilefile), 0);
    ASSERT_EQ(doc.BlockCount(), 4);
    EXPECT_EQ(doc.GetBlockType(2), ctileblock);
    EXPECT_EQ(*doc.GetBlockData(3), file.substr(64, 64));
    TSpectrumFile b;
    ASSERT_EQ(ReadTileFile(b, file, "", false, 130, btilefile), 0);
    EXPECT_EQ(b.BlockCount(), 2 + 2);
    TSpectrumFile w;
    ASSERT_EQ(ReadTileFile(w, file, "", false, 130, wtilefile), 0);
    EXPECT_EQ(w.BlockCount(), 2 + 1);

    // Row 3: left half all ink, right half all paper; btile attributes by 8 x 2 cells.
    RawBytes tile(64, '\0');
    // A row is two pixel bytes, so row 3 starts at byte 6. Attributes follow the 32 pixel bytes,
    // and in a ctile each pixel byte has its own, at the same position plus 32.
    tile[6] = static_cast<char>(0xFF);
    tile[32 + 6] = 0x01;       // left half of row 3: blue ink
    tile[32 + 7] = 0x10;       // right half: red paper
    TRgbaImage image;
    ASSERT_TRUE(RenderCtile(tile, image));
    ASSERT_EQ(image.Width(), 16);
    // Paper colours sit 8 entries after the inks: 0x10 is paper 2, hence entry 10, and 0x20
    // further down is paper 4, hence entry 12.
    const TULAColors& c = SpectrumPalette().Colors;
    EXPECT_EQ(image.ColorAt(0, 3), c[1]);
    EXPECT_EQ(image.ColorAt(15, 3), c[10]);
    EXPECT_FALSE(RenderCtile(tile.substr(0, 63), image));
    // Keeps the pixels and the first 16 attribute bytes. A btile stores 8 attributes for the left
    // column and then 8 for the right, so the values left at 38 and 39 colour rows 12 to 15 and do
    // not disturb row 3.
    RawBytes btile = tile.substr(0, 48);
    btile[32 + 1] = 0x02;  // left column, rows 2-3
    btile[40 + 1] = 0x20;  // right column, rows 2-3
    ASSERT_TRUE(RenderBtile(btile, image));
    EXPECT_EQ(image.ColorAt(0, 3), c[2]);
    EXPECT_EQ(image.ColorAt(15, 3), c[12]);
    // The length must match exactly: 64 bytes are too many for a btile, just as 63 were too few
    // for a ctile.
    EXPECT_FALSE(RenderBtile(tile, image));
}

}  // namespace
}  // namespace vc
