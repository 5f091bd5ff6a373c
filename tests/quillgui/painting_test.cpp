#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/commandline.h"
#include "platform/registry.h"
#include "quillmere/window/quillmainform.h"

namespace vc::quill {
namespace {

const char kCur = static_cast<char>(item::Cursor);

// BASIC mode with the built-in font and a fixed flash phase, so the picture depends on no desktop font.
std::unique_ptr<Tmainform> BasicWindow(const TStringList& rows, bool flashPhase, int zoom = 1) {
    auto form = std::make_unique<Tmainform>();
    // The paint box as big as the pictures were drawn for: the menu bar and the colour bar above it.
    for (QToolBar* bar : form->findChildren<QToolBar*>())
        if (bar->objectName() != u"ColourBar") bar->hide();
    form->resize(520, 300);
    form->Settings().UseSinclairFont = true;
    form->Settings().Zoom = zoom;
    form->SetEditorMode(emBasic);
    form->SetUseSinclairFont(true);
    form->Document().SetRows(rows);
    form->SetFlashPhase(flashPhase);
    form->show();
    form->Relayout();
    form->RepaintEditor(false);
    return form;
}

// Compares with the stored picture; QUILLGUI_WRITE_GOLDEN=1 stores it instead.
void ExpectGolden(const QImage& image, const char* name) {
    const QString path = QStringLiteral(QUILLGUI_GOLDEN_DIR "/") + QString::fromLatin1(name) + QStringLiteral(".png");
    if (std::getenv("QUILLGUI_WRITE_GOLDEN")) {
        ASSERT_TRUE(image.save(path));
        return;
    }
    QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << path.toStdString();
    EXPECT_TRUE(golden.convertToFormat(QImage::Format_RGB32) == image.convertToFormat(QImage::Format_RGB32))
        << name << " differs from " << path.toStdString();
}

class QuillPainting : public ::testing::Test {
protected:
    void SetUp() override {
        SetSettingsDirectory(std::filesystem::path(settings_.path().toStdString()));
        SetCommandLineArguments(std::vector<std::string>{});
    }
    void TearDown() override { SetSettingsDirectory({}); }
    QTemporaryDir settings_;
};

TEST_F(QuillPainting, EmptyDocumentShowsK) {
    auto form = BasicWindow({std::string(1, kCur)}, false);
    ExpectGolden(form->BackBuffer().copy(0, 0, 64, 32), "empty_basic");
}

TEST_F(QuillPainting, ColouredProgramAndFlash) {
    const TStringList rows = {
        std::string("  10 \xF5\x10\x02\"red\"\x10\x01\x11\x06 on yellow"),
        std::string("  20 \x12\x01\"flash\"\x12\x00\x14\x01 inv\x14\x00 \x80\x85\x8A\x8F\x90\x91", 32),
        std::string("  30 \xEC 10") + kCur,
    };
    auto off = BasicWindow(rows, false);
    ExpectGolden(off->BackBuffer(), "program_flash_off");
    // The FLASH 1 text swaps paper and ink with the flash phase; the rest stays.
    auto on = BasicWindow(rows, true);
    ExpectGolden(on->BackBuffer(), "program_flash_on");
    EXPECT_NE(off->BackBuffer(), on->BackBuffer());
}

TEST_F(QuillPainting, RowsWithDesktopFontsByMetrics) {
    auto form = std::make_unique<Tmainform>();
    form->resize(520, 300);
    form->SetEditorMode(emText);
    form->Document().SetRows({std::string("Hello\tworld") + kCur, "second"});
    form->Relayout();
    const auto& layouts = form->Document().RowLayouts;
    ASSERT_EQ(layouts.size(), 2u);
    EXPECT_GT(layouts[0].rowHeight, 0);
    EXPECT_EQ(layouts[0].rowHeight, layouts[1].rowHeight);
    // "Hello" then a TAB to 128, then "world".
    const auto pieces = form->Painter().Walk(form->Document(), 0, true);
    ASSERT_GE(pieces.size(), 7u);
    EXPECT_EQ(pieces[5].x + pieces[5].w, 128);
    EXPECT_EQ(pieces[6].x, 128);
    // Zoom 2 doubles the cell height.
    const int h1 = layouts[0].rowHeight;
    form->SetZoom(2);
    EXPECT_GE(form->Document().RowLayouts[0].rowHeight, 2 * h1 - 2);
}

TEST_F(QuillPainting, TextModeQuoteAfterAnItemKeepsTheRestOfTheRow) {
    // A run of text that starts with a quote right after an attribute item once drew only the quote.
    auto form = std::make_unique<Tmainform>();
    form->resize(520, 300);
    form->SetEditorMode(emText);
    form->Document().SetRows({"PRINT \"quoted\" after", "PRINT \x13\x01\"quoted\" after",
                              "PRINT \x10\x02\"quoted\" after", std::string(1, kCur)});
    form->Relayout();
    const auto& layouts = form->Document().RowLayouts;
    ASSERT_EQ(layouts.size(), 4u);
    EXPECT_GT(layouts[0].rowWidth, 0);
    // The drawn pieces (runs of text) reach as far as in the row without the item.
    auto extent = [&](int row) {
        int right = 0;
        for (const auto& piece : form->Painter().Walk(form->Document(), row, false)) right = std::max(right, piece.x + piece.w);
        return right;
    };
    EXPECT_GT(extent(0), 0);
    EXPECT_EQ(extent(1), extent(0));
    EXPECT_EQ(extent(2), extent(0));
}

}  // namespace
}  // namespace vc::quill
