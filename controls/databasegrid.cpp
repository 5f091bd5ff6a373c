/*
 * Shows the records of a TDatabaseTable in a Qt table view and carries edits back to it. The table
 * holds the data and the current cell; its callbacks make the model announce a new shape or
 * repaint, and then the combo box and button are laid over the current cell again. A change of
 * current cell is stored in the table first, after which the combo box is filled and placed,
 * because both steps rely on that position. Ordinary cells are written through the model's
 * setData, lookup cells through ChooseLookupValue. Model rows count from 0 and table records from
 * 1, so every row handed to the table or an owner hook goes through RecordRow or has 1 added.
 */
#include "controls/databasegrid.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "controls/blocklistview.h"
#include "controls/pathtext.h"

namespace vc {

namespace {

// Table text is held as Windows-1252 bytes. It becomes a QString here, and QStringToCp1252 turns
// it back wherever a value is written to the table.
QString CellText(const std::string& text) { return Cp1252ToQString(text); }

// Owner-drawn columns go to the owner; "File" columns may show their paths shortened.
class TDatabaseCellDelegate : public QStyledItemDelegate {
public:
    explicit TDatabaseCellDelegate(TDatabaseGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // An owner-drawn column is offered to OnOwnerDrawCellEx first, and OnOwnerDrawCell is tried
    // only when that hook is not set. If the Ex hook leaves defaultDraw true, or neither hook is
    // set, the standard painting follows over the same rectangle.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const TDatabaseTable& t = grid_->Table();
        const int col = index.column();
        const int row = TDatabaseGrid::RecordRow(index);
        const std::string column = t.ColumnName(col);
        if (TDatabaseTable::ColumnInList(column, t.OwnerDrawColumns())) {
            if (grid_->OnOwnerDrawCellEx) {
                bool defaultDraw = true;
                grid_->OnOwnerDrawCellEx(col, row, column, t.Cell(col, row), option.rect, painter,
                                         defaultDraw);
                if (!defaultDraw) return;
            } else if (grid_->OnOwnerDrawCell) {
                grid_->OnOwnerDrawCell(col, row, column, t.Cell(col, row), option.rect, painter);
                return;
            }
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // Only the painted text is shortened; the value in the table stays whole. In a cell 120
        // pixels wide the path is fitted to 116.
        if (t.ShortenFileNames && t.ColumnType(col) == "File")
            opt.text = MinimizePathKeepDelimiter(opt.text, opt.fontMetrics, opt.rect.width() - 4);
        QStyledItemDelegate::paint(painter, opt, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The base class may return no editor, and then the hook is not called.
        if (editor && grid_->OnEditorCreated)
            grid_->OnEditorCreated(index.column(), TDatabaseGrid::RecordRow(index), editor);
        return editor;
    }
    // The hook gets no editor pointer, as the base class has already disposed of the widget or
    // scheduled its deletion by the time it runs.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::destroyEditor(editor, index);
        if (grid_->OnEditorClosed) grid_->OnEditorClosed(index.column(), TDatabaseGrid::RecordRow(index));
    }

private:
    TDatabaseGrid* grid_;
};

// The lookup combo's items at 2 pixels from the left; in "File" columns of a grid that shortens
// file names, shortened to the item width less 4.
class TLookupItemDelegate : public QStyledItemDelegate {
public:
    TLookupItemDelegate(TDatabaseGrid* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The text is taken out of the option before the style draws the item, so the style paints
        // just the background and selection. The text is then drawn by hand at its own offset;
        // left in the option, it would appear twice.
        const QString text = grid_->LookupItemText(opt.text, opt.fontMetrics, opt.rect.width());
        opt.text.clear();
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        // The painter is shared with the items drawn after this one, so the pen change must not
        // outlast this item.
        painter->save();
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                : QPalette::Text));
        painter->drawText(opt.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }

private:
    TDatabaseGrid* grid_;
};

}  // namespace

// The hook runs before the list opens, so items it adds are already there when the popup is sized
// and shown.
void TDatabaseLookupCombo::showPopup() {
    if (OnDropDown) OnDropDown();
    QComboBox::showPopup();
}

// The popup is closed first, so a hook that moves the focus does so with the list already gone.
void TDatabaseLookupCombo::hidePopup() {
    QComboBox::hidePopup();
    if (OnCloseUp) OnCloseUp();
}

// ---- Model ----

TDatabaseGridModel::TDatabaseGridModel(TDatabaseGrid* grid)
    : QAbstractTableModel(grid), grid_(grid), rows_(grid->Table().RecordCount()), columns_(grid->Table().ColumnCount()) {}

// Answers with the last announced shape, not the table's present count: the view must not see a
// new count before the matching begin and end signals. A valid parent gets 0 because cells of a
// table have no children.
int TDatabaseGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDatabaseGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

// Brings the announced shape in line with the table. The difference in rows is always reported at
// the end, wherever the table really changed, and the closing Repaint makes the view read again
// the cells whose contents shifted.
void TDatabaseGridModel::Reshape() {
    const int rows = grid_->Table().RecordCount();
    const int columns = grid_->Table().ColumnCount();
    // Records added or dropped at the end keep the view's current cell and an open cell editor,
    // which a reset of the whole model would take away.
    if (columns == columns_ && rows > rows_) {
        // The signal's row range is inclusive: growing from 5 to 7 records inserts rows 5 to 6.
        // The stored count has to change between the begin and end calls.
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (columns == columns_ && rows < rows_) {
        // Shrinking from 7 to 5 records removes rows 5 to 6, again an inclusive range.
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    } else if (columns != columns_) {
        // A change of columns resets the model, which makes the view read everything again, so no
        // Repaint is needed afterwards.
        beginResetModel();
        rows_ = rows;
        columns_ = columns;
        endResetModel();
        return;
    }
    Repaint();
}

void TDatabaseGridModel::Repaint() {
    // With no rows or no columns there is no valid corner index to report, so the cell signal is
    // left out.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Display and editing read different texts: DisplayText for painting, the stored Cell for the
// editor, so that an edit starts from the real value and not from its display form.
QVariant TDatabaseGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TDatabaseTable& t = grid_->Table();
    const int col = index.column();
    const int row = TDatabaseGrid::RecordRow(index);
    switch (role) {
        case Qt::DisplayRole: {
            QString text = CellText(t.DisplayText(col, row));
            if (t.WrapText) {
                // Lines are split at the carriage return, and trimming removes the line feed a CR
                // LF pair leaves at the start of the next one: "ab\r\ncd" becomes "ab\ncd". Spaces
                // at the ends of each line are dropped from the display too.
                QStringList lines = text.split(u'\r');
                for (QString& line : lines) line = line.trimmed();
                text = lines.join(u'\n');
            }
            return text;
        }
        case Qt::EditRole: return CellText(t.Cell(col, row));
        case Qt::BackgroundRole: return grid_->CellColour(col, row);
        default: return {};
    }
}

bool TDatabaseGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    TDatabaseTable& t = grid_->Table();
    const int col = index.column();
    const int row = TDatabaseGrid::RecordRow(index);
    // BeginEdit comes before EndEdit on the same cell, so a value set through the model makes the
    // same pair of calls whether an editor or other code supplied it. The signal afterwards has
    // the view read back what the table now holds.
    t.BeginEdit(col, row);
    t.EndEdit(col, row, QStringToCp1252(value.toString()));
    emit dataChanged(index, index);
    return true;
}

// Lookup columns get no in-place editor, since their values are chosen in the combo box lying over
// the cell. Denied columns and a read-only table are shut out here as well.
Qt::ItemFlags TDatabaseGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const TDatabaseTable& t = grid_->Table();
    const std::string column = t.ColumnName(index.column());
    if (!t.ReadOnlyDatabase() && !TDatabaseTable::ColumnInList(column, t.DeniedColumns()) &&
        !TDatabaseTable::ColumnInList(column, t.LookupColumns()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TDatabaseGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return CellText(grid_->Table().HeaderText(section));
    // The row header shows the record number, so model row 0 is labelled 1.
    return section + 1;
}

// ---- Grid ----

TDatabaseGrid::TDatabaseGrid(QWidget* parent) : QTableView(parent) {
    // table_ is a member and therefore already constructed here, which the model relies on when it
    // reads the record and column counts.
    model_ = new TDatabaseGridModel(this);
    setModel(model_);
    // A view does not take ownership of its delegate; the grid passed as parent is what deletes
    // it.
    setItemDelegate(new TDatabaseCellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->setSectionsMovable(false);
    // A cell's text is not wrapped at its width: the lines of a value of several lines are shown
    // one under the other, each cut at the cell's end.
    setWordWrap(false);
    // A row the user moved moves in the table; the header goes back to showing model order.
    connect(verticalHeader(), &QHeaderView::sectionMoved, this, [this](int, int oldVisual, int newVisual) {
        QHeaderView* header = verticalHeader();
        // Moving the section back would emit sectionMoved again and re-enter this handler, so the
        // header's signals are blocked until it returns.
        QSignalBlocker block(header);
        header->moveSection(newVisual, oldVisual);
        // Dragging the first row to third place gives visual positions 0 and 2, hence
        // MoveRecord(1, 3); the current cell then follows the record to model row 2. Its column is
        // raised to 0 when there was no current cell and column() gave -1.
        table_.MoveRecord(oldVisual + 1, newVisual + 1);
        setCurrentIndex(model_->index(newVisual, std::max(0, currentIndex().column())));
    });
    // A column the user moved (when the owner allows it) moves in the table, names and all; the
    // header goes back to showing columns in model order.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int oldVisual, int newVisual) {
                QHeaderView* header = horizontalHeader();
                QSignalBlocker block(header);
                header->moveSection(newVisual, oldVisual);
                // Columns count from 0 in both the view and the table, so no 1 is added here as it
                // is for records.
                table_.MoveColumn(oldVisual, newVisual);
            });
    verticalHeader()->hide();
    // Marked records start out in the normal background colour and do not stand out until
    // SetMarkedColor or OnGetCellColor gives them another.
    markedColor_ = palette().color(QPalette::Base);
    // The model must take the new shape first, because PlaceCellEditors asks the view for the
    // rectangle of the current cell.
    table_.OnStructureChanged = [this] {
        model_->Reshape();
        PlaceCellEditors();
    };
    table_.OnRepaint = [this] { model_->Repaint(); };
    table_.OnPlaceCellEditors = [this] { PlaceCellEditors(); };
}

TDatabaseGrid::~TDatabaseGrid() {
    // A combo box that outlives the grid calls it no more.
    if (auto* own = dynamic_cast<TDatabaseLookupCombo*>(combo_.data())) own->OnDropDown = own->OnCloseUp = nullptr;
    if (combo_) combo_->removeEventFilter(this);
    // The callbacks capture this grid and are cleared before its members go, so that the table
    // cannot call into a half-destroyed grid.
    table_.OnStructureChanged = nullptr;
    table_.OnRepaint = nullptr;
    table_.OnPlaceCellEditors = nullptr;
}

void TDatabaseGrid::SetMarkedColor(const QColor& colour) {
    if (colour == markedColor_) return;
    markedColor_ = colour;
    // The combo box is tinted with its cell's colour, so it has to be refreshed along with the
    // cells.
    PlaceCellEditors();
    model_->Repaint();
}

// The hook receives the normal background in colour and may leave it as it is. Once a hook is set,
// markedColor_ is not applied: the hook has to act on the marked flag itself.
QColor TDatabaseGrid::CellColour(int col, int row) const {
    QColor colour = palette().color(QPalette::Base);
    const bool marked = table_.IsMarked(row);
    if (OnGetCellColor) OnGetCellColor(col, row, marked, colour);
    else if (marked) colour = markedColor_;
    return colour;
}

// Detaches the previous combo box completely (event filter, connections and hooks) before taking
// the new one, so the old one no longer writes to this table. Passing null just detaches.
void TDatabaseGrid::SetLookUpCombobox(QComboBox* combo) {
    if (combo_) {
        combo_->removeEventFilter(this);
        disconnect(combo_, nullptr, this, nullptr);
        if (auto* own = dynamic_cast<TDatabaseLookupCombo*>(combo_.data())) own->OnDropDown = own->OnCloseUp = nullptr;
    }
    combo_ = combo;
    table_.HasLookupCombo = combo != nullptr;
    if (combo) {
        // Rows take the combo box's preferred height, so that it fits over a cell without being
        // squeezed.
        verticalHeader()->setDefaultSectionSize(combo->sizeHint().height());
        combo->setEditable(false);
        combo->installEventFilter(this);
        combo->setItemDelegate(new TLookupItemDelegate(this, combo));
        // Filled again when it drops down, so it offers what the other table holds now.
        if (auto* own = dynamic_cast<TDatabaseLookupCombo*>(combo)) {
            own->OnDropDown = [this] { FillLookupCombo(); };
            own->OnCloseUp = [this] { setFocus(); };
        }
        // activated is emitted for a choice by the user and not by setCurrentIndex, so filling the
        // list or stepping through search results writes nothing. The key stored as item data is
        // written, not the text displayed.
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this](int item) {
            if (!combo_ || filling_ || item < 0 || table_.ReadOnlyDatabase()) return;
            table_.ChooseLookupValue(QStringToCp1252(combo_->itemData(item).toString()));
            setFocus();
        });
    }
    PlaceCellEditors();
}

