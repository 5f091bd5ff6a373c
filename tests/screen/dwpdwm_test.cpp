// The picture editor's pictures and maps: parsing codes, drawing, text written from a picture and
// from a screen, and maps read into blocks and written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/screen/dwmformat.h"
#include "formats/screen/dwpformat.h"
#include "formats/screen/scrformat.h"
#include "screen_helpers.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// Puts the title, the pixel rows, the attributes and the palette in order with a blank line
// between the sections. The sections have no names, so a palette given without attributes would
// land in their place. The plain title is used even with a palette or another attribute height,
// and the parser accepts that.
TStringList Picture(const std::vector<std::string>& pixels, const std::vector<std::string>& attributes,
                    const std::vector<std::string>& palette = {}) {
    TStringList lines{"Dapplewisp image", ""};
    lines.insert(lines.end(), pixels.begin(), pixels.end());
    if (!attributes.empty()) {
        lines.emplace_back();
        lines.insert(lines.end(), attributes.begin(), attributes.end());
    }
    if (!palette.empty()) {
        lines.emplace_back();
        lines.insert(lines.end(), palette.begin(), palette.end());
    }
    return lines;
}

std::vector<std::string> Rows(int count, const std::string& row) { return std::vector<std::string>(static_cast<size_t>(count), row); }

// Drops the parsed picture and returns just the code, for tests that ask only whether the text is
// accepted.
int Parse(const TStringList& lines) {
    TDwpPicture picture;
    return ParseDwpPicture(lines, picture);
}

// The attribute height is not written in the text; it follows from pixel rows divided by attribute
// rows. 12 rows over 3 give 4, which is allowed, while 12 over 1 give 12 and 8 over 3 do not
// divide, so both give 4 as an error code.
TEST(DwpPicture, ParseCodes) {
    EXPECT_EQ(Parse({"Some picture", "", "0101"}), 3);
    EXPECT_EQ(Parse(Picture({std::string(16, '0'), std::string(15, '0')}, {})), 5);
    // Both rows have the same length, but their transparent margins differ: two columns on each
    // side against one and three. The margins must line up from row to row.
    EXPECT_EQ(Parse(Picture({"**0101**", "*0101***"}, {})), 8);
    EXPECT_EQ(Parse(Picture({"*01x1***"}, {})), 6);
    EXPECT_EQ(Parse(Picture(Rows(8, std::string(16, '1')), {"07 38"})), 0);
    EXPECT_EQ(Parse(Picture(Rows(8, std::string(16, '1')), Rows(3, "07 38"))), 4);
    EXPECT_EQ(Parse(Picture(Rows(12, "01010101"), Rows(3, "07"))), 0);
    EXPECT_EQ(Parse(Picture(Rows(12, "01010101"), Rows(1, "07"))), 4);
    EXPECT_EQ(Parse(Picture(Rows(8, "01010101"), {"07 38"})), 4);
    // Attribute rows of unequal length have a code of their own, apart from the 4 given when even
    // rows do not fit the picture's width.
    EXPECT_EQ(Parse(Picture(Rows(8, "01010101"), {"07", "38 1"})), 7);
    EXPECT_EQ(Parse(Picture(Rows(8, "01010101"), {"07"}, {std::string("00 ") + "11"})), 10);
    std::string palette;
    // 63 values are one short of a palette. The last check adds the 64th on a line of its own and
    // as a single digit, so a palette may run over several lines.
    for (int i = 0; i < 63; ++i) palette += "1F ";
    EXPECT_EQ(Parse(Picture(Rows(8, "01010101"), {"07"}, {palette})), 10);
    EXPECT_EQ(Parse(Picture(Rows(8, "01010101"), {"07"}, {palette, "2"})), 0);
}

