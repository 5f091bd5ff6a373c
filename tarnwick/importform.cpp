#include "tarnwick/importform.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "model/spectrumfile.h"
#include "model/textfields.h"

namespace vc {

Timportfileform::TExecHook Timportfileform::ExecHook;

Timportfileform::Timportfileform(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Import file..."));
    SourceFileText = new QLabel(QStringLiteral("Source file:"), this);
    sourceListView = new QTreeWidget(this);
    sourceListView->setRootIsDecorated(false);
    sourceListView->setHeaderLabels({QStringLiteral("Group:"), QStringLiteral("Record")});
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
    for (int r = 0; r < sourceListView->topLevelItemCount(); ++r) SetTicked(r, ticked);
    UpdateStatus();
}

bool Timportfileform::Execute(TSpectrumFile& doc, const std::string& caption) {
    SourceFileText->setText(QString::fromLocal8Bit(caption.c_str()));
    sourceListView->clear();
    for (int i = 0; i < doc.BlockCount(); ++i) {
        const std::string record = doc.GetBlockRecord(i);
        QString rest;
        for (int f = 3; f <= FieldCount(record, '\0'); ++f) {
            if (f > 3) rest += QStringLiteral(" | ");
            rest += QString::fromLatin1(GetField(record, f, '\0'));
        }
        const int group = StrToIntDefault(GetField(record, 2, '\0'), 0);
        auto* item = new QTreeWidgetItem(sourceListView, {QStringLiteral("%1").arg(group, 4, 10, QLatin1Char('0')), rest});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    UpdateStatus();
    const int result = ExecHook ? ExecHook(*this) : exec();
    if (result != QDialog::Accepted) return false;
    for (int i = doc.BlockCount() - 1; i >= 0; --i)
        if (sourceListView->topLevelItem(i)->checkState(0) != Qt::Checked) doc.DeleteBlock(i);
    return doc.BlockCount() > 0;
}

}  // namespace vc
