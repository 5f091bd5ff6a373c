/*
 * Shows a TByteTable as a grid and turns mouse, keys and menu commands into calls on it; the bytes
 * and the selection live in the table, not in Qt. Changes come back by two hooks: OnRepaint resets
 * the model at once, while OnDirty starts a zero-length timer whose RunIdle refreshes the status
 * text and reports the selection. File commands come in pairs, one that asks for a name and a
 * "Named" one that does the work and can be called alone. Every question to the user goes first to
 * its hook, if set, and otherwise to a dialog.
 */
#include "controls/byteeditor.h"

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QStatusBar>
#include <QTimer>

#include "controls/blocklistview.h"
#include "controls/bytesequence.h"

namespace vc {

namespace {

constexpr int ValueColumns = 8;
// Column 0 is the address, 1 to 8 are the values and 9 is the text, so a value cell holds byte row
// * 8 + col - 1: row 2, column 3 is byte 18.
constexpr int TextColumn = ValueColumns + 1;

// Area colours are plain 0xRRGGBB numbers. The alpha byte is added here and masked off again in
// ToRgb, so a colour survives the round trip unchanged.
QColor FromRgb(uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000u)); }
uint32_t ToRgb(const QColor& c) { return static_cast<uint32_t>(c.rgb()) & 0xFFFFFFu; }

// "Text files|*.txt|All files|*.*" -> "Text files (*.txt);;All files (*.*)".
QString QtFilter(const QString& filter, int index, QString* selected) {
    QStringList parts = filter.split(u'|');
    QStringList out;
    // Captions and patterns alternate, so the loop takes them in pairs and drops a last caption
    // that has no pattern. Qt separates patterns by spaces: "*.a;*.b" becomes "*.a *.b".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(u';', u' '));
    // The index counts from 1: in the example above, 2 selects "All files (*.*)". Out of range,
    // selected stays as it was and the callers then preselect nothing.
    if (selected && index >= 1 && index <= out.size()) *selected = out[index - 1];
    return out.join(QStringLiteral(";;"));
}

std::string LocalName(const QString& fileName) { return fileName.toLocal8Bit().toStdString(); }

}  // namespace

// ---- Model ----

TByteTableModel::TByteTableModel(TByteEditor* editor) : QAbstractTableModel(editor), editor_(editor) {}

// Gives the count last announced to Qt, not the table's current one; the two meet again in Reset.
int TByteTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TByteTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TextColumn + 1;
}

// Row changes must be announced to Qt between the begin and end calls, with rows_ changed in
// between. The ranges are inclusive: growing from 3 to 5 rows inserts 3 to 4, shrinking back
// removes 3 to 4.
void TByteTableModel::Reset() {
    int rows = editor_->Table().RowCount();
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows(QModelIndex(), rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    // The same number of rows can still hold other bytes, colours or hover state, so all cells are
    // repainted. With no rows there is no valid index to name.
    if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, TextColumn));
}

QVariant TByteTableModel::data(const QModelIndex& index, int role) const {
    const TByteTable& t = editor_->Table();
    int row = index.row();
    int col = index.column();
    // Checked against the table itself, since it may have shrunk while rows_ still has the old
    // count.
    if (!index.isValid() || row >= t.RowCount()) return {};
    const bool value = col >= 1 && col <= ValueColumns;
    switch (role) {
        case Qt::DisplayRole:
            if (col == 0) return Cp1252ToQString(t.RowCaption(row));
            if (value) return Cp1252ToQString(t.ValueText(row, col - 1));
            return Cp1252ToQString(t.RowText(row));
        case Qt::TextAlignmentRole:
            if (value) return int(Qt::AlignCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::FontRole: {
            QFont font = editor_->font();
            if (col == TextColumn) font.setFamily(editor_->TextPreviewFontName());
            if (!value) return font;
            int i = row * 8 + col - 1;
            int min = 0;
            int max = -1;
            // Both ends of the selection are inclusive. Selected bytes are bold, and also
            // underlined while the mouse is over their row.
            if (t.Selection(min, max) && i >= min && i <= max) {
                font.setBold(true);
                font.setUnderline(editor_->HoverRow() == row);
            }
            return font;
        }
        case Qt::BackgroundRole:
        case Qt::ForegroundRole: {
            const QPalette& pal = editor_->palette();
            const bool back = role == Qt::BackgroundRole;
            QColor colour = back ? pal.color(QPalette::Base) : pal.color(QPalette::Text);
            if (!value) return colour;
            int i = row * 8 + col - 1;
            int min = 0;
            int max = -1;
            // The selection is tested before the areas, so its colours cover theirs. On the
            // hovered row the selected text takes the normal text colour instead of the
            // selection's.
            if (t.Selection(min, max) && i >= min && i <= max) {
                if (back) return editor_->SelectionColor();
                return editor_->HoverRow() == row ? pal.color(QPalette::Text)
                                                  : editor_->SelectionTextColor();
            }
            if (const TByteArea* area = t.AreaAt(i))
                return FromRgb(back ? area->CellColor() : area->TextColor());
            return colour;
        }
        default: return {};
    }
}

QVariant TByteTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("address");
    if (section == TextColumn) return QStringLiteral("text");
    // Value columns are headed by their offset in the row, +0 to +7, to be added to the row's
    // address.
    return QStringLiteral("+%1").arg(section - 1);
}

