// The page layout of printed listings and printing a listing to PDF, read back with the poppler tools.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

#include "platform/commandline.h"
#include "platform/registry.h"
#include "quillmere/tools/pagelayout.h"
#include "quillmere/tools/pageselector.h"
#include "quillmere/tools/printpreview.h"
#include "quillmere/window/quillmainform.h"

#include <QToolButton>

namespace vc::quill {
namespace {

// An A4 page at 254 dpi (10 pixels a millimetre), 10 mm borders: a print area of 1900 x 2770 pixels.
TPageSetup A4() {
    TPageSetup s;
    s.leftMm = s.rightMm = s.topMm = s.bottomMm = 10;
    s.dpiX = s.dpiY = 254;
    s.imageWidthMm = 190;
    return s;
}

std::vector<int> RowsOf(const TLaidPage& page) {
    std::vector<int> rows;
    for (const auto& r : page.rows) rows.push_back(r.row);
    return rows;
}

// 100 rows of 20 x 400 document pixels: at 190 mm printed width a row is 9.5 mm = 95 pixels, 29 a page.
TRowHeightFunction Rows(int count, int height = 20) {
    return [count, height](int row) { return row < count ? height : -1; };
}

TEST(PageLayout, OnePageWideFillsPagesDownTheListing) {
    const auto pages = LayoutPages(A4(), 400, Rows(100));
    ASSERT_EQ(pages.size(), 4u);  // 29 + 29 + 29 + 13
    EXPECT_EQ(pages[0].rows.size(), 29u);
    EXPECT_EQ(pages[1].firstRow, 29);
    EXPECT_EQ(pages[3].rows.size(), 13u);
    EXPECT_EQ(pages[0].rows[0].rect, QRect(100, 100, 1900, 95));
    EXPECT_EQ(pages[0].rows[1].rect.top(), 195);
    for (const auto& p : pages) EXPECT_LE(p.rows.back().rect.bottom(), A4().PrintArea().bottom());
}

TEST(PageLayout, TwoPagesWideRowByRowRepeatsEachBandOnTheSecondColumn) {
    TPageSetup s = A4();
    s.pagesAcross = 2;
    s.imageWidthMm = 380;  // both columns: rows twice as high, 14 a page
    const auto pages = LayoutPages(s, 400, Rows(40));
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(RowsOf(pages[0]), RowsOf(pages[1]));
    EXPECT_EQ(pages[0].column, 1);
    EXPECT_EQ(pages[1].column, 2);
    EXPECT_EQ(pages[2].column, 1);
    EXPECT_EQ(pages[2].firstRow, pages[0].rows.back().row + 1);
    EXPECT_EQ(RowsOf(pages[2]), RowsOf(pages[3]));
    // The second column shows the right half: the same rows shifted left by one print area.
    EXPECT_EQ(pages[1].rows[0].rect.left(), pages[0].rows[0].rect.left() - 1900);
    EXPECT_EQ(pages[0].rows[0].rect.width(), 3800);
    EXPECT_EQ(pages[5].rows.back().row, 39);
}

TEST(PageLayout, TwoPagesWideColumnByColumnGivesAllLeftHalvesFirst) {
    TPageSetup s = A4();
    s.pagesAcross = 2;
    s.imageWidthMm = 380;
    s.order = po_colbycol;
    const auto pages = LayoutPages(s, 400, Rows(40));
    ASSERT_EQ(pages.size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pages[static_cast<size_t>(i)].column, 1) << i;
    EXPECT_EQ(pages[3].column, 2);
    EXPECT_EQ(pages[3].firstRow, 0);
    EXPECT_EQ(RowsOf(pages[0]), RowsOf(pages[3]));
    EXPECT_EQ(pages[2].rows.back().row, 39);
}

TEST(PageLayout, LimitsScalingAndOddRows) {
    TPageSetup s = A4();
    s.pageLimit = 1;
    EXPECT_EQ(LayoutPages(s, 400, Rows(100)).size(), 1u);
    s = A4();
    s.allPages = false;
    EXPECT_EQ(LayoutPages(s, 400, Rows(100)).size(), 1u);
    // Half the width halves the printed heights: rows keep their aspect ratio.
    s = A4();
    const int full = LayoutPages(s, 400, Rows(5, 40))[0].rows[0].rect.height();
    s.imageWidthMm = 95;
    const auto half = LayoutPages(s, 400, Rows(5, 40));
    EXPECT_EQ(half[0].rows[0].rect.height() * 2, full);
    EXPECT_EQ(half[0].rows[0].rect.width(), 950);
    // A row taller than the page still gets a page of its own, and the walk goes on.
    const auto tall = LayoutPages(A4(), 400, [](int row) { return row == 1 ? 5000 : row < 3 ? 20 : -1; });
    ASSERT_EQ(tall.size(), 3u);
    EXPECT_EQ(RowsOf(tall[1]), std::vector<int>{1});
    EXPECT_EQ(RowsOf(tall[2]), std::vector<int>{2});
    // No document width: one empty page.
    const auto empty = LayoutPages(A4(), 0, Rows(5));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].rows.empty());
    // Fitting spans all page columns whatever the width says.
    s = A4();
    s.pagesAcross = 3;
    s.fitToPages = true;
    s.imageWidthMm = 10;
    s.positionLeftMm = 50;
    EXPECT_EQ(LayoutPages(s, 400, Rows(5))[0].rows[0].rect, QRect(100, 100, 5700, 285));
}

