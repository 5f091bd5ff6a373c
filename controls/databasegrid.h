// The database grid: a table view over a TDatabaseTable with the header row on top, marked records
// in their own colour, a lookup combo box and a cell button that float over the current cell, and
// the column widths kept as one text.
#pragma once

#include <functional>
#include <string>

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QColor>
#include <QComboBox>
#include <QFontMetrics>
#include <QPointer>
#include <QTableView>

#include "controls/databasetable.h"

class QPainter;

namespace vc {

class TDatabaseGrid;

class TDatabaseGridModel : public QAbstractTableModel {
public:
    explicit TDatabaseGridModel(TDatabaseGrid* grid);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Reshape();
    void Repaint();

private:
    TDatabaseGrid* grid_;
    // The shape the view knows, changed only through the model's signals.
    int rows_ = 0, columns_ = 0;
};

// A lookup combo box that has its grid fill it again each time it drops down, and gives the
// focus back to the grid when it closes.
class TDatabaseLookupCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown, OnCloseUp;
    void showPopup() override;
    void hidePopup() override;
};

class TDatabaseGrid : public QTableView {
public:
    explicit TDatabaseGrid(QWidget* parent = nullptr);
    ~TDatabaseGrid() override;

    using QTableView::edit;

    TDatabaseTable& Table() { return table_; }
    const TDatabaseTable& Table() const { return table_; }

    // Model rows are records (row r of the model is record r + 1).
    static int RecordRow(const QModelIndex& index) { return index.row() + 1; }

    // Owner hooks.
    std::function<void(const std::string& column, int col, int row)> OnCellPositionChanged;
    std::function<void(int col, int row, bool marked, QColor& colour)> OnGetCellColor;
    // Owner drawing of the OwnerDrawColumns; defaultDraw starts true.
    std::function<void(int col, int row, const std::string& column, const std::string& value,
                       const QRect& rect, QPainter* painter, bool& defaultDraw)>
        OnOwnerDrawCellEx;
    // Owner drawing without default drawing, used when OnOwnerDrawCellEx is not set.
    std::function<void(int col, int row, const std::string& column, const std::string& value,
                       const QRect& rect, QPainter* painter)>
        OnOwnerDrawCell;
    std::function<void(int col, int row, const std::string& column, QWidget* editor,
                       QWidget* newFocus)>
        OnLostEditorFocus;
    // A cell editor was opened (the owner may give it a validator) and closed again.
    std::function<void(int col, int row, QWidget* editor)> OnEditorCreated;
    std::function<void(int col, int row)> OnEditorClosed;

    QColor MarkedColor() const { return markedColor_; }
    void SetMarkedColor(const QColor& colour);
    // The colour a cell is filled with (OnGetCellColor, else MarkedColor for a marked record).
    QColor CellColour(int col, int row) const;

    void SetLookUpCombobox(QComboBox* combo);
    QComboBox* LookUpCombobox() const { return combo_; }
    void SetButton(QAbstractButton* button);
    QAbstractButton* Button() const { return button_; }
    void PlaceCellEditors();
    // Fills the combo box with the keys for the current cell and selects the cell's value.
    void FillLookupCombo();
    // What a combo item shows in an item of that width: in a "File" column of a grid that shortens
    // file names, the path shortened to the width less 4.
    QString LookupItemText(const QString& text, const QFontMetrics& metrics, int width) const;
    // A character typed into the combo box (backspace = 8); true when the search took it.
    bool LookupSearchKey(int character);
    const std::string& LookupSearchText() const { return searchText_; }

    // Rows the user can drag to other places by their number column; a moved record counts as a
    // change when the table's SortingModifies is set.
    void SetRowMoving(bool on);
    bool RowMoving() const { return rowMoving_; }
    bool Editing() const { return state() == QAbstractItemView::EditingState; }

    std::string getcolumnwidths() const;
    void setcolumnwidths(const std::string& text);

    TDatabaseGridModel* GridModel() const { return model_; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDatabaseTable table_;
    TDatabaseGridModel* model_;
    QPointer<QComboBox> combo_;
    QPointer<QAbstractButton> button_;
    QColor markedColor_;
    std::string searchText_;
    bool filling_ = false;
    int focusDepth_ = 0;
    bool firstShow_ = true;
    bool rowMoving_ = false;
};

}  // namespace vc