void TDatabaseGrid::SetButton(QAbstractButton* button) {
    button_ = button;
    // Its height follows the current cell's (PlaceCellEditors), so it is not fixed.
    if (button) button->resize(button->width(), verticalHeader()->defaultSectionSize());
    PlaceCellEditors();
}

// Rebuilds the list for the table's current cell and drops any search text, which belonged to the
// old list. filling_ makes the activated handler ignore signals during the rebuild.
void TDatabaseGrid::FillLookupCombo() {
    if (!combo_) return;
    filling_ = true;
    searchText_.clear();
    combo_->clear();
    const int col = table_.CurrentCol;
    const int row = table_.CurrentRow;
    const std::vector<std::string> keys = table_.LookupKeys(col, row);
    const std::vector<std::string> texts = table_.LookupItemTexts(col, row, keys);
    // Items are added in key order with text and key at the same index, because LookupSearchKey
    // uses the position FindLookupItem returns directly as a combo index.
    for (size_t i = 0; i < keys.size(); ++i) combo_->addItem(CellText(texts[i]), CellText(keys[i]));
    // A cell value that is not among the keys gives -1, which leaves the combo box with no item
    // selected.
    combo_->setCurrentIndex(combo_->findData(CellText(table_.Cell(col, row))));
    filling_ = false;
}

