/*
 * Shows a document's blocks as table rows and gives row-based access to selection, focus and
 * scrolling. The model stores no texts beyond one cached row: when the view asks for a cell, Row
 * has the document fill that row, and data converts its Windows-1252 bytes for display.
 * SetRowCount, RefreshAll and SetDocument drop the cached row, so one of them must run after the
 * blocks change. The view hands itself to the document in SetDocument and signs off when it is
 * replaced or destroyed.
 */
#include "controls/blocklistview.h"

#include <algorithm>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include "controls/blockicons.h"
#include "model/blockimages.h"

namespace vc {

namespace {

// Windows-1252 positions 80h..9Fh; the rest of the code page is Latin-1.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

}  // namespace

QString Cp1252ToQString(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes) {
        // char may be signed, so without this cast bytes from 80h up would turn negative and miss
        // both the range test and the table.
        auto b = static_cast<unsigned char>(c);
        // Byte 80h becomes the euro sign from the table, while E9h keeps its value as in Latin-1.
        // Positions without a character become U+FFFD.
        text.append(b >= 0x80 && b < 0xA0 ? QChar(Cp1252High[b - 0x80]) : QChar(b));
    }
    return text;
}

std::string QStringToCp1252(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar ch : text) {
        char16_t u = ch.unicode();
        // Unicode 80h to 9Fh is left out: those are control codes, whereas the same bytes in
        // Windows-1252 are printable characters.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        // The table is searched backwards from character to byte: U+20AC is entry 0 and gives 80h.
        // U+FFFD fills several unused entries and names no single byte, so it stays '?', like any
        // character the code page lacks.
        for (int i = 0; i < 32; ++i)
            if (Cp1252High[i] == u && u != 0xFFFD) mapped = static_cast<char>(0x80 + i);
        out.push_back(mapped);
    }
    return out;
}

// The position here is the column number: column 0 shows the item's caption and column n shows
// subItems[n - 1], so a new column must match the order in which the document fills its items.
const TBlockColumn BlockColumns[BlockColumnCount] = {
    {"No.:", 60, false},    {"Block type/name:", 180, false}, {"Additional info:", 180, false},
    {"Length:", 60, true},  {"Address:", 60, false},          {"Skip:", 60, false},
    {"Expand:", 60, false}, {"CRC:", 90, false},              {"Pause:", 80, true},
};

TBlockTableModel::TBlockTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TBlockTableModel::SetDocument(const TSpectrumFile* doc) {
    // A reset makes attached views forget their selection and current row, which belonged to the
    // previous document.
    beginResetModel();
    doc_ = doc;
    rows_ = doc ? doc->BlockCount() : 0;
    cachedRow_ = -1;
    endResetModel();
}

void TBlockTableModel::SetRowCount(int count) {
    if (count < 0) count = 0;
    // Dropped even when the count stays the same, since the blocks themselves may have changed. No
    // repaint is requested in that case; RefreshAll does that.
    cachedRow_ = -1;
    if (count == rows_) return;
    // Rows come and go at the end, so the selection of the rows that stay is kept, as an owner-data
    // list keeps it.
    if (count > rows_) {
        // Qt needs the begin call before rows_ changes and the end call after it. Going from 5 to
        // 8 rows announces rows 5 to 7.
        beginInsertRows(QModelIndex(), rows_, count - 1);
        rows_ = count;
        endInsertRows();
    } else {
        // Going from 8 to 5 rows announces the removal of rows 5 to 7, so only their selection is
        // lost.
        beginRemoveRows(QModelIndex(), count, rows_ - 1);
        rows_ = count;
        endRemoveRows();
    }
}

void TBlockTableModel::RefreshAll() {
    cachedRow_ = -1;
    // An empty table has no valid corner indexes to report.
    if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, BlockColumnCount - 1));
}

int TBlockTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : rows_;
}

int TBlockTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : BlockColumnCount;
}

// Returns a pointer into the single cache slot, so the next call for another row overwrites what
// it points to. Null means no document or a row out of range.
const TListItem* TBlockTableModel::Row(int row) const {
    if (!doc_ || row < 0 || row >= rows_) return nullptr;
    // A view asks for a row cell by cell and role by role; the cache lets one fill serve
    // consecutive requests for the same row.
    if (row != cachedRow_) {
        cached_ = TListItem();
        // A failed fill may leave half-written data, so the item is blanked. The blank row is
        // cached too and is not tried again until the cache is dropped or another row is read.
        if (!doc_->FillListItem(row, cached_)) cached_ = TListItem();
        cachedRow_ = row;
        ++rowsFilled_;
    }
    return &cached_;
}

QVariant TBlockTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole: {
            const TListItem* item = Row(index.row());
            if (!item) return {};
            if (column == 0) return Cp1252ToQString(item->caption);
            size_t sub = static_cast<size_t>(column - 1);
            // A row with fewer sub-items than columns shows empty cells.
            return sub < item->subItems.size() ? Cp1252ToQString(item->subItems[sub]) : QString();
        }
        case Qt::DecorationRole: {
            if (column != 0 || !icons_) return {};
            const TListItem* item = Row(index.row());
            if (!item || item->imageIndex < 0) return {};
            return icons_->Picture(item->imageIndex);
        }
        case Qt::TextAlignmentRole:
            if (column >= 0 && column < BlockColumnCount && BlockColumns[column].rightAligned)
                return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
            return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
        default: return {};
    }
}

QVariant TBlockTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= BlockColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(BlockColumns[section].caption);
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>((BlockColumns[section].rightAligned ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignVCenter);
    return {};
}

