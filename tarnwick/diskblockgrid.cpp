/*
 * Disk blocks are shown as a table of numbered cells, where row times BlocksPerRow plus column
 * gives the block. The model supplies only the table's size and header texts; the delegate hands
 * each cell to DrawBlockCell, which asks the OnGetBlockType callback what to show. The selected
 * range is the grid's own pair of start and count, kept apart from the view's selection and
 * repainted through the viewport. Changes of block count, cell size or font go through
 * UpdateLayout, which measures everything again and resets the model.
 */
#include "tarnwick/diskblockgrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace vc {

namespace {

// Paints every block cell itself; the view's own selection and focus marks are not used.
class TBlockCellDelegate : public QStyledItemDelegate {
public:
    explicit TBlockCellDelegate(TDiskBlockGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        grid_->DrawBlockCell(*painter, option.rect, index.row() * TDiskBlockGrid::BlocksPerRow + index.column());
    }

private:
    TDiskBlockGrid* grid_;
};

}  // namespace

TDiskBlockGridModel::TDiskBlockGridModel(TDiskBlockGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

int TDiskBlockGridModel::rowCount(const QModelIndex& parent) const {
    // RowCount includes the header row, which the view draws itself, so the model has one row
    // fewer.
    return parent.isValid() ? 0 : grid_->RowCount() - 1;
}

int TDiskBlockGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TDiskBlockGrid::BlocksPerRow;
}

// Cells carry no data for the view, as the delegate paints them from the block number alone.
QVariant TDiskBlockGridModel::data(const QModelIndex&, int) const { return {}; }

QVariant TDiskBlockGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return QStringLiteral("+%1").arg(section);
    // A row is labelled with its first block and a column with its offset, so row 32 and column +3
    // meet at block 35.
    return QString::number(section * TDiskBlockGrid::BlocksPerRow);
}

void TDiskBlockGridModel::Reset() {
    beginResetModel();
    endResetModel();
}

TDiskBlockGrid::TDiskBlockGrid(QWidget* parent) : QTableView(parent) {
    model_ = new TDiskBlockGridModel(this);
    setModel(model_);
    setItemDelegate(new TBlockCellDelegate(this));
    // The view's own selection is off because the highlight comes from the grid's range instead.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionsClickable(false);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (OnBlockClick && index.isValid()) OnBlockClick(*this, index.row() * BlocksPerRow + index.column());
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (OnBlockDblClick && index.isValid()) OnBlockDblClick(*this, index.row() * BlocksPerRow + index.column());
    });
    UpdateLayout();
}

// One row for the header, the full rows, and one more for a remainder: with sixteen to a row, 32
// blocks give 3 and 40 blocks give 4. The cells after the last block in a partly filled row exist
// too, so callbacks can receive numbers at or above the block count.
int TDiskBlockGrid::RowCount() const {
    return blockCount_ / BlocksPerRow + 1 + (blockCount_ % BlocksPerRow != 0 ? 1 : 0);
}

void TDiskBlockGrid::SetBlockCount(int value) {
    value = std::max(value, 1);
    if (value == blockCount_) return;
    blockCount_ = value;
    // The selection stays inside the blocks there are.
    selectedMin_ = std::min(selectedMin_, blockCount_);
    // The start is limited first, since the count depends on it. With blocks 30 to 39 selected,
    // shrinking to 35 blocks leaves 30 to 34, and shrinking to 20 leaves an empty range at 20.
    selectedCount_ = std::min(selectedCount_, blockCount_ - selectedMin_);
    UpdateLayout();
}

void TDiskBlockGrid::SetCellSize(int value) {
    if (value == cellSize_) return;
    cellSize_ = value;
    UpdateLayout();
}

void TDiskBlockGrid::SetSelectedMin(int value) {
    // The range keeps its length, so the start stops where the last block is still inside: with
    // 100 blocks and 10 selected it goes no higher than 90. To start later, reduce the count
    // first.
    value = std::clamp(value, 0, std::max(blockCount_ - selectedCount_, 0));
    if (value == selectedMin_) return;
    selectedMin_ = value;
    viewport()->update();
}

void TDiskBlockGrid::SetSelectedCount(int value) {
    value = std::clamp(value, 0, std::max(blockCount_ - selectedMin_, 0));
    if (value == selectedCount_) return;
    selectedCount_ = value;
    viewport()->update();
}

// The end is inclusive and measured from the present start, so the start must be set before it.
// From start 10, an end of 14 selects 5 blocks and an end of 9 or less selects none.
void TDiskBlockGrid::SetSelectedMax(int value) { SetSelectedCount(value - selectedMin_ + 1); }

bool TDiskBlockGrid::CellOfBlock(int block, int& column, int& row) const {
    if (block < 0 || block >= blockCount_) return false;
    // Cells count from 1 because row 0 and column 0 are the headers; block 17 is column 2, row 2.
    // For a block out of range the outputs are left untouched.
    column = block % BlocksPerRow + 1;
    row = block / BlocksPerRow + 1;
    return true;
}

