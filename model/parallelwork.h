// Work shared out over the machine's cores: a few threads started once and kept, so that a reader
// of a big file pays no thread start-up for each load. One batch of jobs runs on them at a time; a
// batch started while another runs is done by its caller alone.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace vc {

// Jobs 0 .. count - 1, started on up to maxThreads - 1 kept threads (maxThreads 0: one per core)
// while the caller goes on. The threads take the jobs in order. A caller that needs a job done
// waits for it with Wait, which does the job itself when no thread has taken it yet, so that a
// batch finishes even with no thread at all. Jobs must not touch the same data; the batch ends
// (Finish, or the destructor) before what the jobs write to goes away.
class TParallelJobs {
public:
    TParallelJobs(size_t count, std::function<void(size_t)> job, unsigned maxThreads = 0);
    ~TParallelJobs();
    TParallelJobs(const TParallelJobs&) = delete;
    TParallelJobs& operator=(const TParallelJobs&) = delete;

    // Returns when job k is done.
    void Wait(size_t k);
    // The same without waiting for a thread: does job k when no thread has taken it yet; false
    // while a thread is on it.
    bool TryWait(size_t k);
    bool Done(size_t k) const;
    // Does what is left and returns when every job is done and no thread touches the batch.
    void Finish();
    // Drops the jobs no thread has taken yet and returns when the taken ones are done and no
    // thread touches the batch.
    void Cancel();

    struct TBatch;

private:
    // Shared with the threads: one that is slow to notice the batch is over may still look at it.
    std::shared_ptr<TBatch> batch_;
    bool onThreads_ = false;
};

// Runs job(0) .. job(count - 1) as a batch, the caller taking part, and returns when all are done.
void RunInParallel(size_t count, const std::function<void(size_t)>& job, unsigned maxThreads = 0);

// How many threads a batch uses at most: the machine's cores (at least 1).
unsigned ParallelThreadCount();

}  // namespace vc
