// CHX glyphs, character maps and tiles, archive members put into the temporary folder, the pattern
// editor and the ULAplus palette editor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "controls/colourgrids.h"
#include "dialogs/composersubforms.h"
#include "formats/screen/spectrumcolors.h"
#include "model/textfields.h"
#include "model/userinterface.h"
#include "quillmere/tools/charactergrid.h"
#include "quillmere/tools/chxglyphs.h"
#include "quillmere/tools/docadditions.h"
#include "quillmere/tools/patterneditor.h"
#include "quillmere/tools/ulapaletteeditor.h"
#include "suite/archive/archivefile.h"
#include "support/archivewriter.h"

namespace vc::quill {
namespace {

// A CHX font with the space (1 x 1 transparent), "A" (2 x 1 coloured) and, when asked, a broken "B".
std::string Chx(bool withA = true, int widthOfB = 0) {
    // Five header bytes and a table of 256 two-byte offsets put the first glyph at 5 + 512 = 517.
    // The literal needs its explicit length, because the zero bytes in it would otherwise end the
    // string early.
    std::string d("CHX\0\0", 5);
    d.resize(517, '\0');
    // Stores the present end of the data as the offset of the code, low byte first, so it must run
    // just before the glyph is appended. The space lands at 517 (bytes 05 02) and takes 11 bytes,
    // which puts "A" at 528 (bytes 10 02).
    auto put = [&](int code) {
        const size_t at = d.size();
        d[5 + code * 2] = static_cast<char>(at & 0xFF);
        d[6 + code * 2] = static_cast<char>(at >> 8);
    };
    // The space is not optional like the other two glyphs: a font whose table has no offset for it
    // is refused as a whole, and it is the glyph that stands in for missing codes.
    put(32);
    // A glyph starts with its kind, width and height. Kind 1 is transparent and has 8 bitmap bytes
    // for each cell.
    d += std::string("\x01\x01\x01", 3) + std::string(8, '\0');
    if (withA) {
        put('A');
        // Kind 0 is coloured: an attribute byte follows the 8 bitmap bytes of each cell, so 2 x 1
        // cells take 18 bytes.
        d += std::string("\x00\x02\x01", 3);
        for (int c = 0; c < 2; ++c) d += std::string(8, '\xFF') + static_cast<char>(c == 0 ? 0x42 : 0x0A);  // BRIGHT red on black; red on blue
    }
    if (widthOfB) {
        put('B');
        // Eight cells of data follow whatever width is asked for. A width of 5 needs only 40 of
        // these 64 bytes, so its refusal comes from the width and not from a lack of data.
        d += std::string("\x01", 1) + static_cast<char>(widthOfB) + '\x01' + std::string(8 * 8, '\xFF');
    }
    return d;
}

TEST(ChxGlyphs, ValidityAndGlyphs) {
    EXPECT_TRUE(IsValidChxData(Chx()));
    EXPECT_FALSE(IsValidChxData(Chx().substr(0, 516)));
    std::string big(516, '\0');
    big.replace(0, 5, std::string("CHX\0\0", 5));
    // Gives the space an offset other than zero, so that a missing space cannot be what makes
    // these 516 bytes invalid.
    big[5 + 64] = 1;
    EXPECT_FALSE(IsValidChxData(big)) << "516 bytes are invalid whatever they hold";
    std::string noSpace = Chx();
    // An offset of zero means that the code has no glyph; both bytes have to be cleared.
    noSpace[5 + 64] = noSpace[6 + 64] = 0;
    EXPECT_FALSE(IsValidChxData(noSpace));
    std::string version = Chx();
    version[4] = 1;
    EXPECT_FALSE(IsValidChxData(version));

    TChxGlyph g;
    ASSERT_TRUE(GetChxGlyph(Chx(), 'A', false, g));
    EXPECT_EQ(g.width, 2);
    EXPECT_EQ(g.height, 1);
    // Two cells of 9 bytes. The cells point into the font's own bytes, and the temporary font is
    // gone after the call above, so only their size is looked at here.
    EXPECT_EQ(g.cells.size(), 18u);
    // The third argument decides what a code without a glyph gives: false reports failure, true
    // falls back to the space.
    EXPECT_FALSE(GetChxGlyph(Chx(), 'Z', false, g));
    ASSERT_TRUE(GetChxGlyph(Chx(), 'Z', true, g));  // the space stands in
    EXPECT_TRUE(g.Transparent());
    // A width of 5 is refused and the character skipped when drawing.
    EXPECT_FALSE(GetChxGlyph(Chx(true, 5), 'B', false, g));
    int w = 0, h = 0;
    // The refused "B" adds no width: 2 + 0 + 2 = 4 cells, which the drawing below turns into 32
    // pixels.
    ASSERT_TRUE(MeasureChxText(Chx(true, 5), "ABA", false, w, h));
    EXPECT_EQ(w, 4);
    QImage image;
    ASSERT_TRUE(DrawChxText(image, Chx(true, 5), "ABA", false, Qt::black, Qt::white));
    EXPECT_EQ(image.size(), QSize(32, 8));
    // A glyph whose cells run past the data is refused.
    const std::string cut = Chx().substr(0, Chx().size() - 1);
    // "A" is the last glyph and ends exactly with the data at byte 549, so one byte less takes
    // away the attribute of its second cell.
    EXPECT_FALSE(GetChxGlyph(cut, 'A', false, g));
    // Offsets into or past the end never read outside the data.
    std::string hostile = Chx();
    // Both bytes at FF give the offset 65535, far beyond the 549 bytes of the font.
    hostile[5 + 'C' * 2] = static_cast<char>(0xFF);
    hostile[6 + 'C' * 2] = static_cast<char>(0xFF);
    EXPECT_FALSE(GetChxGlyph(hostile, 'C', false, g));
}

TEST(ChxGlyphs, DrawingTakesTheAttributeColoursAndTheSpaceForMissingCodes) {
    QImage image;
    ASSERT_TRUE(DrawChxText(image, Chx(false), "A", false, Qt::black, Qt::white));
    EXPECT_EQ(image.size(), QSize(8, 8)) << "the space's glyph in place of A";
    ASSERT_TRUE(DrawChxText(image, Chx(), "A", false, Qt::black, Qt::white));
    ASSERT_EQ(image.size(), QSize(16, 8));
    // Both cells are solid ink, so each of their pixels shows the ink colour. 0x42 is 64 + 2,
    // BRIGHT with ink 2; 0x0A is 8 + 2, paper 1 with ink 2. The second cell starts at pixel 8.
    int ink = 0, paper = 0;
    AttributeToPaletteIndexes(0x42, ink, paper);
    EXPECT_EQ(QColor(image.pixel(0, 0)), PaletteColour(ink));
    AttributeToPaletteIndexes(0x0A, ink, paper);
    EXPECT_EQ(QColor(image.pixel(8, 0)), PaletteColour(ink));
    // With this flag set the attributes in the glyph are ignored and the colours passed in are
    // used, so the same pixel is now black.
    ASSERT_TRUE(DrawChxText(image, Chx(), "A", true, Qt::black, Qt::white));
    EXPECT_EQ(QColor(image.pixel(8, 0)), QColor(Qt::black));
    EXPECT_FALSE(DrawChxText(image, Chx().substr(0, 516), "A", false, Qt::black, Qt::white));

    // An 8x8 set of the wrong size only sizes the image.
    std::string font(2048, '\0');
    // Sets just the leftmost pixel in the top row of "x". The second "x" of the text starts at
    // pixel 8, which is therefore the one to look at.
    font['x' * 8] = static_cast<char>(0x80);
    DrawTextWithFont(image, font, "xx", Qt::black, Qt::white);
    EXPECT_EQ(image.size(), QSize(16, 8));
    EXPECT_EQ(QColor(image.pixel(8, 0)), QColor(Qt::black));
    // One byte short of 256 characters of 8 bytes: the image still gets its 16 x 8 pixels, but no
    // dot is drawn and pixel 8 keeps the background.
    DrawTextWithFont(image, font.substr(0, 2047), "xx", Qt::black, Qt::white);
    EXPECT_EQ(image.size(), QSize(16, 8));
    EXPECT_EQ(QColor(image.pixel(8, 0)), QColor(Qt::white));
}

TEST(DocumentAdditions, CharMapToggleAndTiles) {
    TSpectrumFile doc;
    std::string map;
    // A coloured map holds 9 bytes for each character, the bitmap and then its attribute: two
    // characters make 18 bytes.
    for (int i = 0; i < 2; ++i) map += std::string(8, static_cast<char>(i + 1)) + '\x07';
    doc.AddDataBlock(colouredcharmap, map, 18, -1, false);
    doc.AddDataBlock(standardblock, RawBytes(20, 'x'), 20, -1, false);
    // Going to the transparent kind drops the attribute of each character, 18 - 2 = 16 bytes, and
    // keeps the bitmaps in their order.
    ASSERT_TRUE(ToggleCharMapKind(doc, 0));
    EXPECT_EQ(doc.GetBlockType(0), transparentcharmap);
    EXPECT_EQ(doc.GetLength(0), 16);
    EXPECT_EQ(doc.GetBlockDataString(0), std::string(8, '\1') + std::string(8, '\2'));
    ASSERT_TRUE(ToggleCharMapKind(doc, 0));
    EXPECT_EQ(doc.GetBlockType(0), colouredcharmap);
    EXPECT_EQ(doc.GetLength(0), 18);
    // The way back cannot recover the old attributes: both characters get 0x38, paper 7 with ink
    // 0, in place of the 7 they started with.
    EXPECT_EQ(doc.GetBlockDataString(0), std::string(8, '\1') + '\x38' + std::string(8, '\2') + '\x38');
    // Block 1 is no character map, and there is no block 7; both are refused.
    EXPECT_FALSE(ToggleCharMapKind(doc, 1));
    EXPECT_FALSE(ToggleCharMapKind(doc, 7));
    // The CRC follows the new data: a fresh record of the same data gives the same one.
    TSpectrumFile fresh;
    fresh.AddDataBlock(colouredcharmap, doc.GetBlockDataString(0), 18, -1, false);
    EXPECT_EQ(GetField(doc.GetBlockRecord(0), 9, '\0'), GetField(fresh.GetBlockRecord(0), 9, '\0'));

    // Collects the messages instead of showing them. It lives on the stack, so the global pointer
    // has to be cleared before the test ends.
    TScriptedUserInterface ui;
    SetUserInterface(&ui);
    TSpectrumFile tiles;
    tiles.AddDataBlock(ctileblock, RawBytes(64, 'a'), 64, -1, false);
    tiles.AddDataBlock(standardblock, RawBytes(3, 'b'), 3, -1, false);
    tiles.AddDataBlock(ctileblock, RawBytes(48, 'c'), 48, -1, false);
    RawBytes out;
    bool skipped = false;
    // The first tile is written and the standard block is passed over without a message. The
    // 48-byte tile is left out, which sets the skipped flag and gives the one message.
    EXPECT_EQ(WriteCtileFile(tiles, out, skipped, true), 4);
    EXPECT_EQ(out, RawBytes(64, 'a'));
    EXPECT_TRUE(skipped);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Illegal tile size (must be 64 bytes)!");
    SetUserInterface(nullptr);
}

TEST(DocumentAdditions, ArchiveMembersLandUnderTheirBaseNameInThePrivateFolder) {
    // The process number in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("h7-chx-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string zip = (dir / "fonts.zip").string();
    // The second member's name climbs two folders up. Extraction has to use only its last part, so
    // that the file ends up beside the first one.
    ASSERT_TRUE(test::WriteTestArchive(zip, test::ArchiveKind::zip,
                                       {{"fonts/big.chx", Chx()}, {"../../escape.chr", std::string(2048, 'e')}}));
    Tcompressedfile archive;
    std::string path;
    uint32_t crc = 0;
    uint64_t size = 0;
    const std::string folder = UnzipFolder();
    ASSERT_FALSE(folder.empty());
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // Only the owner may enter the folder: the mask takes the permission bits and leaves out the
    // file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    struct Case {
        std::string member, base;
    };
    for (const Case& c : {Case{"fonts/big.chx", "big.chx"}, Case{"../../escape.chr", "escape.chr"}}) {
        ASSERT_EQ(ExtractToTempFile(archive, zip, c.member, true, path, crc, size), 0) << c.member;
        EXPECT_EQ(path, folder + "/" + c.base);
        EXPECT_TRUE(std::filesystem::is_regular_file(path));
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(folder));
        EXPECT_NE(crc, 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "escape.chr"));
    // A link planted under the name is replaced, not followed.
    const std::filesystem::path victim = dir / "victim";
    { std::ofstream(victim) << "keep"; }
    // The loop above has already extracted this file, and a symbolic link cannot be created where
    // a name exists.
    std::filesystem::remove(folder + "/big.chx");
    std::filesystem::create_symlink(victim, folder + "/big.chx");
    ASSERT_EQ(ExtractToTempFile(archive, zip, "fonts/big.chx", false, path, crc, size), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    // Had the extraction written through the link, the font's bytes would now stand here in place
    // of the word.
    std::ifstream back(victim);
    std::string kept;
    back >> kept;
    EXPECT_EQ(kept, "keep");
    // Backslashes and a drive prefix separate parts of a name just as slashes do. A name that ends
    // in a separator, or is only dots for the parent folder, has no base name.
    EXPECT_EQ(MemberBaseName("a\\b\\win.ch8"), "win.ch8");
    EXPECT_EQ(MemberBaseName("C:win.ch8"), "win.ch8");
    EXPECT_EQ(MemberBaseName("dir/"), "");
    EXPECT_EQ(MemberBaseName(".."), "");
    // A folder entry has no base name to write to, so the call fails and also clears the path left
    // over from the extraction before.
    EXPECT_EQ(ExtractToTempFile(archive, zip, "fonts/", false, path, crc, size), em_failed);
    EXPECT_TRUE(path.empty());
    std::filesystem::remove_all(dir);
}

TEST(PatternEditor, ValuesAttributeAndDrawing) {
    Tpatterneditform form(nullptr);
    // 160 pixels make cells of 20, so (5, 5) lies inside cell (0, 0) and (50, 50) inside cell (2,
    // 2), both off the grid lines.
    form.PaintBox()->resize(160, 160);
    const uint8_t frame[8] = {255, 129, 129, 129, 129, 129, 129, 255};
    // Ink 2, paper 6 and BRIGHT: 2 + 48 + 64 = 114, the value shown after "A:".
    form.Begin(true, frame, 2 + 6 * 8 + 64);
    EXPECT_EQ(form.ValueText(), QStringLiteral("255, 129, 129, 129, 129, 129, 129, 255 [A:114]"));
    EXPECT_TRUE(form.TopBar()->isEnabled());
    // Ink in its palette colour, paper in its own (BRIGHT: CLUT 1).
    EXPECT_EQ(QColor(form.Bitmap().pixel(5, 5)), PaletteColour(16 + 2));
    EXPECT_EQ(QColor(form.Bitmap().pixel(50, 50)), PaletteColour(16 + 8 + 6));
    // Left button draws in the mode, the right one the opposite.
    form.show();
    form.MouseAt(30, 30, Qt::LeftButton);  // cell (1, 1)
    // The leftmost pixel of a row is bit 7, so column 1 is bit 6: 129 | 0x40 = 193.
    EXPECT_EQ(form.Pattern()[1], 129 | 0x40);
    form.MouseAt(30, 30, Qt::RightButton);
    EXPECT_EQ(form.Pattern()[1], 129);
    EXPECT_EQ(form.PositionText(), QStringLiteral("X:1 Y:1"));
    // In the reset mode the left button clears: cell (0, 0) loses bit 7 and the row goes from 255
    // to 127.
    form.ResetAction()->setChecked(true);
    form.MouseAt(5, 5, Qt::LeftButton);
    EXPECT_EQ(form.Pattern()[0], 127);
    uint8_t pattern[8] = {};
    uint8_t attribute = 0;
    ASSERT_TRUE(form.End(true, pattern, attribute));
    EXPECT_EQ(pattern[0], 127);
    EXPECT_EQ(attribute, 114);
    form.hide();

    // A transparent pattern returns only its bytes; the attribute stays.
    form.Begin(false, frame, 0);
    EXPECT_FALSE(form.TopBar()->isEnabled());
    EXPECT_EQ(form.ValueText(), QStringLiteral("255, 129, 129, 129, 129, 129, 129, 255"));
    EXPECT_EQ(QColor(form.Bitmap().pixel(5, 5)), QColor(Qt::black));
    // A value the editor cannot have produced, so that a write to the attribute would show.
    attribute = 77;
    form.Erase();
    ASSERT_TRUE(form.End(true, pattern, attribute));
    EXPECT_EQ(attribute, 77);
    EXPECT_EQ(pattern[0], 0);
    EXPECT_FALSE(form.End(false, pattern, attribute));
    // Cells of 5 pixels: no grid lines at all.
    form.PaintBox()->resize(40, 40);
    form.Repaint();
    // The pattern was erased, so everything is white unless a line is drawn. Both points lie on
    // cell borders, where a grid would show black.
    EXPECT_EQ(QColor(form.Bitmap().pixel(0, 0)), QColor(Qt::white));
    EXPECT_EQ(QColor(form.Bitmap().pixel(5, 20)), QColor(Qt::white));
}

TEST(PatternEditor, FractionalCellsLeaveNoUnpaintedRows) {
    // 209 / 8 cells: a cell whose corner and size are both rounded stops a row short of the next one.
    Tpatterneditform form(nullptr);
    // Rows are 26.125 pixels high. The fourth starts at 78 and with a rounded height of 26 would
    // end before 104, while the fifth starts at 104.5, rounded to 105: row 104 would stay
    // unpainted.
    form.PaintBox()->resize(214, 209);
    const uint8_t full[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    form.Begin(true, full, 2 + 6 * 8);
    const QImage& image = form.Bitmap();
    ASSERT_EQ(image.size(), QSize(214, 209));
    const double ch = 209 / 8.0, cw = 214 / 8.0;
    // Tells the pixels that may hold a grid line: the rounded start of each of the eight cells,
    // and the last pixel, as the closing line at 8 cells would fall just outside the image.
    auto onLine = [](int v, double cell) {
        for (int i = 0; i < 8; ++i)
            if (v == static_cast<int>(std::lround(i * cell))) return true;
        return v == static_cast<int>(std::lround(8 * cell)) - 1;
    };
    // Column 13 runs through the middle of the first cells, away from the vertical lines, so each
    // row off a horizontal line has to show the ink. The loop below does the same across.
    for (int y = 0; y < image.height(); ++y)
        if (!onLine(y, ch)) ASSERT_EQ(QColor(image.pixel(13, y)), PaletteColour(2)) << "row " << y;
    for (int x = 0; x < image.width(); ++x)
        if (!onLine(x, cw)) ASSERT_EQ(QColor(image.pixel(x, 13)), PaletteColour(2)) << "column " << x;
    // The frame closes on the last pixel row and column.
    EXPECT_EQ(QColor(image.pixel(213, 100)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(100, 208)), QColor(Qt::black));
}

// Saves the global palette before each test and puts it back afterwards, since the editor works
// directly on it. Each test starts from the reset colours with ULAplus off, which the checks of
// the mode rely on.
class PaletteEditor : public ::testing::Test {
protected:
    void SetUp() override {
        TULAColorPalette& p = SpectrumPalette();
        savedColours_ = p.Colors;
        savedMode_ = p.ULAplusMode;
        p.SetULAplusMode(false);
        p.Reset();
    }
    void TearDown() override {
        SpectrumPalette().AssignColors(savedColours_);
        SpectrumPalette().SetULAplusMode(savedMode_);
    }
    TULAColors savedColours_{};
    bool savedMode_ = false;
};

TEST_F(PaletteEditor, CancelRestoresTheColoursAndTheMode) {
    const TULAColors before = SpectrumPalette().Colors;
    TULAPlusPaletteEditorForm form(nullptr);
    // Without a buffer the editor works on the global palette itself and switches ULAplus on, so
    // that the edits can be seen.
    form.Begin(nullptr);
    EXPECT_TRUE(SpectrumPalette().ULAplusMode);
    // Each CLUT has 16 entries, eight inks and then eight papers: 9 is 8 + 1. The other colours
    // and grids report -1 for no selection.
    form.SelectEntry(9);  // CLUT 0, PAPER 1
    EXPECT_EQ(form.Grid(0)->PaperColour(), 1);
    EXPECT_EQ(form.Grid(0)->InkColour(), -1);
    EXPECT_EQ(form.Grid(1)->PaperColour(), -1);
    // Taken after Begin, so that the comparison below sees only what the level change did.
    const TULAColors edited = SpectrumPalette().Colors;
    // Level 2 is blue, the lowest two bits of the byte, so 3 is its highest value. The bar and the
    // number field follow each other.
    form.LevelBar(2)->setValue(3);
    EXPECT_EQ(form.Level(2)->value(), 3);
    uint8_t bytes[64];
    SpectrumPalette().GetBytes(bytes);
    EXPECT_EQ(bytes[9] & 3, 3);
    for (int i = 0; i < 64; ++i)
        if (i != 9) EXPECT_EQ(SpectrumPalette().Colors[static_cast<size_t>(i)], edited[static_cast<size_t>(i)]) << i;
    EXPECT_TRUE(form.CurrentColourText().startsWith(QStringLiteral("Current color: [")));
    EXPECT_FALSE(form.End(false, nullptr));
    EXPECT_EQ(SpectrumPalette().Colors, before);
    EXPECT_FALSE(SpectrumPalette().ULAplusMode);
}

// The dialog follows the size: at Large its grids and picker are twice their Small size, and a dark
// colour (not on the bright rim of the hexagon) is picked through the picker's brightness strip.
TEST_F(PaletteEditor, TheDialogScalesAndThePickerReachesDarkColours) {
    // Kept across the rounds: Small has to come first, as Large is compared with its width.
    int smallWidth = 0;
    for (Ticonscaling scaling : {ics_small, ics_large}) {
        uint8_t buffer[64] = {};
        TULAPlusPaletteEditorForm form(nullptr);
        form.SetIconScaling(scaling);
        form.Begin(buffer);
        form.show();
        const int f = scaling == ics_large ? 2 : 1;
        EXPECT_GE(form.Grid(0)->width(), 180 * f);
        EXPECT_GE(form.Picker()->width(), 140 * f);
        EXPECT_GE(form.Picker()->height(), 140 * f);
        if (scaling == ics_small) smallWidth = form.width();
        else EXPECT_GT(form.width(), smallWidth);
        form.SelectEntry(9);
        THexaColorPicker* picker = form.Picker();
        const QRect strip = picker->BrightnessStrip();
        // The strip is clicked first to set the brightness, 5/8 of the way down leaving 3/8 of it.
        // The click in the middle of the hexagon then picks the grey.
        for (QPoint at : {QPoint(strip.center().x(), strip.top() + strip.height() * 5 / 8), picker->rect().center()}) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), picker->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(picker, &press);
        }
        // A dark grey, about three eighths of full brightness.
        EXPECT_EQ(form.Level(0)->value(), form.Level(1)->value());
        // Three eighths of 7 is about 2.6, so red and green may be 2 or 3. Blue has only the
        // levels 0 to 3 and comes to about 1.
        EXPECT_GE(form.Level(0)->value(), 2);
        EXPECT_LE(form.Level(0)->value(), 3);
        EXPECT_LE(form.Level(2)->value(), 1);
        form.hide();
        form.End(false, buffer);
    }
}