TEST(PageSelector, RangeFollowsAndButtonsTrackThePage) {
    TPageSelector s;
    int changes = 0;
    s.OnPageChanged = [&](TPageSelector&) { ++changes; };
    s.SetMaxPage(5);
    s.SetMinPage(1);
    EXPECT_EQ(s.Page(), 1);
    s.SetPage(4);
    EXPECT_EQ(s.Caption(), QStringLiteral("4"));
    changes = 0;
    s.SetMaxPage(2);
    EXPECT_EQ(s.Page(), 2);
    EXPECT_EQ(changes, 1);
    s.SetPage(7);  // outside: ignored
    EXPECT_EQ(s.Page(), 2);
    s.SetMaxPage(1);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(s.Button(i)->isEnabled()) << i;
    s.SetMaxPage(3);
    s.SetSelectorEnabled(false);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(s.Button(i)->isEnabled()) << i;
    s.SetSelectorEnabled(true);
    EXPECT_TRUE(s.Button(2)->isEnabled());
    s.Button(3)->click();
    EXPECT_EQ(s.Page(), 3);
    s.resize(120, 21);
    s.SetButtonWidth(0);
    EXPECT_EQ(s.Button(0)->width(), 13);
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        SetSettingsDirectory(std::filesystem::path(dir_.path().toStdString()));
        SetCommandLineArguments(std::vector<std::string>{});
        form_ = std::make_unique<Tmainform>();
        form_->resize(640, 400);
        form_->SetEditorMode(emText);
        TStringList rows;
        for (int i = 0; i < 120; ++i) rows.push_back(std::to_string(10 * (i + 1)) + " PRINT \"line " + std::to_string(i) + "\"");
        rows[0] += static_cast<char>(item::Cursor);
        form_->Document().SetRows(rows);
        form_->Relayout();
        dialog_ = std::make_unique<TPrintPreviewDialog>(nullptr, ics_small);
        QPrinter& p = dialog_->Printer();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setResolution(150);
        p.setPageSize(QPageSize(QPageSize::A4));
        p.setPageOrientation(QPageLayout::Portrait);
        pdf_ = dir_.filePath(QStringLiteral("listing.pdf"));
        p.setOutputFileName(pdf_);
        Tmainform* f = form_.get();
        callbacks_.OnDocumentWidth = [f](QPainter&, const QRect&) { return f->PrintDocumentWidth(); };
        callbacks_.OnRowHeight = [f](QPainter&, int row, const QRect&, const QRect&, int) { return f->PrintRowHeight(row); };
        callbacks_.OnDrawRow = [f](QPainter& c, int row, const QRect&, const QRect& r, int h, int w, int) {
            f->PrintDrawRow(c, row, r, h, w);
        };
        ASSERT_TRUE(dialog_->Prepare(callbacks_));
    }
    void TearDown() override {
        dialog_.reset();
        form_.reset();
        SetSettingsDirectory({});
    }
    static bool Have(const char* tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }
    int PdfPages() {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf_});
        p.waitForFinished(20000);
        for (const QString& line : QString::fromLatin1(p.readAllStandardOutput()).split(u'\n'))
            if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
        return -1;
    }
    QImage PdfPage(int page) {
        QProcess p;
        const QString out = dir_.filePath(QStringLiteral("page"));
        p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-f"),
                                             QString::number(page), QStringLiteral("-l"), QString::number(page),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf_, out});
        p.waitForFinished(20000);
        return QImage(out + QStringLiteral(".png"));
    }
    // Pixels of the page label's bluish grey; the listing's own greys (the edges of black text on
    // white or grey paper) are neutral and never count.
    static int LabelPixels(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const int tint = c.blue() - c.red();
                if (std::abs(c.red() - 160) <= 2 && std::abs(c.green() - c.red()) <= 1 && tint >= 3 && tint <= 5) ++n;
            }
        return n;
    }
    static int DarkPixels(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 80) ++n;
        return n;
    }

    QTemporaryDir dir_;
    std::unique_ptr<Tmainform> form_;
    std::unique_ptr<TPrintPreviewDialog> dialog_;
    TPrintCallbacks callbacks_;
    QString pdf_;
};

