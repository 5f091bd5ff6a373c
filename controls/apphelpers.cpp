/*
 * Serves the forms with version, help, cursor, menu and recent-file routines, plus two ways of
 * painting the stripes. Three function-local statics hold the registered program path, its version
 * and the help file, so they must be set before the version and help queries can find anything.
 * Menus are rebuilt from scratch by the fill functions, which leave a caption or an index in each
 * item; ToggleToolbarOfItem and GetMRUFileOfItem later read that back to find the toolbar or path.
 * Recent files travel from the settings through Append into TMRUList, and from there to the menu
 * and back to the settings.
 */
#include "controls/apphelpers.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QUrl>

#include "controls/pathtext.h"
#include "model/saferegistry.h"
#include "model/userinterface.h"

namespace vc {

namespace {

uint64_t Key(const TVersionNumber& v) { return (static_cast<uint64_t>(v.ms) << 32) | v.ls; }

// A static inside a function is built on the first call, so the order in which global objects are
// initialised does not matter.
QString& ProgramFile() {
    static QString file;
    return file;
}
TVersionNumber& ProgramVersion() {
    static TVersionNumber version;
    return version;
}
QString& HelpFile() {
    static QString file;
    return file;
}

}  // namespace

std::string VersionToText(const TVersionNumber& v) {
    if (v.ms == 0 && v.ls == 0) return {};
    std::string text = std::to_string(v.ms >> 16) + "." + std::to_string(v.ms & 0xFFFF);
    if (v.ls != 0) text += "." + std::to_string(v.ls >> 16);
    if ((v.ls & 0xFFFF) != 0) text += "." + std::to_string(v.ls & 0xFFFF);
    return text;
}

bool VersionEqual(const TVersionNumber& a, const TVersionNumber& b) { return Key(a) == Key(b); }
bool VersionLess(const TVersionNumber& a, const TVersionNumber& b) { return Key(a) < Key(b); }
bool VersionLessOrEqual(const TVersionNumber& a, const TVersionNumber& b) { return Key(a) <= Key(b); }
bool VersionGreater(const TVersionNumber& a, const TVersionNumber& b) { return Key(a) > Key(b); }
bool VersionGreaterOrEqual(const TVersionNumber& a, const TVersionNumber& b) {
    return Key(a) >= Key(b);
}

// Leaves v untouched unless every part is valid. An empty text splits into one empty part, which
// is no number, so it fails; "7" alone is accepted as 7.0.0.0.
bool ParseVersionText(const std::string& text, TVersionNumber& v) {
    QStringList parts = QString::fromStdString(text).split(u'.');
    if (parts.isEmpty() || parts.size() > 4) return false;
    uint32_t n[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        uint value = parts[i].toUInt(&ok);
        // Each part owns 16 bits; a larger value would spill into its neighbour when the halves
        // are packed below.
        if (!ok || value > 0xFFFF) return false;
        n[i] = value;
    }
    v.ms = (n[0] << 16) | n[1];
    v.ls = (n[2] << 16) | n[3];
    return true;
}

void RegisterProgramFileVersion(const QString& fileName, const std::string& versionText) {
    // Stored as an absolute path so that GetFileVersion can compare plain strings. A relative name
    // is resolved against the current directory at this moment.
    ProgramFile() = QFileInfo(fileName).absoluteFilePath();
    TVersionNumber v;
    ProgramVersion() = ParseVersionText(versionText, v) ? v : TVersionNumber{};
}

bool GetFileVersion(const QString& fileName, TVersionNumber& v) {
    if (ProgramFile().isEmpty() || QFileInfo(fileName).absoluteFilePath() != ProgramFile())
        return false;
    // v is overwritten even when the stored version is zero and the result is false; for a
    // different file it keeps its old value.
    v = ProgramVersion();
    return v.ms != 0 || v.ls != 0;
}

std::string CompactVersionText(const TVersionNumber& v) {
    auto n = [](uint32_t x) { return std::to_string(x); };
    std::string mm = n(v.ms >> 16) + "." + n(v.ms & 0xFFFF);
    if (v.ls == 0) return mm;
    if ((v.ls & 0xFFFF) != 0) return mm + "." + n(v.ls >> 16) + "." + n(v.ls & 0xFFFF);
    return mm + "." + n(v.ls >> 16);
}

std::string GetFileVersionText(const QString& fileName, bool compact) {
    TVersionNumber v;
    if (!GetFileVersion(fileName, v)) return {};
    if (compact) return CompactVersionText(v);
    return std::to_string(v.ms >> 16) + "." + std::to_string(v.ms & 0xFFFF) + "." +
           std::to_string(v.ls >> 16) + "." + std::to_string(v.ls & 0xFFFF);
}

void SetApplicationHelpFile(const QString& fileName) { HelpFile() = fileName; }

QString ApplicationHelpFile() { return HelpFile(); }

bool DispatchHelp(int /*command*/, int /*data*/, bool& callHelp) {
    callHelp = false;
    const QString file = HelpFile();
    // Existence is tested on each request, so a help file that is added or removed while the
    // program runs is noticed.
    if (!file.isEmpty() && QFileInfo::exists(file))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    UserInterface().ShowMessage(NoHelpMessage);
    return false;
}

void InstallHelpShortcut(QWidget* form) {
    if (!form) return;
    // The form owns the action and is also the context of the connection, so both end with the
    // form and the captured pointer stays valid.
    auto* help = new QAction(form);
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(help, &QAction::triggered, form, [form] {
        bool callHelp = false;
        // The context is read when the key is pressed, so a later change of the form's property
        // counts.
        DispatchHelp(0, HelpContextOf(form), callHelp);
    });
    // A shortcut works only once its action belongs to a widget; this adds no visible item.
    form->addAction(help);
}

QPushButton* AddCentredOkButton(QDialog* dialog, QBoxLayout* layout) {
    auto* buttons = new QHBoxLayout;
    // Equal stretches on both sides of the button keep it centred at any dialog width.
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return ok;
}

int HelpContextOf(const QObject* object) {
    if (!object) return 0;
    QVariant v = object->property("helpContext");
    return v.isValid() ? v.toInt() : 0;
}

int HelpContextAtPoint(QWidget* control, const QPoint& globalPoint) {
    if (!control) return 0;
    if (auto* bar = qobject_cast<QToolBar*>(control)) {
        QAction* action = bar->actionAt(bar->mapFromGlobal(globalPoint));
        if (action) {
            // The search goes from the specific to the general: the button's widget, then its
            // action, then the bar. A context of 0 means none and passes the question on.
            if (QWidget* w = bar->widgetForAction(action); w && HelpContextOf(w) != 0)
                return HelpContextOf(w);
            if (HelpContextOf(action) != 0) return HelpContextOf(action);
        }
        return HelpContextOf(bar);
    }
    const QPoint local = control->mapFromGlobal(globalPoint);
    const auto children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Later children lie above earlier ones, so walking backwards meets the topmost child first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        QWidget* child = *it;
        // Child windows are skipped because their geometry is in screen coordinates and cannot be
        // compared with the local point.
        if (child->isWindow() || !child->isVisible() || !child->geometry().contains(local)) continue;
        if (int context = HelpContextAtPoint(child, globalPoint); context != 0) return context;
        // Siblings covered by this child are not asked; when it has no context, the control's own
        // one applies.
        break;
    }
    return HelpContextOf(control);
}

