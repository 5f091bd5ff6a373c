/*
 * Shows a listing as printed pages and prints them from the same recordings. A changed control
 * calls SchedulePreview, which restarts a timer; when that fires, Recalculate reads the paper,
 * adjusts the limits of the spin boxes and has the renderer record each page as a QPicture in
 * pages_. TPreviewControl only points at that vector and must be told when it changes. The
 * renderer handles events between rows, so the dialog's methods can run in the middle of a render:
 * rendering_, stopRequest_ and updating_ keep them from disturbing it.
 */
#include "quillmere/tools/printpreview.h"

#include <algorithm>
#include <cmath>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/apphelpers.h"
#include "controls/formresizing.h"
#include "model/userinterface.h"
#include "quillmere/tools/pageselector.h"

namespace vc::quill {
namespace {

constexpr const char* kNoPrinter = "No printer or error on calling printer setup!";
constexpr int kGap = 12;  // screen pixels between pages in the preview

}  // namespace

// Preview, page images and printing draw through here on top of the painter's present transform.
// With 96 dpi for the picture and 1200 for the printer, the replay would enlarge by 12.5, and the
// scale of 0.08 brings that back to 1.
void PlayPage(QPainter& painter, const QPicture& page) {
    QPicture copy = page;  // shared copy: play is not const
    const QPaintDevice* device = painter.device();
    painter.save();
    // A picture replays scaled by the target's resolution over its own (the screen's); the pages are
    // recorded in the printer's device pixels, so that scale is taken out again.
    if (device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0)
        painter.scale(static_cast<double>(copy.logicalDpiX()) / device->logicalDpiX(),
                      static_cast<double>(copy.logicalDpiY()) / device->logicalDpiY());
    copy.play(&painter);
    painter.restore();
}

// ---- the preview control ------------------------------------------------------------------------

class TPreviewCanvas : public QWidget {
public:
    // Has no parent at first because the scroll area takes ownership in setWidget.
    explicit TPreviewCanvas(TPreviewControl* control) : QWidget(nullptr), control_(control) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(event->rect(), QColor(128, 128, 128));
        if (!control_->pages_) return;
        const QSize ps = control_->PageSize();
        // Taken from the rounded page width, so that the drawing fits the frame painted around it;
        // the floor of 1 avoids a division by zero.
        const double scale = ps.width() / std::max(1.0, control_->pagePixels_.width());
        for (size_t i = 0; i < control_->pages_->size(); ++i) {
            const QRect r = control_->PageRect(static_cast<int>(i));
            // Replaying a recorded page is costly, so pages outside the area to repaint are passed
            // over.
            if (!r.intersects(event->rect())) continue;
            p.fillRect(r.translated(3, 3), Qt::black);
            p.fillRect(r, Qt::white);
            p.save();
            // The clip is set before the translation because r is in canvas coordinates.
            p.setClipRect(r);
            p.translate(r.topLeft());
            p.scale(scale, scale);
            PlayPage(p, (*control_->pages_)[i]);
            p.restore();
        }
    }

private:
    TPreviewControl* control_;
};

TPreviewControl::TPreviewControl(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("prevctrl"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    area_ = new QScrollArea(this);
    // The canvas must keep the size that Relayout gives it, or there would be nothing to scroll.
    area_->setWidgetResizable(false);
    canvas_ = new TPreviewCanvas(this);
    area_->setWidget(canvas_);
    l->addWidget(area_);
    // Pages lie side by side, so a horizontal scroll is what can change the first visible page.
    connect(area_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (OnChange) OnChange();
    });
    Relayout();
}

QSize TPreviewControl::PageSize() const {
    // At 100 % a page appears at its paper size on the screen.
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // A page 2480 pixels wide at 300 dpi, shown at 25 % on a 96 dpi screen, has f = 0.08 and comes
    // out 198 pixels wide.
    const double f = screenDpi / std::max(1.0, dpi_) * zoom_ / 100.0;
    return QSize(std::max(1, static_cast<int>(std::lround(pagePixels_.width() * f))),
                 std::max(1, static_cast<int>(std::lround(pagePixels_.height() * f))));
}

// Page i starts one gap in, plus i steps of page and gap: at a page width of 198, page 2 begins at
// 12 + 2 * 210 = 432. FirstVisiblePage and ScrollToPage count with the same step.
QRect TPreviewControl::PageRect(int i) const {
    const QSize ps = PageSize();
    return QRect(kGap + i * (ps.width() + kGap), kGap, ps.width(), ps.height());
}

void TPreviewControl::Relayout() {
    const QSize ps = PageSize();
    const int n = pages_ ? static_cast<int>(pages_->size()) : 0;
    // Leaves a gap before the first page and one after each page. Without pages the canvas is one
    // gap wide.
    canvas_->resize(std::max(1, kGap + n * (ps.width() + kGap)), ps.height() + 2 * kGap);
    canvas_->update();
}