TEST_F(Printing, PreviewPagesFollowTheSettings) {
    dialog_->Recalculate(false, true, false);
    const int one = dialog_->PageCount();
    ASSERT_GE(one, 2);
    EXPECT_GT(dialog_->DocumentWidth(), 0);
    EXPECT_TRUE(dialog_->PanelText(0).contains(QStringLiteral("(%1 pages)").arg(one))) << dialog_->PanelText(0).toStdString();
    EXPECT_EQ(dialog_->PanelText(1), QStringLiteral("Width: %1 pixels").arg(dialog_->DocumentWidth()));
    // Rows keep their aspect ratio: half the width, half the row height.
    const int fullHeight = dialog_->LaidPages()[0].rows[0].rect.height();
    dialog_->WidthPercent()->setValue(50);
    dialog_->Recalculate(false, true, false);
    EXPECT_NEAR(dialog_->LaidPages()[0].rows[0].rect.height() * 2, fullHeight, 2);
    EXPECT_LT(dialog_->PageCount(), one);
    dialog_->MaxPages()->setValue(1);
    dialog_->WidthPercent()->setValue(100);
    dialog_->Recalculate(false, true, false);
    EXPECT_EQ(dialog_->PageCount(), 1);
    // Two pages wide: the first two pages hold the same rows, the third goes on.
    dialog_->MaxPages()->setValue(100);
    dialog_->PagesWide()->setValue(2);
    EXPECT_TRUE(dialog_->RowByRow()->isEnabled());
    dialog_->FitToPages()->setChecked(true);
    dialog_->Recalculate(false, true, false);
    const auto& laid = dialog_->LaidPages();
    ASSERT_GE(laid.size(), 3u);
    EXPECT_EQ(laid[0].rows.front().row, laid[1].rows.front().row);
    EXPECT_EQ(laid[0].rows.back().row, laid[1].rows.back().row);
    EXPECT_EQ(laid[2].rows.front().row, laid[0].rows.back().row + 1);
    // Each page of a wide listing carries its label in the preview.
    EXPECT_GT(LabelPixels(dialog_->PageImage(0, 0.2)), 50);
    dialog_->PageSelector()->SetPage(3);
    EXPECT_EQ(dialog_->PageSelector()->MaxPage(), dialog_->PageCount());
}

TEST_F(Printing, ShowingTheDialogRendersThePreviewAndCloseWaitsForTheRender) {
    int pagesSeen = -1;
    QString panel;
    // The first activation schedules the preview; once it is drawn, Close ends the dialog.
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (dialog_->PageCount() > 0 && !dialog_->Renderer().Running()) {
            pagesSeen = dialog_->PageCount();
            panel = dialog_->PanelText(0);
            dialog_->reject();
        }
    });
    closer.start();
    QTimer::singleShot(10000, dialog_.get(), [this] { dialog_->reject(); });  // never hang
    dialog_->Execute(callbacks_);
    EXPECT_GE(pagesSeen, 2);
    EXPECT_TRUE(panel.startsWith(QStringLiteral("Page size: 21.0 x 29.7 cm"))) << panel.toStdString();
    EXPECT_EQ(dialog_->DocumentWidth(), 0);  // the callbacks are gone after Execute
}

