// Importing a file: the blocks of another file with a tick each; the ticked ones are taken over.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

class QAction;
class QLabel;
class QTreeWidget;

namespace vc {

class TBlocksListView;
class TSpectrumFile;

class Timportfileform : public QDialog {
public:
    explicit Timportfileform(QWidget* parent = nullptr);
    // Shows the blocks, every one ticked; on OK deletes the unticked ones from doc. True when OK
    // was pressed and blocks remain.
    bool Execute(TSpectrumFile& doc, const std::string& caption, const TBlocksListView* mainList = nullptr);
    using TExecHook = std::function<int(Timportfileform& form)>;
    static TExecHook ExecHook;

    // "all blocks unchecked", "all blocks checked" or "N block(s) of M checked".
    std::string UpdateStatus();
    void SetTicked(int row, bool ticked);
    void SetAllTicked(bool ticked);

    QLabel* SourceFileText;
    QTreeWidget* sourceListView;
    QLabel* SourceFileStatusBar;
    QAction* SelectAllAction;
    QAction* UnSelectAllAction;
};

}  // namespace vc
