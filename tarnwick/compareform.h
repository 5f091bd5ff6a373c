// Comparing files: the current document and another file side by side, each block marked equal at
// the same position, equal at another position, or unequal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>

class QAction;
class QLabel;
class QTreeWidget;

namespace vc {

class TSpectrumFile;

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
                 const std::string& sourceCaption);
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

private:
    void Fill(QTreeWidget* list, const TSpectrumFile& doc, const std::vector<int>& matches);
    void Follow(QTreeWidget* from, QTreeWidget* to, const std::vector<int>& matches);
    const TSpectrumFile* source_ = nullptr;
    const TSpectrumFile* compare_ = nullptr;
};

}  // namespace vc