// Keeps the pointer, not a copy: the vector must outlive its use here, and whoever alters it has
// to call PagesChanged.
void TPreviewControl::SetPages(const std::vector<QPicture>* pages, QSizeF pagePixels, double dpi) {
    pages_ = pages;
    pagePixels_ = pagePixels;
    dpi_ = dpi;
    PagesChanged();
}

void TPreviewControl::PagesChanged() {
    Relayout();
    if (OnChange) OnChange();
}

void TPreviewControl::SetZoom(int percent) {
    zoom_ = std::clamp(percent, 5, 400);
    Relayout();
    if (OnChange) OnChange();
}

// Finds the first page whose left edge is not yet scrolled away, or -1 without pages. With a step
// of 210, x = 12 still gives page 0 and x = 13 gives page 1; the clamp keeps the result on the
// last page at the far end.
int TPreviewControl::FirstVisiblePage() const {
    if (!pages_ || pages_->empty()) return -1;
    const int step = PageSize().width() + kGap;
    const int x = area_->horizontalScrollBar()->value();
    return std::clamp((x + step - kGap - 1) / step, 0, static_cast<int>(pages_->size()) - 1);
}

bool TPreviewControl::ScrollToPage(int page) {
    if (!pages_ || page < 0 || page >= static_cast<int>(pages_->size())) return false;
    const int step = PageSize().width() + kGap;
    // At this scroll value FirstVisiblePage returns the same page, so the two methods agree.
    area_->horizontalScrollBar()->setValue(page * step);
    return true;
}

// ---- the renderer -------------------------------------------------------------------------------

bool TMyPreviewRenderer::Yield() {
    // Anything may happen in here, including a changed control that asks for a stop through
    // SchedulePreview. The flag is therefore read after the events.
    QCoreApplication::processEvents();
    return stopRequest_;
}

bool TMyPreviewRenderer::CreatePreview() {
    // Events handled during a render can lead back here. A nested call is turned away before it
    // touches the pages that the outer one is filling.
    if (rendering_ || !dialog_) return false;
    rendering_ = true;
    TPrintPreviewDialog& d = *dialog_;
    // One copy of the settings serves the whole run, even if a control changes while it is under
    // way.
    setup_ = d.Setup();
    layouter_.reset();
    // -1 makes the first page ask for the document width again.
    d.documentWidth_ = -1;
    d.pages_.clear();
    d.laid_.clear();
    d.panels_[0]->setText(QStringLiteral("Rendering preview ..."));
    d.panels_[1]->setText(QStringLiteral("Drawing pages ..."));
    // The frames follow the paper as it is now: orientation, paper and printer may have changed.
    d.preview_->SetPages(&d.pages_, QSizeF(setup_.MmToPxX(setup_.paperWidthMm), setup_.MmToPxY(setup_.paperHeightMm)),
                         setup_.dpiX);
    // The flag goes down however the run ends, or the dialog could never close again.
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done{rendering_};
    // AddPage also returns false after the last wanted page, so leaving the loop does not mean
    // failure; the stop flag tells the two apart.
    for (int p = 0;; ++p)
        if (!AddPage(p)) break;
    d.preview_->PagesChanged();
    return !stopRequest_;
}