TEST_F(Printing, OrientationAndBordersSetThePrintArea) {
    dialog_->Printer().setPageOrientation(QPageLayout::Landscape);
    dialog_->Recalculate(false, true, true);
    EXPECT_TRUE(dialog_->PanelText(0).startsWith(QStringLiteral("Page size: 29.7 x 21.0 cm"))) << dialog_->PanelText(0).toStdString();
    EXPECT_NEAR(dialog_->WidthCm()->value(), 29.7 - 3.0, 0.05);
    EXPECT_NEAR(dialog_->WidthPercent()->value(), 100, 0.05);
    // Borders reach at most a third of the paper.
    dialog_->Border(0)->setValue(20);
    EXPECT_NEAR(dialog_->Border(0)->value(), 29.7 / 3, 0.05);
    dialog_->Border(0)->setValue(1.5);
    // Position buttons: right-aligned listing at half the width.
    dialog_->WidthPercent()->setValue(50);
    dialog_->Recalculate(false, false, false);
    const auto setup = dialog_->Setup();
    EXPECT_NEAR(setup.imageWidthMm, (29.7 - 3.0) * 5, 0.5);
    dialog_->PreviewTimer()->stop();
}

TEST_F(Printing, PrintsToPdfWithoutLabels) {
    if (!Have("pdfinfo") || !Have("pdftoppm")) GTEST_SKIP() << "poppler-utils not installed";
    dialog_->PagesWide()->setValue(2);
    dialog_->FitToPages()->setChecked(true);
    dialog_->Recalculate(false, true, false);
    const int pages = dialog_->PageCount();
    ASSERT_GE(pages, 3);
    ASSERT_TRUE(dialog_->PrintPages());
    EXPECT_EQ(PdfPages(), pages);
    const QImage first = PdfPage(1);
    ASSERT_FALSE(first.isNull());
    EXPECT_GT(DarkPixels(first), 100);  // the listing's text is on the page
    EXPECT_EQ(LabelPixels(first), 0);   // labels stay in the preview

    // "max. pages:" 1 prints one page.
    dialog_->MaxPages()->setValue(1);
    QFile::remove(pdf_);
    ASSERT_TRUE(dialog_->PrintPages());
    EXPECT_EQ(PdfPages(), 1);
}

// Renders every page of the PDF at 30 dpi: page n (from 1) in the returned vector at n - 1.
std::vector<QImage> RenderPdf(const QString& pdf, const QString& prefix) {
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), pdf, prefix});
    p.waitForFinished(60000);
    std::vector<QImage> pages;
    const QFileInfo info(prefix);
    QStringList files = QDir(info.path()).entryList({info.fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
    for (const QString& f : files) pages.emplace_back(QDir(info.path()).filePath(f));
    return pages;
}

// The ink of a rectangle of the page (how much darker than white it is) and the height of its
// centre of ink, in pixels of the image.
struct TInk {
    double mass = 0, centre = -1;
};
TInk InkIn(const QImage& image, const QRect& r) {
    TInk ink;
    double moment = 0;
    const QRect inside = r.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const double d = (255 - qGray(image.pixel(x, y))) / 255.0;
            ink.mass += d;
            moment += d * y;
        }
    if (ink.mass > 0) ink.centre = moment / ink.mass;
    return ink;
}

