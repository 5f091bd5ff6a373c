// How the rows of a listing fall onto printed pages: rows keep their aspect ratio at the chosen
// printed width, a listing wider than one page is spread over up to four page columns, filled row by
// row (each band of rows on every column before the next band) or column by column (all rows on the
// first column, then all on the next). Kept apart from the dialog so that the page arithmetic can be
// checked without a printer.
#pragma once

#include <functional>
#include <vector>

#include <QRect>

namespace vc::quill {

enum TPageOrder { po_rowbyrow = 1, po_colbycol = 2 };

// Paper, borders and sizes in millimetres; the result in device pixels.
struct TPageSetup {
    double paperWidthMm = 210, paperHeightMm = 297;
    double leftMm = 15, rightMm = 15, topMm = 15, bottomMm = 15;
    double positionLeftMm = 0, positionTopMm = 0;
    double imageWidthMm = 180;  // printed width of the listing
    bool fitToPages = false;    // the listing spans all page columns; position and width ignored
    int pagesAcross = 1;        // 1..4
    TPageOrder order = po_rowbyrow;
    int pageLimit = 100;        // at most this many pages
    bool allPages = true;       // false: only the first page
    double dpiX = 300, dpiY = 300;

    double PrintWidthMm() const { return paperWidthMm - leftMm - rightMm; }
    double PrintHeightMm() const { return paperHeightMm - topMm - bottomMm; }
    int MmToPxX(double mm) const;
    int MmToPxY(double mm) const;
    // The print area of a page, in device pixels.
    QRect PrintArea() const;
    // The printed width in millimetres (the page columns' whole width when fitting).
    double EffectiveImageWidthMm() const;
};

struct TPlacedRow {
    int row = 0;
    int height = 0;  // in document pixels
    QRect rect;  // on the page, already shifted for the page's column
};

struct TLaidPage {
    int column = 1;  // page column, from 1
    int firstRow = 0;
    std::vector<TPlacedRow> rows;
};

// Rows of the document by index: the height in document pixels, negative past the last row.
using TRowHeightFunction = std::function<int(int row)>;
// Called before each page and each row; true stops the layout (the pages so far are kept).
using TStopFunction = std::function<bool()>;

class TPageLayouter {
public:
    TPageLayouter(const TPageSetup& setup, int documentWidth, TRowHeightFunction rowHeight);
    // Lays out page p (the next one); false when the document was already finished.
    bool AddPage(TLaidPage& page, const TStopFunction& stop = {});
    bool Finished() const { return finished_; }
    bool Stopped() const { return stopped_; }
    int NextRow() const { return nextRow_; }
    // Whether a page after page index p (from 0) is wanted.
    bool NeedMore(int p) const;
    // The printed height in device pixels of a row of h document pixels.
    int RowPixels(int h) const;

private:
    TPageSetup s_;
    int width_;
    TRowHeightFunction rowHeight_;
    int nextRow_ = 0;
    int column_ = 1;
    bool finished_ = false;
    bool stopped_ = false;
};

// All pages of a document (the same walk the preview makes).
std::vector<TLaidPage> LayoutPages(const TPageSetup& setup, int documentWidth, const TRowHeightFunction& rowHeight);

}  // namespace vc::quill
