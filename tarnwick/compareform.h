// Comparing files: the current document and another file side by side, each block marked equal at
// the same position, equal at another position, or unequal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

class QAction;
class QLabel;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace vc {

class TBlockIconList;
class TBlocksListView;
class TSpectrumFile;

// The main list's columns (caption, width, alignment) on a dialog's list; the first column is
// widened by firstExtra pixels for a mark drawn before the block icon.
void CopyBlockColumns(QTreeWidget* list, const TBlocksListView* mainList, int firstExtra);
// A row as the main list shows it: the group number, the record fields from the name on, and the
// block type's icon when icons are given.
QTreeWidgetItem* AddBlockRow(QTreeWidget* list, const TSpectrumFile& doc, int row, const TBlockIconList* icons);

// The record with the ignored fields emptied: the group always, the pause unless compared, the
// address, skip and target length unless compared.
std::string NormaliseRecord(std::string record, bool comparePause, bool compareSkipExpand);
// For each block of B the first block of A with the same normalised record (case ignored), or -1;
// the status line of the counts.
std::string CompareDocuments(const TSpectrumFile& a, const TSpectrumFile& b, bool comparePause,
                             bool compareSkipExpand, std::vector<int>& matchesOfB);

class Tcomparefileform : public QDialog {
public:
    explicit Tcomparefileform(QWidget* parent = nullptr);
    void Execute(const TSpectrumFile& source, const TSpectrumFile& compare, const std::string& compareCaption,
                 const std::string& sourceCaption, const TBlocksListView* mainList = nullptr);
    using TExecHook = std::function<int(Tcomparefileform& form)>;
    static TExecHook ExecHook;

    QLabel* SourceFileText;
    QLabel* DestFileText;
    QTreeWidget* sourceListView;
    QTreeWidget* destListView;
    QLabel* SourceFileStatusBar;
    QLabel* DestFileStatusBar;
    QAction* ComparePauseAction;
    QAction* CompareSkipExpandAction;
    std::vector<int> SourceMatches, DestMatches;

    void Recompare();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(QTreeWidget* list, const TSpectrumFile& doc, const std::vector<int>& matches);
    void Follow(QTreeWidget* from, QTreeWidget* to, const std::vector<int>& matches);
    QSplitter* splitter_;
    const TSpectrumFile* source_ = nullptr;
    const TSpectrumFile* compare_ = nullptr;
    const TBlockIconList* icons_ = nullptr;
};

}  // namespace vc
