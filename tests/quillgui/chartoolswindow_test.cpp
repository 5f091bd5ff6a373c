// The editor window's character tools: the character-set submenu, the font chooser, the character
// grid and the 8x8 block commands, worked through the window's document.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

#include "platform/commandline.h"
#include "platform/registry.h"
#include "quillmere/tools/charactergrid.h"
#include "quillmere/tools/chartools.h"
#include "quillmere/tools/fontchooser.h"
#include "quillmere/tools/fontlist.h"
#include "quillmere/tools/patterneditor.h"
#include "quillmere/window/quillmainform.h"

namespace vc::quill {
namespace {

// The caret is a byte within the row's text, so the expected rows below carry it behind whatever
// was inserted.
const char kCur = static_cast<char>(item::Cursor);

// Opens a real editor window on one text row, "ab" with the caret behind it, and finds its
// character tools. The tests run the tools' commands and compare the bytes of the row afterwards.
// Dialogs are answered through the RunModal hook, so no test waits for a user.
class CharacterTools : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings_.isValid());
        // Points the settings at an empty temporary folder before the window is made, so that the
        // window does not start from the settings of the person running the tests.
        SetSettingsDirectory(std::filesystem::path(settings_.path().toStdString()));
        SetCommandLineArguments(std::vector<std::string>{});
        form_ = std::make_unique<Tmainform>();
        form_->resize(640, 400);
        form_->SetEditorMode(emText);
        form_->Document().SetRows({std::string("ab") + kCur});
        form_->Relayout();
        form_->RepaintEditor(false);
        // The tools object is looked up by its object name and then cast, so a renamed object ends
        // the setup here and not with a null pointer in a test.
        tools_ = dynamic_cast<TCharacterTools*>(form_->findChild<QObject*>(QStringLiteral("CharacterTools")));
        ASSERT_NE(tools_, nullptr);
    }
    void TearDown() override {
        // The window goes first, while the temporary settings folder is still in force; the folder
        // is given up only afterwards.
        form_.reset();
        SetSettingsDirectory({});
    }
    std::string Row() { return form_->Document().Rows[0]; }
    // Lays the row out and paints it again after an edit. The tests call it before they ask what
    // stands at the caret, as in the check mark of the character-set menu.
    void Refresh() {
        form_->Relayout();
        form_->RepaintEditor(false);
    }
    QTemporaryDir settings_;
    std::unique_ptr<Tmainform> form_;
    // Belongs to the window and is gone once form_ is reset.
    TCharacterTools* tools_ = nullptr;
};

TEST_F(CharacterTools, CharacterSetSubmenuSetsTheItemAtTheCaret) {
    tools_->RebuildCharsetMenu();
    const auto actions = tools_->CharsetMenu()->actions();
    ASSERT_EQ(actions.size(), 18);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("Default"));
    // The number of the character set is part of the object name, which is how the tests find an
    // entry whatever its place in the menu.
    EXPECT_EQ(actions[1]->objectName(), QStringLiteral("Menu_Characterset1"));
    EXPECT_TRUE(actions[1]->isChecked());
    actions[1]->trigger();  // the set in force: nothing
    EXPECT_EQ(Row(), std::string("ab") + kCur);
    tools_->CharsetMenu()->findChild<QAction*>(QStringLiteral("Menu_Characterset204"))->trigger();
    // The item is the byte 03 followed by the number of the set: 204 is CC.
    EXPECT_EQ(Row(), std::string("ab\x03\xCC", 4) + kCur);
    Refresh();
    tools_->RebuildCharsetMenu();
    EXPECT_TRUE(tools_->CharsetMenu()->findChild<QAction*>(QStringLiteral("Menu_Characterset204"))->isChecked());
    // The item right before the caret changes; no second one.
    tools_->CharsetMenu()->findChild<QAction*>(QStringLiteral("Menu_Characterset161"))->trigger();
    EXPECT_EQ(Row(), std::string("ab\x03\xA1", 4) + kCur);
    EXPECT_STREQ(CharsetName(99), "unknown");
    // In set 204, the Cyrillic one, byte C0 is the capital letter A at U+0410.
    EXPECT_EQ(CharsetCharacter(204, 0xC0), QString(QChar(0x0410)));
}

