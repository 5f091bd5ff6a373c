// Byte sequences typed by the user: numbers in decimal or hexadecimal separated by anything that is
// not a digit, quoted text taken character by character, or raw characters; and the small dialog
// that asks for a sequence and a repetition count.
#pragma once

#include <string>
#include <string_view>

#include <QDialog>

#include "model/bytes.h"
#include "model/iconscaling.h"

class QLabel;
class QPlainTextEdit;
class QSpinBox;

namespace vc {

class TDialogResizing;

// Mode 0 decimal, 1 hexadecimal, 2 raw characters. A number of 256 or more makes the sequence bad
// (ok false; the bytes are then to be discarded). A quote ends a pending number, so 65"Hi" reads as
// 65, H, i.
void ParseByteSequence(std::string_view text, int mode, bool& ok, RawBytes& bytes);

// n copies of a sequence; a sequence of one byte becomes that byte n times.
RawBytes RepeatByteSequence(const RawBytes& sequence, int repetitions);

class Tinsertbufferform : public QDialog {
public:
    Tinsertbufferform(QWidget* owner, Ticonscaling scaling);

    // Shows the dialog modally; on OK a good sequence gives the bytes and the repetition count,
    // a bad one the message "Error in byte sequence!". False for Cancel and for a bad sequence.
    bool Execute(int mode, const QString& caption, int& repetitions, RawBytes& bytes);
    // The steps before and after the modal loop (tests fill the fields between them).
    void Prepare(int mode, const QString& caption);
    bool TakeResult(int& repetitions, RawBytes& bytes);

    QPlainTextEdit* Editor() const { return editor_; }
    QSpinBox* RepetitionEdit() const { return repetitionEdit_; }

private:
    int mode_ = 0;
    QLabel* header_;
    QPlainTextEdit* editor_;
    QSpinBox* repetitionEdit_;
    TDialogResizing* resizer_;
};

}  // namespace vc
