// The options dialog: the main window's settings on pages chosen from a tree, and the run-file
// settings page.
#pragma once

#include <functional>

#include <QDialog>

#include "model/iconscaling.h"
#include "tarnwick/mainform.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;

namespace vc {

class TExecutionOptionsForm;

class Toptionsform : public QDialog {
public:
    explicit Toptionsform(QWidget* parent = nullptr);

    // Fills the controls from the settings, shows the dialog, and writes every setting back only
    // when it ends with OK.
    bool Execute(TTarnwickSettings& settings, Ticonscaling& iconScaling);
    // Tests stand in for the user: called in place of the modal loop with the filled dialog.
    using TExecHook = std::function<int(Toptionsform& form)>;
    static TExecHook ExecHook;

    QCheckBox* autoexplodefiles_CheckBox;
    QCheckBox* PZXcompatibilitymode_CheckBox;
    QCheckBox* implodetzxgroups_checkbox;
    QCheckBox* seescreens_CheckBox;
    QCheckBox* autoexpand_CheckBox;
    QLineEdit* autoexpandvalues_Edit;
    QCheckBox* autoselectscreen_CheckBox;
    QCheckBox* createbackupfiles;
    QComboBox* overwritefilesComboBox;
    QComboBox* overwritebackupfilesComboBox;
    QComboBox* movingcursor_ComboBox;
    QComboBox* pressingEnter_ComboBox;
    QComboBox* mouseclick_ComboBox;
    QComboBox* mousedblclick_ComboBox;
    QCheckBox* metablock_enter_checkbox;
    QCheckBox* metablock_dblclick_checkbox;
    QRadioButton* LayoutButtonSmall;
    QRadioButton* LayoutButtonMedium;
    QRadioButton* LayoutButtonLarge;
    QSpinBox* UndoRangeEdit;
    QTreeWidget* SettingsTree;
    QStackedWidget* SettingsPageList;
    TExecutionOptionsForm* ExecutionOptions;

private:
    void UpdateSaveEnabling();
};

}  // namespace vc
