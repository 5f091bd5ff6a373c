/*
 * Turns the model's messages and questions into modal Qt message boxes, converting each 8-bit text
 * first and mapping the pressed button back to a TAnswer.
 */
#include "platform/qt/qtuserinterface.h"

#include <QApplication>
#include <QMessageBox>

namespace vc {

QString MessageText(const std::string& text) {
    // Latin-1 is Windows-1252 outside 80h..9Fh, which messages do not use.
    QString s = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    // Line ends become single newlines, so "a\r\nb" shows as two lines without a stray carriage
    // return.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

void TQtUserInterface::ShowMessage(const std::string& text) {
    // Without a set parent the box belongs to the active window, which may be none.
    QMessageBox::information(parent_ ? parent_ : QApplication::activeWindow(),
                             QApplication::applicationName(), MessageText(text));
}

TAnswer TQtUserInterface::Ask(const std::string& text, bool withCancel) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) buttons |= QMessageBox::Cancel;
    // The last argument is the default button: Cancel when it is offered, otherwise No.
    auto answer = QMessageBox::question(parent_ ? parent_ : QApplication::activeWindow(),
                                        QStringLiteral("Confirmation..."), MessageText(text), buttons,
                                        withCancel ? QMessageBox::Cancel : QMessageBox::No);
    if (answer == QMessageBox::Yes) return TAnswer::Yes;
    if (answer == QMessageBox::No) return TAnswer::No;
    return TAnswer::Cancel;
}

TAnswer TQtUserInterface::AskYesCancel(const std::string& text) {
    auto answer = QMessageBox::question(parent_ ? parent_ : QApplication::activeWindow(),
                                        QStringLiteral("Confirmation..."), MessageText(text),
                                        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    // Anything but a plain Yes counts as Cancel.
    return answer == QMessageBox::Yes ? TAnswer::Yes : TAnswer::Cancel;
}

}  // namespace vc
