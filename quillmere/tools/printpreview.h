// The print preview of Quillmere's listing: paper orientation, borders, the printed width and
// position, up to four pages across filled row by row or column by column, a page limit, a preview
// of the pages (with page labels when the listing is more than one page wide; never on paper), zoom,
// and printing of those pages through the print dialog. The dialog holds no listing: the editor hands
// it three callbacks for one Execute. Rendering runs on the interface thread and yields between rows,
// so a settings change can stop it; the dialog cannot close while it runs.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QDialog>
#include <QPicture>

#include "model/iconscaling.h"
#include "quillmere/tools/pagelayout.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;

namespace vc {
class TDialogResizing;
}

namespace vc::quill {

class TPageSelector;

struct TPrintCallbacks {
    // The document width in document pixels.
    std::function<int(QPainter& canvas, const QRect& area)> OnDocumentWidth;
    // The row's height in document pixels, negative past the last row.
    std::function<int(QPainter& canvas, int row, const QRect& area, const QRect& image, int firstRow)> OnRowHeight;
    // Draws the row scaled into rowRect.
    std::function<void(QPainter& canvas, int row, const QRect& area, const QRect& rowRect, int rowHeight,
                       int documentWidth, int firstRow)>
        OnDrawRow;
};

// Shows the rendered pages side by side at a zoom.
class TPreviewControl : public QWidget {
public:
    explicit TPreviewControl(QWidget* parent);
    void SetPages(const std::vector<QPicture>* pages, QSizeF pagePixels, double dpi);
    void PagesChanged();
    int Zoom() const { return zoom_; }
    void SetZoom(int percent);
    // The first page (from 0) whose right edge lies in the view; -1 without pages.
    int FirstVisiblePage() const;
    bool ScrollToPage(int page);
    // Where page i (from 0) is drawn on the canvas: the frame of the paper as it is now.
    QRect PageRect(int i) const;
    QWidget* Canvas() const { return canvas_; }
    QScrollArea* Area() const { return area_; }
    std::function<void()> OnChange;

private:
    friend class TPreviewCanvas;
    QSize PageSize() const;  // one page on screen
    void Relayout();

    QScrollArea* area_;
    QWidget* canvas_;
    const std::vector<QPicture>* pages_ = nullptr;
    QSizeF pagePixels_{1, 1};
    double dpi_ = 300;
    int zoom_ = 25;
};

class TPrintPreviewDialog;

class TMyPreviewRenderer {
public:
    explicit TMyPreviewRenderer(TPrintPreviewDialog* dialog) : dialog_(dialog) {}
    // False when it was already running (nested) or was stopped.
    bool CreatePreview();
    bool Running() const { return rendering_; }
    void RequestStop() { stopRequest_ = true; }
    bool StopRequested() const { return stopRequest_; }
    bool labelsOff = false;
    bool stopRequest_ = false;

private:
    // Lays out and draws page p; true when more pages are needed.
    bool AddPage(int p);
    bool Yield();

    TPrintPreviewDialog* dialog_;
    bool rendering_ = false;
    std::unique_ptr<TPageLayouter> layouter_;
    TPageSetup setup_;
    QPainter* currentPainter_ = nullptr;
    QRect imageRect_;
    int currentFirstRow_ = 0;
};

class TPrintPreviewDialog : public QDialog {
public:
    TPrintPreviewDialog(QWidget* owner, Ticonscaling scaling);
    ~TPrintPreviewDialog() override;

    void Execute(const TPrintCallbacks& callbacks);
    // Execute's steps around the modal loop (tests work between them): false when no printer could be
    // read (the message was shown).
    bool Prepare(const TPrintCallbacks& callbacks);
    void Finish();

    // The layout from the controls; renders the preview when asked.
    void Recalculate(bool labelsOff, bool render, bool reset);
    // Prints the rendered pages (rendered again without labels) on the printer as it is set up,
    // within its page range. False on an error (the message was shown).
    bool PrintPages();
    void PrintButtonClick();
    void SchedulePreview();

