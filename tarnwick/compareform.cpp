#include "tarnwick/compareform.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "model/spectrumfile.h"
#include "model/textfields.h"

namespace vc {

Tcomparefileform::TExecHook Tcomparefileform::ExecHook;

std::string NormaliseRecord(std::string record, bool comparePause, bool compareSkipExpand) {
    SetField(record, 2, '\0', "");
    if (!comparePause) SetField(record, 10, '\0', "");
    if (!compareSkipExpand)
        for (int f : {6, 7, 8}) SetField(record, f, '\0', "");
    return record;
}

std::string CompareDocuments(const TSpectrumFile& a, const TSpectrumFile& b, bool comparePause,
                             bool compareSkipExpand, std::vector<int>& matchesOfB) {
    std::vector<std::string> normalA;
    for (int j = 0; j < a.BlockCount(); ++j) normalA.push_back(NormaliseRecord(a.GetBlockRecord(j), comparePause, compareSkipExpand));
    matchesOfB.assign(b.BlockCount(), -1);
    int unequal = 0, elsewhere = 0, same = 0;
    for (int i = 0; i < b.BlockCount(); ++i) {
        const std::string record = NormaliseRecord(b.GetBlockRecord(i), comparePause, compareSkipExpand);
        for (int j = 0; j < static_cast<int>(normalA.size()); ++j)
            if (SameTextIgnoringCase(normalA[j], record)) {
                matchesOfB[i] = j;
                break;
            }
        if (matchesOfB[i] < 0) ++unequal;
        else if (matchesOfB[i] == i) ++same;
        else ++elsewhere;
    }
    std::string status;
    auto add = [&](int count, const char* text) {
        if (count == 0) return;
        if (!status.empty()) status += "; ";
        status += std::to_string(count) + text;
    };
    add(same, " line(s) equal at same position");
    add(elsewhere, " line(s) equal at different position");
    add(unequal, " line(s) unequal");
    return status;
}

Tcomparefileform::Tcomparefileform(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Compare files..."));
    SourceFileText = new QLabel(QStringLiteral("Source file:"), this);
    DestFileText = new QLabel(QStringLiteral("Compare file:"), this);
    sourceListView = new QTreeWidget(this);
    destListView = new QTreeWidget(this);
    SourceFileStatusBar = new QLabel(this);
    DestFileStatusBar = new QLabel(this);
    for (QTreeWidget* l : {sourceListView, destListView}) {
        l->setRootIsDecorated(false);
        l->setSelectionBehavior(QAbstractItemView::SelectRows);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    auto* bar = new QToolBar(this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    bar->addWidget(ok);
    ComparePauseAction = bar->addAction(QStringLiteral("Pause"));
    ComparePauseAction->setToolTip(QStringLiteral("toggle pause comparison"));
    ComparePauseAction->setCheckable(true);
    CompareSkipExpandAction = bar->addAction(QStringLiteral("Address"));
    CompareSkipExpandAction->setToolTip(QStringLiteral("toggle address, skip and expand value comparison"));
    CompareSkipExpandAction->setCheckable(true);
    connect(ComparePauseAction, &QAction::toggled, this, [this] { Recompare(); });
    connect(CompareSkipExpandAction, &QAction::toggled, this, [this] { Recompare(); });
    connect(sourceListView, &QTreeWidget::itemSelectionChanged, this,
            [this] { Follow(sourceListView, destListView, SourceMatches); });
    connect(destListView, &QTreeWidget::itemSelectionChanged, this,
            [this] { Follow(destListView, sourceListView, DestMatches); });

    auto* top = new QWidget(this);
    auto* tl = new QVBoxLayout(top);
    tl->addWidget(SourceFileText);
    tl->addWidget(sourceListView);
    tl->addWidget(SourceFileStatusBar);
    auto* bottom = new QWidget(this);
    auto* bl = new QVBoxLayout(bottom);
    bl->addWidget(DestFileText);
    bl->addWidget(destListView);
    bl->addWidget(DestFileStatusBar);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addWidget(bar);
    resize(640, 480);
}

void Tcomparefileform::Fill(QTreeWidget* list, const TSpectrumFile& doc, const std::vector<int>& matches) {
    list->clear();
    list->setHeaderLabels({QStringLiteral(""), QStringLiteral("Group:"), QStringLiteral("Record")});
    for (int i = 0; i < doc.BlockCount(); ++i) {
        const std::string record = doc.GetBlockRecord(i);
        QStringList cells;
        const int m = matches[i];
        cells << (m == i ? QStringLiteral("=") : m < 0 ? QStringLiteral("x") : QStringLiteral("~"));
        const int group = StrToIntDefault(GetField(record, 2, '\0'), 0);
        cells << QStringLiteral("%1").arg(group, 4, 10, QLatin1Char('0'));
        QString rest;
        for (int f = 3; f <= FieldCount(record, '\0'); ++f) {
            if (f > 3) rest += QStringLiteral(" | ");
            rest += QString::fromLatin1(GetField(record, f, '\0'));
        }
        cells << rest;
        auto* item = new QTreeWidgetItem(list, cells);
        item->setData(0, Qt::UserRole, m == i ? 2 : m < 0 ? 0 : 1);
    }
}

void Tcomparefileform::Recompare() {
    if (!source_ || !compare_) return;
    const bool pause = ComparePauseAction->isChecked(), skip = CompareSkipExpandAction->isChecked();
    DestFileStatusBar->setText(QString::fromLatin1(CompareDocuments(*source_, *compare_, pause, skip, DestMatches)));
    SourceFileStatusBar->setText(QString::fromLatin1(CompareDocuments(*compare_, *source_, pause, skip, SourceMatches)));
    Fill(sourceListView, *source_, SourceMatches);
    Fill(destListView, *compare_, DestMatches);
}

void Tcomparefileform::Follow(QTreeWidget* from, QTreeWidget* to, const std::vector<int>& matches) {
    QTreeWidgetItem* item = from->currentItem();
    if (!item) return;
    const int row = from->indexOfTopLevelItem(item);
    if (row < 0 || row >= static_cast<int>(matches.size()) || matches[row] < 0) return;
    QTreeWidgetItem* other = to->topLevelItem(matches[row]);
    if (!other) return;
    const QSignalBlocker block(to);
    other->setSelected(true);
    to->scrollToItem(other);
}

void Tcomparefileform::Execute(const TSpectrumFile& source, const TSpectrumFile& compare,
                               const std::string& compareCaption, const std::string& sourceCaption) {
    source_ = &source;
    compare_ = &compare;
    SourceFileText->setText(QString::fromLocal8Bit(sourceCaption.c_str()));
    DestFileText->setText(QString::fromLocal8Bit(compareCaption.c_str()));
    Recompare();
    if (ExecHook) ExecHook(*this);
    else exec();
    source_ = compare_ = nullptr;
}

}  // namespace vc