// Pixel rows that are not the attribute rows times a height would draw from attributes that are
// not there: 12 rows over 5 attribute rows is refused, not taken as height 2.
TEST(DwpPicture, HeightMustBeWholeAttributeRows) {
    EXPECT_EQ(Parse(Picture(Rows(12, "01010101"), Rows(5, "07"))), 4);
    EXPECT_EQ(Parse(Picture(Rows(10, "01010101"), Rows(5, "07"))), 0);
    TDwpPicture picture;
    ASSERT_EQ(ParseDwpPicture(Picture(Rows(10, "01010101"), Rows(5, "07")), picture), 0);
    EXPECT_EQ(picture.attributeHeight, 2);
}

// Values are separated by spaces and may have one or two significant digits in either case. An
// empty row is a success that gives no bytes, so callers have to check the count themselves.
TEST(DwpPicture, HexRowsStopAtAByte) {
    RawBytes bytes;
    ASSERT_TRUE(ParseHexByteRow("0A 1f", bytes));
    EXPECT_EQ(bytes, test::Bytes({10, 31}));
    EXPECT_FALSE(ParseHexByteRow("100", bytes));
    EXPECT_FALSE(ParseHexByteRow("G1", bytes));
    ASSERT_TRUE(ParseHexByteRow("", bytes));
    EXPECT_TRUE(bytes.empty());
    // Leading zeros are fine; a value never grows past 255, however many digits follow.
    ASSERT_TRUE(ParseHexByteRow("0000000000000000000FF  1", bytes));
    EXPECT_EQ(bytes, test::Bytes({255, 1}));
    // The low bits of this number are FF, so a parser that let its total wrap round would take it
    // for 255. The run of F digits below would likewise wrap to all ones.
    EXPECT_FALSE(ParseHexByteRow("10000000000000000000FF", bytes));
    EXPECT_FALSE(ParseHexByteRow("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", bytes));
}

TEST(DwpPicture, RenderUsesItsOwnOrTheDefaultColours) {
    TRgbaImage image;
    bool noAttributes = true;
    int height = 0;
    // A transparent margin parses but does not draw.
    EXPECT_EQ(Parse(Picture(Rows(8, "*0101010"), {})), 0);
    // Drawing is stricter than parsing: a transparent margin, or a picture without attributes,
    // gives 1 here although the margin alone parses with 0.
    EXPECT_EQ(RenderDwpPicture(Picture(Rows(8, "*0101010"), {"07"}), image, noAttributes, nullptr, height, false), 1);
    EXPECT_EQ(RenderDwpPicture(Picture(Rows(8, "01010101"), {}), image, noAttributes, nullptr, height, false), 1);

    TULAColorPalette& global = SpectrumPalette();
    global.SetEntry(1, 0xFF);  // the user changed the palette: the picture does not follow
    TULAColors used{};
    // 39 in hexadecimal is ink 1 on paper 7. The set pixel takes entry 1 and the clear one entry 8
    // + 7 = 15, both from the default colours and not from the palette changed above.
    ASSERT_EQ(RenderDwpPicture(Picture(Rows(8, "10000000"), {"39"}), image, noAttributes, &used, height, false), 0);
    EXPECT_EQ(image.ColorAt(0, 0), DefaultULAColors[1]);
    EXPECT_EQ(image.ColorAt(1, 0), DefaultULAColors[15]);
    EXPECT_EQ(height, 8);
    // The palette is shared by the whole program, so the change has to be undone before other
    // tests draw with it.
    global.Reset();

    std::string palette;
    // A palette byte holds three bits of green, three of red and two of blue. E0 is therefore full
    // green, and it goes into entry 1 because the attribute's ink is 1.
    for (int i = 0; i < 64; ++i) palette += (i == 1 ? "E0 " : "00 ");
    ASSERT_EQ(RenderDwpPicture(Picture(Rows(8, "10000000"), {"39"}, {palette}), image, noAttributes, &used,
                               height, false),
              0);
    EXPECT_EQ(image.ColorAt(0, 0), MakeColor(0, 224, 0));
}