bool TMyPreviewRenderer::AddPage(int p) {
    TPrintPreviewDialog& d = *dialog_;
    if (layouter_ && layouter_->Finished()) return false;
    d.panels_[1]->setText(QStringLiteral("Drawing page %1 ...").arg(p + 1));
    // Lets the new status text appear and catches a stop before any work goes into the page.
    if (Yield()) return false;

    const QRect area = setup_.PrintArea();
    QPicture picture;
    QPainter painter(&picture);
    // The page's extent, so that the picture replays at the paper's origin.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(0, 0, setup_.MmToPxX(setup_.paperWidthMm), setup_.MmToPxY(setup_.paperHeightMm)));
    // Created with the first page, not in CreatePreview, because the width callback wants a
    // painter to measure with.
    if (!layouter_) {
        if (d.documentWidth_ == -1)
            d.documentWidth_ = d.callbacks_.OnDocumentWidth ? d.callbacks_.OnDocumentWidth(painter, area) : 0;
        // If either row callback is missing the width becomes 0. The layouter then makes one empty
        // page and does not ask for a row height.
        const int width = d.callbacks_.OnRowHeight && d.callbacks_.OnDrawRow ? d.documentWidth_ : 0;
        // The lambda outlives this call and serves later pages, so it reads painter, image
        // rectangle and first row from members that are set anew for each page; area does not
        // change within a run and is copied.
        layouter_ = std::make_unique<TPageLayouter>(setup_, width, [this, &d, area](int row) {
            return d.callbacks_.OnRowHeight(*currentPainter_, row, area, imageRect_, currentFirstRow_);
        });
    }
    currentPainter_ = &painter;
    const double imageWidthMm = setup_.EffectiveImageWidthMm();
    // The image on the page without the shift for its column; that shift is part of the row
    // rectangles from the layouter.
    imageRect_ = QRect(area.left() + (setup_.fitToPages ? 0 : setup_.MmToPxX(setup_.positionLeftMm)),
                       area.top() + (setup_.fitToPages ? 0 : setup_.MmToPxY(setup_.positionTopMm)),
                       setup_.MmToPxX(imageWidthMm), area.height());
    TLaidPage page;
    // Has to be read before AddPage, which moves NextRow on to the following page.
    currentFirstRow_ = layouter_->NextRow();
    const bool made = layouter_->AddPage(page, [this] { return Yield(); });
    // A stop in mid page still gives made as true, so the flag is tested as well and the
    // incomplete page is not drawn.
    if (made && !stopRequest_) {
        painter.save();
        // In a listing spread over several columns the rows reach past the print area on one or
        // both sides; the clip cuts each page down to its own strip.
        painter.setClipRect(area);
        for (const TPlacedRow& r : page.rows) {
            d.callbacks_.OnDrawRow(painter, r.row, area, r.rect, r.height, d.documentWidth_, page.firstRow);
        }
        painter.restore();
        if ((setup_.pagesAcross > 1) && !labelsOff) {
            QFont f(QStringLiteral("Arial"));
            // A tenth of width plus height: a print area of 2126 x 3154 gives digits 528 pixels
            // high.
            f.setPixelSize(std::max(1, (area.width() + area.height()) / 10));
            painter.setFont(f);
            painter.setPen(QColor(160, 160, 164));
            painter.setBackgroundMode(Qt::TransparentMode);
            painter.drawText(area, Qt::AlignCenter, QStringLiteral("page %1").arg(p + 1));
        }
    }
    // Recording must be complete before the picture is moved away, and the row height lambda must
    // not keep a pointer to a painter that is about to go.
    painter.end();
    currentPainter_ = nullptr;
    if (!made || stopRequest_) return false;
    // pages_ and laid_ grow together, so one index serves both.
    d.pages_.push_back(std::move(picture));
    d.laid_.push_back(std::move(page));
    // Shows the page at once, while the following ones are still being drawn.
    d.preview_->PagesChanged();
    return layouter_->NeedMore(p);
}

// ---- the dialog ---------------------------------------------------------------------------------

