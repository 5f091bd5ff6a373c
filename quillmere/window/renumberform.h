// The renumbering dialog: the program's lines for a look, and the choice to only sort them by
// number instead of renumbering.
#pragma once

#include <functional>

#include <QDialog>

#include "model/textfields.h"

class QCheckBox;
class QPlainTextEdit;

namespace vc::quill {

class TRenumberingForm : public QDialog {
public:
    explicit TRenumberingForm(QWidget* parent = nullptr);

    // Shows the lines; true when closed with OK.
    bool Execute(const TStringList& lines);
    bool OnlySort() const;

    // Tests stand in for the user: called in place of the modal loop with the filled dialog.
    using TExecHook = std::function<int(TRenumberingForm& form)>;
    static TExecHook ExecHook;

    QCheckBox* ReArrangeCheckBox() const { return reArrange_; }
    QPlainTextEdit* Memo() const { return memo_; }

private:
    QCheckBox* reArrange_;
    QPlainTextEdit* memo_;
};

}  // namespace vc::quill