void SetCursorRecursive(QWidget* control, const QCursor& cursor) {
    // A hidden widget ends the descent, so nothing below it is touched either.
    if (!control || !control->isVisible()) return;
    control->setCursor(cursor);
    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) SetCursorRecursive(child, cursor);
}

void FillMenuBarPopup(QMenu* popup, QWidget* mainMenuBar, const TMenuClick& onClick) {
    if (!popup) return;
    popup->clear();
    if (mainMenuBar && !mainMenuBar->isVisible()) {
        QAction* item = popup->addAction(QStringLiteral("&Reactivate main menu bar"));
        // The popup owns the item, so the next clear() deletes it together with this connection.
        // The handler is copied into the lambda and need not outlive the call.
        QObject::connect(item, &QAction::triggered, popup, [onClick, item] {
            if (onClick) onClick(item);
        });
    }
}

void ShowToolbar(QWidget* toolbar) {
    if (toolbar) toolbar->setVisible(true);
}

void FillToolbarsMenu(QWidget* form, QMenu* parent, const TMenuClick& onClick) {
    if (!form || !parent) return;
    parent->clear();
    for (QToolBar* bar : form->findChildren<QToolBar*>()) {
        QAction* item = parent->addAction(bar->windowTitle());
        item->setCheckable(true);
        // isHidden is false for a bar in a window that is not shown yet, where isVisible would
        // leave every item unchecked.
        item->setChecked(!bar->isHidden());
        QObject::connect(item, &QAction::triggered, parent, [onClick, item] {
            if (onClick) onClick(item);
        });
    }
}

void ToggleToolbarOfItem(QWidget* form, QAction* item) {
    if (!form || !item) return;
    for (QToolBar* bar : form->findChildren<QToolBar*>()) {
        // The title is the only link between item and toolbar, so this must compare the same text
        // that FillToolbarsMenu used as the caption.
        if (bar->windowTitle() == item->text()) {
            bar->setVisible(bar->isHidden());
            return;
        }
    }
}

void TMRUList::Add(const QString& path) {
    if (path.isEmpty()) return;
    // Removing the path first turns a repeated Add into a move to the front. With room for three,
    // a b c plus c gives c a b, and adding d then gives d c a.
    items_.removeAll(path);
    items_.prepend(path);
    while (items_.size() > maxItems_) items_.removeLast();
}

