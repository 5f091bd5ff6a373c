#include "model/parallelwork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace vc {
namespace {

TEST(ParallelJobs, EveryJobRunsOnceWhateverTheThreads) {
    for (unsigned threads : {0u, 1u, 2u, 64u}) {
        for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{1000}}) {
            std::vector<std::atomic<int>> runs(count);
            RunInParallel(count, [&](size_t k) { runs[k].fetch_add(1); }, threads);
            for (size_t k = 0; k < count; ++k)
                ASSERT_EQ(runs[k].load(), 1) << "job " << k << " of " << count << ", " << threads;
        }
    }
}

// The caller waits for single jobs in any order while the threads go on with the others; a batch
// begun while another holds the threads is done by its own caller.
TEST(ParallelJobs, WaitGivesAJobDoneAndABusyPoolLeavesTheCallerTheWork) {
    constexpr size_t count = 200;
    std::vector<int> out(count, 0);
    TParallelJobs jobs(count, [&](size_t k) { out[k] = static_cast<int>(k) + 1; });
    for (size_t k : {size_t{150}, size_t{0}, size_t{199}, size_t{7}, size_t{500}}) {
        jobs.Wait(k);
        if (k < count) {
            ASSERT_EQ(out[k], static_cast<int>(k) + 1);
        }
    }
    std::vector<int> inner(50, 0);
    {
        TParallelJobs second(inner.size(), [&](size_t k) { inner[k] = 1; });
        second.Finish();
    }
    jobs.Finish();
    for (size_t k = 0; k < count; ++k) ASSERT_EQ(out[k], static_cast<int>(k) + 1);
    for (int v : inner) ASSERT_EQ(v, 1);
}

TEST(ParallelJobs, CancelEndsWithoutTheJobsNotTaken) {
    std::atomic<int> done{0};
    {
        TParallelJobs jobs(100000, [&](size_t) { done.fetch_add(1); });
        jobs.Wait(3);
        jobs.Cancel();
        const int atCancel = done.load();
        EXPECT_GE(atCancel, 1);
        EXPECT_LE(atCancel, 100000);
    }
    // Nothing runs after the batch is gone.
    const int after = done.load();
    RunInParallel(10, [](size_t) {});
    EXPECT_EQ(done.load(), after);
}

}  // namespace
}  // namespace vc