TEST_F(PaletteEditor, OkWithABufferReturnsTheBytesAndLeavesTheGlobalPalette) {
    const TULAColors before = SpectrumPalette().Colors;
    uint8_t buffer[64];
    // Gives neighbouring entries different bytes: entry 5 holds 15 and entry 6 holds 18, so a
    // change to the wrong one would show.
    for (int i = 0; i < 64; ++i) buffer[i] = static_cast<uint8_t>(i * 3);
    TULAPlusPaletteEditorForm form(nullptr);
    form.Begin(buffer);
    EXPECT_EQ(form.Level(0)->value(), 0);
    form.SelectEntry(5);
    // Red is bits 2 to 4 of the byte: 15 gives 3.
    EXPECT_EQ(form.Level(0)->value(), (15 >> 2) & 7);
    form.Level(1)->setValue(7);
    ASSERT_TRUE(form.End(true, buffer));
    // Green takes the top three bits, so level 7 sets 0xE0 while red and blue stay: 0x0F becomes
    // 0xEF.
    EXPECT_EQ(buffer[5], (15 & 0x1F) | 0xE0);
    EXPECT_EQ(buffer[6], 18);
    EXPECT_EQ(SpectrumPalette().Colors, before);
    EXPECT_FALSE(SpectrumPalette().ULAplusMode);
    // The colour picker's choice becomes the entry's ULAplus byte and shows on the level controls.
    form.SelectEntry(12);
    ASSERT_TRUE(form.Picker()->OnChange);
    // Calls the picker's handler directly. Full red alone is level 7 in bits 2 to 4, 7 * 4 = 0x1C.
    form.Picker()->OnChange(255, 0, 0);
    EXPECT_EQ(form.Level(0)->value(), 7);
    EXPECT_EQ(form.Level(1)->value(), 0);
    EXPECT_EQ(form.Level(2)->value(), 0);
    uint8_t now[64];
    SpectrumPalette().GetBytes(now);
    EXPECT_EQ(now[12], 0x1C);
    // OK without a buffer keeps the edits in the global palette.
    form.Begin(nullptr);
    form.SelectEntry(0);
    form.Level(0)->setValue(7);
    // Accepting without a buffer leaves ULAplus on; the fixture's TearDown sets the palette back
    // for the next test.
    ASSERT_TRUE(form.End(true, nullptr));
    EXPECT_TRUE(SpectrumPalette().ULAplusMode);
    uint8_t bytes[64];
    SpectrumPalette().GetBytes(bytes);
    EXPECT_EQ((bytes[0] >> 2) & 7, 7);
}

}  // namespace
}  // namespace vc::quill

