/*
 * Builds a settings page whose grid edits a list of programs, one row per file extension. The
 * constructor reads table_ and Fill copies it into the grid; each edit runs the change handler,
 * which adjusts format and extension, calls Take to copy the grid back and then refreshes the
 * actions and the preview. The first row is the standard one: its format stays 0, and new rows can
 * start from its values. Rows count from 1 in TDatabaseTable but from 0 in model indexes and
 * table_.Rows.
 */
#include "suite/runfileform.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QKeyEvent>
#include <QToolBar>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/databasegrid.h"
#include "model/textfields.h"

namespace vc {

namespace {

// The values follow the order of the column list given to SetDatabaseColumns. Tests such as column
// < colApplication rely on format and extension coming first.
enum { colFormat, colExtension, colApplication, colParameters, colStart };
const char* const FormatColumn = "File format";
const char* const ExtensionColumn = "Extension";

QString Text(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
std::string Std(const QString& s) { return s.toLocal8Bit().toStdString(); }

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

TExecutionOptionsForm::TBrowseHook TExecutionOptionsForm::BrowseHook;

TExecutionOptionsForm::TExecutionOptionsForm(QWidget* parent) : QWidget(parent) {
    auto* bar = new QToolBar(this);
    add_ = bar->addAction(QStringLiteral("Add"));
    add_->setToolTip(QStringLiteral("adds a new line to the applications list"));
    copy_ = bar->addAction(QStringLiteral("Copy"));
    copy_->setToolTip(QStringLiteral("copy application, parameters and start directory from current line into a new line"));
    delete_ = bar->addAction(QStringLiteral("Delete"));
    delete_->setToolTip(QStringLiteral("deletes the current line"));
    browse_ = new QAction(QStringLiteral("..."), this);
    // A tool button shows the icon text, which for "..." would be stripped to nothing.
    browse_->setIconText(QStringLiteral("..."));
    browse_->setEnabled(false);

    // The file formats a row can be given: never shown, it only resolves the "File format" cells.
    formats_ = std::make_unique<TDatabaseTable>();
    formats_->SetDatabaseColumns("ID|File format|Extension");
    formats_->SetPrimaryKeyColumn("ID");
    for (const TSpectrumFormatRow& r : SpectrumFormats())
        formats_->AddRecord(std::to_string(r.ID) + "|" + r.Description + "|" + r.Extension);

    grid_ = new TDatabaseGrid(this);
    grid_->setObjectName(QStringLiteral("ApplicationsTable"));
    TDatabaseTable& t = grid_->Table();
    t.SetDatabaseColumns("File format|Extension|Application|Parameters|Start directory");
    t.SetLookupColumns(FormatColumn);
    t.SetButtonColumns("Application|Start directory");
    formatCombo_ = new TDatabaseLookupCombo(this);
    formatCombo_->hide();
    grid_->SetLookUpCombobox(formatCombo_);
    // A format cell holds an ID, not a name; this hands the grid formats_ and names the column in
    // it that goes with the cell. The pointer is borrowed: formats_ stays owned by the form.
    t.OnLookUpColumnChange = [this](const std::string& column, int, int, TDatabaseTable*& other, std::string& result) {
        if (column != FormatColumn) return;
        other = formats_.get();
        result = FormatColumn;
    };
    const int widths[5] = {124, 59, 152, 149, 104};
    for (int i = 0; i < 5; ++i) grid_->setColumnWidth(i, widths[i]);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The "..." button sits at the right end of the current cell of the two button columns.
    cellButton_ = new QToolButton(grid_->viewport());
    cellButton_->setDefaultAction(browse_);
    cellButton_->setFocusPolicy(Qt::NoFocus);
    cellButton_->hide();
    cellButton_->setFixedWidth(grid_->verticalHeader()->defaultSectionSize());
    grid_->SetButton(cellButton_);
    preview_ = new QLabel(this);

    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("&Standard value"), this, [this] { InsertToken(std::string()); });
    menu_->addSeparator();
    // The nested loops take the tokens in list order, so the list must hold at least 16, arranged
    // as two targets by two forms by four items. The index is 8 * target + 4 * form + item: the
    // destination's short path is 8 + 0 + 2 = 10.
    const std::vector<std::string>& tokens = PlaceholderTokens();
    const char* items[4] = {"Pure &file name", "&Directory", "&Path (dir+'/')", "F&ull file path (path+file)"};
    int n = 0;
    for (const char* who : {"&Associated application value", "&Destination file value"}) {
        QMenu* sub = menu_->addMenu(QString::fromLatin1(who));
        for (const char* form : {"&Short (DOS) format", "&Long (Windows) format"}) {
            QMenu* leaf = sub->addMenu(QString::fromLatin1(form));
            for (const char* item : items) {
                const std::string token = tokens[n++];
                leaf->addAction(QString::fromLatin1(item) + " " + Text(token), this, [this, token] { InsertToken(token); });
            }
        }
    }

    // On the grid and its cell editors alike.
    placeholder_ = new QAction(grid_);
    placeholder_->setShortcut(QKeySequence(Qt::Key_F4));
    placeholder_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid_->addAction(placeholder_);
    connect(placeholder_, &QAction::triggered, this, [this] { ShowPlaceholderMenu(); });
    connect(browse_, &QAction::triggered, this, [this] { Browse(); });

    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QModelIndex index = grid_->indexAt(p);
        if (!index.isValid() || index.column() < colApplication) return;
        // InsertToken works on the current cell, so the clicked one must become current before the
        // menu opens.
        grid_->setCurrentIndex(index);
        menu_->popup(grid_->viewport()->mapToGlobal(p));
    });
    grid_->OnCellPositionChanged = [this](const std::string&, int col, int row) { CurrentCellChanged(col, row); };
    // Keys typed in the extension column are upper case.
    grid_->OnEditorCreated = [this](int col, int, QWidget* editor) {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit || col != colExtension) return;
        // textEdited fires for typing but not for setText, so the replacement doesn't call this
        // handler again. setText moves the caret to the end, hence the saved position, without
        // which typing in the middle of an extension would jump.
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            const int at = edit->cursorPosition();
            if (text != text.toUpper()) edit->setText(text.toUpper());
            edit->setCursorPosition(at);
        });
    };
    t.OnCellValueChanged = [this](int col, int row, const std::string&, const std::string& value) {
        if (filling_) return;
        // Set while the handler writes cells itself, so changes reported for those writes return
        // at once instead of starting another round.
        filling_ = true;
        TDatabaseTable& table = grid_->Table();
        if (col == colFormat && row > 1) {
            // "standard" is the first row's alone; chosen for another it stays user-defined.
            if (value == "0") table.SetCell(colFormat, row, "1");
            // The extension follows the format chosen, where the format has one.
            std::string extension;
            formats_->LookUpValue(value, ExtensionColumn, extension, false);
            // An empty entry or "*.*" names no single extension, so the one in the cell is kept.
            if (!extension.empty() && extension != "*.*") table.SetCell(colExtension, row, extension);
        } else if (col == colExtension) {
            const std::string upper = Upper(value);
            if (upper != value) table.SetCell(colExtension, row, upper);
            // A row of a known format follows its extension; one no format has is user-defined.
            if (row > 1 && StrToIntDefault(table.Cell(colFormat, row), 0) > 0)
                table.SetCell(colFormat, row, std::to_string(FormatIDOfExtension(upper)));
        }
        filling_ = false;
        // Take must come before CurrentCellChanged, since the preview is built from table_ and not
        // from the grid.
        Take();
        CurrentCellChanged(grid_->currentIndex().column(), row);
    };
    connect(add_, &QAction::triggered, this, [this] {
        // Take runs first so that the standard row is copied with its latest edits. The new row is
        // user-defined (format 1) with an empty extension; AppendRow changes just the grid, and
        // the Take at the end brings the row into table_.
        Take();
        const TApplicationRow& first = table_.Rows[0];
        AppendRow({1, "", first.Application, first.Parameters, first.StartDirectory});
        grid_->setCurrentIndex(grid_->model()->index(grid_->Table().RecordCount() - 1, colExtension));
        Take();
    });
    connect(copy_, &QAction::triggered, this, [this] {
        Take();
        // With no current cell row() is -1, and the standard row, index 0, is copied instead.
        const int row = std::max(0, grid_->currentIndex().row());
        const TApplicationRow& r = table_.Rows[static_cast<size_t>(row)];
        AppendRow({1, "", r.Application, r.Parameters, r.StartDirectory});
        grid_->setCurrentIndex(grid_->model()->index(grid_->Table().RecordCount() - 1, colExtension));
        Take();
    });
    connect(delete_, &QAction::triggered, this, [this] {
        // No current cell gives 0 and the standard row gives 1; neither may be deleted.
        const int row = grid_->currentIndex().row() + 1;
        if (row < 2) return;
        grid_->Table().DeleteRecord(row);
        Take();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(grid_);
    layout->addWidget(preview_);

    table_.Read();
    Fill();
    grid_->setCurrentIndex(grid_->model()->index(0, colApplication));
    UpdatePreview(0);
}

// The grid can still be read here: it is a child widget, and Qt deletes children in the base class
// destructor, after this body has run.
TExecutionOptionsForm::~TExecutionOptionsForm() {
    Take();
    table_.Write();
}

// Restores filling_ instead of clearing it, because Fill calls this in a loop and needs the flag
// to stay set; after Add or Copy it returns to false.
void TExecutionOptionsForm::AppendRow(const TApplicationRow& row) {
    const bool wasFilling = filling_;
    filling_ = true;
    TDatabaseTable& t = grid_->Table();
    // The field order must match the grid's column list. Normally the position is one past the
    // last record, so 3 records give 4; a grid with a single empty record, as Fill prepares it,
    // passes -1 instead.
    t.InsertRecord(std::to_string(row.FileFormat) + "|" + row.Extension + "|" + row.Application + "|" +
                       row.Parameters + "|" + row.StartDirectory,
                   t.RecordCount() == 1 && t.IsRecordEmpty(1, false) ? -1 : t.RecordCount() + 1);
    filling_ = wasFilling;
}

void TExecutionOptionsForm::Fill() {
    filling_ = true;
    TDatabaseTable& t = grid_->Table();
    t.SetRecordCount(1);
    t.ClearRecord(1);
    for (const TApplicationRow& row : table_.Rows) AppendRow(row);
    t.SetHasChanged(false);
    t.SetModified(false);
    filling_ = false;
}

void TExecutionOptionsForm::Take() {
    const TDatabaseTable& t = grid_->Table();
    std::vector<TApplicationRow> rows;
    for (int r = 1; r <= t.RecordCount(); ++r) {
        TApplicationRow row;
        // The first row counts as standard whatever its cell says; in later rows a cell that is no
        // number reads as 1, user-defined.
        row.FileFormat = r == 1 ? 0 : StrToIntDefault(t.Cell(colFormat, r), 1);
        row.Extension = t.Cell(colExtension, r);
        row.Application = t.Cell(colApplication, r);
        row.Parameters = t.Cell(colParameters, r);
        row.StartDirectory = t.Cell(colStart, r);
        rows.push_back(row);
    }
    // Add and InsertToken read Rows[0], so a grid without records leaves the old rows standing.
    if (!rows.empty()) table_.Rows = rows;
}

void TExecutionOptionsForm::CurrentCellChanged(int column, int row) {
    // The standard row keeps its format and extension; another row's extension is typed only
    // when its format is user-defined.
    TDatabaseTable& t = grid_->Table();
    const bool typed = row > 1 && t.Cell(colFormat, row) == "1";
    // The denial applies to whole columns, not to one row, so it is set anew whenever the current
    // cell moves or a value changes. Row 1 denies both columns, row 3 with format "1" denies none,
    // and row 3 with format "5" denies the extension.
    t.SetDeniedColumns(row <= 1 ? "File format|Extension" : typed ? "" : "Extension");
    delete_->setEnabled(row >= 2);
    browse_->setEnabled(row >= 1 && (column == colApplication || column == colStart));
    UpdatePreview(row - 1);
}

// row counts from 0 here. The text comes from table_, so an edit shows up only after Take.
void TExecutionOptionsForm::UpdatePreview(int row) {
    const std::string line = PreviewLine(table_, row, Std(QCoreApplication::applicationDirPath()));
    preview_->setText(Text(line));
    preview_->setToolTip(preview_->text());
}

void TExecutionOptionsForm::InsertToken(const std::string& token) {
    const int row = grid_->currentIndex().row(), column = grid_->currentIndex().column();
    if (row < 0 || column < colApplication) return;
    std::string text = token;
    // An empty token asks for the standard value: what the first row holds in this column, or a
    // fixed token if that is empty. With no standard parameters, the parameters column gets
    // "[DestShortFilePath]".
    if (text.empty()) {
        const TApplicationRow& first = table_.Rows[0];
        const std::string& standard =
            column == colApplication ? first.Application : column == colParameters ? first.Parameters : first.StartDirectory;
        text = !standard.empty() ? standard
               : column == colApplication ? "[AppLongFilePath]"
               : column == colParameters  ? "[DestShortFilePath]"
                                          : "[AppLongDir]";
    }
    // An open editor gets the text at its caret, as if typed.
    if (auto* editor = qobject_cast<QLineEdit*>(grid_->indexWidget(grid_->currentIndex()))) {
        editor->insert(Text(text));
        return;
    }
    // With no editor open, the text becomes the whole content of the cell.
    SetCellText(row + 1, column, text);
}

void TExecutionOptionsForm::SetCellText(int row, int column, const std::string& text) {
    TDatabaseTable& t = grid_->Table();
    t.BeginEdit(column, row);
    t.EndEdit(column, row, text);
}

void TExecutionOptionsForm::ShowPlaceholderMenu() {
    const QModelIndex at = grid_->currentIndex();
    // F4 on the format column opens its list, as on any lookup cell.
    if (at.column() == colFormat && formatCombo_->isVisible()) {
        formatCombo_->setFocus();
        formatCombo_->showPopup();
        return;
    }
    if (!at.isValid() || at.column() < colApplication) return;
    // F4 gives no mouse position, so the menu opens at the middle of the cell.
    menu_->popup(grid_->viewport()->mapToGlobal(grid_->visualRect(at).center()));
}

void TExecutionOptionsForm::Browse() {
    const int row = grid_->currentIndex().row(), column = grid_->currentIndex().column();
    if (row < 0 || (column != colApplication && column != colStart)) return;
    const bool folder = column == colStart;
    std::string chosen;
    // An installed hook replaces both dialogs. Whatever the source, an empty result means nothing
    // was chosen and leaves the cell as it is.
    if (BrowseHook) {
        chosen = BrowseHook(folder);
    } else if (folder) {
        chosen = Std(QFileDialog::getExistingDirectory(this, QStringLiteral("Select directory"),
                                                       Text(grid_->Table().Cell(column, row + 1))));
    } else {
        QString selected = QStringLiteral("Executable files (*.exe)");
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("exe"));
        dialog.setNameFilters({selected, QStringLiteral("Command files (*.com)"), QStringLiteral("All files (*)")});
        dialog.selectNameFilter(selected);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = Std(dialog.selectedFiles().first());
    }
    if (!chosen.empty()) SetCellText(row + 1, column, chosen);
}

}  // namespace vc
