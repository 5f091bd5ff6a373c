// A grid of a disk image's blocks, 16 to a row under a header row "+0" .. "+15" and beside a header
// column of the first block number of each row. The owner tells the kind, text and selection of
// each cell through OnGetBlockType; clicks come back as block numbers.
#pragma once

#include <algorithm>
#include <functional>

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QTableView>

namespace vc {

enum TDiskBlockType { dbnone, dbused, dbfree, dbreserved };

class TDiskBlockGrid;

using TGetBlockTypeEvent =
    std::function<void(TDiskBlockGrid& grid, int block, TDiskBlockType& type, QString& display, bool& selected)>;
using TBlockClickEvent = std::function<void(TDiskBlockGrid& grid, int block)>;

class TDiskBlockGridModel : public QAbstractTableModel {
public:
    explicit TDiskBlockGridModel(TDiskBlockGrid* grid);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Reset();

private:
    TDiskBlockGrid* grid_;
};

class TDiskBlockGrid : public QTableView {
public:
    static constexpr int BlocksPerRow = 16;

    explicit TDiskBlockGrid(QWidget* parent = nullptr);

    int BlockCount() const { return blockCount_; }
    // A value below 1 is stored as 1.
    void SetBlockCount(int value);
    int CellSize() const { return cellSize_; }
    void SetCellSize(int value);

    QColor UsedColor = QColor(0, 0, 0xFF);
    QColor FreeColor = QColor(0xC0, 0xC0, 0xC0);
    QColor ReservedColor = QColor(0xFF, 0, 0);
    QColor UsedTextColor = QColor(0, 0, 0);
    QColor FreeTextColor = QColor(0, 0, 0);
    QColor ReservedTextColor = QColor(0, 0, 0);

    TGetBlockTypeEvent OnGetBlockType;
    TBlockClickEvent OnBlockClick;
    TBlockClickEvent OnBlockDblClick;

    int SelectedMin() const { return selectedMin_; }
    int SelectedCount() const { return selectedCount_; }
    int SelectedMax() const { return selectedMin_ + selectedCount_ - 1; }
    void SetSelectedMin(int value);
    void SetSelectedCount(int value);
    void SetSelectedMax(int value);

    // The whole grid, fixed row and column included: 17 columns and the block rows plus one.
    int ColumnCount() const { return BlocksPerRow + 1; }
    int RowCount() const;
    // False outside 0 .. BlockCount - 1.
    bool CellOfBlock(int block, int& column, int& row) const;
    // The block of a grid cell; -1 for the fixed row and column.
    static int BlockOfCell(int column, int row);
    void InvalidateBlock(int block);
    void FocusBlock(int block);
    void UpdateLayout();

    // The inner square's distance from the cell's edges.
    int Inset() const { return std::max(cellSize_ / 8, 2); }
    int DefaultColumnWidth() const { return columnWidth_; }
    int DefaultRowHeight() const { return rowHeight_; }
    int FixedColumnWidth() const { return fixedWidth_; }
    // Draws the cell of a block into rect (the owner decides kind, text and selection).
    void DrawBlockCell(QPainter& painter, const QRect& rect, int block) const;
    // Where the widget shows a block's cell, in viewport coordinates.
    QRect BlockRect(int block) const;
    // As a click or double click at a viewport position would.
    void ClickAt(const QPoint& position, bool doubleClick);

protected:
    void changeEvent(QEvent* event) override;

private:
    TDiskBlockGridModel* model_;
    int blockCount_ = 1;
    int cellSize_ = 16;
    int selectedMin_ = 0;
    int selectedCount_ = 0;
    int columnWidth_ = 16;
    int rowHeight_ = 16;
    int fixedWidth_ = 16;
};

}  // namespace vc
