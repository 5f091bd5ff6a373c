// A progress bar as the progress interface of readers, writers and checks.
#pragma once

#include <cstdint>

#include <QElapsedTimer>

#include "model/userinterface.h"

class QProgressBar;

namespace vc {

// It repaints now and then during long work (user input waits).
class TBarProgress : public TProgress {
public:
    explicit TBarProgress(QProgressBar* bar);
    void SetMax(int64_t max) override;
    void SetPosition(int64_t position) override;

private:
    QProgressBar* bar_;
    int64_t scale_ = 1;
    QElapsedTimer timer_;
};

// Shows the progress bar, from 0, for the life of the object.
class TProgressScope {
public:
    explicit TProgressScope(QProgressBar* bar);
    ~TProgressScope();
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

private:
    QProgressBar* bar_;
};

}  // namespace vc
