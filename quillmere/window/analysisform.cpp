/*
 * Runs the syntax check over the open listing and turns the scan list it can fill into a clickable
 * tree. CheckSyntax drives the checker with the window's dialect and progress bar and shows the
 * outcome; the analysis window passes it a TScanList and gives the result to FillTree, which
 * rebuilds the tree from nothing. Nodes carry their image number under ImageRole, and the mouse
 * code goes by that number to tell line nodes from the rest. A click on a line node reads the
 * number back out of its text and sends the main window there.
 */
#include "quillmere/window/analysisform.h"

#include "controls/barprogress.h"

#include <algorithm>
#include <cstring>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>

#include "controls/formresizing.h"
#include "quillmere/editor/search.h"
#include "quillmere/window/quillmainform.h"

namespace vc::quill {

namespace {

// The tree's images: the three roots, a variable, a procedure, the five kinds of statement, a line.
QIcon AnalysisImage(int index) {
    // index must be 0 to 10, as it reads both tables; a new image needs an entry in each of them.
    static const char* letters[11] = {"V", "P", "#", "v", "p", "G", "B", "R", "L", "S", ">"};
    static const QColor colours[11] = {QColor(0, 96, 0), QColor(0, 0, 160), QColor(128, 0, 0),
                                       QColor(0, 150, 0), QColor(40, 40, 220), QColor(180, 90, 0),
                                       QColor(180, 0, 180), QColor(0, 140, 140), QColor(90, 90, 90),
                                       QColor(200, 0, 0), QColor(0, 0, 0)};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(colours[index]);
    // Images 0 to 2 belong to the roots and get a frame and a bold letter.
    if (index <= 2) p.drawRect(0, 0, 15, 15);
    QFont f = p.font();
    f.setPixelSize(12);
    f.setBold(index <= 2);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromLatin1(letters[index]));
    return QIcon(pixmap);
}

// Texts of node names are 8-bit; the view shows them as Windows-1252 would, near enough as Latin-1.
QString NodeText(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<int>(text.size())); }

int TrailingNumber(const QString& text) {
    int start = static_cast<int>(text.size());
    while (start > 0 && text[start - 1].isDigit() && text[start - 1].unicode() < 128) --start;
    if (start == text.size()) return -1;
    bool ok = false;
    const int value = text.mid(start).toInt(&ok);
    return ok ? value : -1;
}

class TAnalysisItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override {
        return TBasicAnalysisForm::TreeView1Compare(text(0), other.text(0)) < 0;
    }
};

// The number is stored beside the icon because an icon cannot be asked later which image it shows.
void SetImage(QTreeWidgetItem* item, int image) {
    item->setIcon(0, AnalysisImage(image));
    item->setData(0, TBasicAnalysisForm::ImageRole, image);
}

// A null item gives -1, so the result of itemAt can be passed in unchecked.
int ImageOf(const QTreeWidgetItem* item) { return item ? item->data(0, TBasicAnalysisForm::ImageRole).toInt() : -1; }

bool LineNodeNumber(const QString& text, int& number) {
    if (!text.startsWith(QStringLiteral("line "))) return false;
    bool ok = false;
    number = text.mid(5).trimmed().toInt(&ok);
    return ok && number >= 0;
}

// The main window is the parent, so it owns the analysis window and findChild returns the same one
// on later calls.
TBasicAnalysisForm* AnalysisFormOf(Tmainform& form) {
    auto* analysis = form.findChild<TBasicAnalysisForm*>();
    if (!analysis) analysis = new TBasicAnalysisForm(&form);
    return analysis;
}

}  // namespace