TEST_F(CharacterTools, BlocksAreInsertedAndEditedThroughThePatternEditor) {
    // Answers the dialog as a user would. The box of 80 pixels has cells of 10, so the point (1,
    // 1) sets the top left dot, 0x80 in the first byte; returning true accepts.
    tools_->RunModal = [](QDialog& d) {
        auto& editor = static_cast<Tpatterneditform&>(d);
        editor.PaintBox()->resize(80, 80);
        editor.Repaint();
        editor.show();
        editor.MouseAt(1, 1, Qt::LeftButton);
        editor.hide();
        return true;
    };
    tools_->InsertBlock(true);
    // A coloured block is the byte 1D, eight bitmap bytes and an attribute, here 0x38. The
    // literals need their lengths or repeated zeros, since a zero byte would end them.
    EXPECT_EQ(Row(), std::string("ab\x1D\x80", 4) + std::string(7, '\0') + '\x38' + kCur);
    Refresh();
    tools_->UpdateActions();
    EXPECT_TRUE(tools_->EditColouredAction()->isEnabled());
    EXPECT_FALSE(tools_->EditTransparentAction()->isEnabled());
    // The editor opens with the pattern of the block before the caret. Accepting then rewrites
    // that block where it stands and adds no second one.
    tools_->RunModal = [](QDialog& d) {
        auto& editor = static_cast<Tpatterneditform&>(d);
        EXPECT_EQ(editor.Pattern()[0], 0x80);
        editor.Erase();
        return true;
    };
    tools_->EditBlock();
    EXPECT_EQ(Row(), std::string("ab\x1D", 3) + std::string(8, '\0') + '\x38' + kCur);
    tools_->RunModal = [](QDialog&) { return false; };
    tools_->InsertBlock(false);
    // A cancelled insertion leaves the row alone: 2 letters, 10 bytes of block and the caret.
    EXPECT_EQ(Row().size(), 13u);
    // Blocks and fonts are offered in text mode only as far as these two commands go; in BASIC
    // mode both are disabled.
    form_->SetEditorMode(emBasic);
    tools_->UpdateActions();
    EXPECT_FALSE(tools_->InsertColouredAction()->isEnabled());
    EXPECT_FALSE(tools_->FontAction()->isEnabled());
}

TEST_F(CharacterTools, FontChooserSetsOrReplacesTheFontItem) {
    std::string set(2048, '\0');
    set['a' * 8] = static_cast<char>(0xFF);
    // Puts the font straight into the painter's list, so that the chooser offers it without any
    // file on disk.
    form_->Painter().fontData.push_back({"*TEST.CH8", set});
    tools_->RunModal = [](QDialog& d) {
        auto& chooser = static_cast<Tselectfontform&>(d);
        EXPECT_TRUE(chooser.List()->findItems(QStringLiteral("*TEST.CH8"), Qt::MatchExactly).size() == 1);
        chooser.SetCurrentFont("*TEST.CH8");
        EXPECT_EQ(chooser.FontKind(), 1);
        chooser.SetFontSize(16);
        EXPECT_EQ(chooser.SizeLabelText(), QStringLiteral("Font size (in pixels):"));
        return true;
    };
    tools_->FontActionExecute();
    // The font item is 1E, the size, the length of the name and the name itself: 16 is 10 in
    // hexadecimal, and "*TEST.CH8" has 9 characters.
    const std::string item = std::string("\x1E\x10\x09", 3) + "*TEST.CH8";
    EXPECT_EQ(Row(), "ab" + item + kCur);
    Refresh();
    EXPECT_EQ(CaretFontName(*form_), "*TEST.CH8");
    // Only the size is changed here; the chooser starts from the font at the caret, so the name
    // stays. The item is replaced in place: 10 becomes 18, which is 24.
    tools_->RunModal = [](QDialog& d) {
        static_cast<Tselectfontform&>(d).SetFontSize(24);
        return true;
    };
    tools_->FontActionExecute();
    EXPECT_EQ(Row(), "ab" + std::string("\x1E\x18\x09", 3) + "*TEST.CH8" + kCur);
    tools_->RunModal = [](QDialog& d) {
        static_cast<Tselectfontform&>(d).SetFontSize(30);
        return false;  // Cancel
    };
    tools_->FontActionExecute();
    EXPECT_EQ(Row(), "ab" + std::string("\x1E\x18\x09", 3) + "*TEST.CH8" + kCur);

    // A "#" name without data previews with the built-in set; the records mark missing files.
    Tselectfontform& chooser = tools_->FontChooser();
    // This folder holds no file named GONE.CHX, so its record is marked as missing. It still
    // counts as a CHX font, although there is no data for it.
    chooser.FontFolder = settings_.path();
    chooser.Begin({"#GONE.CHX", "*TEST.CH8"}, {"", set}, 1, 12, "#MISSING.CHX");
    EXPECT_EQ(chooser.FontKind(), 2);
    EXPECT_EQ(chooser.FontData(), form_->BuiltInCharset());
    ASSERT_EQ(chooser.Records().size(), 2u);
    EXPECT_FALSE(chooser.Records()[0].exists);
    EXPECT_TRUE(chooser.Records()[0].chx);
    chooser.DrawPreview();
    EXPECT_FALSE(chooser.PreviewImage().isNull());
}