TPrintPreviewDialog::TPrintPreviewDialog(QWidget* owner, Ticonscaling scaling) : QDialog(owner) {
    setObjectName(QStringLiteral("PrintPreviewDialog"));
    setWindowTitle(QStringLiteral("Print preview ..."));
    setProperty("helpContext", 235);
    InstallHelpShortcut(this);
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Puts the printer's origin at the corner of the paper, from which the borders and PrintArea
    // are measured.
    printer_->setFullPage(true);
    renderer_ = std::make_unique<TMyPreviewRenderer>(this);
    updating_ = true;  // the controls' first values schedule nothing
    timer_ = new QTimer(this);
    // Each new change starts the wait again, so a burst of changes leads to one render half a
    // second after the last.
    timer_->setSingleShot(true);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] {
        // A render still winding down after its stop request: try again shortly.
        if (renderer_->Running()) {
            timer_->start();
            return;
        }
        Recalculate(false, true, false);
    });

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    outer->addLayout(top, 1);
    auto* left = new QVBoxLayout;
    top->addLayout(left, 1);
    tabs_ = new QTabWidget(this);
    left->addWidget(tabs_);
    // Makes a spin box in centimetres whose changes schedule a new preview unless the code itself
    // is setting values.
    auto spin = [this](double max) {
        auto* s = new QDoubleSpinBox(this);
        s->setDecimals(1);
        s->setSingleStep(0.1);
        s->setRange(0, max);
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] {
            if (!updating_) SchedulePreview();
        });
        return s;
    };

    // Paper format.
    auto* paper = new QWidget;
    auto* pg = new QGridLayout(paper);
    portrait_ = new QRadioButton(QStringLiteral("Portrait"), paper);
    landscape_ = new QRadioButton(QStringLiteral("Landscape"), paper);
    pg->addWidget(portrait_, 0, 0);
    pg->addWidget(landscape_, 0, 1);
    static const char* const borderNames[4] = {"Left (cm):", "Right (cm):", "Top (cm):", "Bottom (cm):"};
    for (int i = 0; i < 4; ++i) {
        borders_[i] = spin(100);
        borders_[i]->setValue(1.5);
        pg->addWidget(new QLabel(QString::fromLatin1(borderNames[i]), paper), 1 + i, 0);
        pg->addWidget(borders_[i], 1 + i, 1);
    }
    setupButton_ = new QPushButton(QStringLiteral("Printer Setup..."), paper);
    pg->addWidget(setupButton_, 5, 0, 1, 2);
    // The room left over goes to an empty column, not to the spin boxes.
    pg->setColumnStretch(2, 1);
    tabs_->addTab(paper, QStringLiteral("Paper format"));
    auto orientation = [this](bool land) {
        // ReadPaper checks these buttons to match the printer, and that must not be written back
        // to the printer.
        if (updating_) return;
        try {
            // Only the printer changes here; the new paper size is picked up by ReadPaper when the
            // scheduled render runs.
            printer_->setPageOrientation(land ? QPageLayout::Landscape : QPageLayout::Portrait);
        } catch (...) {
        }
        SchedulePreview();
    };
    // Both buttons report a switch, one going off and one on; acting on the latter alone gives a
    // single change.
    connect(portrait_, &QRadioButton::toggled, this, [orientation](bool on) { if (on) orientation(false); });
    connect(landscape_, &QRadioButton::toggled, this, [orientation](bool on) { if (on) orientation(true); });
    connect(setupButton_, &QPushButton::clicked, this, [this] {
        try {
            QPageSetupDialog dialog(printer_.get(), this);
            dialog.exec();
            Recalculate(false, true, false);
        } catch (...) {
            UserInterface().ShowMessage(kNoPrinter);
        }
    });

    // Sizes and positions.
    auto* sizes = new QWidget;
    auto* sg = new QGridLayout(sizes);
    posLeft_ = spin(1000);
    posTop_ = spin(1000);
    // The two width boxes do without the helper because their handlers also set each other, and
    // Recalculate gives them their limits.
    widthCm_ = new QDoubleSpinBox(sizes);
    widthCm_->setDecimals(1);
    widthCm_->setSingleStep(0.1);
    widthPercent_ = new QDoubleSpinBox(sizes);
    widthPercent_->setDecimals(1);
    heightCm_ = spin(1000);
    heightPercent_ = spin(1000);
    proportional_ = new QCheckBox(QStringLiteral("Proportional stretch"), sizes);
    fit_ = new QCheckBox(QStringLiteral("Fit to page(s)"), sizes);
    sg->addWidget(new QLabel(QStringLiteral("Left (cm):"), sizes), 0, 0);
    sg->addWidget(posLeft_, 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("Top (cm):"), sizes), 1, 0);
    sg->addWidget(posTop_, 1, 1);
    sg->addWidget(new QLabel(QStringLiteral("Width (cm):"), sizes), 2, 0);
    sg->addWidget(widthCm_, 2, 1);
    sg->addWidget(new QLabel(QStringLiteral("= (%):"), sizes), 2, 2);
    sg->addWidget(widthPercent_, 2, 3);
    sg->addWidget(new QLabel(QStringLiteral("Height (cm):"), sizes), 3, 0);
    sg->addWidget(heightCm_, 3, 1);
    sg->addWidget(new QLabel(QStringLiteral("= (%):"), sizes), 3, 2);
    sg->addWidget(heightPercent_, 3, 3);
    sg->addWidget(proportional_, 4, 0, 1, 2);
    sg->addWidget(fit_, 4, 2, 1, 2);
    auto* compass = new QGridLayout;
    static const char* const arrows[9] = {"\u2196", "\u2191", "\u2197", "\u2190", "\u25CF", "\u2192", "\u2199", "\u2193", "\u2198"};
    // The tag t runs row by row from the top left, so t % 3 is the horizontal choice that
    // PositionButton reads.
    for (int t = 0; t < 9; ++t) {
        positions_[t] = new QToolButton(sizes);
        positions_[t]->setText(QString::fromUtf8(arrows[t]));
        compass->addWidget(positions_[t], t / 3, t % 3);
        connect(positions_[t], &QToolButton::clicked, this, [this, t] { PositionButton(t); });
    }
    sg->addLayout(compass, 0, 4, 4, 1);
    tabs_->addTab(sizes, QStringLiteral("Sizes && positions"));
    connect(posLeft_, &QDoubleSpinBox::valueChanged, this, [this] {
        if (!updating_) SchedulePreview();
    });
    connect(widthCm_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (updating_) return;
        // Keeps the percent box from answering with a change of its own. With a print width of 18
        // cm, 9 cm shows as 50 %, and on one page the left position may then go up to 9.
        updating_ = true;
        widthPercent_->setValue(printWidthCm_ > 0 ? v * 100 / printWidthCm_ : 0);
        posLeft_->setMaximum(std::max(0.0, pagesWide_->value() * printWidthCm_ - v));
        updating_ = false;
        SchedulePreview();
    });
    connect(widthPercent_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (updating_) return;
        updating_ = true;
        widthCm_->setValue(v * printWidthCm_ / 100);
        // Reads the centimetre box back instead of using v, since it rounds to one decimal: 33.3 %
        // of 18 cm is 5.994 and becomes 6.0, which leaves 12 for the position.
        posLeft_->setMaximum(std::max(0.0, pagesWide_->value() * printWidthCm_ - widthCm_->value()));
        updating_ = false;
        SchedulePreview();
    });
    connect(fit_, &QCheckBox::toggled, this, [this] {
        // Runs even while updating_ is set, because the enabled state has to follow the box
        // however it was changed.
        UpdateEnabled();
        if (!updating_) SchedulePreview();
    });
    connect(proportional_, &QCheckBox::toggled, this, [this] {
        if (!updating_) SchedulePreview();
    });

    // Pages.
    auto* pages = new QWidget;
    auto* pgl = new QGridLayout(pages);
    pagesWide_ = new QSpinBox(pages);
    pagesWide_->setRange(1, 4);
    pagesHigh_ = new QSpinBox(pages);
    pagesHigh_->setRange(1, 4);
    rowByRow_ = new QRadioButton(QStringLiteral("Row by row"), pages);
    colByCol_ = new QRadioButton(QStringLiteral("Col by col"), pages);
    rowByRow_->setChecked(true);
    pgl->addWidget(new QLabel(QStringLiteral("Width (pages):"), pages), 0, 0);
    pgl->addWidget(pagesWide_, 0, 1);
    pgl->addWidget(new QLabel(QStringLiteral("Height (pages):"), pages), 1, 0);
    pgl->addWidget(pagesHigh_, 1, 1);
    pgl->addWidget(rowByRow_, 2, 0);
    pgl->addWidget(colByCol_, 2, 1);
    pgl->setColumnStretch(2, 1);
    tabs_->addTab(pages, QStringLiteral("Pages"));
    auto pageSizeChange = [this] {
        if (updating_) return;
        // The two resets would otherwise each schedule a preview; one call at the end does for
        // both.
        updating_ = true;
        posLeft_->setValue(0);
        posTop_->setValue(0);
        updating_ = false;
        UpdateEnabled();
        SchedulePreview();
    };
    connect(pagesWide_, &QSpinBox::valueChanged, this, pageSizeChange);
    connect(pagesHigh_, &QSpinBox::valueChanged, this, pageSizeChange);
    connect(rowByRow_, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        // Stored whether or not updating_ is set, so order_ stays in step with the buttons.
        order_ = po_rowbyrow;
        if (!updating_) SchedulePreview();
    });
    connect(colByCol_, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        order_ = po_colbycol;
        if (!updating_) SchedulePreview();
    });

    // The right panel.
    rightPanel_ = new QWidget(this);
    auto* rp = new QVBoxLayout(rightPanel_);
    printButton_ = new QPushButton(QStringLiteral("Print ..."), rightPanel_);
    rp->addWidget(printButton_);
    auto* close = new QPushButton(QStringLiteral("Close"), rightPanel_);
    rp->addWidget(close);
    rp->addWidget(new QLabel(QStringLiteral("max. pages:"), rightPanel_));
    maxPages_ = new QSpinBox(rightPanel_);
    maxPages_->setRange(1, 999);
    maxPages_->setValue(100);
    rp->addWidget(maxPages_);
    allPages_ = new QCheckBox(QStringLiteral("Preview all pages"), rightPanel_);
    allPages_->setChecked(true);
    rp->addWidget(allPages_);
    rp->addWidget(new QLabel(QStringLiteral("Zoom:"), rightPanel_));
    zoom_ = new QComboBox(rightPanel_);
    // The percentage goes along as item data, which the zoom handler reads instead of parsing the
    // text.
    for (int z : {10, 25, 50, 75, 100, 150, 200}) zoom_->addItem(QStringLiteral("%1 %").arg(z), z);
    zoom_->setCurrentIndex(1);
    rp->addWidget(zoom_);
    rp->addStretch(1);
    top->addWidget(rightPanel_);
    connect(printButton_, &QPushButton::clicked, this, &TPrintPreviewDialog::PrintButtonClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(maxPages_, &QSpinBox::valueChanged, this, [this] {
        if (!updating_) SchedulePreview();
    });
    connect(allPages_, &QCheckBox::toggled, this, [this] {
        if (!updating_) SchedulePreview();
    });

    preview_ = new TPreviewControl(this);
    preview_->setMinimumSize(480, 300);
    left->addWidget(preview_, 1);
    // The handler needs preview_, so it is connected after that exists.
    connect(zoom_, &QComboBox::currentIndexChanged, this, [this] { preview_->SetZoom(zoom_->currentData().toInt()); });
    preview_->OnChange = [this] { PreviewChanged(); };

    status_ = new QStatusBar(this);
    status_->setSizeGripEnabled(false);
    selector_ = new TPageSelector(status_);
    selector_->setFixedSize(90, 18);
    selector_->SetButtonWidth(16);
    selector_->SetFirstLastButtons(true);
    status_->addWidget(selector_);
    for (QLabel*& l : panels_) {
        l = new QLabel(status_);
        status_->addWidget(l, 1);
    }
    outer->addWidget(status_);
    // The selector counts pages from 1, the preview from 0.
    selector_->OnPageChanged = [this](TPageSelector& s) {
        if (!preview_->ScrollToPage(s.Page() - 1)) QApplication::beep();
    };


    resizer_ = new TDialogResizing(this);
    // The preview and the page selector grow with the size, so the dialog does and the status
    // panels keep room for their texts.
    resizer_->OnAfterScaling = [this](Ticonscaling value) {
        const double f = static_cast<double>(ScaleFactorOf(value));
        auto scaled = [f](int v) { return static_cast<int>(std::lround(v * f)); };
        preview_->setMinimumSize(scaled(480), scaled(300));
        selector_->setFixedSize(scaled(90), scaled(18));
        selector_->SetButtonWidth(scaled(16));
    };
    resizer_->SetIconScaling(scaling);
    resize(820, 600);
    // FormCreate: row by row, one page each way, the layout with reset.
    pagesWide_->setValue(1);
    pagesHigh_->setValue(1);
    updating_ = false;
    // Sets up sizes and limits without a render, as there are no callbacks yet.
    Recalculate(false, false, true);
    // Repeated because Recalculate returns early when the paper cannot be read.
    UpdateEnabled();
}

