/*
 * Feeds 64-bit progress counts to a progress bar and lets events run when over 100 ms have passed,
 * while a scope object shows and hides the bar.
 */
#include "controls/barprogress.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace vc {

TBarProgress::TBarProgress(QProgressBar* bar) : bar_(bar) { timer_.start(); }

void TBarProgress::SetMax(int64_t max) {
    // The bar counts in int: big totals are scaled down.
    scale_ = max > 1000000 ? max / 1000000 + 1 : 1;
    // A max of 3500000 gives scale 4 and a range up to 875000; SetPosition divides by the same
    // scale.
    bar_->setRange(0, static_cast<int>(max / scale_));
}

void TBarProgress::SetPosition(int64_t position) {
    bar_->setValue(static_cast<int>(position / scale_));
    if (timer_.elapsed() > 100) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        timer_.restart();
    }
}

TProgressScope::TProgressScope(QProgressBar* bar) : bar_(bar) {
    bar_->setValue(0);
    bar_->setVisible(true);
}

TProgressScope::~TProgressScope() { bar_->setVisible(false); }

}  // namespace vc
