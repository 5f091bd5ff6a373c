// The syntax check of the editor window and the analysis window: the program's variables,
// procedures, jump targets and LOAD, SAVE and RETURN statements as a tree, from which a click on a
// line goes to that BASIC line.
#pragma once

#include <QDialog>
#include <QTreeWidget>

#include "quillmere/editor/syntaxcheck.h"

class QAction;
class QMenu;
class QToolBar;

namespace vc {
class TDialogResizing;
}

namespace vc::quill {

class Tmainform;

// Checks the editor's program or variables listing (only in BASIC and variables mode), with a list
// also scanning it. A failure puts the caret at the error, beeps and shows the message in the status
// bar; a pass shows "Basic program okay!" or "Variables listing okay!".
bool CheckSyntax(Tmainform& form, TScanList* list);
// "&Check syntax" and "Scan all &variables and procedures", enabled in BASIC and variables mode.
void AddSyntaxActions(Tmainform& form, QMenu* menu);

class TBasicAnalysisForm : public QDialog {
    Q_OBJECT
public:
    explicit TBasicAnalysisForm(Tmainform* main);

    // Scans into a new list, shows the window and fills the tree.
    void ShowAnalysis();
    void refreshbuttonClick();
    void FillTree(const TScanList& list);
    // Order of two node texts: by the number their texts end in (-1 without one), then by bytes.
    static int TreeView1Compare(const QString& a, const QString& b);
    // The click on a node at a point of the tree's viewport: a "line N" node goes to line N.
    void TreeView1MouseUp(const QPoint& point);

    QTreeWidget* TreeView1 = nullptr;
    QAction* refreshbutton = nullptr;
    int HelpContext() const { return 270; }
    static constexpr int ImageRole = Qt::UserRole + 1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Tmainform* main_;
    QToolBar* toolbar_ = nullptr;
    TDialogResizing* resizer_ = nullptr;
};

}  // namespace vc::quill