TBlocksListView::TBlocksListView(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("blocksListView"));
    model_ = new TBlockTableModel(this);
    // The model must be in place before the column widths are set below, because the header has no
    // columns without it.
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setAlternatingRowColors(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);  // uniform rows: no row measuring
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int i = 0; i < BlockColumnCount; ++i) setColumnWidth(i, BlockColumns[i].width);
    SetIconSize(16);
    // Selection stays visible when the list has no focus.
    QPalette pal = palette();
    // Copies the active highlight colours to the inactive group.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
}

TBlocksListView::~TBlocksListView() {
    // A document that is still attached must still exist at this point.
    if (doc_) doc_->ListViewDestroyed(this);
}

void TBlocksListView::SetDocument(TSpectrumFile* doc) {
    // Setting the same document again does nothing, so the selection survives.
    if (doc_ == doc) return;
    if (doc_) doc_->ListViewDestroyed(this);
    doc_ = doc;
    // The model is switched first, so anything the document does with the view during SetListView
    // meets the new row count.
    model_->SetDocument(doc);
    if (doc) doc->SetListView(this);
}

void TBlocksListView::SetIcons(const TBlockIconList* icons) {
    model_->SetIcons(icons);
    model_->RefreshAll();
}

void TBlocksListView::SetIconSize(int size) {
    setIconSize(QSize(size, size));
    // The taller of icon and text decides, plus 4 pixels: a 16-pixel icon beside a 22-pixel font
    // gives rows of 26.
    int row = std::max(size + 4, fontMetrics().height() + 4);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(row);
}

int TBlocksListView::SelectedCount() const {
    return selectionModel() ? static_cast<int>(selectionModel()->selectedRows().size()) : 0;
}

std::vector<int> TBlocksListView::SelectedRowList() const {
    std::vector<int> rows;
    if (!selectionModel()) return rows;
    for (const QModelIndex& i : selectionModel()->selectedRows()) rows.push_back(i.row());
    // selectedRows promises no order, so the rows are sorted for callers that work from top to
    // bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TBlocksListView::FirstSelectedRow() const {
    int first = -1;
    if (!selectionModel()) return first;
    // Looks at ranges instead of single rows, which stays quick when a long block is selected.
    // Ranges come in no fixed order: 7 to 9 before 2 to 3 still gives 2.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (first < 0 || range.top() < first) first = range.top();
    return first;
}

void TBlocksListView::BeginItemsUpdate() {
    // Only the outermost call stops repainting, so updates can be nested; each call needs its
    // EndItemsUpdate.
    if (updateDepth_++ == 0) setUpdatesEnabled(false);
}

void TBlocksListView::EndItemsUpdate() {
    // A surplus call is ignored and cannot drive the depth below zero.
    if (updateDepth_ > 0 && --updateDepth_ == 0) setUpdatesEnabled(true);
}

void TBlocksListView::SetItemCount(int count) { model_->SetRowCount(count); }

void TBlocksListView::Refresh() {
    model_->RefreshAll();
    viewport()->update();
}

bool TBlocksListView::IsSelected(int row) const {
    return selectionModel() && row >= 0 && row < model_->rowCount() &&
           selectionModel()->isRowSelected(row, QModelIndex());
}

void TBlocksListView::SetSelected(int row, bool selected) {
    if (!selectionModel() || row < 0 || row >= model_->rowCount()) return;
    if (IsSelected(row) == selected) return;
    // The index names one cell, and the Rows flag widens it to the whole row, which IsSelected and
    // SelectedCount rely on.
    selectionModel()->select(model_->index(row, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
}

void TBlocksListView::SetFocused(int row, bool focused) {
    if (!selectionModel() || row < 0 || row >= model_->rowCount()) return;
    // NoUpdate moves the current row without touching the selection. Removing the focus acts only
    // if this row has it, so another row's focus is not lost.
    if (focused)
        selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
    else if (selectionModel()->currentIndex().row() == row)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

std::vector<bool> TBlocksListView::SelectedFlags(int count) const {
    // The result has exactly count entries, or none for a negative count; entries beyond the
    // model's rows stay false.
    std::vector<bool> flags(static_cast<size_t>(std::max(count, 0)), false);
    if (!selectionModel()) return flags;
    const int rows = std::min(count, model_->rowCount());
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (range.parent().isValid()) continue;
        for (int row = std::max(range.top(), 0); row <= range.bottom() && row < rows; ++row)
            flags[static_cast<size_t>(row)] = true;
    }
    return flags;
}

void TBlocksListView::SetSelectedFlags(const std::vector<bool>& flags, int count) {
    if (!selectionModel()) return;
    // The shortest of the three limits wins, so neither a short vector nor a shrunken table is
    // read past its end.
    const int rows = std::min({count, model_->rowCount(), static_cast<int>(flags.size())});
    const int lastColumn = model_->columnCount() - 1;
    QItemSelection selection;
    // Joins neighbouring flags into one range each: 0 1 1 0 1 gives rows 1 to 2 and row 4. The
    // ranges span all columns, so whole rows count as selected.
    for (int row = 0; row < rows;) {
        if (!flags[static_cast<size_t>(row)]) {
            ++row;
            continue;
        }
        int end = row;
        while (end + 1 < rows && flags[static_cast<size_t>(end) + 1]) ++end;
        selection.append(QItemSelectionRange(model_->index(row, 0), model_->index(end, lastColumn)));
        row = end + 1;
    }
    // Applying an equal selection is skipped, which spares the selection model the work of
    // clearing and selecting again.
    if (selection == selectionModel()->selection()) return;
    // Old selection out and new one in as one step, so listeners do not see an empty selection in
    // between.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TBlocksListView::MakeVisible(int row) {
    // Scrolls only as far as needed; a row outside the table is ignored.
    if (row >= 0 && row < model_->rowCount()) scrollTo(model_->index(row, 0));
}

}  // namespace vc
