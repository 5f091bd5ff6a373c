// The programs' application object: an exception that leaves an event handler or a slot is shown
// and stops there; the program and its objects go on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <stdexcept>

#include "model/userinterface.h"
#include "platform/qt/guardedapplication.h"

namespace vc {
namespace {

class TThrowingObject : public QObject {
public:
    int events = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        if (++events == 1) throw std::runtime_error("Cannot open file \"palette.tap\".");
        return true;
    }
};

TEST(EventGuard, AnExceptionFromAnEventOrASlotIsShownAndTheProgramGoesOn) {
    ASSERT_NE(dynamic_cast<TGuardedApplication*>(QCoreApplication::instance()), nullptr);
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    TThrowingObject object;
    QEvent first(QEvent::User), second(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&object, &first));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Internal error!\r\nCannot open file \"palette.tap\"."});
    EXPECT_TRUE(QCoreApplication::sendEvent(&object, &second));
    EXPECT_EQ(object.events, 2);

    // A slot run by the event loop, as a button's or a menu's would be.
    ui.messages.clear();
    bool after = false;
    QTimer::singleShot(0, &object, [] { throw 42; });
    QTimer::singleShot(0, &object, [&after] { after = true; });
    for (int i = 0; i < 5 && !after; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(after);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Internal error!"});
}

}  // namespace
}  // namespace vc