TEST_F(CharacterTools, CharacterGridStaysOpenBesideTheEditor) {
    bool ranModal = false;
    // Notes whether the grid was opened through the modal runner, which would hold up the editor
    // until it is closed.
    tools_->RunModal = [&](QDialog&) { return ranModal = true; };
    tools_->InsertSpecialCharacterActionExecute();
    TCharacterGridForm& grid = tools_->CharacterGrid();
    EXPECT_FALSE(ranModal);
    EXPECT_TRUE(grid.isVisible());
    EXPECT_FALSE(grid.isModal());
    EXPECT_TRUE(grid.windowFlags() & Qt::Tool);
    // Typing goes on in the editor while it is open; a click inserts at the caret.
    grid.SelectCode(65);
    grid.InsertSelected();
    // The item is 0F followed by the chosen code, 65 or 41 in hexadecimal.
    EXPECT_EQ(Row(), std::string("ab\x0F\x41", 4) + kCur);
    grid.close();
}

TEST_F(CharacterTools, CharacterGridSelectsAndInserts) {
    TCharacterGridForm& grid = tools_->CharacterGrid();
    grid.Grid()->resize(330, 330);  // cells of 20, centred: 5 pixels left over each side, 5 on top
    EXPECT_EQ(grid.HitTest(2, 100), -1);
    EXPECT_EQ(grid.HitTest(5, 5), 0);
    // The grid has 16 columns, so the code is row * 16 + column: 4 * 16 + 1 = 65. The 3 extra
    // pixels move the point inside the cell.
    EXPECT_EQ(grid.HitTest(5 + 20 * 1 + 3, 5 + 20 * 4 + 3), 65);
    grid.SelectCode(13);
    EXPECT_EQ(grid.StatusText(), QStringLiteral("Character No. 13"));
    grid.SelectCode(65);
    EXPECT_EQ(grid.StatusText(), QStringLiteral("Character No. 65  \"A\""));
    grid.SetFontName(QStringLiteral("Arial"));
    // A set that is not 2048 bytes long is ignored and the named font stays. The complete set
    // below takes over and clears the name.
    grid.SetCharacterSet(std::string(2047, 'x'));
    EXPECT_EQ(grid.FontName(), QStringLiteral("Arial"));
    grid.SetCharacterSet(std::string(2048, '\xFF'));
    EXPECT_TRUE(grid.FontName().isEmpty());
    const QImage image = grid.GridImage();
    // This pixel lies in the margin around the cells, which start at 5, 5.
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::yellow));
    grid.InsertSelected();
    EXPECT_EQ(Row(), std::string("ab\x0F\x41", 4) + kCur);
    // -1 stands for no selection, so inserting leaves the row as it was.
    grid.SelectCode(-1);
    grid.InsertSelected();  // nothing for -1
    EXPECT_EQ(Row(), std::string("ab\x0F\x41", 4) + kCur);
}