TPrintPreviewDialog::~TPrintPreviewDialog() {
    timer_->stop();
    // Members such as pages_ are destroyed before the child widgets, so the preview has to let go
    // of its pointer here.
    preview_->SetPages(nullptr, QSizeF(1, 1), 300);
}

// The controls work in centimetres and TPageSetup in millimetres, hence the factor of 10.
TPageSetup TPrintPreviewDialog::Setup() const {
    TPageSetup s;
    s.paperWidthMm = paperWidthCm_ * 10;
    s.paperHeightMm = paperHeightCm_ * 10;
    s.leftMm = borders_[0]->value() * 10;
    s.rightMm = borders_[1]->value() * 10;
    s.topMm = borders_[2]->value() * 10;
    s.bottomMm = borders_[3]->value() * 10;
    s.positionLeftMm = posLeft_->value() * 10;
    s.positionTopMm = 0;  // rows always start at the top of the print area
    s.imageWidthMm = widthCm_->value() * 10;
    s.fitToPages = fit_->isChecked();
    s.pagesAcross = pagesWide_->value();
    s.order = order_;
    s.pageLimit = maxPages_->value();
    s.allPages = allPages_->isChecked();
    // A printer that reports no resolution is treated as 300 dpi, so that the pixel sizes do not
    // become zero.
    const int dpi = printer_->resolution() > 0 ? printer_->resolution() : 300;
    s.dpiX = s.dpiY = dpi;
    return s;
}