TEST(DwpPicture, TextOfAScreenPicture) {
    TMonoBitmap bitmap;
    bitmap.SetSize(256, 192);
    bitmap.SetBlack(3, 0, true);
    const RawBytes attributes = test::PatternBytes(768, 1);
    TStringList lines;
    ASSERT_EQ(DwpPictureToText(bitmap, attributes, 0, 0, 0, 0, true, nullptr, lines, false), 0);
    ASSERT_EQ(lines.size(), 2u + 192 + 1 + 24);
    EXPECT_EQ(lines[0], "Dapplewisp image");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].substr(0, 5), "00010");
    EXPECT_EQ(lines[194], "");
    char first[3];
    // The cast stops a byte above 7F from being sign-extended and printed with more than two
    // digits, which would not fit the three-character buffer.
    std::snprintf(first, sizeof first, "%02X", static_cast<uint8_t>(attributes[0]));
    EXPECT_EQ(lines[195].substr(0, 3), std::string(first) + " ");
    // 32 values of two digits with one space between them make 95 characters, so no space trails
    // at the end of the row.
    EXPECT_EQ(lines[195].size(), 32u * 3 - 1);
    TDwpPicture back;
    ASSERT_EQ(ParseDwpPicture(lines, back), 0);
    EXPECT_EQ(back.bitmap, bitmap);
    EXPECT_EQ(back.attributes, attributes);

    // Attributes that cover no whole number of rows at any height are refused rather than written
    // as fewer attribute rows than the picture needs.
    TMonoBitmap twelve;
    twelve.SetSize(256, 12);
    // 256 pixels need 32 attributes a row. 32 bytes are one row for 12 pixel rows, a height that
    // is refused; 96 bytes are three rows of height 4, which is written under the extended title.
    EXPECT_EQ(DwpPictureToText(twelve, RawBytes(32, '\0'), 0, 0, 0, 0, true, nullptr, lines, false), 4);
    EXPECT_EQ(DwpPictureToText(twelve, RawBytes(96, '\0'), 0, 0, 0, 0, true, nullptr, lines, false), 0);
    EXPECT_EQ(lines[0], "Dapplewisp extended image");
}

TEST(DwpPicture, WriterKeepsAPictureBlockOrConvertsTheScreen) {
    RawBytes out;
    int used = 0;
    bool skipped = false;
    {
        // Neither block is a standard screen or an editor picture, so there is nothing to write.
        TSpectrumFile doc;
        doc.AddDataBlock(timexhiresscreensblock, test::PatternBytes(12289, 1), 12289, -1, false);
        doc.AddDataBlock(standardblock, test::PatternBytes(12289, 1), 12289, -1, false);
        EXPECT_EQ(WriteDwpFile(0, doc, out, used, false, skipped), 11);
    }
    {
        TSpectrumFile doc;
        doc.AddDataBlock(screensblock, test::PatternBytes(6912, 1), 6912, -1, false);
        doc.AddBlock(tzxpictureblock, {std::string("DWP-picture"), std::string("DWP")}, RawBytes("text"), 4, -1,
                     false);
        // The picture block wins over the screen that comes before it. Its data is copied without
        // being parsed, since "text" would not pass as a picture, and the block's index is
        // returned in used.
        ASSERT_EQ(WriteDwpFile(0, doc, out, used, false, skipped), 0);
        EXPECT_EQ(out, "text");
        EXPECT_EQ(used, 1);
    }
    {
        const RawBytes screen = test::PatternBytes(6912, 8);
        TSpectrumFile doc;
        doc.AddDataBlock(screensblock, screen, 6912, -1, false);
        doc.AddDataBlock(ulapluspalette, test::PaletteBytes(), 64, -1, true);
        ASSERT_EQ(WriteDwpFile(0, doc, out, used, false, skipped), 0);
        // -1 tells the caller that the text was converted from a screen and not taken from a
        // picture block.
        EXPECT_EQ(used, -1);
        TStringList lines;
        LoadTextLines(out, lines);
        EXPECT_EQ(lines[0], "Dapplewisp extended image");
        TRgbaImage drawn, reference;
        bool noAttributes = false;
        int height = 0;
        TULAColors colors{};
        // The text is drawn and compared with the screen drawn directly in the same palette, so
        // pixels, attributes and colours all have to survive the conversion.
        ASSERT_EQ(RenderDwpPicture(lines, drawn, noAttributes, &colors, height, false), 0);
        uint8_t palette[64];
        for (int i = 0; i < 64; ++i) palette[i] = static_cast<uint8_t>(test::PaletteBytes()[i]);
        TULAColors fromFile{};
        SpectrumPalette().ColorsFromBytes(fromFile, palette);
        ASSERT_TRUE(RenderStandardScreen(std::string_view(screen).substr(0, 6144),
                                         std::string_view(screen).substr(6144), reference, fromFile));
        EXPECT_TRUE(drawn == reference);
    }
    // The literal is split after \x01 because a hexadecimal escape takes in as many hex digits as
    // follow, and the d of "dwp" is one. Case is ignored. With the last argument true both fields
    // must match; with false the second is enough.
    EXPECT_TRUE(IsDwpPictureBlock(tzxpictureblock, "dwp-Picture\x01" "dwp", true));
    EXPECT_FALSE(IsDwpPictureBlock(tzxpictureblock, "GIF-picture\x01" "DWP", true));
    EXPECT_TRUE(IsDwpPictureBlock(tzxpictureblock, "GIF-picture\x01" "DWP", false));
    EXPECT_FALSE(IsDwpPictureBlock(screensblock, "DWP-picture\x01" "DWP", true));
}