TEST_F(Printing, APdfAtThePrintersResolutionShowsEveryLineWhereThePreviewHasIt) {
    if (!Have("pdfinfo") || !Have("pdftoppm")) GTEST_SKIP() << "poppler-utils not installed";
    // The printer's own resolution; a listing of 232 lines with one long line, so pages hold many rows.
    dialog_->Printer().setResolution(1200);
    TStringList rows;
    for (int i = 0; i < 232; ++i) rows.push_back(std::to_string(10 * (i + 1)) + " PRINT \"line " + std::to_string(i) + "\"");
    rows[7] += " : REM a line long enough to set the width of the listing";
    rows[0] += static_cast<char>(item::Cursor);
    form_->Document().SetRows(rows);
    form_->Relayout();
    ASSERT_TRUE(dialog_->Prepare(callbacks_));
    ASSERT_TRUE(dialog_->PrintPages());
    const auto& laid = dialog_->LaidPages();
    ASSERT_GE(laid.size(), 3u);
    EXPECT_EQ(laid.back().rows.back().row, 231);  // every line is laid out
    const std::vector<QImage> printed = RenderPdf(pdf_, dir_.filePath(QStringLiteral("all")));
    ASSERT_EQ(printed.size(), laid.size());
    const double scale = 30.0 / 1200;
    for (size_t i = 0; i < laid.size(); ++i) {
        const QImage preview = dialog_->PageImage(static_cast<int>(i), scale);
        EXPECT_NEAR(printed[i].width(), preview.width(), 1) << "page " << i + 1;
        EXPECT_NEAR(printed[i].height(), preview.height(), 1) << "page " << i + 1;
        EXPECT_EQ(LabelPixels(printed[i]), 0) << "page " << i + 1;
        for (const TPlacedRow& r : laid[i].rows) {
            const QRect at(QPoint(static_cast<int>(r.rect.left() * scale), static_cast<int>(r.rect.top() * scale)),
                           QPoint(static_cast<int>(r.rect.right() * scale), static_cast<int>(r.rect.bottom() * scale)));
            const TInk want = InkIn(preview, at), got = InkIn(printed[i], at);
            // The line is on its page where the preview shows it, at the preview's size.
            EXPECT_GT(want.mass, 10) << "page " << i + 1 << " row " << r.row;
            EXPECT_NEAR(got.mass, want.mass, want.mass / 4) << "page " << i + 1 << " row " << r.row;
            EXPECT_NEAR(got.centre, want.centre, 1.5) << "page " << i + 1 << " row " << r.row;
        }
    }
}

TEST_F(Printing, AfterLandscapeThePreviewDrawsTheWidestRowWholeToTheRightMargin) {
    // The last row is on black paper and the widest of the listing: at 100 % it reaches the right margin.
    TStringList rows;
    for (int i = 0; i < 12; ++i) rows.push_back(std::to_string(10 * (i + 1)) + " PRINT " + std::to_string(i));
    rows.push_back(std::string("130 ") + static_cast<char>(item::Paper) + '\0' + std::string(44, 'W'));
    form_->Document().SetRows(rows);
    form_->Relayout();
    ASSERT_TRUE(dialog_->Prepare(callbacks_));
    dialog_->Recalculate(false, true, false);
    dialog_->Landscape()->click();
    ASSERT_TRUE(dialog_->PreviewTimer()->isActive());  // the change schedules the preview
    dialog_->PreviewTimer()->stop();
    dialog_->Recalculate(false, true, false);  // what the timer does
    dialog_->WidthPercent()->setValue(100);
    dialog_->PreviewTimer()->stop();
    dialog_->Recalculate(false, true, false);
    ASSERT_EQ(dialog_->PageCount(), 1);

    TPreviewControl* preview = dialog_->Preview();
    const QRect frame = preview->PageRect(0);
    EXPECT_NEAR(frame.width() * 21.0 / 29.7, frame.height(), 2) << "a landscape frame";
    const QImage canvas = preview->Canvas()->grab().toImage();
    ASSERT_GE(canvas.width(), frame.right());
    // The black row: the line of the page with the most black; its last black pixel ends the row.
    int band = -1, most = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y) {
        int black = 0;
        for (int x = frame.left(); x <= frame.right(); ++x) black += qGray(canvas.pixel(x, y)) < 40;
        if (black > most) most = black, band = y;
    }
    ASSERT_GE(band, 0) << "the black row is on the page";
    int right = frame.right();
    while (right > frame.left() && qGray(canvas.pixel(right, band)) >= 40) --right;
    const int rightMargin = frame.left() + static_cast<int>(std::lround(frame.width() * (29.7 - 1.5) / 29.7));
    EXPECT_NEAR(right, rightMargin, 2);
}