bool TPrintPreviewDialog::ReadPaper() {
    try {
        const QPageLayout layout = printer_->pageLayout();
        const bool land = layout.orientation() == QPageLayout::Landscape;
        // The old value is put back instead of false, since callers may already be updating.
        const bool was = updating_;
        updating_ = true;
        portrait_->setChecked(!land);
        landscape_->setChecked(land);
        updating_ = was;
        const QRectF full = layout.fullRect(QPageLayout::Millimeter);
        // Goes to the handler below, so a paper without a size is treated like a printer that
        // fails.
        if (full.width() <= 0 || full.height() <= 0) throw 1;
        paperWidthCm_ = full.width() / 10;
        paperHeightCm_ = full.height() / 10;
        return true;
    } catch (...) {
        const bool was = updating_;
        updating_ = true;
        // An exclusive pair does not let go of its checked button. portrait_ leaves the pair for a
        // moment so that both can be cleared.
        portrait_->setAutoExclusive(false);
        portrait_->setChecked(false);
        landscape_->setChecked(false);
        portrait_->setAutoExclusive(true);
        updating_ = was;
        return false;
    }
}

void TPrintPreviewDialog::SetSpin(QDoubleSpinBox* spin, double value) {
    spin->setValue(value);
}

// Brings the limits of the controls into line with paper and borders, then renders if asked. With
// reset the image starts at the left and fills the print width. It returns before any change to
// the limits when the paper cannot be read.
void TPrintPreviewDialog::Recalculate(bool labelsOff, bool render, bool reset) {
    // This call does the work of a pending one.
    timer_->stop();
    if (!ReadPaper()) return;
    const bool was = updating_;
    updating_ = true;
    const int across = pagesWide_->value();
    // Border maxima: a third of the paper each way.
    for (int i = 0; i < 4; ++i) borders_[i]->setMaximum(i < 2 ? paperWidthCm_ / 3 : paperHeightCm_ / 3);
    // Computed after the maxima are set, because a lower maximum can pull a border value down.
    // With 21 cm of paper a side border is at most 7, so a third remains to print on.
    printWidthCm_ = paperWidthCm_ - borders_[0]->value() - borders_[1]->value();
    printHeightCm_ = paperHeightCm_ - borders_[2]->value() - borders_[3]->value();
    if (reset) {
        posLeft_->setMaximum(1000);
        posLeft_->setValue(0);
        posTop_->setValue(0);
    }
    // The width gets what the position leaves free: 18 cm of print width and a left position of 3
    // allow 15. Further down the position is limited in turn by the width.
    const double widthMax = std::max(0.0, across * printWidthCm_ - posLeft_->value());
    widthCm_->setMaximum(widthMax);
    // 100 % means the print width of one page, so two pages across allow up to 200.
    widthPercent_->setMaximum(printWidthCm_ > 0 ? widthMax * 100 / printWidthCm_ : 0);
    if (reset) {
        widthCm_->setValue(widthMax);
        heightCm_->setValue(printHeightCm_);
    }
    posLeft_->setMaximum(std::max(0.0, across * printWidthCm_ - widthCm_->value()));
    widthPercent_->setValue(printWidthCm_ > 0 ? widthCm_->value() * 100 / printWidthCm_ : 0);
    updating_ = was;
    UpdateEnabled();
    if (!render) return;
    // Cleared before the run; a request left from the previous one would end it at the first page.
    renderer_->stopRequest_ = false;
    renderer_->labelsOff = labelsOff;
    const bool done = renderer_->CreatePreview();
    // The pages of a stopped run belong to outdated settings and are dropped.
    if (!done && renderer_->StopRequested()) {
        pages_.clear();
        laid_.clear();
        preview_->PagesChanged();
        return;
    }
    if (!done) return;  // nested call
    panels_[0]->setText(QStringLiteral("Page size: %1 x %2 cm (%3 pages)")
                            .arg(paperWidthCm_, 0, 'f', 1)
                            .arg(paperHeightCm_, 0, 'f', 1)
                            .arg(PageCount()));
    panels_[1]->setText(documentWidth_ < 0 ? QStringLiteral("Width: not yet explorerd")
                                           : QStringLiteral("Width: %1 pixels").arg(documentWidth_));
}