// Reverses CellOfBlock but, being independent of any grid, checks only for header cells and not
// against the block count.
int TDiskBlockGrid::BlockOfCell(int column, int row) {
    return column >= 1 && row >= 1 ? (row - 1) * BlocksPerRow + (column - 1) : -1;
}

QRect TDiskBlockGrid::BlockRect(int block) const {
    int column = 0;
    int row = 0;
    if (!CellOfBlock(block, column, row)) return {};
    // Model indexes leave the headers out and start at 0, hence the minus one. The rectangle is in
    // viewport coordinates and moves with scrolling.
    return visualRect(model_->index(row - 1, column - 1));
}

void TDiskBlockGrid::InvalidateBlock(int block) {
    const QRect r = BlockRect(block);
    if (!r.isEmpty()) viewport()->update(r);
}

void TDiskBlockGrid::FocusBlock(int block) {
    int column = 0;
    int row = 0;
    if (!CellOfBlock(block, column, row)) return;
    const QModelIndex index = model_->index(row - 1, column - 1);
    // With selection switched off this moves only the current cell; the selected block range stays
    // as it was.
    setCurrentIndex(index);
    scrollTo(index);
}

// Takes a viewport position and calls the click callbacks directly, without the view's signals; a
// position outside the cells does nothing.
void TDiskBlockGrid::ClickAt(const QPoint& position, bool doubleClick) {
    const QModelIndex index = indexAt(position);
    if (!index.isValid()) return;
    const int block = index.row() * BlocksPerRow + index.column();
    if (doubleClick) {
        if (OnBlockDblClick) OnBlockDblClick(*this, block);
    } else if (OnBlockClick) {
        OnBlockClick(*this, block);
    }
}

void TDiskBlockGrid::UpdateLayout() {
    const QFontMetrics fm(font());
    int widest = 0;
    int tallest = 0;
    for (int i = 0; i < BlocksPerRow; ++i) {
        const QString text = QStringLiteral("+%1").arg(i);
        widest = std::max(widest, fm.horizontalAdvance(text));
        tallest = std::max(tallest, fm.height());
    }
    // The cell size is a lower limit: a column never gets narrower than its widest "+n" label plus
    // 4 pixels, nor a row lower than the text plus 4.
    columnWidth_ = std::max(cellSize_, widest + 4);
    rowHeight_ = std::max(cellSize_, tallest + 4);
    // The block count is larger than any row label, so it has at least as many digits and its
    // width serves for them all.
    fixedWidth_ = fm.horizontalAdvance(QString::number(blockCount_)) + 4;
    // The style's minimum section size could otherwise keep small cells from getting the size
    // worked out above.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(columnWidth_);
    verticalHeader()->setDefaultSectionSize(rowHeight_);
    horizontalHeader()->setFixedHeight(rowHeight_);
    verticalHeader()->setFixedWidth(fixedWidth_);
    model_->Reset();
    // All sixteen columns and eight rows in view.
    const int frame = 2 * frameWidth();
    setMinimumSize(fixedWidth_ + BlocksPerRow * columnWidth_ + frame + verticalScrollBar()->sizeHint().width(),
                   rowHeight_ * 9 + frame);
    viewport()->update();
}

void TDiskBlockGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) UpdateLayout();
}

void TDiskBlockGrid::DrawBlockCell(QPainter& painter, const QRect& rect, int block) const {
    bool selected = block >= selectedMin_ && block <= SelectedMax();
    QString text;
    TDiskBlockType kind = dbnone;
    // The callback gets the kind, text and selected flag by reference and may change each, so it
    // can override the highlight from the range. Without a callback the cell shows only its
    // background.
    if (OnGetBlockType) OnGetBlockType(const_cast<TDiskBlockGrid&>(*this), block, kind, text, selected);
    painter.save();
    painter.fillRect(rect, selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Base));
    QColor textColor = palette().color(QPalette::Text);
    if (kind != dbnone) {
        const QColor fill = kind == dbused ? UsedColor : kind == dbfree ? FreeColor : ReservedColor;
        textColor = kind == dbused ? UsedTextColor : kind == dbfree ? FreeTextColor : ReservedTextColor;
        const int inset = Inset();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setBrush(fill);
        // An outline drawn with a pen reaches one pixel past the rectangle on the right and
        // bottom, so one more is taken off there. In a cell 20 wide with an inset of 2, the frame
        // covers 16 pixels with 2 free on each side.
        painter.drawRect(rect.adjusted(inset, inset, -inset - 1, -inset - 1));
    }
    if (!text.isEmpty()) {
        painter.setClipRect(rect);
        painter.setPen(textColor);
        const QFontMetrics fm(font());
        // Text is centred while it fits; wider text starts at the left edge, so its beginning
        // stays readable and the clip cuts its end.
        const int x = std::max((rect.width() - fm.horizontalAdvance(text)) / 2, 0);
        const int y = std::max((rect.height() - fm.height()) / 2, 0);
        painter.setFont(font());
        painter.drawText(QRect(rect.left() + x, rect.top() + y, rect.width() - x, fm.height()),
                         Qt::AlignLeft | Qt::AlignTop, text);
    }
    // Gives back the pen, brush, font and clip, which would otherwise carry over to the next cell.
    painter.restore();
}

}  // namespace vc
