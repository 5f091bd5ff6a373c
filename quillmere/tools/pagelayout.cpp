/*
 * Splits rows of known height into pages measured in device pixels. TPageSetup turns millimetres
 * into pixels, and TPageLayouter walks the rows with nextRow_ and column_ as its place between
 * calls: one AddPage call fills one page and leaves both at the start of the next. After a page
 * the caller asks NeedMore before it calls AddPage again, as LayoutPages does. finished_ and
 * stopped_ are final, and AddPage returns false once either is set.
 */
#include "quillmere/tools/pagelayout.h"

#include <algorithm>
#include <cmath>

namespace vc::quill {

// Rounds to the nearest pixel: 180 mm at 300 dpi is 2125.98, so 2126.
int TPageSetup::MmToPxX(double mm) const { return static_cast<int>(std::lround(mm * dpiX / 25.4)); }
int TPageSetup::MmToPxY(double mm) const { return static_cast<int>(std::lround(mm * dpiY / 25.4)); }

QRect TPageSetup::PrintArea() const {
    return QRect(MmToPxX(leftMm), MmToPxY(topMm), MmToPxX(PrintWidthMm()), MmToPxY(PrintHeightMm()));
}

double TPageSetup::EffectiveImageWidthMm() const {
    return fitToPages ? std::clamp(pagesAcross, 1, 4) * PrintWidthMm() : imageWidthMm;
}

TPageLayouter::TPageLayouter(const TPageSetup& setup, int documentWidth, TRowHeightFunction rowHeight)
    : s_(setup), width_(documentWidth), rowHeight_(std::move(rowHeight)) {
    s_.pagesAcross = std::clamp(s_.pagesAcross, 1, 4);
    s_.pageLimit = std::max(1, s_.pageLimit);
}

// Works from the unrounded width: 180 mm, a document 512 wide and h = 16 give 5.625 mm, or 66
// pixels at 300 dpi.
int TPageLayouter::RowPixels(int h) const {
    if (width_ < 1) return 0;
    return s_.MmToPxY(s_.EffectiveImageWidthMm() * h / width_);
}

bool TPageLayouter::NeedMore(int p) const { return p + 1 < s_.pageLimit && s_.allPages && !finished_ && !stopped_; }

bool TPageLayouter::AddPage(TLaidPage& page, const TStopFunction& stop) {
    page = TLaidPage{};
    if (finished_ || stopped_) return false;
    if (stop && stop()) {
        stopped_ = true;
        return false;
    }
    page.column = column_;
    page.firstRow = nextRow_;
    // With nothing to measure, one page without rows counts as made and ends the document.
    if (width_ < 1 || !rowHeight_) {
        finished_ = true;
        return true;
    }
    const QRect area = s_.PrintArea();
    // Column 2 moves the same rows one print width to the left, so its page shows their next
    // strip.
    const int shift = (column_ - 1) * area.width();
    int left = area.left() + s_.MmToPxX(s_.positionLeftMm);
    int top = area.top() + s_.MmToPxY(s_.positionTopMm);
    if (s_.fitToPages) {
        left = area.left();
        top = area.top();
    }
    const int imageWidth = s_.MmToPxX(s_.EffectiveImageWidthMm());
    const int firstRow = nextRow_;
    int y = top;
    for (int row = firstRow;; ++row) {
        const int h = rowHeight_(row);
        if (h < 0) {
            // End of the rows: the next page column starts again (row by row at this band, column by
            // column at the top), or the document is done.
            if (column_ < s_.pagesAcross) {
                ++column_;
                nextRow_ = s_.order == po_rowbyrow ? firstRow : 0;
            } else {
                finished_ = true;
            }
            break;
        }
        // A stop here leaves nextRow_ and column_ alone, yet the part-filled page is still
        // returned with true.
        if (stop && stop()) {
            stopped_ = true;
            break;
        }
        const int ph = RowPixels(h);
        // A row taller than the print area still gets a page of its own, so the walk always advances.
        if (y + ph > area.bottom() + 1 && row != firstRow) {
            // With two columns and a break at row 40, column 2 first repeats the band from
            // firstRow; then column 1 goes on at 40.
            if (s_.order == po_rowbyrow) {
                if (column_ < s_.pagesAcross) {
                    ++column_;
                    nextRow_ = firstRow;
                } else {
                    column_ = 1;
                    nextRow_ = row;
                }
            } else {
                nextRow_ = row;
            }
            break;
        }
        page.rows.push_back({row, h, QRect(left - shift, y, imageWidth, ph)});
        y += ph;
    }
    return true;
}

std::vector<TLaidPage> LayoutPages(const TPageSetup& setup, int documentWidth, const TRowHeightFunction& rowHeight) {
    std::vector<TLaidPage> pages;
    TPageLayouter layouter(setup, documentWidth, rowHeight);
    for (int p = 0;; ++p) {
        TLaidPage page;
        if (!layouter.AddPage(page)) break;
        pages.push_back(std::move(page));
        if (!layouter.NeedMore(p)) break;
    }
    return pages;
}

}  // namespace vc::quill
