/*
 * Builds the renumbering dialog in code and runs it as a modal question. Execute fills the
 * read-only text, waits for an answer and tells whether it was OK; OnlySort then reads the check
 * box. Execute leaves the box as it was, so a dialog used again shows the earlier choice.
 */
#include "quillmere/window/renumberform.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vc::quill {

TRenumberingForm::TExecHook TRenumberingForm::ExecHook;

TRenumberingForm::TRenumberingForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RenumberingForm"));
    setWindowTitle(QStringLiteral("Renumber ..."));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Select what you want to do..."), this);
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);
    reArrange_ = new QCheckBox(QStringLiteral("Only sort Basic program lines by line number"), this);
    reArrange_->setObjectName(QStringLiteral("ReArrangeCheckBox"));
    layout->addWidget(reArrange_);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo_, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(459, 321);
}

bool TRenumberingForm::Execute(const TStringList& lines) {
    QStringList texts;
    // The size is passed along, so a zero byte does not end the line, and each byte becomes one
    // Latin-1 character.
    for (const std::string& l : lines) texts << QString::fromLatin1(l.data(), static_cast<qsizetype>(l.size()));
    memo_->setPlainText(texts.join(u'\n'));
    // An empty hook means the normal modal loop. A hook returns a dialog code, and a code other
    // than Accepted counts as cancelled.
    const int result = ExecHook ? ExecHook(*this) : exec();
    return result == QDialog::Accepted;
}

bool TRenumberingForm::OnlySort() const { return reArrange_->isChecked(); }

}  // namespace vc::quill
