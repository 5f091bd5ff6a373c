/*
 * Catches what escapes Qt's event delivery, shows it through the user interface object and reports
 * the event as not handled.
 */
#include "platform/qt/guardedapplication.h"

#include "model/userinterface.h"

namespace vc {

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        UserInterface().ShowMessage(ExceptionMessage(&error));
    } catch (...) {
        UserInterface().ShowMessage(ExceptionMessage(nullptr));
    }
    return false;
}

}  // namespace vc
