// The member dialog of a compressed archive: the members of the openable kinds with size, type,
// time, attributes and CRC-32, in four view styles; OK returns the chosen member's name.
#pragma once

#include <functional>
#include <string>

#include <QDialog>

class QAction;
class QListView;
class QPushButton;
class QStandardItemModel;
class QTreeView;

namespace vc {

class TOpenZipFileForm : public QDialog {
public:
    explicit TOpenZipFileForm(QWidget* parent = nullptr);

    // Lists the archive (sorted, masks ";"-separated) and lets the user choose one member; empty
    // when cancelled or when there is nothing to choose ("No compressed file found!"; a protected
    // archive says so).
    static std::string Execute(const std::string& archiveName, const std::string& memberMasks,
                               QWidget* parent = nullptr);
    // Tests stand in for the user: called in place of the modal loop with the filled dialog.
    using TExecHook = std::function<int(TOpenZipFileForm& form)>;
    static TExecHook ExecHook;

    // Fills the list from member lines; false when there is none.
    void SetMembers(const std::vector<std::string>& lines);
    // 0 large icons, 1 small icons, 2 list, 3 details.
    void SetViewStyle(int style);
    int RowCount() const;
    void SelectRow(int row);
    std::string SelectedMember() const;
    QPushButton* OkButton() const { return okButton_; }
    QTreeView* DetailsView() const { return details_; }
    QAction* StyleAction(int style) const { return styleActions_[style]; }

private:
    void UpdateOkButton();

    QStandardItemModel* model_;
    QTreeView* details_;
    QListView* icons_;
    QPushButton* okButton_;
    QAction* styleActions_[4] = {};
};

// Removes the unzip folder at the end of the program, the window's caption telling of it meanwhile.
void ClearUnzipFolderShowing(QWidget* window);

}  // namespace vc