// Extends or shortens the search text and selects the item found for it, without writing to the
// table. Typing a, b and then backspace makes the text "A", "AB" and "A" again.
bool TDatabaseGrid::LookupSearchKey(int character) {
    if (!combo_ || !table_.LookupAllowed(table_.CurrentCol, table_.CurrentRow)) return false;
    if (character == 8) {
        if (!searchText_.empty()) searchText_.pop_back();
    } else if (character >= 32 && character <= 126) {
        char c = static_cast<char>(character);
        searchText_.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    } else {
        return false;
    }
    int item = table_.FindLookupItem(table_.CurrentCol, table_.CurrentRow, searchText_);
    // When nothing matches, the selection stays but the character remains in the search text. The
    // key still counts as taken, so the combo box's own key search does not act on it too.
    if (item >= 0) combo_->setCurrentIndex(item);
    return true;
}

// The current column decides, not the item's own index, as the list belongs to the table's current
// cell.
QString TDatabaseGrid::LookupItemText(const QString& text, const QFontMetrics& metrics, int width) const {
    if (!table_.ShortenFileNames || table_.ColumnType(table_.CurrentCol) != "File") return text;
    return MinimizePathKeepDelimiter(text, metrics, width - 4);
}

// Moves the combo box and button over the current cell and decides whether each is shown. It must
// run after anything that shifts the cell or changes its value, colour or editing state.
void TDatabaseGrid::PlaceCellEditors() {
    QModelIndex current = currentIndex();
    const std::string column = table_.ColumnName(current.column());
    const QRect cell = visualRect(current);
    if (combo_) {
        const bool visible = current.isValid() &&
                             TDatabaseTable::ColumnInList(column, table_.LookupColumns()) &&
                             !TDatabaseTable::ColumnInList(column, table_.DeniedColumns()) &&
                             !table_.ReadOnlyDatabase();
        if (current.isValid()) {
            QWidget* parent = combo_->parentWidget();
            // The combo box may have a different parent from the viewport, so the corner is mapped
            // up to the window and down again into that parent. This requires the parent to be in
            // the same window as the grid.
            QPoint topLeft = viewport()->mapTo(window(), cell.topLeft());
            if (parent) topLeft = parent->mapFrom(window(), topLeft);
            combo_->setFont(font());
            combo_->setGeometry(topLeft.x(), topLeft.y(), cell.width(), cell.height());
            combo_->raise();
        }
        combo_->setVisible(visible);
        if (visible) {
            combo_->setCurrentIndex(combo_->findData(CellText(table_.Cell(current.column(), RecordRow(current)))));
            QPalette pal = combo_->palette();
            // The combo box takes the cell's own colour, so a marked record looks the same with
            // the box over it.
            const QColor background = CellColour(current.column(), RecordRow(current));
            for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
                pal.setColor(role, background);
            combo_->setPalette(pal);
            combo_->view()->setPalette(palette());  // the list it drops keeps the usual colours
        }
    }
    if (button_) {
        // The button gives way while a cell editor is open, as it would cover the editor's right
        // end. The combo box needs no such test because lookup columns are not editable in place.
        // Unlike the combo box, the button also appears in denied columns.
        const bool visible = current.isValid() && state() != QAbstractItemView::EditingState &&
                             TDatabaseTable::ColumnInList(column, table_.ButtonColumns()) &&
                             !table_.ReadOnlyDatabase();
        if (current.isValid()) {
            QWidget* parent = button_->parentWidget();
            QPoint topRight = viewport()->mapTo(window(), cell.topRight());
            if (parent) topRight = parent->mapFrom(window(), topRight);
            // The right edge of a QRect is its last pixel, hence the 1: a cell from x 100 to 149
            // and a button 20 wide give 149 - 20 + 1 = 130, so the button ends flush with the
            // cell.
            button_->setGeometry(topRight.x() - button_->width() + 1, topRight.y(), button_->width(),
                                 cell.height());
            button_->raise();
        }
        button_->setVisible(visible);
    }
}

