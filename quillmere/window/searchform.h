// The search, replace and go-to window: a non-modal tool window over the editor that keeps the
// search settings and calls the editor back through its events; the editor's commands read the
// settings from it again.
#pragma once

#include <functional>
#include <string>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vc {
class TDialogResizing;
}

namespace vc::quill {

class Tsearchtextform : public QDialog {
public:
    explicit Tsearchtextform(QWidget* parent = nullptr);

    // Set once by the editor window; an unassigned event does nothing.
    std::function<void()> OnSearch, OnReplace, OnReplaceAll, OnGoto;

    bool CaseSensitive() const;
    bool TokenSearch() const;
    // 1 48k, 2 128k, 3 Beta BASIC 3, 4 Beta BASIC 4; 0 when nothing valid is chosen.
    int TokenDialect() const;
    // 0..10; 0 when nothing valid is chosen.
    int GotoItem() const;
    bool PromptOnEachItem() const;
    // The search box of the active page: "Search", else the one of "Replace".
    std::string SearchText() const;
    std::string ReplaceText() const;

    // Shows or hides the options panel; the window grows or shrinks by its width.
    void SetOptionsShown(bool shown);
    bool OptionsShown() const { return optionsShown_; }

    QTabWidget* PageControl() const { return pages_; }
    QLineEdit* SearchEdit() const { return searchEdit_; }
    QLineEdit* ReplaceSearchEdit() const { return replaceSearchEdit_; }
    QLineEdit* ReplaceEdit() const { return replaceEdit_; }
    QComboBox* GotoItemComboBox() const { return gotoCombo_; }
    QCheckBox* CaseSensitiveCheckBox() const { return caseBox_; }
    QCheckBox* TokenSearchCheckBox() const { return tokenBox_; }
    QComboBox* DialectComboBox() const { return dialectCombo_; }
    QCheckBox* PromptCheckBox() const { return promptBox_; }
    QWidget* OptionsPanel() const { return optionsPanel_; }
    QPushButton* SearchButton() const { return searchButton_; }
    QPushButton* ReplaceButton() const { return replaceButton_; }
    QPushButton* ReplaceAllButton() const { return replaceAllButton_; }
    QPushButton* GotoButton() const { return gotoButton_; }
    QPushButton* OptionsButton(int page) const { return optionsButtons_[page]; }
    TDialogResizing* DialogResizer() const { return resizer_; }
    int HelpContext() const { return 280; }

private:
    void PageChanged(int page);

    QTabWidget* pages_;
    QLineEdit* searchEdit_;
    QLineEdit* replaceSearchEdit_;
    QLineEdit* replaceEdit_;
    QComboBox* gotoCombo_;
    QCheckBox* caseBox_;
    QCheckBox* tokenBox_;
    QComboBox* dialectCombo_;
    QCheckBox* promptBox_;
    QWidget* optionsPanel_;
    QPushButton* searchButton_;
    QPushButton* replaceButton_;
    QPushButton* replaceAllButton_;
    QPushButton* gotoButton_;
    QPushButton* optionsButtons_[3];
    TDialogResizing* resizer_;
    bool optionsShown_ = true;
};

}  // namespace vc::quill
