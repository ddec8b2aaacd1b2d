// The worker pool of the HTTP server: every task runs, never on more threads than allowed,
// threads are reused, idle threads end, and a stop drops what has not started and waits for
// what runs at most as long as it is told.

#include "http/zuWorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

bool WaitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

} // namespace

TEST(WorkerPool, EveryTaskRunsOnAtMostTheAllowedThreadsWhichAreReused)
{
    TWorkerPool pool(std::chrono::seconds(30), 2);
    pool.SetMaxThreads(3);
    std::atomic<int> running{0}, peak{0}, done{0};
    std::mutex idsLock;
    std::set<std::thread::id> ids;
    for (int i = 0; i < 40; ++i)
        pool.Post([&] {
            const int now = ++running;
            for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            {
                const std::lock_guard lock(idsLock);
                ids.insert(std::this_thread::get_id());
            }
            --running;
            ++done;
        });
    ASSERT_TRUE(WaitUntil([&] { return done.load() == 40; }));
    EXPECT_EQ(peak.load(), 3);
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(pool.ThreadCount(), 3u);

    // One task at a time needs no new thread.
    for (int i = 0; i < 20; ++i) {
        std::atomic<bool> ran{false};
        pool.Post([&] {
            const std::lock_guard lock(idsLock);
            ids.insert(std::this_thread::get_id());
            ran = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return ran.load(); }));
    }
    EXPECT_EQ(ids.size(), 3u);
}

TEST(WorkerPool, IdleThreadsBeyondTheKeptOnesEnd)
{
    TWorkerPool pool(std::chrono::milliseconds(100), 1);
    pool.SetMaxThreads(4);
    std::atomic<int> done{0};
    for (int i = 0; i < 4; ++i)
        pool.Post([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ++done;
        });
    ASSERT_TRUE(WaitUntil([&] { return done.load() == 4; }));
    EXPECT_TRUE(WaitUntil([&] { return pool.ThreadCount() == 1; }));
    pool.Post([&] { ++done; });
    EXPECT_TRUE(WaitUntil([&] { return done.load() == 5; }));
}

TEST(WorkerPool, StopWaitsForRunningTasksAndDropsTheRest)
{
    TWorkerPool pool;
    pool.SetMaxThreads(1);
    std::atomic<bool> release{false};
    std::atomic<int> started{0}, finished{0};
    for (int i = 0; i < 5; ++i)
        pool.Post([&] {
            ++started;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++finished;
        });
    ASSERT_TRUE(WaitUntil([&] { return started.load() == 1; }));
    std::thread stopper([&] { pool.Stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
    stopper.join();
    EXPECT_EQ(started.load(), 1);
    EXPECT_EQ(finished.load(), 1);
    EXPECT_EQ(pool.ThreadCount(), 0u);

    // Stopped, it takes tasks again.
    pool.Post([&] { ++finished; });
    EXPECT_TRUE(WaitUntil([&] { return finished.load() == 2; }));
}

TEST(WorkerPool, ABoundedStopLeavesATaskThatGoesOnToItsThread)
{
    TWorkerPool pool;
    pool.SetMaxThreads(2);
    std::atomic<bool> release{false}, stopped{false};
    std::atomic<int> finished{0};
    pool.Post([&] {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++finished;
    });
    pool.Post([&] { ++finished; });
    ASSERT_TRUE(WaitUntil([&] { return finished.load() == 1; }));
    // The stop gives up on the task that goes on; released only later, it must not have waited.
    std::thread releaser([&] {
        WaitUntil([&] { return stopped.load(); });
        release = true;
    });
    pool.Stop(std::chrono::milliseconds(100));
    const bool releasedBefore = release.load();
    stopped = true;
    releaser.join();
    EXPECT_FALSE(releasedBefore) << "the stop waited for the task";
    EXPECT_TRUE(WaitUntil([&] { return finished.load() == 2; }));
    EXPECT_EQ(pool.ThreadCount(), 1u);

    // That thread takes the next tasks; the pool still ends it when it goes.
    pool.Post([&] { ++finished; });
    EXPECT_TRUE(WaitUntil([&] { return finished.load() == 3; }));
}