namespace vc::quill {
namespace {

TEST(ChxGlyphs, MutatedFontsNeverReadOutsideTheirData) {
    // Offsets, kinds and sizes scrambled at random: every answer comes from inside the data.
    uint32_t seed = 12345;
    // A generator with a fixed seed repeats the same fonts in each run, so a failure can be
    // reproduced. The bytes are taken from bit 8 up because the lowest bits of such a sequence
    // repeat quickly.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    const std::string base = Chx(true, 3);
    for (int round = 0; round < 3000; ++round) {
        // Keeps at least the header and the table, 517 bytes, and at most the whole font, so the
        // cut falls somewhere in the glyphs.
        std::string d = base.substr(0, 517 + next() % (base.size() - 516));
        for (int k = 0; k < 6; ++k) d[next() % d.size()] = static_cast<char>(next() >> 8);
        // The space is aimed at in each round, because missing and refused codes fall back on it.
        d[5 + 64] = static_cast<char>(next() >> 8);
        QImage image;
        std::string text = "A B";
        text += static_cast<char>(next() >> 8);
        if (DrawChxText(image, d, text, (round & 1) != 0, Qt::black, Qt::white)) {
            int w = 0, h = 0;
            ASSERT_TRUE(MeasureChxText(d, text, true, w, h));
            // Drawing and measuring have to agree on the width. An image is at least one pixel
            // wide, even where no character could be measured.
            EXPECT_EQ(image.width(), std::max(1, w * 8));
        }
        TChxGlyph g;
        for (int code : {32, int('A'), int('B'), 255})
            if (GetChxGlyph(d, code, true, g)) {
                // The cells are not a copy: they point into the font, so they must lie between its
                // first byte and its end, and the font has to outlive the glyph.
                ASSERT_GE(g.cells.data(), d.data());
                ASSERT_LE(g.cells.data() + g.cells.size(), d.data() + d.size());
            }
    }
}

TEST(ChxGlyphs, CodePageSetsKeepTheLowerHalf) {
    std::string builtIn(2048, '\x11');
    const std::string dos = CodePageSet("*SYSTEM DOS", builtIn);
    ASSERT_EQ(dos.size(), 2048u);
    // Codes 0 to 127 take the first 1024 bytes, 8 for each, and stay as built in; only the upper
    // half may differ. A name that is not known gives the built-in set back unchanged.
    EXPECT_EQ(dos.substr(0, 1024), builtIn.substr(0, 1024));
    EXPECT_EQ(CodePageSet("*OTHER", builtIn), builtIn);
    EXPECT_EQ(CodePageSet("*russian", builtIn).size(), 2048u);
}

}  // namespace
}  // namespace vc::quill