bool CheckSyntax(Tmainform& form, TScanList* list) {
    TEditorDocument& doc = form.Document();
    // Other modes return false at once, without a beep or a change to the status.
    if (doc.EditorMode != emBasic && doc.EditorMode != emVariables) return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The dialect in force at the caret comes first, then the document's start dialect, then 1.
    // With 0 at the caret and a start dialect of 3 the check runs with 3; with both outside 1 to 4
    // it runs with 1.
    const TCaretRecord& caret = form.Painter().caret;
    int dialect = caret.found ? caret.state.dialect : doc.StartDialect;
    if (dialect < 1 || dialect > 4) dialect = doc.StartDialect >= 1 && doc.StartDialect <= 4 ? doc.StartDialect : 1;
    std::string message;
    bool ok = false;
    {
        // The inner block ends both progress objects before the result is shown and the window
        // laid out.
        TProgressScope shown(form.ProgressBar());
        TBarProgress progress(form.ProgressBar());
        ok = CheckDocumentSyntax(doc, dialect, list, &progress, message);
    }
    form.SetSyntaxMessage(QString::fromLatin1(message.data(), static_cast<int>(message.size())));
    // 0 marks a pass and 1 a failure; a new document sets -1, for not checked.
    form.SetSyntaxState(ok ? 0 : 1);
    if (!ok) QApplication::beep();
    form.Relayout();
    form.RequestRepaint(1);
    // A failed check has moved the caret, so the rows must be laid out before the view can scroll
    // to it.
    form.ScrollCaretIntoView();
    form.UpdateStatus();
    QGuiApplication::restoreOverrideCursor();
    return ok;
}

void AddSyntaxActions(Tmainform& form, QMenu* menu) {
    menu->addSeparator();
    QAction* check = menu->addAction(QStringLiteral("&Check syntax"), &form, [&form] { CheckSyntax(form, nullptr); });
    check->setObjectName(QStringLiteral("SyntaxCheckAction"));
    QAction* scan = menu->addAction(QStringLiteral("Scan all &variables and procedures"), &form,
                                    [&form] { AnalysisFormOf(form)->ShowAnalysis(); });
    scan->setObjectName(QStringLiteral("ScanVariablesAction"));
    // The editor mode can change between two openings of the menu, so the states are set each time
    // it is about to show.
    QObject::connect(menu, &QMenu::aboutToShow, &form, [&form, check, scan] {
        const int mode = form.Document().EditorMode;
        check->setEnabled(mode == emBasic || mode == emVariables);
        scan->setEnabled(mode == emBasic || mode == emVariables);
    });
}

TBasicAnalysisForm::TBasicAnalysisForm(Tmainform* main) : QDialog(main), main_(main) {
    setObjectName(QStringLiteral("BasicAnalysisForm"));
    setWindowTitle(QStringLiteral("Basic analysis..."));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setProperty("helpContext", HelpContext());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_ = new QToolBar(this);
    refreshbutton = toolbar_->addAction(QStringLiteral("Refresh"), this, [this] { refreshbuttonClick(); });
    refreshbutton->setObjectName(QStringLiteral("refreshbutton"));
    refreshbutton->setToolTip(QStringLiteral("refreshes the analysis"));
    layout->addWidget(toolbar_);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setIconSize(QSize(16, 16));
    // The viewport receives the mouse events, so the filter sits there; tracking delivers moves
    // without a pressed button, which the hand cursor needs.
    TreeView1->setMouseTracking(true);
    TreeView1->viewport()->setMouseTracking(true);
    TreeView1->viewport()->installEventFilter(this);
    layout->addWidget(TreeView1);
    resize(260, 360);
    resizer_ = new TDialogResizing(this);
    resizer_->SetIconScaling(main->Settings().IconScaling);
}

// The tree is filled whatever the check returned, with as much as the list then holds.
void TBasicAnalysisForm::ShowAnalysis() {
    TScanList list;
    CheckSyntax(*main_, &list);
    show();
    raise();
    FillTree(list);
}

// Same as ShowAnalysis, for a window that is already open.
void TBasicAnalysisForm::refreshbuttonClick() {
    TScanList list;
    CheckSyntax(*main_, &list);
    FillTree(list);
}