// A base of 32 x 16 pixels (4 x 2 cells of 8 rows) and one 8 x 8 element.
TStringList Base() { return Picture(Rows(16, std::string(32, '0')), Rows(2, "38 38 38 38")); }
// One cell wide, in ink throughout. Element(8, 1) is still 8 x 8 pixels but has an attribute for
// each row, so it differs from the base in attribute height alone.
TStringList Element(int attributeRows = 1, int rowsPerAttribute = 8) {
    return Picture(Rows(attributeRows * rowsPerAttribute, "11111111"), Rows(attributeRows, "07"));
}

// Takes a list of pairs and not a keyed map, because the tests depend on the order of the sections
// and on headers that occur twice.
TStringList Map(const std::vector<std::pair<std::string, TStringList>>& sections) {
    TStringList lines;
    for (const auto& [header, body] : sections) {
        lines.push_back(header);
        lines.insert(lines.end(), body.begin(), body.end());
    }
    return lines;
}

int ParseMap(const TStringList& lines) {
    TDwpPicture base;
    return ParseDwmMap(lines, base, nullptr, false);
}

// A map is one base picture first, then pairs of positions and element. An element without
// positions gives 30, and positions not followed by an element give 33, whether another section or
// the end of the text comes next.
TEST(DwmMap, SectionCodes) {
    EXPECT_EQ(ParseMap({"no header", "at all"}), 29);
    EXPECT_EQ(ParseMap(Map({{"[Map positions]", {"(0,0)"}}})), 32);
    EXPECT_EQ(ParseMap(Map({{"[Base DWP picture]", Base()}, {"[Base DWP picture]", Base()}})), 28);
    EXPECT_EQ(ParseMap(Map({{"[Base DWP picture]", Base()}, {"[Map positions]", {"(0,0)"}},
                            {"[Map positions]", {"(0,0)"}}})),
              33);
    EXPECT_EQ(ParseMap(Map({{"[Base DWP picture]", Base()}, {"[Map DWP picture]", Element()}})), 30);
    EXPECT_EQ(ParseMap(Map({{"[Base DWP picture]", Base()}, {"[Other]", {}}})), 27);
    // The end marker stops the reading, so the unknown header behind it is not reported, while the
    // case above gives 27 for the same header.
    EXPECT_EQ(ParseMap(Map({{"[Base DWP picture]", Base()}, {"[End of file]", {}}, {"[Other]", {}}})), 0);
    EXPECT_EQ(ParseMap(Map({{"[Base DWP picture]", Base()}, {"[Map positions]", {"(0,0)"}}})), 33);
    EXPECT_EQ(ParseMap(Map({{"[base dwp PICTURE]", Base()}})), 0);
}