TEST_F(Printing, EnterInAValueFieldTakesTheValueAndMovesOnWithoutClosing) {
    dialog_->show();
    dialog_->activateWindow();
    QApplication::processEvents();
    QDoubleSpinBox* border = dialog_->Border(0);
    border->setFocus();
    ASSERT_TRUE(border->hasFocus());
    dialog_->PreviewTimer()->stop();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    for (QWidget* w : {static_cast<QWidget*>(border), static_cast<QWidget*>(dialog_->MaxPages())}) {
        w->setFocus();
        QApplication::sendEvent(QApplication::focusWidget(), &enter);
        EXPECT_TRUE(dialog_->isVisible());
        EXPECT_EQ(dialog_->result(), 0);
        EXPECT_FALSE(w->hasFocus()) << "the focus moves on";
    }
    // A typed value is taken: the preview is scheduled for it.
    border->setFocus();
    auto* edit = border->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("2.0"));  // typed, not yet taken
    QApplication::sendEvent(QApplication::focusWidget(), &enter);
    EXPECT_NEAR(border->value(), 2.0, 0.01);
    EXPECT_TRUE(dialog_->PreviewTimer()->isActive());
    dialog_->PreviewTimer()->stop();
    dialog_->hide();
}

// At Large the dialog, its preview and its status panels grow, so the page count stays readable.
TEST_F(Printing, TheDialogGrowsWithTheSizeAndItsStatusTextsFit) {
    int smallWidth = 0;
    for (Ticonscaling scaling : {ics_small, ics_large}) {
        TPrintPreviewDialog dialog(nullptr, scaling);
        dialog.Printer().setOutputFormat(QPrinter::PdfFormat);
        ASSERT_TRUE(dialog.Prepare(callbacks_));
        dialog.show();
        dialog.PreviewTimer()->stop();
        dialog.Recalculate(false, true, false);
        if (scaling == ics_small) smallWidth = dialog.width();
        else EXPECT_GE(dialog.width(), smallWidth * 3 / 2);
        EXPECT_EQ(dialog.PageSelector()->height(), scaling == ics_large ? 36 : 18);
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->text().startsWith(QStringLiteral("Page size:")) && !label->text().startsWith(QStringLiteral("Width:")))
                continue;
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
        }
        dialog.hide();
        dialog.Finish();
    }
}

TEST_F(Printing, ARunningRenderStopsAtARequestAndTheDialogStaysOpen) {
    bool stopped = false;
    int rows = 0;
    auto inner = callbacks_.OnRowHeight;
    callbacks_.OnRowHeight = [&](QPainter& c, int row, const QRect& a, const QRect& i, int f) {
        if (++rows == 10) {
            dialog_->done(QDialog::Accepted);  // refused while rendering
            dialog_->SchedulePreview();        // a settings change: stop
            stopped = dialog_->Renderer().StopRequested();
        }
        return inner(c, row, a, i, f);
    };
    ASSERT_TRUE(dialog_->Prepare(callbacks_));
    dialog_->show();
    dialog_->Recalculate(false, true, false);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(dialog_->PageCount(), 0);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_TRUE(dialog_->PreviewTimer()->isActive());
    dialog_->PreviewTimer()->stop();
    dialog_->hide();
}

}  // namespace
}  // namespace vc::quill

namespace vc::quill {
namespace {

TEST(PrintPreview, WithoutCallbacksTheListingIsOneEmptyPageAndCopiesArePrintedAsPages) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    TPrintPreviewDialog dialog(nullptr, ics_small);
    // Whatever printer the machine has (none here), the paper can be read and the pages made.
    ASSERT_TRUE(dialog.Prepare(TPrintCallbacks{}));
    dialog.Recalculate(false, true, false);
    ASSERT_EQ(dialog.PageCount(), 1);
    EXPECT_TRUE(dialog.LaidPages()[0].rows.empty());
    QPrinter& p = dialog.Printer();
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(dir.filePath(QStringLiteral("copies.pdf")));
    p.setCopyCount(3);
    ASSERT_TRUE(dialog.PrintPages());
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("copies.pdf"))});
    info.waitForFinished(20000);
    EXPECT_TRUE(QString::fromLatin1(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))));
}

}  // namespace
}  // namespace vc::quill