// The table's position is set before the hook and the fill, which work from it, and the list is
// filled before placing, which looks the cell's value up in it. When the current cell becomes
// invalid, the table keeps its last position.
void TDatabaseGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!current.isValid()) return;
    table_.CurrentCol = current.column();
    table_.CurrentRow = RecordRow(current);
    if (OnCellPositionChanged)
        OnCellPositionChanged(table_.ColumnName(current.column()), current.column(), RecordRow(current));
    FillLookupCombo();
    PlaceCellEditors();
}

// Delete is used up only if DeleteCurrentCell reports success; otherwise it goes on to the tests
// below and the base class. While an editor is open, none of the special keys apply.
void TDatabaseGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier &&
        state() != QAbstractItemView::EditingState && table_.DeleteCurrentCell())
        return;
    // On a lookup cell the keys go to the combo box over it: F4 or Alt+Down opens its list, a
    // character starts the incremental search.
    if (combo_ && combo_->isVisible() && state() != QAbstractItemView::EditingState) {
        const bool open = event->key() == Qt::Key_F4 ||
                          (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier));
        const QString text = event->text();
        const int character = text.size() == 1 ? text.at(0).unicode() : -1;
        if (open) {
            combo_->setFocus();
            combo_->showPopup();
            return;
        }
        if (character >= 32 && character <= 126 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // With the focus moved, the following characters reach the search through eventFilter;
            // this first one has to be passed on by hand.
            combo_->setFocus();
            LookupSearchKey(character);
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool TDatabaseGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const bool opened = QTableView::edit(index, trigger, event);
    // The view is now in its editing state, so placing again hides the button.
    if (opened) PlaceCellEditors();
    return opened;
}