TEST(DwmMap, PositionsAndElementRules) {
    std::vector<TMapPoint> points;
    // Spaces inside a pair are accepted, and the points keep the order of the text. Formatting
    // writes them back without spaces.
    ASSERT_TRUE(ParseMapPositions({"(8, 16),(0,0)"}, points));
    EXPECT_EQ(points, (std::vector<TMapPoint>{{8, 16}, {0, 0}}));
    EXPECT_EQ(FormatMapPositions(points), "(8,16),(0,0)");
    EXPECT_FALSE(ParseMapPositions({"(8,16"}, points));
    EXPECT_FALSE(ParseMapPositions({"(8;16)"}, points));
    EXPECT_FALSE(ParseMapPositions({"(1,2,3)"}, points));
    // Text with no parentheses is a valid, empty list, not an error.
    ASSERT_TRUE(ParseMapPositions({"none"}, points));
    EXPECT_TRUE(points.empty());

    // Places one element on the common base, so each check below varies only the positions or the
    // element.
    auto placed = [](const std::string& positions, const TStringList& element) {
        return ParseMap(Map({{"[Base DWP picture]", Base()}, {"[Map positions]", {positions}},
                             {"[Map DWP picture]", element}}));
    };
    EXPECT_EQ(placed("(8,8)", Element()), 0);
    // x must be a multiple of 8 and y a multiple of the attribute height, here also 8. (32,0) and
    // (0,16) meet that rule but start just outside the 32 x 16 base, and share the code.
    EXPECT_EQ(placed("(4,0)", Element()), 36);
    EXPECT_EQ(placed("(0,3)", Element()), 36);
    EXPECT_EQ(placed("(32,0)", Element()), 36);
    EXPECT_EQ(placed("(0,16)", Element()), 36);
    // Positions that hold no point count as none at all: the element gives 30, as it does without
    // a positions section.
    EXPECT_EQ(placed("", Element()), 30);
    EXPECT_EQ(placed("(0,0)", Element(8, 1)), 34);
    EXPECT_EQ(placed("(0,0)", Picture(Rows(8, "*1111111"), {"07"})), 14);
    // An element's own faults get codes apart from those of a plain picture: uneven rows give 18
    // here, but 5 when the picture is parsed by itself.
    EXPECT_EQ(placed("(0,0)", Picture({"11111111", "1111111"}, {"07"})), 18);
    std::string palette;
    for (int i = 0; i < 64; ++i) palette += "01 ";
    // The palette is complete and would be fine in a picture, but an element may not bring one to
    // a base that has none.
    EXPECT_EQ(placed("(0,0)", Picture(Rows(8, "11111111"), {"07"}, {palette})), 35);
}

TEST(DwmMap, ElementsAreDrawnInPlace) {
    // The element covers columns 8 to 15 of rows 8 to 15, and columns 24 to 31 of rows 0 to 7. The
    // pixel checked at (16,8) lies just right of the first copy and must still show the base.
    const TStringList map = Map({{"[Base DWP picture]", Base()}, {"[Map positions]", {"(8,8),(24,0)"}},
                                 {"[Map DWP picture]", Element()}});
    TRgbaImage image;
    int height = 0;
    ASSERT_EQ(RenderDwmMap(map, image, false, nullptr, height), 0);
    ASSERT_EQ(image.Width(), 32);
    ASSERT_EQ(image.Height(), 16);
    // Attribute 07: white ink, black paper; the element's pixels are all ink.
    EXPECT_EQ(image.ColorAt(8, 8), DefaultULAColors[7]);
    EXPECT_EQ(image.ColorAt(24, 0), DefaultULAColors[7]);
    // The base: 38 gives white paper; its pixels are all paper.
    EXPECT_EQ(image.ColorAt(0, 0), DefaultULAColors[15]);
    EXPECT_EQ(image.ColorAt(16, 8), DefaultULAColors[15]);
}

