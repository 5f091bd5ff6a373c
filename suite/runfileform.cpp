#include "suite/runfileform.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QToolBar>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vc {

namespace {

enum { colFormat, colExtension, colApplication, colParameters, colStart };

QString Text(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }
std::string Std(const QString& s) { return s.toLocal8Bit().toStdString(); }

QString FormatText(int id) {
    for (const TSpectrumFormatRow& r : SpectrumFormats())
        if (r.ID == id) return Text(r.Description);
    return QStringLiteral("user-defined");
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

    grid_ = new QTableWidget(0, 5, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("File format"), QStringLiteral("Extension"),
                                      QStringLiteral("Application"), QStringLiteral("Parameters"),
                                      QStringLiteral("Start directory")});
    const int widths[5] = {124, 59, 152, 149, 104};
    for (int i = 0; i < 5; ++i) grid_->setColumnWidth(i, widths[i]);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The "..." button sits at the right end of the current cell of the two button columns.
    cellButton_ = new QToolButton(grid_->viewport());
    cellButton_->setDefaultAction(browse_);
    cellButton_->setFocusPolicy(Qt::NoFocus);
    cellButton_->hide();
    connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceCellButton(); });
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceCellButton(); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceCellButton(); });
    preview_ = new QLabel(this);

    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("&Standard value"), this, [this] { InsertToken(std::string()); });
    menu_->addSeparator();
    const std::vector<std::string>& tokens = PlaceholderTokens();
    const char* items[4] = {"Pure &file name", "&Directory", "&Path (dir+'/')", "F&ull file path (path+file)"};
    int t = 0;
    for (const char* who : {"&Associated application value", "&Destination file value"}) {
        QMenu* sub = menu_->addMenu(QString::fromLatin1(who));
        for (const char* form : {"&Short (DOS) format", "&Long (Windows) format"}) {
            QMenu* leaf = sub->addMenu(QString::fromLatin1(form));
            for (const char* item : items) {
                const std::string token = tokens[t++];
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

    connect(grid_, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QModelIndex index = grid_->indexAt(p);
        if (!index.isValid() || index.column() < colApplication) return;
        grid_->setCurrentCell(index.row(), index.column());
        menu_->popup(grid_->viewport()->mapToGlobal(p));
    });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        browse_->setEnabled(row >= 0 && (column == colApplication || column == colStart));
        PlaceCellButton();
        CurrentCellChanged(row);
    });
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (filling_) return;
        filling_ = true;
        if (column == colExtension) {
            QTableWidgetItem* item = grid_->item(row, colExtension);
            const QString upper = item->text().toUpper();
            if (upper != item->text()) item->setText(upper);
            if (row > 0) {
                const int id = FormatIDOfExtension(Std(upper));
                grid_->item(row, colFormat)->setData(Qt::UserRole, id);
                grid_->item(row, colFormat)->setText(FormatText(id));
            }
        }
        filling_ = false;
        Take();
        UpdatePreview(row);
    });
    connect(add_, &QAction::triggered, this, [this] {
        Take();
        const TApplicationRow& first = table_.Rows[0];
        AppendRow({1, "", first.Application, first.Parameters, first.StartDirectory});
        grid_->setCurrentCell(grid_->rowCount() - 1, colExtension);
        Take();
    });
    connect(copy_, &QAction::triggered, this, [this] {
        Take();
        const int row = std::max(0, grid_->currentRow());
        const TApplicationRow& r = table_.Rows[row];
        AppendRow({1, "", r.Application, r.Parameters, r.StartDirectory});
        grid_->setCurrentCell(grid_->rowCount() - 1, colExtension);
        Take();
    });
    connect(delete_, &QAction::triggered, this, [this] {
        const int row = grid_->currentRow();
        if (row < 1) return;
        grid_->removeRow(row);
        Take();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(grid_);
    layout->addWidget(preview_);

    table_.Read();
    Fill();
    grid_->setCurrentCell(0, colApplication);
    UpdatePreview(0);
}

TExecutionOptionsForm::~TExecutionOptionsForm() {
    Take();
    table_.Write();
}

void TExecutionOptionsForm::AppendRow(const TApplicationRow& row) {
    const bool wasFilling = filling_;
    filling_ = true;
    const int r = grid_->rowCount();
    grid_->insertRow(r);
    auto* format = new QTableWidgetItem(row.FileFormat == 0 ? QStringLiteral("standard (all files)") : FormatText(row.FileFormat));
    format->setData(Qt::UserRole, row.FileFormat);
    format->setFlags(format->flags() & ~Qt::ItemIsEditable);
    grid_->setItem(r, colFormat, format);
    auto* ext = new QTableWidgetItem(Text(row.Extension));
    // The extension is typed only for user-defined rows.
    if (row.FileFormat != 1) ext->setFlags(ext->flags() & ~Qt::ItemIsEditable);
    grid_->setItem(r, colExtension, ext);
    grid_->setItem(r, colApplication, new QTableWidgetItem(Text(row.Application)));
    grid_->setItem(r, colParameters, new QTableWidgetItem(Text(row.Parameters)));
    grid_->setItem(r, colStart, new QTableWidgetItem(Text(row.StartDirectory)));
    filling_ = wasFilling;
}

void TExecutionOptionsForm::Fill() {
    filling_ = true;
    grid_->setRowCount(0);
    for (const TApplicationRow& row : table_.Rows) AppendRow(row);
    filling_ = false;
}

void TExecutionOptionsForm::Take() {
    std::vector<TApplicationRow> rows;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        TApplicationRow row;
        row.FileFormat = r == 0 ? 0 : grid_->item(r, colFormat)->data(Qt::UserRole).toInt();
        row.Extension = Std(grid_->item(r, colExtension)->text());
        row.Application = Std(grid_->item(r, colApplication)->text());
        row.Parameters = Std(grid_->item(r, colParameters)->text());
        row.StartDirectory = Std(grid_->item(r, colStart)->text());
        rows.push_back(row);
    }
    if (!rows.empty()) table_.Rows = rows;
}

