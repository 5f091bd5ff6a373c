#include "model/parallelwork.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace vc {

// Per job: 0 waiting, 1 taken, 2 done.
struct TParallelJobs::TBatch {
    std::function<void(size_t)> job;
    size_t count = 0;
    std::unique_ptr<std::atomic<uint8_t>[]> state;
    std::atomic<size_t> first{0};  // no job before it is still waiting

    bool Take(size_t k) {
        uint8_t waiting = 0;
        return state[k].compare_exchange_strong(waiting, 1, std::memory_order_acquire);
    }
    void Do(size_t k) {
        job(k);
        state[k].store(2, std::memory_order_release);
        state[k].notify_all();
    }
    void Drain() {
        for (size_t k = first.load(std::memory_order_relaxed); k < count; ++k) {
            if (Take(k)) {
                first.store(k + 1, std::memory_order_relaxed);
                Do(k);
            }
        }
    }
    void Drop() {
        for (size_t k = first.load(std::memory_order_relaxed); k < count; ++k) {
            uint8_t waiting = 0;
            state[k].compare_exchange_strong(waiting, 2, std::memory_order_acq_rel);
        }
        first.store(count, std::memory_order_relaxed);
    }
    void WaitDone(size_t k) {
        for (uint8_t s; (s = state[k].load(std::memory_order_acquire)) != 2;) state[k].wait(s);
    }
};

namespace {

using TBatch = TParallelJobs::TBatch;

class TWorkerPool {
public:
    TWorkerPool() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 1; i < cores; ++i) {
            try {
                std::thread(&TWorkerPool::Work, this).detach();
                ++workers_;
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    unsigned Threads() const { return workers_ + 1; }

    // Hands the batch to up to helpers threads; false when the pool is busy with another batch
    // or has no threads. Waking a sleeping thread costs the waker a system call, so this thread
    // wakes two and each thread woken wakes two more until enough are up.
    bool Start(const std::shared_ptr<TBatch>& batch, unsigned helpers) {
        helpers = std::min(helpers, workers_);
        if (helpers == 0 || !turn_.try_lock()) return false;
        unsigned wakes;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batch_ = batch;
            helpers_ = helpers;
            joined_ = 0;
            wakes = std::min(helpers, 2u);
            toWake_ = helpers - wakes;
            ++generation_;
        }
        for (unsigned i = 0; i < wakes; ++i) wake_.notify_one();
        return true;
    }

    // After Start, once every job is done: threads that have not joined the batch do not join it
    // now. One still inside it (held up between jobs) finds nothing left and lets it go, so this
    // need not wait for it.
    void End() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            batch_.reset();
        }
        turn_.unlock();
    }

private:
    void Work() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            const unsigned wakes = std::min(toWake_, 2u);
            toWake_ -= wakes;
            std::shared_ptr<TBatch> batch;
            if (batch_ && joined_ < helpers_) {
                ++joined_;
                batch = batch_;
            }
            lock.unlock();
            for (unsigned i = 0; i < wakes; ++i) wake_.notify_one();
            if (batch) batch->Drain();
            batch.reset();
            lock.lock();
        }
    }

    std::mutex turn_;  // held from Start to End: one batch at a time
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<TBatch> batch_;
    unsigned helpers_ = 0;  // threads the batch wants
    unsigned joined_ = 0;   // threads that took part in it
    unsigned toWake_ = 0;   // threads still to be woken for it
    uint64_t generation_ = 0;
    unsigned workers_ = 0;
};

// Never destroyed: the kept threads wait on it until the process ends.
TWorkerPool& Pool() {
    static TWorkerPool* pool = new TWorkerPool();
    return *pool;
}

}  // namespace

TParallelJobs::TParallelJobs(size_t count, std::function<void(size_t)> job, unsigned maxThreads)
    : batch_(std::make_shared<TBatch>()) {
    batch_->job = std::move(job);
    batch_->count = count;
    batch_->state = std::make_unique<std::atomic<uint8_t>[]>(count);
    for (size_t k = 0; k < count; ++k) batch_->state[k].store(0, std::memory_order_relaxed);
    if (count > 1 && maxThreads != 1) {
        const size_t wanted = std::min<size_t>(count, maxThreads > 0 ? maxThreads - 1 : count);
        onThreads_ = Pool().Start(batch_, static_cast<unsigned>(wanted));
    }
}

TParallelJobs::~TParallelJobs() { Finish(); }

void TParallelJobs::Wait(size_t k) {
    if (k >= batch_->count) return;
    if (batch_->Take(k))
        batch_->Do(k);
    else
        batch_->WaitDone(k);
}

bool TParallelJobs::TryWait(size_t k) {
    if (k >= batch_->count) return true;
    if (batch_->Take(k)) batch_->Do(k);
    return Done(k);
}

bool TParallelJobs::Done(size_t k) const {
    return k >= batch_->count || batch_->state[k].load(std::memory_order_acquire) == 2;
}

void TParallelJobs::Finish() {
    batch_->Drain();
    for (size_t k = 0; k < batch_->count; ++k) batch_->WaitDone(k);
    if (onThreads_) {
        Pool().End();
        onThreads_ = false;
    }
}

void TParallelJobs::Cancel() {
    batch_->Drop();
    Finish();
}

void RunInParallel(size_t count, const std::function<void(size_t)>& job, unsigned maxThreads) {
    if (count == 0) return;
    TParallelJobs jobs(count, job, maxThreads);
    jobs.Finish();
}

unsigned ParallelThreadCount() { return Pool().Threads(); }

}  // namespace vc
