/*
 * Shows a modal question with a reusable set of widgets and turns the button pressed into an
 * answer byte. Execute returns a remembered answer before it touches the form; otherwise it sets
 * the text, caption and visible buttons, resizes, runs the dialog and maps its result code. The
 * remembered byte belongs to the caller, so the form itself carries over just the help context
 * between questions.
 */
#include "dialogs/confirmationform.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/apphelpers.h"
#include "controls/formresizing.h"

namespace vc {

namespace {

// Cancel shares 0 with QDialog::Rejected, so Escape or closing the window counts as Cancel. No
// shares 1 with QDialog::Accepted, so a plain accept() would be read as No.
enum : int { ResultCancel = 0, ResultNo = 1, ResultYes = 2, ResultOK = 3 };

TConfirmationForm* instance = nullptr;

}  // namespace

TConfirmationForm::TConfirmationForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ConfirmationForm"));
    setWindowTitle(QStringLiteral("Confirmation ..."));
    setProperty("helpContext", helpContext_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    infoLabel_ = new QLabel(this);
    infoLabel_->setObjectName(QStringLiteral("InfoLabel"));
    infoLabel_->setWordWrap(true);
    infoLabel_->setAlignment(Qt::AlignCenter);
    infoLabel_->setMinimumWidth(320);
    infoLabel_->setTextFormat(Qt::PlainText);
    layout->addWidget(infoLabel_, 1);
    dontAskAgain_ = new QCheckBox(QStringLiteral("Don't ask me again"), this);
    dontAskAgain_->setObjectName(QStringLiteral("dontaskagaincheckbox"));
    layout->addWidget(dontAskAgain_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto makeButton = [&](const QString& text, const char* name, int result) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // The result is captured by value because the click comes long after this constructor has
        // returned.
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons->addWidget(b);
        return b;
    };
    yes_ = makeButton(QStringLiteral("&Yes"), "YesButton", ResultYes);
    no_ = makeButton(QStringLiteral("&No"), "NoButton", ResultNo);
    ok_ = makeButton(QStringLiteral("OK"), "OKButton", ResultOK);
    cancel_ = makeButton(QStringLiteral("&Cancel"), "CancelButton", ResultCancel);
    layout->addLayout(buttons);
    resizer_ = new TDialogResizing(this);
    InstallHelpShortcut(this);
}

uint8_t TConfirmationForm::Execute(const QString& message, uint8_t& remembered,
                                   const QString& caption, int mode, int helpContext) {
    if (remembered != 0) return remembered;
    // A negative context keeps the one set by an earlier call, or the form's initial one.
    if (helpContext >= 0) {
        helpContext_ = helpContext;
        setProperty("helpContext", helpContext_);
    }
    infoLabel_->setText(message);
    setWindowTitle(caption);
    const bool okOnly = mode == 1;
    yes_->setVisible(!okOnly);
    no_->setVisible(!okOnly);
    cancel_->setVisible(!okOnly);
    ok_->setVisible(okOnly);
    (okOnly ? ok_ : yes_)->setDefault(true);
    // The form is reused, so a tick left from the previous question would silence this one too.
    dontAskAgain_->setChecked(false);
    // Sized to this message at the present fonts.
    FitDialogToLayout(this);
    int result = exec();
    uint8_t answer = result == ResultOK ? cfOK : result == ResultYes ? cfYes
                                             : result == ResultNo    ? cfNo
                                                                     : cfAsk;
    if (dontAskAgain_->isChecked()) remembered = answer;
    return answer;
}

TConfirmationForm* ConfirmationForm() { return instance; }

void SetConfirmationForm(TConfirmationForm* form) { instance = form; }

}  // namespace vc
