/*
 * Turns typed text into bytes and provides the dialog that asks for it. Execute prepares the form,
 * runs it and lets TakeResult parse the text in the mode given to Prepare. The repetitions are
 * returned as a count, which RepeatByteSequence applies to the parsed bytes as a separate step.
 */
#include "controls/bytesequence.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "controls/blocklistview.h"
#include "controls/formresizing.h"
#include "model/userinterface.h"

namespace vc {

// Mode 2 takes the text as it is, mode 1 reads hexadecimal and any other mode decimal numbers,
// with quoted parts copied literally. In mode 1, FF"Ab"0a gives FF 41 62 0A.
void ParseByteSequence(std::string_view text, int mode, bool& ok, RawBytes& bytes) {
    ok = true;
    bytes.clear();
    if (mode == 2) {
        bytes.assign(text);
        return;
    }
    const int base = mode == 1 ? 16 : 10;
    bool literal = false;
    int number = -1;  // -1: none pending
    // Writes the pending number, if there is one; the -1 keeps several separators in a row from
    // adding zero bytes.
    auto flush = [&] {
        if (number >= 0) bytes.push_back(static_cast<char>(number));
        number = -1;
    };
    for (char raw : text) {
        // A quote also ends a number, and it is never copied itself. Without a closing quote the
        // literal runs to the end of the text.
        if (raw == '"') {
            flush();
            literal = !literal;
            continue;
        }
        if (literal) {
            bytes.push_back(raw);
            continue;
        }
        char c = (raw >= 'a' && raw <= 'z') ? static_cast<char>(raw - 'a' + 'A') : raw;
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // Whatever is not a digit of the base separates numbers: "1A2" is 1 and 2 in decimal, but
        // one number, 418, in hexadecimal, which is refused.
        if (digit < 0) {
            flush();
            continue;
        }
        number = number < 0 ? digit : number * base + digit;
        // Tested after each digit, so number stays below 256 before the next one and cannot
        // overflow. Leading zeros are allowed: "007" is 7.
        if (number >= 256) {
            ok = false;
            return;
        }
    }
    // The last number has no separator after it to write it.
    flush();
}

RawBytes RepeatByteSequence(const RawBytes& sequence, int repetitions) {
    if (repetitions <= 0 || sequence.empty()) return {};
    if (sequence.size() == 1) return RawBytes(static_cast<size_t>(repetitions), sequence[0]);
    RawBytes result;
    result.reserve(sequence.size() * static_cast<size_t>(repetitions));
    for (int i = 0; i < repetitions; ++i) result += sequence;
    return result;
}

Tinsertbufferform::Tinsertbufferform(QWidget* owner, Ticonscaling scaling) : QDialog(owner) {
    setObjectName(QStringLiteral("insertbufferform"));
    setWindowTitle(QStringLiteral("Insert a buffer..."));
    setWindowFlag(Qt::Tool);
    setMinimumWidth(300);
    auto* layout = new QVBoxLayout(this);
    header_ = new QLabel(QStringLiteral("Byte or sequence of bytes:"), this);
    header_->setObjectName(QStringLiteral("Header"));
    header_->setAlignment(Qt::AlignCenter);
    layout->addWidget(header_);
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("Editor"));
    layout->addWidget(editor_, 1);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("RepetitionPanel"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Number of repetitions:"), panel));
    repetitionEdit_ = new QSpinBox(panel);
    repetitionEdit_->setObjectName(QStringLiteral("RepetitionEdit"));
    // The lower limit of 1 means an accepted form never asks for zero copies.
    repetitionEdit_->setRange(1, 65535);
    repetitionEdit_->setAlignment(Qt::AlignCenter);
    row->addStretch(1);
    row->addWidget(repetitionEdit_);
    layout->addWidget(panel);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resizer_ = new TDialogResizing(this);
    resizer_->SetIconScaling(scaling);
}

// Clears the previous input, so a form can be used again, and keeps the mode for TakeResult.
void Tinsertbufferform::Prepare(int mode, const QString& caption) {
    mode_ = mode;
    setWindowTitle(caption);
    editor_->clear();
    repetitionEdit_->setValue(1);
    editor_->setFocus();
}

bool Tinsertbufferform::Execute(int mode, const QString& caption, int& repetitions,
                                RawBytes& bytes) {
    Prepare(mode, caption);
    if (exec() != QDialog::Accepted) return false;
    return TakeResult(repetitions, bytes);
}

bool Tinsertbufferform::TakeResult(int& repetitions, RawBytes& bytes) {
    bool ok = false;
    // Parsed into a local, since a failed parse can leave the bytes before the error; the caller's
    // variables change only on success. The form is already closed by then, so bad text ends like
    // Cancel, after the message.
    RawBytes parsed;
    ParseByteSequence(QStringToCp1252(editor_->toPlainText()), mode_, ok, parsed);
    if (!ok) {
        UserInterface().ShowMessage("Error in byte sequence!");
        return false;
    }
    repetitions = repetitionEdit_->value();
    bytes = parsed;
    return true;
}

}  // namespace vc
