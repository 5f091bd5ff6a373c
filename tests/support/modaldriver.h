// Answers a modal window that the code under test opens: the callback gets the window of the asked
// class once it is shown (polled from the event loop the modal window runs) and is to close it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace vc::test {

// which, when given, picks among several shown windows of the class.
template <class T>
void WhenShown(std::function<void(T*)> answer, std::function<bool(T*)> which = nullptr, int tries = 500) {
    struct Poll {
        std::function<void(T*)> answer;
        std::function<bool(T*)> which;
        int remaining;
        static void Run(std::shared_ptr<Poll> p) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* window = dynamic_cast<T*>(w); window && window->isVisible() && (!p->which || p->which(window))) {
                    p->answer(window);
                    return;
                }
            if (--p->remaining > 0) QTimer::singleShot(10, [p] { Run(p); });
        }
    };
    auto p = std::make_shared<Poll>(Poll{std::move(answer), std::move(which), tries});
    QTimer::singleShot(0, [p] { Poll::Run(p); });
}

}  // namespace vc::test