// A key selects the code of its character, control codes included; keys without a character select
// nothing.
TEST_F(CharacterTools, CharacterGridKeysSelectTheirCodesControlCodesToo) {
    TCharacterGridForm& grid = tools_->CharacterGrid();
    grid.show();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;  // UTF-8
        int code;
    };
    // With Ctrl the events carry no text, so the code has to come from the key: A gives 1, Z gives
    // 26 and the right bracket, 5D in hexadecimal, gives 29. The euro sign shows that codes above
    // 127 follow the Windows code page, where it is 128.
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, "\r", 13},   {Qt::Key_Enter, Qt::KeypadModifier, "\r", 13},
        {Qt::Key_Tab, Qt::NoModifier, "\t", 9},       {Qt::Key_Backspace, Qt::NoModifier, "\b", 8},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 27}, {Qt::Key_A, Qt::ControlModifier, "", 1},
        {Qt::Key_Z, Qt::ControlModifier, "", 26},     {Qt::Key_BracketRight, Qt::ControlModifier, "", 29},
        {Qt::Key_A, Qt::ShiftModifier, "A", 65},      {Qt::Key_Space, Qt::NoModifier, " ", 32},
        {Qt::Key_Eacute, Qt::NoModifier, "\xc3\xa9", 233}, {Qt::Key_unknown, Qt::NoModifier, "\xe2\x82\xac", 128},
    };
    for (const Case& c : cases) {
        // Clears the selection each time, so that a key that selects nothing cannot pass on the
        // code of the case before.
        grid.SelectCode(-1);
        QKeyEvent press(QEvent::KeyPress, c.key, c.mods, QString::fromUtf8(c.text));
        QApplication::sendEvent(&grid, &press);
        EXPECT_EQ(grid.SelectedCode(), c.code) << c.code;
        EXPECT_TRUE(grid.isVisible()) << c.code << ": a key never closes the grid";
    }
    EXPECT_EQ(grid.StatusText(), QStringLiteral("Character No. 128  \"\u20AC\""));
    // An arrow gives no character: the selection stays.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&grid, &left);
    EXPECT_EQ(grid.SelectedCode(), 128);
    grid.close();
}

// Each character is drawn whole inside its cell: what the cell shows is all of the glyph, the
// parts below the baseline too.
TEST_F(CharacterTools, CharacterGridDrawsEveryCharacterWholeInItsCell) {
    const QString family = QFont().family();
    TCharacterGridForm& grid = tools_->CharacterGrid();
    grid.Grid()->resize(330, 330);  // cells of 20 from 5, 5
    grid.SetFontName(family);
    grid.SetFontCharset(0);
    const QImage image = grid.GridImage();
    const QColor text = grid.palette().color(QPalette::Text);
    // Counts the dark pixels within a rectangle. The comparison works on these counts, so text has
    // to be darker than the cell's background.
    auto ink = [](const QImage& im, const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += qGray(im.pixel(x, y)) < 128;
        return n;
    };
    for (char c : std::string("_,.gyjpqQ|()[]@W")) {
        const int code = static_cast<uint8_t>(c);
        // The inside of the 20-pixel cell without its one-pixel border, 18 x 18. For "g", code
        // 103, that is column 7 and row 6, starting at 146, 126.
        const QRect inside(5 + (code % 16) * 20 + 1, 5 + (code / 16) * 20 + 1, 18, 18);
        // The same glyph, drawn as the cell draws it but with room all round.
        const QString ch(QChar::fromLatin1(c));
        const QFont f = CellFont(family, inside.height(), ch, inside.width());
        const QFontMetrics m(f);
        // Three times the cell in both directions, with the glyph placed in the middle, so that
        // nothing of it can be cut off.
        QImage free(3 * inside.width(), 3 * inside.height(), QImage::Format_RGB32);
        // The cell's own background colour, so that smoothed edges blend the same way and give
        // equal counts.
        free.fill(grid.palette().color(QPalette::Button));
        {
            QPainter p(&free);
            p.setFont(f);
            p.setPen(text);
            p.drawText(QPoint(inside.width() + (inside.width() - m.horizontalAdvance(ch)) / 2, inside.height() + m.ascent()), ch);
        }
        const int whole = ink(free, free.rect()), shown = ink(image, inside);
        // Without this check a glyph drawn nowhere would pass, as 0 equals 0.
        EXPECT_GT(whole, 0) << c;
        EXPECT_EQ(shown, whole) << "\"" << c << "\" is cut";
    }
}