void TExecutionOptionsForm::CurrentCellChanged(int row) {
    delete_->setEnabled(row >= 1);
    UpdatePreview(row);
}

void TExecutionOptionsForm::UpdatePreview(int row) {
    const std::string line = PreviewLine(table_, row, Std(QCoreApplication::applicationDirPath()));
    preview_->setText(Text(line));
    preview_->setToolTip(preview_->text());
}

void TExecutionOptionsForm::InsertToken(const std::string& token) {
    const int row = grid_->currentRow(), column = grid_->currentColumn();
    if (row < 0 || column < colApplication) return;
    std::string text = token;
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
    for (QLineEdit* editor : grid_->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible()) {
            editor->insert(Text(text));
            return;
        }
    grid_->item(row, column)->setText(Text(text));
}

void TExecutionOptionsForm::ShowPlaceholderMenu() {
    const int row = grid_->currentRow(), column = grid_->currentColumn();
    if (row < 0 || column < colApplication) return;
    const QRect cell = grid_->visualRect(grid_->model()->index(row, column));
    menu_->popup(grid_->viewport()->mapToGlobal(cell.center()));
}

void TExecutionOptionsForm::PlaceCellButton() {
    if (!browse_->isEnabled()) {
        cellButton_->hide();
        return;
    }
    const QRect cell = grid_->visualRect(grid_->model()->index(grid_->currentRow(), grid_->currentColumn()));
    if (!cell.isValid() || !grid_->viewport()->rect().intersects(cell)) {
        cellButton_->hide();
        return;
    }
    const int side = cell.height();
    cellButton_->setGeometry(cell.right() - side + 1, cell.top(), side, side);
    cellButton_->show();
    cellButton_->raise();
}

void TExecutionOptionsForm::Browse() {
    const int row = grid_->currentRow(), column = grid_->currentColumn();
    if (row < 0 || (column != colApplication && column != colStart)) return;
    const bool folder = column == colStart;
    std::string chosen;
    if (BrowseHook) {
        chosen = BrowseHook(folder);
    } else if (folder) {
        chosen = Std(QFileDialog::getExistingDirectory(this, QStringLiteral("Select directory"),
                                                       grid_->item(row, column)->text()));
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
    if (!chosen.empty()) grid_->item(row, column)->setText(Text(chosen));
}

}  // namespace vc