// The base class ends the editing state first; placing afterwards lets the button come back.
void TDatabaseGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    PlaceCellEditors();
}

void TDatabaseGrid::SetRowMoving(bool on) {
    rowMoving_ = on;
    // The row header is the handle for dragging, so it is shown just while moving is on.
    verticalHeader()->setVisible(on);
    verticalHeader()->setSectionsMovable(on);
}

void TDatabaseGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    QWidget* editor = indexWidget(currentIndex());
    // Reached when the grid itself gets the focus while a cell editor is still open. The depth
    // count keeps the hook from being entered again if it shifts the focus away and back, for
    // instance by showing a message.
    if (state() == QAbstractItemView::EditingState && OnLostEditorFocus && focusDepth_ == 0) {
        ++focusDepth_;
        OnLostEditorFocus(table_.CurrentCol, table_.CurrentRow, table_.ColumnName(table_.CurrentCol),
                          editor, QApplication::focusWidget());
        --focusDepth_;
    }
}

void TDatabaseGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    // The grid always has a current cell, so the floating editors have one to sit on.
    if (firstShow_ && !currentIndex().isValid() && model_->rowCount() > 0) setCurrentIndex(model_->index(0, 0));
    // Later shows leave the current cell as it is.
    firstShow_ = false;
}

void TDatabaseGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // The floating widgets sit at coordinates worked out from the cell, so they are placed again
    // once the contents have scrolled.
    PlaceCellEditors();
}

void TDatabaseGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    PlaceCellEditors();
}

bool TDatabaseGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == combo_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter takes the item the search found; Escape leaves the cell as it was.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const int item = combo_->currentIndex();
            // With no item selected, Enter writes nothing and just returns the focus to the grid.
            if (item >= 0 && !table_.ReadOnlyDatabase())
                table_.ChooseLookupValue(QStringToCp1252(combo_->itemData(item).toString()));
            setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // Filling again discards the search text and selects the item of the value still
            // stored in the cell.
            FillLookupCombo();
            setFocus();
            return true;
        }
        int character = key->key() == Qt::Key_Backspace ? 8
                        : key->text().size() == 1        ? key->text().at(0).unicode()
                                                         : -1;
        // Keys the search does not take, such as the arrows, whose text is empty and gives -1, go
        // on to the normal handling.
        if (character >= 0 && LookupSearchKey(character)) return true;
    }
    return QTableView::eventFilter(watched, event);
}

std::string TDatabaseGrid::getcolumnwidths() const {
    std::vector<int> widths;
    for (int c = 0; c < model_->columnCount(); ++c) widths.push_back(columnWidth(c));
    return ColumnWidthsToText(widths);
}

// Starts from the present widths, so a column that ApplyColumnWidthsText leaves alone keeps its
// width. Only differences are applied: going from 80, 120, 60 to 80, 100, 60 resizes column 1
// alone.
void TDatabaseGrid::setcolumnwidths(const std::string& text) {
    std::vector<int> widths;
    for (int c = 0; c < model_->columnCount(); ++c) widths.push_back(columnWidth(c));
    std::vector<int> before = widths;
    ApplyColumnWidthsText(text, widths);
    for (size_t c = 0; c < widths.size(); ++c)
        if (widths[c] != before[c]) setColumnWidth(static_cast<int>(c), widths[c]);
}

}  // namespace vc