TEST(DwmMap, ReadGivesBlocksThatWriteTheSameSections) {
    // Built with the exact line ends and blank lines the writer uses, since the result is compared
    // byte for byte at the end.
    RawBytes text = "[Base DWP picture]\r\n" + SaveTextLines(Base());
    for (const char* positions : {"(0,0)", "(8,8),(16,0)"})
        text += "[Map positions]\r\n\r\n" + std::string(positions) + "\r\n\r\n[Map DWP picture]\r\n" +
                SaveTextLines(Element());
    TSpectrumFile doc;
    ASSERT_EQ(ReadDwmFile(doc, text, "", false, static_cast<int64_t>(text.size())), 0);
    // Two information blocks come first, then the base, then a positions block before each
    // element. Index 5 is therefore the second positions block.
    const std::vector<blocktypes> types = {commonfiletypeinfo, commonfileinfo, tzxpictureblock, mappositiondata,
                                           tzxpictureblock, mappositiondata, tzxpictureblock};
    ASSERT_EQ(doc.BlockCount(), static_cast<int>(types.size()));
    for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(doc.GetBlockType(static_cast<int>(i)), types[i]);
    std::string values;
    doc.GetBlockValues(5, values);
    EXPECT_EQ(values, "(8,8),(16,0)");
    // The block holds the picture's text alone; the writer puts the section header back.
    EXPECT_EQ(*doc.GetBlockData(2), SaveTextLines(Base()));
    RawBytes out;
    bool skipped = false;
    ASSERT_EQ(WriteDwmFile(doc, out, skipped, false), 0);
    EXPECT_TRUE(test::SameBytes(text, out));
}

TEST(DwmMap, WriterNeedsPositionAndPictureEditorPictureBlocks) {
    RawBytes out;
    bool skipped = false;
    auto base = [](TSpectrumFile& doc) {
        doc.AddBlock(tzxpictureblock, {std::string("DWP-picture"), std::string("DWP")}, SaveTextLines(Base()),
                     static_cast<int>(SaveTextLines(Base()).size()), -1, false);
    };
    {
        TSpectrumFile doc;
        base(doc);
        doc.AddInfoBlock(tzxtextblock, {std::string("note")}, false);
        // The block after the base has to be a positions block. The code is the one the parser
        // gives for an element without positions, and the 33 in the next case also matches the
        // parser's.
        EXPECT_EQ(WriteDwmFile(doc, out, skipped, false), 30);
    }
    {
        TSpectrumFile doc;
        base(doc);
        doc.AddInfoBlock(mappositiondata, {std::string("(0,0)")}, false);
        EXPECT_EQ(WriteDwmFile(doc, out, skipped, false), 33);
    }
    {
        // A GIF element is an error of its own, not the document's screen converted in its place.
        TSpectrumFile doc;
        // The screen could be converted to an editor picture, which makes it a tempting substitute
        // for the GIF; code 15 shows that the writer looks at the element's own block.
        doc.AddDataBlock(screensblock, test::PatternBytes(6912, 1), 6912, -1, false);
        base(doc);
        doc.AddInfoBlock(mappositiondata, {std::string("(0,0)")}, false);
        doc.AddBlock(tzxpictureblock, {std::string("GIF-picture"), std::string("GIF")}, RawBytes("GIF89a"), 6, -1,
                     false);
        EXPECT_EQ(WriteDwmFile(doc, out, skipped, false), 15);
    }
}

}  // namespace
}  // namespace vc