// ---- Editor ----

TByteEditor::TByteEditor(QWidget* parent) : QTableView(parent) {
    model_ = new TByteTableModel(this);
    setModel(model_);
    setShowGrid(true);
    // Qt's own selection is off because table_ keeps the selection and data() paints it; two
    // selections would disagree.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without tracking, move events arrive only while a button is held, and the hover row would
    // not follow the mouse.
    setMouseTracking(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    setColumnWidth(0, 60);
    for (int k = 1; k <= ValueColumns; ++k) setColumnWidth(k, 40);
    setColumnWidth(TextColumn, 110);
    textFont_ = font().family();
    selectionColor_ = palette().color(QPalette::Highlight);
    selectionTextColor_ = palette().color(QPalette::HighlightedText);
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    // A zero interval fires once the event loop has handled what is pending. Together with the
    // isActive test below, several changes in a row end in one RunIdle.
    idle_->setInterval(0);
    connect(idle_, &QTimer::timeout, this, [this] { RunIdle(); });
    // Set only after model_ and idle_ exist, because the hooks use them.
    table_.OnRepaint = [this] { model_->Reset(); };
    table_.OnDirty = [this] {
        if (!idle_->isActive()) idle_->start();
    };
    // One run is queued from the start, so flags already set in the table are handled without
    // waiting for a first change.
    idle_->start();
}

TByteEditor::~TByteEditor() {
    // The hooks capture this editor, so they are cleared before its members are destroyed and
    // cannot call into a half-destroyed widget.
    table_.OnRepaint = nullptr;
    table_.OnDirty = nullptr;
}

// The bar is held by a QPointer, which turns null when the bar is deleted; null is also accepted
// here and simply shows nothing.
void TByteEditor::SetStatusBar(QStatusBar* bar) {
    statusBar_ = bar;
    UpdateStatus();
}

void TByteEditor::SetTextPreviewFontName(const QString& name) {
    // An empty name means the editor's own font family, as it is at the time of the call.
    textFont_ = name.isEmpty() ? font().family() : name;
    model_->Reset();
}

void TByteEditor::SetSelectionColor(const QColor& c) {
    if (c == selectionColor_) return;
    selectionColor_ = c;
    model_->Reset();
}

void TByteEditor::SetSelectionTextColor(const QColor& c) {
    if (c == selectionTextColor_) return;
    selectionTextColor_ = c;
    model_->Reset();
}

TByteArea* TByteEditor::AddArea() {
    TByteArea* area = table_.AddArea();
    // The colours are copied once; a later palette change does not reach areas that already exist.
    area->SetTextColor(ToRgb(palette().color(QPalette::Text)));
    area->SetCellColor(ToRgb(palette().color(QPalette::Base)));
    return area;
}

void TByteEditor::ScrollToByte(int index) {
    int row = index / 8;
    // The sign of index is tested apart from the row, since -3 / 8 is 0 in C++ and would scroll to
    // the first row.
    if (index >= 0 && row < model_->rowCount()) scrollTo(model_->index(row, 0));
}

void TByteEditor::selectAll() { table_.SelectAll(); }

void TByteEditor::UpdateStatus() {
    if (statusBar_) statusBar_->showMessage(Cp1252ToQString(table_.StatusText()));
}

void TByteEditor::RunIdle() {
    if (table_.StatusDirty()) {
        UpdateStatus();
        table_.ClearStatusDirty();
    }
    if (table_.SelectionDirty()) {
        // Cleared before the handler runs, so that a selection change made inside it sets the flag
        // anew and is not lost.
        table_.ClearSelectionDirty();
        int min = 0;
        int max = -1;
        bool valid = table_.Selection(min, max);
        if (OnSelectionChanged) OnSelectionChanged(*this, valid, min, max);
    }
}

// ---- Mouse and keys ----

void TByteEditor::mousePressEvent(QMouseEvent* event) {
    // The base class handler is not called, so the focus has to be taken here.
    setFocus(Qt::MouseFocusReason);
    shift_ = event->modifiers();
    table_.MarkStatusDirty();
    QModelIndex cell = indexAt(event->position().toPoint());
    // Remembered even for the address and text columns: ChangeValue then finds no value cell and
    // does nothing, rather than changing the byte of an earlier press.
    pressRow_ = cell.isValid() ? cell.row() : -1;
    pressColumn_ = cell.isValid() ? cell.column() : -1;
    if (!cell.isValid() || pressColumn_ < 1 || pressColumn_ > ValueColumns) return;
    int i = pressRow_ * 8 + pressColumn_ - 1;
    int min = 0;
    int max = -1;
    // Shift keeps the start if there is a selection: a press on byte 5 and a Shift press on byte
    // 18 leave the start at 5 and set the stop to 18. Any other press sets both to the same byte.
    if (!(shift_ & Qt::ShiftModifier) || !table_.Selection(min, max)) table_.SetSelStart(i);
    table_.SetSelStop(i);
}

void TByteEditor::mouseMoveEvent(QMouseEvent* event) {
    QModelIndex cell = indexAt(event->position().toPoint());
    int row = cell.isValid() ? cell.row() : -1;
    // Every hover change repaints the whole table, so moves within one row are ignored.
    if (row != hoverRow_) {
        hoverRow_ = row;
        model_->Reset();
    }
}

void TByteEditor::leaveEvent(QEvent* event) {
    if (hoverRow_ != -1) {
        hoverRow_ = -1;
        model_->Reset();
    }
    QTableView::leaveEvent(event);
}

void TByteEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second press of a double click as this event only, so it is handled as a press
    // first; that sets the cell ChangeValue works on.
    mousePressEvent(event);
    ChangeValue();
}

