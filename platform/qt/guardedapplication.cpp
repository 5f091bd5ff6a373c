#include "platform/qt/guardedapplication.h"

#include "model/userinterface.h"

namespace vc {

std::string UnhandledExceptionMessage(const std::exception* error) {
    std::string text = "Internal error!";
    if (error && error->what() && *error->what()) text += std::string("\r\n") + error->what();
    return text;
}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        UserInterface().ShowMessage(UnhandledExceptionMessage(&error));
    } catch (...) {
        UserInterface().ShowMessage(UnhandledExceptionMessage(nullptr));
    }
    return false;
}

}  // namespace vc