    QPrinter& Printer() { return *printer_; }
    TPageSetup Setup() const;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    const QPicture& PagePicture(int i) const { return pages_[static_cast<size_t>(i)]; }
    const std::vector<TLaidPage>& LaidPages() const { return laid_; }
    // The page drawn into an image of its size at the given scale (for tests and thumbnails).
    QImage PageImage(int i, double scale) const;
    TMyPreviewRenderer& Renderer() { return *renderer_; }
    int DocumentWidth() const { return documentWidth_; }
    QString PanelText(int i) const;

    QRadioButton* Portrait() const { return portrait_; }
    QRadioButton* Landscape() const { return landscape_; }
    QDoubleSpinBox* Border(int i) const { return borders_[i]; }  // left, right, top, bottom
    QDoubleSpinBox* PositionLeft() const { return posLeft_; }
    QDoubleSpinBox* WidthCm() const { return widthCm_; }
    QDoubleSpinBox* WidthPercent() const { return widthPercent_; }
    QCheckBox* FitToPages() const { return fit_; }
    QSpinBox* PagesWide() const { return pagesWide_; }
    QRadioButton* RowByRow() const { return rowByRow_; }
    QRadioButton* ColByCol() const { return colByCol_; }
    QSpinBox* MaxPages() const { return maxPages_; }
    QCheckBox* AllPages() const { return allPages_; }
    TPageSelector* PageSelector() const { return selector_; }
    TPreviewControl* Preview() const { return preview_; }
    QTimer* PreviewTimer() const { return timer_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Enter in a value field takes the value and moves on; it never closes the dialog.
    void keyPressEvent(QKeyEvent* event) override;

public:
    void done(int r) override;

private:
    friend class TMyPreviewRenderer;
    bool ReadPaper();
    void UpdateEnabled();
    void SetSpin(QDoubleSpinBox* spin, double value);
    void PositionButton(int tag);
    void PreviewChanged();
    void SetControlsEnabled(bool on);

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<TMyPreviewRenderer> renderer_;
    TDialogResizing* resizer_;
    TPrintCallbacks callbacks_;
    std::vector<QPicture> pages_;
    std::vector<TLaidPage> laid_;
    int documentWidth_ = -1;
    double paperWidthCm_ = 21, paperHeightCm_ = 29.7;
    double printWidthCm_ = 18, printHeightCm_ = 26.7;
    TPageOrder order_ = po_rowbyrow;
    bool firstActivation_ = true;
    bool updating_ = false;
    bool printerOk_ = false;

    QTabWidget* tabs_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    QDoubleSpinBox* borders_[4];
    QDoubleSpinBox* posLeft_;
    QDoubleSpinBox* posTop_;
    QDoubleSpinBox* widthCm_;
    QDoubleSpinBox* widthPercent_;
    QDoubleSpinBox* heightCm_;
    QDoubleSpinBox* heightPercent_;
    QCheckBox* proportional_;
    QCheckBox* fit_;
    QToolButton* positions_[9];
    QSpinBox* pagesWide_;
    QSpinBox* pagesHigh_;
    QRadioButton* rowByRow_;
    QRadioButton* colByCol_;
    QSpinBox* maxPages_;
    QCheckBox* allPages_;
    QComboBox* zoom_;
    QPushButton* printButton_;
    QPushButton* setupButton_;
    QWidget* rightPanel_;
    TPreviewControl* preview_;
    QStatusBar* status_;
    TPageSelector* selector_;
    QLabel* panels_[2];
    QTimer* timer_;
};

// Plays a recorded page onto any painter in the page's own device pixels (the printer's), whatever
// the resolution of the painter's device.
void PlayPage(QPainter& painter, const QPicture& page);

// The editor's print command: the dialog with the editor's scaling, its three callbacks, freed after.
void RunPrintPreview(QWidget* owner, Ticonscaling scaling, const TPrintCallbacks& callbacks);

}  // namespace vc::quill