void TByteEditor::keyPressEvent(QKeyEvent* event) {
    shift_ = event->modifiers();
    table_.MarkStatusDirty();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Enter edits the last pressed cell, whereas Delete works on the selection. Handled keys
    // return before the base class can see them.
    if (!ctrl && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        ChangeValue();
        return;
    }
    if (!ctrl && event->key() == Qt::Key_Delete) {
        DeleteSelection();
        return;
    }
    if (ctrl && event->key() == Qt::Key_A) {
        table_.SelectAll();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Typed characters do not search the address column: the keys of the editor change bytes.
void TByteEditor::keyboardSearch(const QString&) {}

void TByteEditor::keyReleaseEvent(QKeyEvent* event) {
    shift_ = event->modifiers();
    table_.MarkStatusDirty();
    QTableView::keyReleaseEvent(event);
}

// ---- Commands ----

void TByteEditor::ChangeValue() {
    // The pressed cell may date from long ago, so CanChangeValue is asked again about its byte
    // before any question is shown.
    if (pressColumn_ < 1 || pressColumn_ > ValueColumns || pressRow_ < 0) return;
    int i = pressRow_ * 8 + pressColumn_ - 1;
    if (!table_.CanChangeValue(i)) return;
    QString caption = Cp1252ToQString(table_.ChangeCaption());
    QString prompt = Cp1252ToQString(table_.ChangePrompt(i));
    QString text = Cp1252ToQString(table_.ChangeDefault(i));
    bool ok = false;
    // Here text goes in as the default and comes out as the answer; it is used only when ok is
    // true.
    if (InputQuery) {
        ok = InputQuery(caption, prompt, text);
    } else {
        QInputDialog box(this);
        box.setWindowTitle(caption);
        box.setLabelText(prompt);
        box.setTextValue(text);
        // Wide enough for its caption, which a title bar would cut at the prompt's width. The box's
        // layout sets its minimum size, so the field asks for the width.
        const QFontMetrics metrics(box.font());
        if (auto* field = box.findChild<QLineEdit*>())
            field->setMinimumWidth(metrics.horizontalAdvance(caption) + 12 * metrics.averageCharWidth());
        ok = box.exec() == QDialog::Accepted;
        if (ok) text = box.textValue();
    }
    if (ok) table_.ApplyChangeAnswer(i, QStringToCp1252(text));
}

bool TByteEditor::DeleteSelection() { return table_.DeleteSelection(); }

// An empty result means Cancel, and the callers rely on that.
QString TByteEditor::ChooseFile(bool save) {
    if (FileQuery) return FileQuery(save);
    QString selected;
    if (save) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QtFilter(SaveFilter, SaveFilterIndex, &selected));
        if (!selected.isEmpty()) dialog.selectNameFilter(selected);
        dialog.setDefaultSuffix(SaveDefaultExt);
        // Starts from the last file saved; the open dialog below starts from the last one read,
        // whether it was opened, inserted or added.
        if (!lastSaved_.isEmpty()) dialog.selectFile(lastSaved_);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().first();
    }
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QtFilter(OpenFilter, OpenFilterIndex, &selected));
    if (!selected.isEmpty()) dialog.selectNameFilter(selected);
    dialog.setDefaultSuffix(OpenDefaultExt);
    if (!lastOpened_.isEmpty()) dialog.selectFile(lastOpened_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

bool TByteEditor::OpenFile(bool stripLineFeeds) {
    // Tested before the dialog, to ask nothing in vain, and again in OpenFileNamed, which can be
    // called directly.
    if (table_.Denied()) return false;
    QString name = ChooseFile(false);
    return !name.isEmpty() && OpenFileNamed(name, stripLineFeeds);
}

bool TByteEditor::InsertFile(bool stripLineFeeds) {
    int min = 0;
    int max = -1;
    if (table_.Denied() || !table_.Selection(min, max)) return false;
    QString name = ChooseFile(false);
    return !name.isEmpty() && InsertFileNamed(name, stripLineFeeds);
}

bool TByteEditor::AddFile() {
    if (table_.Denied()) return false;
    QString name = ChooseFile(false);
    return !name.isEmpty() && AddFileNamed(name);
}

bool TByteEditor::OpenFileNamed(const QString& fileName, bool stripLineFeeds) {
    RawBytes bytes;
    // The file is read completely before the table is touched, so a failed read leaves the bytes
    // and lastOpened_ unchanged.
    if (table_.Denied() || !ReadBytesFromFile(LocalName(fileName), stripLineFeeds, bytes)) return false;
    table_.ReplaceBytes(bytes);
    lastOpened_ = fileName;
    return true;
}

bool TByteEditor::InsertFileNamed(const QString& fileName, bool stripLineFeeds) {
    int min = 0;
    int max = -1;
    if (table_.Denied() || !table_.Selection(min, max)) return false;
    RawBytes bytes;
    if (!ReadBytesFromFile(LocalName(fileName), stripLineFeeds, bytes)) return false;
    table_.InsertBytes(bytes);
    lastOpened_ = fileName;
    return true;
}

bool TByteEditor::AddFileNamed(const QString& fileName) {
    RawBytes bytes;
    if (table_.Denied() || !ReadBytesFromFile(LocalName(fileName), false, bytes)) return false;
    table_.AddBytes(bytes);
    lastOpened_ = fileName;
    return true;
}

bool TByteEditor::SaveSelection() {
    RawBytes bytes;
    // These bytes only show that there is something to save; SaveSelectionNamed fetches them again
    // for writing.
    if (!table_.SelectedBytes(bytes)) return false;
    QString name = ChooseFile(true);
    return !name.isEmpty() && SaveSelectionNamed(name);
}

bool TByteEditor::SaveSelectionNamed(const QString& fileName) {
    RawBytes bytes;
    if (!table_.SelectedBytes(bytes) || !WriteBytesToFile(LocalName(fileName), bytes)) return false;
    lastSaved_ = fileName;
    return true;
}

// Shared by insert and add. Only insert needs a selection, because add does not depend on a
// position.
bool TByteEditor::TypedBuffer(bool insert, Ticonscaling scaling) {
    int min = 0;
    int max = -1;
    if (table_.Denied() || (insert && !table_.Selection(min, max))) return false;
    QString caption = QStringLiteral("%1 a buffer (%2)...")
                          .arg(insert ? QStringLiteral("Insert") : QStringLiteral("Add"),
                               QString::fromLatin1(ByteDisplayModeName(table_.DisplayMode())));
    int repetitions = 1;
    RawBytes sequence;
    bool ok = false;
    if (SequenceQuery) {
        ok = SequenceQuery(table_.DisplayMode(), caption, repetitions, sequence);
    } else {
        Tinsertbufferform form(this, scaling);
        ok = form.Execute(table_.DisplayMode(), caption, repetitions, sequence);
    }
    if (!ok) return false;
    // The dialog returns the sequence once with its count; they are multiplied here, so 3 bytes
    // with 4 repetitions pass 12 bytes to the table.
    RawBytes bytes = RepeatByteSequence(sequence, repetitions);
    return insert ? table_.InsertBytes(bytes) : table_.AddBytes(bytes);
}

bool TByteEditor::InsertBuffer(Ticonscaling scaling) { return TypedBuffer(true, scaling); }
bool TByteEditor::AddBuffer(Ticonscaling scaling) { return TypedBuffer(false, scaling); }

}  // namespace vc
