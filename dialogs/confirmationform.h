// The shared question box for questions the user may silence: Yes, No and Cancel (or OK alone) and
// "Don't ask me again". The caller keeps the remembered answer, one byte: 0 ask, 1 No, 2 Yes, 3 OK.
#pragma once

#include <cstdint>

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vc {

class TDialogResizing;

enum : uint8_t { cfAsk = 0, cfNo = 1, cfYes = 2, cfOK = 3 };

class TConfirmationForm : public QDialog {
public:
    explicit TConfirmationForm(QWidget* parent = nullptr);

    // Mode 0 shows Yes, No and Cancel, mode 1 OK alone. A help context of 0 or more becomes the
    // form's. A remembered answer other than 0 is returned at once; a ticked check box stores the
    // answer given (0 stores 0, so the question comes again).
    uint8_t Execute(const QString& message, uint8_t& remembered, const QString& caption, int mode,
                    int helpContext);

    int HelpContext() const { return helpContext_; }
    TDialogResizing* DialogResizer() const { return resizer_; }
    QLabel* InfoLabel() const { return infoLabel_; }
    QCheckBox* DontAskAgainCheckBox() const { return dontAskAgain_; }
    QPushButton* YesButton() const { return yes_; }
    QPushButton* NoButton() const { return no_; }
    QPushButton* OKButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

private:
    QLabel* infoLabel_;
    QCheckBox* dontAskAgain_;
    QPushButton* yes_;
    QPushButton* no_;
    QPushButton* ok_;
    QPushButton* cancel_;
    TDialogResizing* resizer_;
    int helpContext_ = 250;
};

// The program's one instance, created at start-up (nullptr before).
TConfirmationForm* ConfirmationForm();
void SetConfirmationForm(TConfirmationForm* form);

}  // namespace vc
