// Routines shared by the forms of both programs: version numbers and texts, the help dispatch, the
// help context under the mouse, cursors for a widget tree, the toolbar menus, the recent-files
// list and menu, and the coloured stripes beside the menu bar.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QCursor>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAction;
class QBoxLayout;
class QDialog;
class QMainWindow;
class QMenu;
class QPainter;
class QPointF;
class QPushButton;
class QToolBar;

namespace vc {

class TSafeRegistry;

// A file version as two unsigned halves: ms = major shl 16 + minor, ls = release shl 16 + build.
struct TVersionNumber {
    uint32_t ms = 0;
    uint32_t ls = 0;
};

// "" for 0.0.0.0; else major.minor, then .release when ls is not 0, then .build when it is not 0.
std::string VersionToText(const TVersionNumber& v);
bool VersionEqual(const TVersionNumber& a, const TVersionNumber& b);
bool VersionLess(const TVersionNumber& a, const TVersionNumber& b);
bool VersionLessOrEqual(const TVersionNumber& a, const TVersionNumber& b);
bool VersionGreater(const TVersionNumber& a, const TVersionNumber& b);
bool VersionGreaterOrEqual(const TVersionNumber& a, const TVersionNumber& b);
// "1.2.3" or "1.2.3.4" (missing parts 0); false for a text that is no version.
bool ParseVersionText(const std::string& text, TVersionNumber& v);

// Linux files carry no version resource: the program registers its own file and the version its
// build gives it, and GetFileVersion knows that one file.
void RegisterProgramFileVersion(const QString& fileName, const std::string& versionText);
bool GetFileVersion(const QString& fileName, TVersionNumber& v);
// Not compact: "%d.%d.%d.%d". Compact: "%d.%d" when ls is 0, all four when the build is not 0,
// else three. Empty when the file has no version.
std::string GetFileVersionText(const QString& fileName, bool compact);
std::string CompactVersionText(const TVersionNumber& v);

// The help file of the program (the program folder + "tarnwick.chm" for the block editor).
void SetApplicationHelpFile(const QString& fileName);
QString ApplicationHelpFile();
// The help file is not part of this system: when one lies beside the program it is opened with the
// desktop's viewer (context numbers cannot be passed on); otherwise the user is told that no help is
// installed. callHelp is always set to false. True when a viewer was started.
bool DispatchHelp(int command, int data, bool& callHelp);
inline constexpr const char* NoHelpMessage = "No help is installed for this program.";

// F1 on the form hands its help context to DispatchHelp (the form's help event).
void InstallHelpShortcut(QWidget* form);

// The closing row of a dialog that only shows something: a centred default "OK" button that
// accepts the dialog, added to the end of its layout.
QPushButton* AddCentredOkButton(QDialog* dialog, QBoxLayout* layout);

// The help context of a widget or action is its "helpContext" property (0 when none).
int HelpContextOf(const QObject* object);
// The help context under a point on the screen: a toolbar's action there, else a child widget there
// (recursively, disabled children included), else the widget's own.
int HelpContextAtPoint(QWidget* control, const QPoint& globalPoint);

// Sets the cursor of a visible widget and of all its visible children.
void SetCursorRecursive(QWidget* control, const QCursor& cursor);

using TMenuClick = std::function<void(QAction*)>;

// Clears the popup; while the main menu bar is hidden, offers "&Reactivate main menu bar".
void FillMenuBarPopup(QMenu* popup, QWidget* mainMenuBar, const TMenuClick& onClick);
void ShowToolbar(QWidget* toolbar);
// One checkable item per toolbar of the window, in creation order, captioned with its title.
void FillToolbarsMenu(QWidget* form, QMenu* parent, const TMenuClick& onClick);
// The first toolbar whose title equals the item's caption switches its visibility.
void ToggleToolbarOfItem(QWidget* form, QAction* item);

// The recent-files list: full paths, newest first, at most MaxItems.
class TMRUList {
public:
    explicit TMRUList(int maxItems = 10) : maxItems_(maxItems) {}
    const QStringList& Items() const { return items_; }
    void Add(const QString& path);
    void Append(const QString& path);  // loading: adds at the end
    void Remove(const QString& path);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    int MaxItems() const { return maxItems_; }

private:
    QStringList items_;
    int maxItems_;
};

// "LastUsedFiles" = count, "LastUsedFile1".. = the paths, under the open settings key.
void SaveMRUList(TSafeRegistry& registry, const TMRUList& list);
void LoadMRUList(TSafeRegistry& registry, TMRUList& list);
// One item per path (shortened to 240 pixels of the widget's font), its data the index; a
// separator; "&Clear last used files list" with data -1.
void FillMRUMenu(QMenu* parent, QWidget* fontSource, const TMRUList& list, const TMenuClick& onClick);
// Data 0..count-1: that path, true when the file exists, else "The file does not exist!" and
// false. Data -1 clears the list and gives false.
bool GetMRUFileOfItem(QAction* item, TMRUList& list, QString& fileName);

// The suite's four stripes (red, yellow, green, cyan) in a picture: bands of the width side by
// side from the bottom left point, each rising to the right by height over as many pixels.
void DrawSuiteStripes(QPainter& painter, const QPointF& bottomLeft, qreal bandWidth, qreal height);

// The four stripes (red, yellow, green, cyan) of the block editor's title bar. A Linux window
// manager does not let a program paint into the title bar, so they go to the right end of the
// menu bar, which the program paints.
class TCaptionStripes : public QWidget {
public:
    explicit TCaptionStripes(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vc
