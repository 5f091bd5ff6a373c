/*
 * Shows an archive's members in a modal dialog and returns the stored name of the chosen one, or
 * an empty string. Execute has Tcompressedfile read the list, reports an empty or protected
 * archive, and otherwise fills the dialog through SetMembers and runs it. The details and icon
 * views share one model and one selection, so changing the style keeps the choice. A file's first
 * column carries its stored name as user data and a folder's does not; SelectedMember, the OK
 * button and double-clicking all depend on that.
 */
#include "suite/archiveform.h"

#include <QActionGroup>
#include <QApplication>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "model/textfields.h"
#include "model/userinterface.h"
#include "suite/archive/archivefile.h"

namespace vc {

TOpenZipFileForm::TExecHook TOpenZipFileForm::ExecHook;

TOpenZipFileForm::TOpenZipFileForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Open compressed file..."));
    resize(422, 239);
    // The six columns follow the field order of the lines ReadDirectory builds.
    model_ = new QStandardItemModel(0, 6, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("File name:"), QStringLiteral("Size:"), QStringLiteral("Type:"),
                                       QStringLiteral("Time:"), QStringLiteral("Attrs:"), QStringLiteral("CRC:")});

    auto* bar = new QToolBar(this);
    auto* group = new QActionGroup(this);
    const char* captions[4] = {"large symbols", "small symbols", "list", "details"};
    for (int i = 0; i < 4; ++i) {
        styleActions_[i] = bar->addAction(QString::fromLatin1(captions[i]));
        styleActions_[i]->setCheckable(true);
        group->addAction(styleActions_[i]);
        // triggered comes from the user's action and not from setChecked, so SetViewStyle can
        // check the action without calling itself again.
        connect(styleActions_[i], &QAction::triggered, this, [this, i] { SetViewStyle(i); });
    }

    details_ = new QTreeView(this);
    details_->setModel(model_);
    details_->setRootIsDecorated(false);
    details_->setSelectionBehavior(QAbstractItemView::SelectRows);
    details_->setSelectionMode(QAbstractItemView::SingleSelection);
    details_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[6] = {200, 75, 100, 75, 50, 80};
    for (int i = 0; i < 6; ++i) details_->setColumnWidth(i, widths[i]);
    icons_ = new QListView(this);
    icons_->setModel(model_);
    // Must follow setModel, which gives a view a selection model of its own. From here on, one
    // connection to selectionChanged serves both views.
    icons_->setSelectionModel(details_->selectionModel());
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->hide();

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(details_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateOkButton(); });
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)})
        connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
            if (index.isValid() && !SelectedMember().empty()) accept();
        });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(details_);
    layout->addWidget(icons_);
    layout->addLayout(buttons);
    // This only marks the button; the matching view state was set above by hiding icons_.
    styleActions_[3]->setChecked(true);
    UpdateOkButton();
}

void TOpenZipFileForm::SetMembers(const std::vector<std::string>& lines) {
    // Removing the rows keeps the column headings, which clearing the model would drop.
    model_->removeRows(0, model_->rowCount());
    QFileIconProvider icons;
    QMimeDatabase types;
    const QIcon file = icons.icon(QFileIconProvider::File), folderIcon = icons.icon(QFileIconProvider::Folder);
    for (const std::string& line : lines) {
        QList<QStandardItem*> row;
        for (int f = 1; f <= 6; ++f) {
            // Member names are 8-bit; only the view converts them.
            auto* item = new QStandardItem(QString::fromLatin1(GetField(line, f, '\t')));
            if (f > 1) item->setTextAlignment(f == 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            row.push_back(item);
        }
        const std::string name = GetField(line, 1, '\t');
        const bool folder = IsFolderMemberName(name);
        // The desktop's icon for the member's type, by its extension alone (the member is not on disk).
        QIcon icon = folderIcon;
        if (!folder) {
            const QMimeType type = types.mimeTypeForFile(QString::fromLatin1(name), QMimeDatabase::MatchExtension);
            // Falls back from the type's own theme icon to its generic one, then to the plain file
            // icon.
            icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), file));
        }
        row[0]->setIcon(icon);
        // A folder shows where the members lie; it is not itself a member to open.
        if (!folder) row[0]->setData(QByteArray::fromStdString(name), Qt::UserRole);
        model_->appendRow(row);
    }
    details_->clearSelection();
    // Called directly, since clearing an already empty selection sends no signal.
    UpdateOkButton();
}

// style is used as an index and must be 0 to 3. Style 1, for example, gives icon mode with
// 16-pixel icons and no fixed grid.
void TOpenZipFileForm::SetViewStyle(int style) {
    styleActions_[style]->setChecked(true);
    details_->setVisible(style == 3);
    icons_->setVisible(style != 3);
    if (style == 3) return;
    icons_->setViewMode(style == 2 ? QListView::ListMode : QListView::IconMode);
    const int size = style == 0 ? 32 : 16;
    icons_->setIconSize(QSize(size, size));
    if (style == 0) icons_->setGridSize(QSize(96, 64));
    else icons_->setGridSize(QSize());
}

int TOpenZipFileForm::RowCount() const { return model_->rowCount(); }

void TOpenZipFileForm::SelectRow(int row) {
    details_->selectionModel()->select(model_->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current index, where the keyboard continues, without touching the
    // selection just made.
    details_->selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
}

std::string TOpenZipFileForm::SelectedMember() const {
    // The icon and list styles select the name alone, the details style the whole row.
    const QModelIndexList chosen = details_->selectionModel()->selectedIndexes();
    if (chosen.isEmpty()) return std::string();
    // A folder row has no user data, so the conversion gives an empty string, the same answer as
    // for no selection.
    return model_->index(chosen.front().row(), 0).data(Qt::UserRole).toByteArray().toStdString();
}

void TOpenZipFileForm::UpdateOkButton() { okButton_->setEnabled(!SelectedMember().empty()); }

std::string TOpenZipFileForm::Execute(const std::string& archiveName, const std::string& memberMasks,
                                      QWidget* parent) {
    Tcompressedfile archive;
    // With reportEmpty set, a missing or unreadable archive also comes back as rd_nothing and gets
    // the same message as one without matching members.
    const int result = archive.ReadDirectory(archiveName, true, memberMasks, true);
    if (result == rd_nothing) {
        UserInterface().ShowMessage("No compressed file found!");
        return std::string();
    }
    if (result == rd_password) {
        // Said rather than showing an empty choice: the archive's members are locked.
        UserInterface().ShowMessage("Compressed file is password-protected!");
        return std::string();
    }
    if (archive.Count() == 0) return std::string();
    TOpenZipFileForm form(parent ? parent : QApplication::activeWindow());
    form.SetMembers(archive.Members());
    // The hook returns a dialog code like exec, so whatever follows is the same for both.
    const int code = ExecHook ? ExecHook(form) : form.exec();
    if (code != QDialog::Accepted) return std::string();
    // The dialog is closed but still exists, so its selection can be read.
    return form.SelectedMember();
}

void ClearUnzipFolderShowing(QWidget* window) {
    // Leaves the caption alone when there is nothing to delete.
    if (!HasUnzipFolder()) return;
    if (window) {
        window->setWindowTitle(window->windowTitle() + QStringLiteral(" (deleting temporary files...)"));
        // The removal blocks the event loop, so the new caption has to be painted first. User
        // input is held back so that no command starts in between.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ClearUnzipFolder();
}

}  // namespace vc
