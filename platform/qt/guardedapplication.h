// The application object of both programs. An exception that an event handler or a slot lets out
// stops at the event that started it: the user is told what failed, and the program and its
// document carry on, instead of the program ending.
#pragma once

#include <QApplication>

namespace vc {

class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vc