void TPrintPreviewDialog::UpdateEnabled() {
    const bool wide = pagesWide_->value() > 1 || pagesHigh_->value() > 1;
    rowByRow_->setEnabled(wide);
    colByCol_->setEnabled(wide);
    const bool fit = fit_->isChecked();
    posLeft_->setEnabled(!fit);
    widthCm_->setEnabled(!fit);
    widthPercent_->setEnabled(!fit);
    // Rows: no height, vertical position or text settings.
    posTop_->setEnabled(false);
    heightCm_->setEnabled(false);
    heightPercent_->setEnabled(false);
    proportional_->setEnabled(false);
    pagesHigh_->setEnabled(false);
    // The top row of the compass differs only in the horizontal choice; the others would move rows
    // vertically, which is not offered.
    for (int t = 0; t < 9; ++t) positions_[t]->setEnabled(!fit && t < 3);
}

// Aligns the image over all page columns together. With one page of 18 cm and an image of 12, the
// middle gives 3 and the right 6; an image wider than the columns starts at 0.
void TPrintPreviewDialog::PositionButton(int tag) {
    const double across = pagesWide_->value();
    const double width = widthCm_->value();
    const int col = tag % 3;
    double left = 0;
    if (col == 1) left = (across * printWidthCm_ - width) / 2;
    else if (col == 2) left = across * printWidthCm_ - width;
    posTop_->setValue(0);
    posLeft_->setValue(std::max(0.0, left));
    preview_->setFocus();
}

// The timer starts even while a render is running; its handler waits until that one has ended.
void TPrintPreviewDialog::SchedulePreview() {
    if (renderer_->Running()) renderer_->RequestStop();
    timer_->start();
}

void TPrintPreviewDialog::PreviewChanged() {
    const int n = PageCount();
    selector_->SetSelectorEnabled(n > 1);
    // The range is set before the page, as the selector ignores a page outside it.
    selector_->SetMinPage(1);
    selector_->SetMaxPage(std::max(1, n));
    const int first = preview_->FirstVisiblePage();
    if (first >= 0) {
        // The selector is following the preview here. With its handler in place it would scroll
        // the preview in return, so the handler is taken out for this one call.
        auto handler = std::move(selector_->OnPageChanged);
        selector_->OnPageChanged = nullptr;
        selector_->SetPage(first + 1);
        selector_->OnPageChanged = std::move(handler);
    }
}

QString TPrintPreviewDialog::PanelText(int i) const { return panels_[i]->text(); }

