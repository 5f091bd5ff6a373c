/*
 * Two documents are matched block by block in both directions, and the result is shown in two
 * lists whose rows lead to each other. Execute borrows both documents and calls Recompare, which
 * has CompareDocuments fill one match vector per direction and then has Fill draw each list from
 * its own vector. The two toggle buttons choose the ignored fields and run Recompare again, while
 * clicks and key releases go to Follow, which reads the same vectors. The vectors must therefore
 * be refreshed before the lists are drawn, and a new comparison runs only while Execute holds the
 * two documents.
 */
#include "tarnwick/compareform.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <string>
#include <unordered_map>

#include "controls/blockicons.h"
#include "controls/blocklistview.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"

namespace vc {

// Empty until a caller sets it; Execute then calls it in place of the modal exec(), with the lists
// already filled, and ignores its result.
Tcomparefileform::TExecHook Tcomparefileform::ExecHook;

void CopyBlockColumns(QTreeWidget* list, const TBlocksListView* mainList, int firstExtra) {
    QStringList captions;
    for (const TBlockColumn& c : BlockColumns) captions << QString::fromLatin1(c.caption);
    list->setColumnCount(BlockColumnCount);
    list->setHeaderLabels(captions);
    for (int c = 0; c < BlockColumnCount; ++c) {
        int width = mainList ? mainList->columnWidth(c) : BlockColumns[c].width;
        // A main list column with no width would be invisible here too, so the width from the
        // column table is used instead.
        if (width <= 0) width = BlockColumns[c].width;
        list->setColumnWidth(c, width + (c == 0 ? firstExtra : 0));
        list->headerItem()->setTextAlignment(
            c, static_cast<int>((BlockColumns[c].rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
}

// The new item belongs to the list, which appends it at the end; callers must add rows in block
// order, because the row number later serves as the block number.
QTreeWidgetItem* AddBlockRow(QTreeWidget* list, const TSpectrumFile& doc, int row, const TBlockIconList* icons) {
    TListItem fill;
    doc.FillListItem(row, fill);
    QStringList cells;
    cells << Cp1252ToQString(fill.caption);
    // Column 0 is the caption, so column c reads subItems[c - 1]. A block with fewer sub-items
    // gets blank cells, which keeps the remaining columns aligned.
    for (int c = 1; c < BlockColumnCount; ++c)
        cells << (static_cast<size_t>(c - 1) < fill.subItems.size() ? Cp1252ToQString(fill.subItems[c - 1]) : QString());
    auto* item = new QTreeWidgetItem(list, cells);
    for (int c = 0; c < BlockColumnCount; ++c)
        if (BlockColumns[c].rightAligned) item->setTextAlignment(c, static_cast<int>(Qt::AlignRight | Qt::AlignVCenter));
    // A negative image index means no picture, and the row then shows text only.
    if (icons && fill.imageIndex >= 0) item->setIcon(0, icons->Icon(fill.imageIndex));
    return item;
}

namespace {

// The state mark (0 unequal, 1 equal at another position, 2 equal at the same position) before the
// block icon, in one picture of twice the icon's width.
QIcon MarkedIcon(int state, const TBlockIconList* icons, int imageIndex) {
    // The picture is two squares wide: with 16 pixel icons it is 32 by 16, the mark in the left
    // half and the block icon from x = 16. Without an icon list the right half stays transparent.
    const int size = icons ? icons->Width() : 16;
    QPixmap picture(size * 2, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Two pixels are kept free on each side so that the two pixel pen is not cut off at the edge.
    const QRectF box(2, 2, size - 4, size - 4);
    const QColor colour = state == 2 ? QColor(0, 160, 0) : state == 1 ? QColor(200, 140, 0) : QColor(210, 0, 0);
    p.setPen(QPen(colour, 2));
    if (state == 0) {
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
    } else if (state == 1) {
        p.drawEllipse(box);
    } else {
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.center().x(), box.bottom()));
        p.drawLine(QPointF(box.center().x(), box.bottom()), box.topRight());
    }
    if (icons && imageIndex >= 0) p.drawPixmap(size, 0, icons->Picture(imageIndex));
    return QIcon(picture);
}

}  // namespace

// The record is taken by value, so the document's own copy keeps its fields. The field numbers
// here lie two above the list columns that Fill strikes out (6, 7, 8 and 10 against 4, 5, 6 and
// 8); a change to one set needs the same change to the other.
std::string NormaliseRecord(std::string record, bool comparePause, bool compareSkipExpand) {
    SetField(record, 2, '\0', "");
    if (!comparePause) SetField(record, 10, '\0', "");
    if (!compareSkipExpand)
        for (int f : {6, 7, 8}) SetField(record, f, '\0', "");
    return record;
}

std::string CompareDocuments(const TSpectrumFile& a, const TSpectrumFile& b, bool comparePause,
                             bool compareSkipExpand, std::vector<int>& matchesOfB) {
    // Each record of b matches the first record of a equal to it but for the case of ASCII
    // letters: one lookup by the upper-case form instead of a pass over a, so that comparing two
    // big files takes a moment rather than minutes.
    auto key = [&](const std::string& record) {
        // Fields are emptied before the case is folded, and both documents go through this one
        // function, since a key made differently on one side would never match.
        std::string text = NormaliseRecord(record, comparePause, compareSkipExpand);
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
    };
    std::unordered_map<std::string, int> firstInA;
    firstInA.reserve(static_cast<size_t>(a.BlockCount()));
    // emplace leaves an existing key alone, so the lowest index wins among duplicates. If blocks 0
    // and 1 are equal in both documents, both blocks of b get match 0: the first counts as same
    // position, the second as different position.
    for (int j = 0; j < a.BlockCount(); ++j) firstInA.emplace(key(a.GetBlockRecord(j)), j);
    // The vector is sized to b and reset, so nothing from an earlier comparison survives; -1
    // stands for no match.
    matchesOfB.assign(b.BlockCount(), -1);
    int unequal = 0, elsewhere = 0, same = 0;
    for (int i = 0; i < b.BlockCount(); ++i) {
        const auto found = firstInA.find(key(b.GetBlockRecord(i)));
        if (found != firstInA.end()) matchesOfB[i] = found->second;
        if (matchesOfB[i] < 0) ++unequal;
        else if (matchesOfB[i] == i) ++same;
        else ++elsewhere;
    }
    std::string status;
    // Counts of zero are left out, so three equal blocks and one unmatched give "3 line(s) equal
    // at same position; 1 line(s) unequal", and an empty b gives an empty text.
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
    // Both buttons start unchecked, so pause, address, skip and target length are ignored until
    // switched on. A toggle outside Execute does nothing, as Recompare returns without documents.
    connect(ComparePauseAction, &QAction::toggled, this, [this] { Recompare(); });
    connect(CompareSkipExpandAction, &QAction::toggled, this, [this] { Recompare(); });
    // A click or a released key follows the selected row's match into the other list.
    connect(sourceListView, &QTreeWidget::itemClicked, this,
            [this] { Follow(sourceListView, destListView, SourceMatches); });
    connect(destListView, &QTreeWidget::itemClicked, this,
            [this] { Follow(destListView, sourceListView, DestMatches); });
    // The lists have no signal for a released key, so the dialog watches their events and handles
    // this in eventFilter.
    sourceListView->installEventFilter(this);
    destListView->installEventFilter(this);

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
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->addWidget(top);
    splitter_->addWidget(bottom);
    splitter_->setChildrenCollapsible(false);
    splitter_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter_);
    layout->addWidget(bar);
    resize(640, 480);
}

bool Tcomparefileform::eventFilter(QObject* watched, QEvent* event) {
    // The two panels share the height equally whatever the splitter was dragged to. Done on the
    // splitter's own resize: the dialog's comes before its layout has sized the splitter, which left
    // the compare file's panel collapsed when the dialog first showed.
    if (watched == splitter_ && event->type() == QEvent::Resize) {
        // The handle's own height is taken off first. The second panel gets the remainder of the
        // division, so a total of 401 becomes 200 and 201 and no pixel is lost.
        const int total = static_cast<QResizeEvent*>(event)->size().height() - splitter_->handleWidth();
        if (total > 0) splitter_->setSizes({total / 2, total - total / 2});
    }
    // By the time a key is released the list has already moved its current row on the press, so
    // Follow sees the new row.
    if (event->type() == QEvent::KeyRelease) {
        if (watched == sourceListView) Follow(sourceListView, destListView, SourceMatches);
        else if (watched == destListView) Follow(destListView, sourceListView, DestMatches);
    }
    // The events are only observed: they are passed on, and the lists and the splitter still
    // handle them as usual.
    return QDialog::eventFilter(watched, event);
}

// Expects matches to hold one entry per block of doc, as CompareDocuments leaves it when doc was
// its second document.
void Tcomparefileform::Fill(QTreeWidget* list, const TSpectrumFile& doc, const std::vector<int>& matches) {
    list->clear();
    const int iconSize = icons_ ? icons_->Width() : 16;
    // The view would shrink the double-width picture to its icon size, so that size is doubled as
    // well.
    list->setIconSize(QSize(iconSize * 2, iconSize));
    const bool pause = ComparePauseAction->isChecked(), skip = CompareSkipExpandAction->isChecked();
    QFont struck = list->font();
    struck.setStrikeOut(true);
    // One picture per mark and block type, drawn when first needed rather than for every row.
    std::unordered_map<int, QIcon> marks;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        QTreeWidgetItem* item = AddBlockRow(list, doc, i, nullptr);
        const int m = matches[i];
        // For row 3, a match of 3 gives state 2, a match of 5 gives state 1 and -1 gives state 0.
        const int state = m == i ? 2 : m < 0 ? 0 : 1;
        item->setData(0, Qt::UserRole, state);
        const int type = static_cast<int>(doc.GetBlockType(i));
        // State is at most 2, so four slots per block type keep the keys apart: type 3 with state
        // 2 is 14, and type 4 starts at 16.
        auto mark = marks.find(type * 4 + state);
        if (mark == marks.end()) mark = marks.emplace(type * 4 + state, MarkedIcon(state, icons_, type)).first;
        item->setIcon(0, mark->second);
        // The fields left out of the comparison stay visible, struck out in red.
        for (int c = 1; c < BlockColumnCount; ++c) {
            const bool ignored = (!skip && (c == 4 || c == 5 || c == 6)) || (!pause && c == 8);
            if (!ignored) continue;
            item->setForeground(c, QColor(Qt::red));
            item->setFont(c, struck);
        }
    }
}

void Tcomparefileform::Recompare() {
    if (!source_ || !compare_) return;
    const bool pause = ComparePauseAction->isChecked(), skip = CompareSkipExpandAction->isChecked();
    // Matching is one-way, because each block points to the first equal one on the other side, so
    // the second direction cannot be had by inverting the first. DestMatches holds rows of the
    // source and SourceMatches rows of the compare file.
    DestFileStatusBar->setText(QString::fromLatin1(CompareDocuments(*source_, *compare_, pause, skip, DestMatches)));
    SourceFileStatusBar->setText(QString::fromLatin1(CompareDocuments(*compare_, *source_, pause, skip, SourceMatches)));
    Fill(sourceListView, *source_, SourceMatches);
    Fill(destListView, *compare_, DestMatches);
}

// The vector must be the one belonging to the list the row comes from. No current row, or a row
// without a match, leaves the other list as it is.
void Tcomparefileform::Follow(QTreeWidget* from, QTreeWidget* to, const std::vector<int>& matches) {
    QTreeWidgetItem* item = from->currentItem();
    if (!item) return;
    const int row = from->indexOfTopLevelItem(item);
    if (row < 0 || row >= static_cast<int>(matches.size()) || matches[row] < 0) return;
    QTreeWidgetItem* other = to->topLevelItem(matches[row]);
    if (!other) return;
    const QSignalBlocker block(to);
    // This adds the row to the other list's selection without making it the current row there.
    other->setSelected(true);
    to->scrollToItem(other);
}

void Tcomparefileform::Execute(const TSpectrumFile& source, const TSpectrumFile& compare,
                               const std::string& compareCaption, const std::string& sourceCaption,
                               const TBlocksListView* mainList) {
    // Only pointers are kept, so both documents must outlive this call. They and the icons have to
    // be set before Recompare, which reads them.
    source_ = &source;
    icons_ = mainList ? mainList->BlockModel()->Icons() : nullptr;
    // The first column gets 16 pixels more than in the main list, as room for the mark.
    CopyBlockColumns(sourceListView, mainList, 16);
    CopyBlockColumns(destListView, mainList, 16);
    compare_ = &compare;
    SourceFileText->setText(QString::fromLocal8Bit(sourceCaption.c_str()));
    DestFileText->setText(QString::fromLocal8Bit(compareCaption.c_str()));
    Recompare();
    if (ExecHook) ExecHook(*this);
    else exec();
    // The form can outlive the documents, so the borrowed pointers are dropped; the rows and match
    // vectors stay, and a later toggle finds nothing to compare.
    source_ = compare_ = nullptr;
    icons_ = nullptr;
}

}  // namespace vc