TEST(FontList, KindsAndExcludedNames) {
    TSTFontsList list;
    if (list.count() == 0) GTEST_SKIP() << "no fonts installed";
    const QString first = list.item(0)->text();
    // An excluded name disappears from the list at once; the empty list further down brings it
    // back, which SetFontName needs in order to find it.
    list.SetNoFonts({first});
    EXPECT_TRUE(list.findItems(first, Qt::MatchExactly).isEmpty());
    list.SetFontsType(TrueTypeFonts);
    for (int i = 0; i < list.count(); ++i) EXPECT_EQ(list.item(i)->data(FontTypeRole).toInt(), 4);
    list.SetFontsType(RasterFonts);
    for (int i = 0; i < list.count(); ++i) EXPECT_EQ(list.item(i)->data(FontTypeRole).toInt(), 1);
    list.SetFontsType(TrueTypeFonts | RasterFonts);
    list.SetNoFonts({});
    list.SetFontName(first);
    EXPECT_EQ(list.FontName(), first);
    // A name that is not in the list leaves the current choice as it is.
    list.SetFontName(QStringLiteral("no such font at all"));
    EXPECT_EQ(list.FontName(), first);
    // The placeholder is replaced by the font's name, so the hint must read exactly like the list
    // entry.
    list.Preview().Text = QStringLiteral("%1");
    list.show();
    list.setFocus();
    list.UpdateHint();
    if (list.Hint()->isVisible()) EXPECT_EQ(list.Hint()->text(), first);
}

}  // namespace
}  // namespace vc::quill

namespace vc::quill {
namespace {

// A CHX font whose "A" is 2 x 3 transparent cells, all ink.
std::string TallChx() {
    std::string d("CHX\0\0", 5);
    d.resize(517, '\0');
    // The offset is the length of the data so far, which is why each call stands right before its
    // glyph: 517 for the space and 528 for "A".
    auto put = [&](int code) {
        d[5 + code * 2] = static_cast<char>(d.size() & 0xFF);
        d[6 + code * 2] = static_cast<char>(d.size() >> 8);
    };
    put(32);
    d += std::string("\x01\x01\x01", 3) + std::string(8, '\0');
    put('A');
    // Kind 1, 2 wide and 3 high: six cells of 8 bytes without attributes, so the text colour is
    // used for all of them.
    d += std::string("\x01\x02\x03", 3) + std::string(6 * 8, '\xFF');
    return d;
}

TEST_F(CharacterTools, BigFontsMeasureAndPaintTheirGlyphs) {
    form_->Painter().fontData.push_back({"#TALL.CHX", TallChx()});
    // The size in the item is 8 and the name has 9 characters. The painter finds the glyphs by
    // this name in the list filled above.
    const std::string font = std::string("\x1E\x08\x09", 3) + "#TALL.CHX";
    form_->Document().SetRows({font + "A" + kCur});
    Refresh();
    int height = 0, width = 0;
    form_->Painter().MeasureRow(form_->Document(), 0, height, width);
    // The row is as high as its tallest glyph: three cells of 8 pixels make 24.
    EXPECT_EQ(height, 3 * 8);
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        form_->Painter().PaintRow(p, form_->Document(), 0, 0);
    }
    // Somewhere in the row a block of ink 16 wide and 24 high.
    int dark = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(image.pixel(x, y)) < 60) ++dark;
    // The glyph alone gives 16 * 24 = 384 dark pixels. More are allowed, since other things in the
    // row, such as the caret, may be dark as well.
    EXPECT_GE(dark, 16 * 24);
}

}  // namespace
}  // namespace vc::quill