// Draws a page at the given scale onto white, in the paper's size by the present settings. i
// counts from 0 and must be below the number of pages.
QImage TPrintPreviewDialog::PageImage(int i, double scale) const {
    const TPageSetup s = Setup();
    QImage image(std::max(1, static_cast<int>(s.MmToPxX(s.paperWidthMm) * scale)),
                 std::max(1, static_cast<int>(s.MmToPxY(s.paperHeightMm) * scale)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.scale(scale, scale);
    PlayPage(p, pages_[static_cast<size_t>(i)]);
    return image;
}

bool TPrintPreviewDialog::Prepare(const TPrintCallbacks& callbacks) {
    callbacks_ = callbacks;
    try {
        // The handler below shows the message for this case too.
        if (!ReadPaper()) throw 1;
        printerOk_ = true;
        documentWidth_ = -1;
        firstActivation_ = true;
        // The values of the last use are reset without scheduling a preview for each of them.
        updating_ = true;
        pagesWide_->setValue(1);
        pagesHigh_->setValue(1);
        fit_->setChecked(false);
        updating_ = false;
        preview_->SetPages(&pages_, QSizeF(Setup().MmToPxX(paperWidthCm_ * 10), Setup().MmToPxY(paperHeightCm_ * 10)),
                           Setup().dpiX);
        // Nothing is rendered yet; showEvent schedules that, so the dialog appears first.
        Recalculate(false, false, true);
        return true;
    } catch (...) {
        UserInterface().ShowMessage(kNoPrinter);
        return false;
    }
}

// Drops the callbacks so that nothing they captured is called or held after the dialog. Execute
// calls this even when Prepare has failed.
void TPrintPreviewDialog::Finish() {
    timer_->stop();
    callbacks_ = TPrintCallbacks{};
    documentWidth_ = 0;
}

void TPrintPreviewDialog::Execute(const TPrintCallbacks& callbacks) {
    if (Prepare(callbacks)) exec();
    Finish();
}

void TPrintPreviewDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Showing the dialog again later does not start another render.
    if (firstActivation_) {
        firstActivation_ = false;
        SchedulePreview();
    }
    printButton_->setFocus();
}

void TPrintPreviewDialog::closeEvent(QCloseEvent* event) {
    // The render is still on the call stack below this event, so the dialog must stay until it has
    // ended.
    if (renderer_->Running()) {
        QApplication::beep();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// accept and reject end here without a close event, so the same refusal is needed again.
void TPrintPreviewDialog::done(int r) {
    if (renderer_->Running()) {
        QApplication::beep();
        return;
    }
    timer_->stop();
    QDialog::done(r);
}

void TPrintPreviewDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Panels 1 and 2 share what is left beside the page selector.
    const int rest = std::max(0, status_->width() - selector_->width() - 16);
    panels_[0]->setMinimumWidth(rest / 2);
    panels_[1]->setMinimumWidth(rest / 2);
}

void TPrintPreviewDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The focus may lie on a part inside a spin box, so the search climbs through the parents
        // up to the dialog.
        QWidget* focus = focusWidget();
        while (focus && focus != this && !qobject_cast<QAbstractSpinBox*>(focus)) focus = focus->parentWidget();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) {
            // Takes over the typed text and moves on to the next control; otherwise Enter would
            // press the dialog's default button.
            spin->interpretText();
            focusNextChild();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// Preview and page selector are left out, so they stay usable during printing.
void TPrintPreviewDialog::SetControlsEnabled(bool on) {
    tabs_->setEnabled(on);
    rightPanel_->setEnabled(on);
}

bool TPrintPreviewDialog::PrintPages() {
    // Disabled before rendering, because the render handles events and a changed control would
    // stop it.
    SetControlsEnabled(false);
    bool ok = true;
    try {
        // Records the pages again without the page labels that a preview over several columns
        // carries.
        Recalculate(true, true, false);
        const int n = PageCount();
        int from = printer_->fromPage(), to = printer_->toPage();
        // Values below 1 mean that no range was chosen, so the whole document is printed.
        if (from < 1 || to < 1) {
            from = 1;
            to = n;
        }
        // A range of 3 to 9 in a document of 5 pages becomes 3 to 5; one that starts past the end
        // is refused below.
        from = std::max(1, from);
        to = std::min(n, to);
        QPainter painter;
        if (n == 0 || from > to || !painter.begin(printer_.get())) throw 1;
        // A PDF file or a printer without its own copies gets each copy as pages of its own.
        const int copies = printer_->supportsMultipleCopies() ? 1 : std::max(1, printer_->copyCount());
        const bool collate = printer_->collateCopies();
        bool first = true;
        auto put = [&](int i) {
            // Called between pages only, as the printer already stands on an empty first page.
            if (!first) printer_->newPage();
            first = false;
            PlayPage(painter, pages_[static_cast<size_t>(i - 1)]);
        };
        // Two copies of two pages come out as 1 2 1 2 when collated and as 1 1 2 2 otherwise.
        if (collate)
            for (int c = 0; c < copies; ++c)
                for (int i = from; i <= to; ++i) put(i);
        else
            for (int i = from; i <= to; ++i)
                for (int c = 0; c < copies; ++c) put(i);
        painter.end();
    } catch (...) {
        UserInterface().ShowMessage(kNoPrinter);
        ok = false;
    }
    // Reached after a failure as well, so the dialog does not stay locked.
    SetControlsEnabled(true);
    return ok;
}

void TPrintPreviewDialog::PrintButtonClick() {
    try {
        QPrintDialog dialog(printer_.get(), this);
        // Without pages there is no range to choose from.
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, PageCount() > 0);
        if (PageCount() > 0) dialog.setMinMax(1, PageCount());
        if (dialog.exec() != QDialog::Accepted) {
            // The print dialog works on the same printer object, so the preview is made again even
            // after Cancel.
            SchedulePreview();
            return;
        }
        // The dialog closes only after successful printing; after a failure it stays open for
        // another try.
        if (PrintPages()) accept();
    } catch (...) {
        UserInterface().ShowMessage(kNoPrinter);
        SetControlsEnabled(true);
    }
}

// Runs the whole preview modally; the dialog and its printer last for this one call.
void RunPrintPreview(QWidget* owner, Ticonscaling scaling, const TPrintCallbacks& callbacks) {
    TPrintPreviewDialog dialog(owner, scaling);
    dialog.Execute(callbacks);
}

}  // namespace vc::quill
