// Quillmere's options dialog: undo range, numerator start and step per editor mode, layout size,
// default fonts, the simple cursor, TZX group imploding, and the run-file settings page. It works
// on the caller's settings and changes them only on OK.
#pragma once

#include <functional>

#include <QDialog>

#include "quillmere/window/quillmainform.h"

class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;

namespace vc {
class TDialogResizing;
class TExecutionOptionsForm;
}

namespace vc::quill {

class Toptionsform : public QDialog {
public:
    explicit Toptionsform(QWidget* parent = nullptr);

    // Fills the controls from the settings (undo range, numerators, icon scaling, fonts, simple
    // cursor, TZX groups), shows the dialog, and writes them back only when it ends with OK.
    bool Execute(TQuillSettings& settings);
    // Tests stand in for the user: called in place of the modal loop with the filled dialog.
    using TExecHook = std::function<int(Toptionsform& form)>;
    static TExecHook ExecHook;
    int HelpContext() const { return 160; }
    TDialogResizing* DialogResizer() const { return resizer_; }

    QSpinBox* UndoRangeEdit;
    QSpinBox* TextModeNumeratorStartEdit;
    QSpinBox* TextModeNumeratorIncrementEdit;
    QSpinBox* BasicModeNumeratorStartEdit;
    QSpinBox* BasicModeNumeratorIncrementEdit;
    QRadioButton* LayoutButtonSmall;
    QRadioButton* LayoutButtonMedium;
    QRadioButton* LayoutButtonLarge;
    QComboBox* TextEditingFontCombobox;
    QSpinBox* TextEditingFontSizeEdit;
    QComboBox* BasicEditingFontCombobox;
    QSpinBox* BasicEditingFontSizeEdit;
    QCheckBox* UseWindowsCursorCheckbox;
    QCheckBox* ImplodeTZXGroups_checkbox;
    QTreeWidget* SettingsTree;
    QStackedWidget* SettingsPageList;
    TExecutionOptionsForm* ExecutionOptions;

private:
    TDialogResizing* resizer_;
};

}  // namespace vc::quill
