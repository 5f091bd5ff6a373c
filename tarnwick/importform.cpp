/*
 * Shows the blocks of a loaded document with a tick on each row and, after OK, deletes the rows
 * left without one from that document. Row numbers in the tree and in the document are the same
 * until the deletion starts, and Execute relies on that. Ticks set by the user update the status
 * line through itemChanged, while bulk changes block that signal and update it once at the end.
 */
#include "tarnwick/importform.h"

#include <algorithm>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/blockicons.h"
#include "controls/blocklistview.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "tarnwick/compareform.h"

namespace vc {

// When set, it takes the place of the modal loop; its result is read like that of exec().
Timportfileform::TExecHook Timportfileform::ExecHook;

namespace {

// The first column holds the tick before the icon and the number: 16 pixels more than the main
// list's, or the room this style gives an item's check box where that is more.
int TickRoom(const QWidget* list) {
    // With a focus margin of 2 and an indicator 13 wide, the margin is 3 and the room 13 + 6 = 19;
    // a result under 16 is raised to 16.
    const QStyle* style = list->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return std::max(16, style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) + 2 * margin);
}

}  // namespace

Timportfileform::Timportfileform(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Import file..."));
    SourceFileText = new QLabel(QStringLiteral("Source file:"), this);
    sourceListView = new QTreeWidget(this);
    sourceListView->setRootIsDecorated(false);
    CopyBlockColumns(sourceListView, nullptr, TickRoom(sourceListView));
    SourceFileStatusBar = new QLabel(this);
    auto* bar = new QToolBar(this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bar->addWidget(ok);
    bar->addWidget(cancel);
    SelectAllAction = bar->addAction(QStringLiteral("Select all"));
    SelectAllAction->setToolTip(QStringLiteral("enables all checkboxes"));
    UnSelectAllAction = bar->addAction(QStringLiteral("Unselect all"));
    UnSelectAllAction->setToolTip(QStringLiteral("disables all checkboxes"));
    connect(SelectAllAction, &QAction::triggered, this, [this] { SetAllTicked(true); });
    connect(UnSelectAllAction, &QAction::triggered, this, [this] { SetAllTicked(false); });
    connect(sourceListView, &QTreeWidget::itemChanged, this, [this] { UpdateStatus(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(SourceFileText);
    layout->addWidget(sourceListView);
    layout->addWidget(SourceFileStatusBar);
    resize(600, 400);
}

// Zero ticks are tested first, so an empty list reads "all blocks unchecked" although its ticked
// count equals its row count.
std::string Timportfileform::UpdateStatus() {
    const int rows = sourceListView->topLevelItemCount();
    int ticked = 0;
    for (int r = 0; r < rows; ++r)
        if (sourceListView->topLevelItem(r)->checkState(0) == Qt::Checked) ++ticked;
    std::string status = ticked == 0      ? std::string("all blocks unchecked")
                         : ticked == rows ? std::string("all blocks checked")
                                          : std::to_string(ticked) + " block(s) of " + std::to_string(rows) + " checked";
    SourceFileStatusBar->setText(QString::fromLatin1(status.c_str()));
    return status;
}

void Timportfileform::SetTicked(int row, bool ticked) {
    if (QTreeWidgetItem* item = sourceListView->topLevelItem(row)) item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void Timportfileform::SetAllTicked(bool ticked) {
    {
        // The blocker lives only in this inner scope. Without it each row would emit itemChanged
        // and recount the whole list.
        const QSignalBlocker quiet(sourceListView);
        for (int r = 0; r < sourceListView->topLevelItemCount(); ++r) SetTicked(r, ticked);
    }
    UpdateStatus();
}

// The document passed in is changed only after OK; a cancelled dialog leaves all its blocks. With
// OK and no tick left, it ends up empty and the result is false.
bool Timportfileform::Execute(TSpectrumFile& doc, const std::string& caption, const TBlocksListView* mainList) {
    SourceFileText->setText(QString::fromLocal8Bit(caption.c_str()));
    sourceListView->clear();
    CopyBlockColumns(sourceListView, mainList, TickRoom(sourceListView));
    const TBlockIconList* icons = mainList ? mainList->BlockModel()->Icons() : nullptr;
    if (icons) sourceListView->setIconSize(QSize(icons->Width(), icons->Height()));
    {
        // The status counts every row: it is worked out once the rows are in, not for each tick.
        const QSignalBlocker quiet(sourceListView);
        for (int i = 0; i < doc.BlockCount(); ++i) {
            QTreeWidgetItem* item = AddBlockRow(sourceListView, doc, i, icons);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
        }
    }
    UpdateStatus();
    const int result = ExecHook ? ExecHook(*this) : exec();
    if (result != QDialog::Accepted) return false;
    // Runs from the last row to the first, so a deletion moves only blocks already dealt with and
    // the remaining tree rows still match their blocks.
    for (int i = doc.BlockCount() - 1; i >= 0; --i)
        if (sourceListView->topLevelItem(i)->checkState(0) != Qt::Checked) doc.DeleteBlock(i);
    return doc.BlockCount() > 0;
}

}  // namespace vc