// The trailing number decides first, so texts without one (-1) come before numbered ones: "b"
// sorts before "a1". Equal numbers fall back to byte order, and of two texts with the same
// beginning the shorter comes first.
int TBasicAnalysisForm::TreeView1Compare(const QString& a, const QString& b) {
    const int na = TrailingNumber(a), nb = TrailingNumber(b);
    if (na != nb) return na < nb ? -1 : 1;
    const QByteArray x = a.toLatin1(), y = b.toLatin1();
    const int c = std::memcmp(x.constData(), y.constData(), static_cast<size_t>(std::min(x.size(), y.size())));
    if (c != 0) return c < 0 ? -1 : 1;
    return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

void TBasicAnalysisForm::FillTree(const TScanList& list) {
    // Nodes go in unsorted; the single sortItems at the end orders the roots and the levels below
    // them, so insert positions have no lasting effect.
    TreeView1->setSortingEnabled(false);
    TreeView1->clear();
    static const char* rootNames[3] = {"Variables", "Procedures", "Programs"};
    QTreeWidgetItem* roots[3] = {nullptr, nullptr, nullptr};
    for (const std::string& entry : list.Items()) {
        if (entry.empty()) continue;
        // root indexes both the names and the root images 0 to 2; image is the child's.
        int root = -1, image = -1;
        switch (entry[0]) {
        case 'V': root = 0; image = 3; break;
        case 'P': root = 1; image = 4; break;
        case 'G': root = 2; image = 5; break;
        case 'B': root = 2; image = 6; break;
        case 'R': root = 2; image = 7; break;
        case 'L': root = 2; image = 8; break;
        case 'S': root = 2; image = 9; break;
        default: continue;
        }
        TStringList fields;
        SplitToList(fields, entry, '|');
        const QString name = fields.size() > 1 ? NodeText(fields[1]) : QString();
        const QString line = fields.size() > 2 ? NodeText(fields[2]).trimmed() : QString();
        // A root is made with its first entry, so a group without entries does not appear.
        if (!roots[root]) {
            roots[root] = new TAnalysisItem(TreeView1, QStringList(QString::fromLatin1(rootNames[root])));
            SetImage(roots[root], root);
        }
        // Names differing only in case share one node, which keeps the spelling met first.
        QTreeWidgetItem* child = nullptr;
        for (int i = 0; i < roots[root]->childCount() && !child; ++i)
            if (roots[root]->child(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) child = roots[root]->child(i);
        const bool created = child == nullptr;
        if (created) {
            child = new TAnalysisItem(QStringList(name));
            roots[root]->insertChild(0, child);
        }
        // Also done for a node found again, so when entries of different kinds share a name the
        // last one decides the image.
        SetImage(child, image);
        bool ok = false;
        const int number = line.toInt(&ok);
        // Without a usable line number the name node stays, just with no line below it.
        if (!ok || number < 0) continue;
        const QString text = QStringLiteral("line ") + line;
        bool exists = false;
        // Several uses in the same line give one line node.
        for (int i = 0; i < child->childCount() && !exists; ++i) exists = child->child(i)->text(0) == text;
        if (exists) continue;
        auto* lineNode = new TAnalysisItem(QStringList(text));
        SetImage(lineNode, 10);
        if (created) child->insertChild(0, lineNode);
        else child->addChild(lineNode);
    }
    TreeView1->sortItems(0, Qt::AscendingOrder);
}

void TBasicAnalysisForm::TreeView1MouseUp(const QPoint& point) {
    QTreeWidgetItem* item = TreeView1->itemAt(point);
    if (ImageOf(item) != 10) return;
    // Only the node's text counts, not the row to the right of it.
    const QRect row = TreeView1->visualItemRect(item);
    // The text is taken to start 6 pixels after the icon: with the row at 40, a 16 pixel icon and
    // a text 50 wide, it runs from 62 to 112. The left limit below is the row's edge, so a click
    // on the icon counts too.
    const int textLeft = row.left() + TreeView1->iconSize().width() + 6;
    const int textRight = textLeft + TreeView1->fontMetrics().horizontalAdvance(item->text(0));
    if (point.x() < row.left() || point.x() > textRight) return;
    int number = 0;
    if (!LineNodeNumber(item->text(0), number)) return;
    if (!main_->GotoItemOrLine(kGotoLineNumber, number)) QApplication::beep();
}

bool TBasicAnalysisForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeView1->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const auto* e = static_cast<QMouseEvent*>(event);
            // Hot tracking only over line nodes: they are the ones a click follows.
            const bool hot = ImageOf(TreeView1->itemAt(e->position().toPoint())) == 10;
            TreeView1->viewport()->setCursor(hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) TreeView1MouseUp(e->position().toPoint());
        }
    }
    // Events are only watched here and passed on, so the tree still selects and expands as usual.
    return QDialog::eventFilter(watched, event);
}

}  // namespace vc::quill