void TMRUList::Append(const QString& path) {
    // Saved entries arrive newest first, so a full list refuses further ones instead of pushing
    // out those already there.
    if (path.isEmpty() || items_.contains(path) || items_.size() >= maxItems_) return;
    items_.append(path);
}

void TMRUList::Remove(const QString& path) { items_.removeAll(path); }

void SaveMRUList(TSafeRegistry& registry, const TMRUList& list) {
    // Entries left from a longer list are not deleted; the count keeps LoadMRUList from reading
    // them.
    registry.WriteInteger("LastUsedFiles", list.Count());
    for (int i = 0; i < list.Count(); ++i)
        registry.WriteString("LastUsedFile" + std::to_string(i + 1), list.Items()[i].toStdString());
}

// Adds to what the list already holds without clearing it. Missing or empty entries are skipped,
// and a count of 0 or less loads nothing.
void LoadMRUList(TSafeRegistry& registry, TMRUList& list) {
    int count = registry.ReadIntegerDefault("LastUsedFiles", 0);
    for (int i = 1; i <= count; ++i) {
        std::string path = registry.ReadStringDefault("LastUsedFile" + std::to_string(i), "");
        if (!path.empty()) list.Append(QString::fromStdString(path));
    }
}

void FillMRUMenu(QMenu* parent, QWidget* fontSource, const TMRUList& list,
                 const TMenuClick& onClick) {
    if (!parent) return;
    parent->clear();
    QFontMetrics metrics(fontSource ? fontSource->font() : parent->font());
    auto add = [&](const QString& caption, int tag) {
        QAction* item = parent->addAction(caption);
        item->setData(tag);
        QObject::connect(item, &QAction::triggered, parent, [onClick, item] {
            if (onClick) onClick(item);
        });
    };
    // A single & would mark a shortcut letter in a menu, so it is doubled, and only after
    // shortening, so that the width is measured on the real path. The index fits the list as it is
    // now: refill the menu after any change to the list.
    for (int i = 0; i < list.Count(); ++i)
        add(MinimizePath(list.Items()[i], metrics, 240).replace(u'&', QStringLiteral("&&")), i);
    parent->addSeparator();
    add(QStringLiteral("&Clear last used files list"), -1);
}

bool GetMRUFileOfItem(QAction* item, TMRUList& list, QString& fileName) {
    if (!item) return false;
    bool ok = false;
    int tag = item->data().toInt(&ok);
    // An item without data, such as a separator, ends here.
    if (!ok) return false;
    if (tag == -1) {
        list.Clear();
        // False means there is no file to open, although the clearing itself was done.
        return false;
    }
    if (tag < 0 || tag >= list.Count()) return false;
    // Set before the existence test, so the caller also receives the path of a missing file, which
    // stays in the list.
    fileName = list.Items()[tag];
    if (QFileInfo::exists(fileName)) return true;
    UserInterface().ShowMessage("The file does not exist!");
    return false;
}

void DrawSuiteStripes(QPainter& painter, const QPointF& bottomLeft, qreal bandWidth, qreal height) {
    const QColor colours[4] = {QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 0), QColor(0, 255, 255)};
    const qreal x = bottomLeft.x(), y = bottomLeft.y();
    // Pairs with restore() at the end, so the caller's pen, brush and render hints survive.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        QPolygonF band;
        // With a width of 10, a height of 20 and a start at (0,100), the first band has the
        // corners (0,100), (10,100), (30,80) and (20,80). Neighbours share an edge, hence no
        // outline pen.
        band << QPointF(x + i * bandWidth, y) << QPointF(x + (i + 1) * bandWidth, y)
             << QPointF(x + (i + 1) * bandWidth + height, y - height) << QPointF(x + i * bandWidth + height, y - height);
        painter.setBrush(colours[i]);
        painter.drawPolygon(band);
    }
    painter.restore();
}

TCaptionStripes::TCaptionStripes(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CaptionStripes"));
    // Mouse events pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize TCaptionStripes::sizeHint() const { return {40, 20}; }

void TCaptionStripes::paintEvent(QPaintEvent*) {
    const int h = height() - 4;
    const int w = h / 4;
    // Below a height of 8 a band would be less than one pixel wide, so nothing is drawn.
    if (w <= 0) return;
    const QColor colours[4] = {QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 0),
                               QColor(0, 255, 255)};
    QPainter p(this);
    const int fy = 2;
    // At the hinted 40 by 20, h is 16, w is 4 and x0 is 36: the bands start at x 4 at the bottom
    // and end at x 35 at the top.
    const int x0 = width() - 4;
    for (int i = 0; i < 4; ++i) {
        p.setPen(colours[i]);
        // A band is built from w slanted lines side by side, each shifted right by h from bottom
        // to top.
        for (int j = 0; j < w; ++j)
            p.drawLine(x0 - 2 * h + i * w + j, fy + h, x0 - h + i * w + j, fy);
    }
}

}  // namespace vc
