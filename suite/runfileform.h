// The run-file settings page: the table of program, parameters and start folder per extension,
// the placeholder menu, and the preview line.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "suite/runfile.h"

class QLabel;
class QMenu;

class QAction;
class QToolButton;

namespace vc {

class TDatabaseGrid;
class TDatabaseLookupCombo;
class TDatabaseTable;

class TExecutionOptionsForm : public QWidget {
public:
    explicit TExecutionOptionsForm(QWidget* parent = nullptr);
    ~TExecutionOptionsForm() override;  // writes the table to the settings

    TApplicationsTable& Table() { return table_; }
    TDatabaseGrid* Grid() const { return grid_; }
    TDatabaseLookupCombo* FormatCombo() const { return formatCombo_; }
    // The file formats a row can be given (ID, "File format", "Extension").
    const TDatabaseTable& FormatsTable() const { return *formats_; }
    QLabel* PreviewLabel() const { return preview_; }
    QMenu* PlaceholderMenu() const { return menu_; }
    QAction* AddAction() const { return add_; }
    QAction* CopyAction() const { return copy_; }
    QAction* DeleteAction() const { return delete_; }
    // F4: the placeholder menu over the current cell; "...": a program or folder for the cell.
    QAction* PlaceholderAction() const { return placeholder_; }
    QAction* BrowseAction() const { return browse_; }
    QToolButton* CellButton() const { return cellButton_; }
    // Stands in for the file and folder choosers (tests): returns the chosen name or "".
    using TBrowseHook = std::function<std::string(bool folder)>;
    static TBrowseHook BrowseHook;

    // The grid from the table and back.
    void Fill();
    void Take();
    void UpdatePreview(int row);
    // Inserts a token (or the standard value) into the current cell, or at the caret of its open
    // editor.
    void InsertToken(const std::string& token);
    void ShowPlaceholderMenu();
    void Browse();

private:
    void AppendRow(const TApplicationRow& row);
    void CurrentCellChanged(int column, int row);
    // A cell changed as if typed: the format, extension and preview follow.
    void SetCellText(int row, int column, const std::string& text);

    TApplicationsTable table_;
    TDatabaseGrid* grid_;
    TDatabaseLookupCombo* formatCombo_;
    std::unique_ptr<TDatabaseTable> formats_;
    QLabel* preview_;
    QMenu* menu_;
    QAction* add_;
    QAction* copy_;
    QAction* delete_;
    QAction* placeholder_;
    QAction* browse_;
    QToolButton* cellButton_;
    bool filling_ = false;
};

}  // namespace vc
