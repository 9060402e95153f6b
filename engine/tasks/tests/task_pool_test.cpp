/*
 * Runs the compute and asynchronous pools through their promises: result order, exception choice,
 * nesting, polling and shutdown. Most pool tests repeat one body for zero, one and four threads,
 * so inline and threaded execution must give the same results. Where timing matters, promises act
 * as gates that hold a background job at a known point while the test looks at its task. Locals
 * captured by reference stay valid because a scope returns after its jobs end, and the
 * asynchronous tests wait for such jobs before those locals go away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/tasks/task_pool.hpp"

namespace {

using engine::AsyncComputeTaskPool;
using engine::ComputeTaskPool;

// Every pool test runs deterministic, with one worker and with several.
const std::size_t THREAD_COUNTS[] = {0, 1, 4};

// Gives neighbouring jobs uneven lengths, so with several threads they tend to end out of spawn
// order: i = 6 loops 1200 times, i = 7 not at all. The volatile sink keeps the loop from being
// optimised away.
void spin_a_little(std::size_t i) {
    volatile std::size_t sink = 0;
    for (std::size_t k = 0; k < (i % 7) * 200; ++k) sink = sink + k;
}

TEST(TaskPoolSizes, FromCoreCount) {
    struct Case {
        std::size_t cores, compute, async;
    };
    // Zero cores counts as one, and each pool gets at least one thread even when that exceeds the
    // cores. For 2 cores, 2 / 4 = 0 is raised to 1, leaving 1; for 64, 16 is capped at 4, leaving
    // 60.
    const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 1, 1}, {4, 3, 1}, {8, 6, 2}, {16, 12, 4}, {64, 60, 4}};
    for (const auto& c : cases) {
        const auto sizes = engine::task_pool_sizes(c.cores);
        EXPECT_EQ(sizes.compute, c.compute) << c.cores;
        EXPECT_EQ(sizes.async_compute, c.async) << c.cores;
    }
}

TEST(ComputeTaskPool, ScopeWaitsForAllAndKeepsSpawnOrder) {
    for (std::size_t threads : THREAD_COUNTS) {
        ComputeTaskPool pool(threads);
        EXPECT_EQ(pool.is_deterministic(), threads == 0);
        // Plain ints suffice: no two jobs share an element, and the scope's final wait makes their
        // writes visible here. The size also exercises chunked claiming: with four workers the
        // chunk is 500 / (8 * 5) = 12 jobs.
        std::vector<int> touched(500, 0);
        const auto squares = pool.scope<std::size_t>([&](engine::Scope<std::size_t>& scope) {
            for (std::size_t i = 0; i < touched.size(); ++i) {
                scope.spawn([&, i] {
                    spin_a_little(i);
                    touched[i] += 1;  // each slot by one job only
                    return i * i;
                });
            }
        });
        ASSERT_EQ(squares.size(), touched.size()) << threads;
        for (std::size_t i = 0; i < squares.size(); ++i) {
            EXPECT_EQ(squares[i], i * i) << threads;
            EXPECT_EQ(touched[i], 1) << "job " << i << " with " << threads << " threads";
        }
        // Empty scope, and a void scope.
        EXPECT_TRUE(pool.scope<int>([](engine::Scope<int>&) {}).empty());
        // Atomic because, unlike the slots above, all 64 jobs write this one counter.
        std::atomic<int> count{0};
        pool.scope([&](engine::Scope<>& scope) {
            for (int i = 0; i < 64; ++i) scope.spawn([&] { count.fetch_add(1); });
        });
        EXPECT_EQ(count.load(), 64);
    }
}

// Errors are stored by job index and searched from the front, so job 7 wins even if job 31 throws
// earlier in time. A throw doesn't stop the batch, hence the count of 40.
TEST(ComputeTaskPool, FirstExceptionInSpawnOrderAfterAllJobsEnd) {
    for (std::size_t threads : THREAD_COUNTS) {
        ComputeTaskPool pool(threads);
        std::atomic<int> ran{0};
        try {
            pool.scope<int>([&](engine::Scope<int>& scope) {
                for (int i = 0; i < 40; ++i) {
                    scope.spawn([&, i]() -> int {
                        ran.fetch_add(1);
                        if (i == 31) throw std::runtime_error("late");
                        if (i == 7) throw std::runtime_error("job 7");
                        return i;
                    });
                }
            });
            ADD_FAILURE() << "no exception with " << threads << " threads";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "job 7") << threads;
        }
        EXPECT_EQ(ran.load(), 40) << "every job ran before the scope ended";
        // The pool stays usable after a failed scope.
        EXPECT_EQ(pool.scope<int>([](engine::Scope<int>& s) { s.spawn([] { return 5; }); }), std::vector<int>{5});
    }
}

TEST(ComputeTaskPool, ThrowingBodyRunsNoJobs) {
    ComputeTaskPool pool(2);
    // A plain bool is enough: the body's exception leaves the scope before any helper is
    // submitted, and the spawned closure is destroyed uncalled.
    bool ran = false;
    EXPECT_THROW(pool.scope([&](engine::Scope<>& scope) {
        scope.spawn([&] { ran = true; });
        throw std::invalid_argument("body");
    }),
                 std::invalid_argument);
    EXPECT_FALSE(ran);
}

TEST(ComputeTaskPool, DeterministicRunsInlineInSpawnOrder) {
    auto pool = ComputeTaskPool::deterministic();
    const auto caller = std::this_thread::get_id();
    std::vector<int> order;  // no lock: everything runs on this thread
    pool.scope([&](engine::Scope<>& scope) {
        for (int i = 0; i < 10; ++i) {
            scope.spawn([&, i] {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                order.push_back(i);
            });
        }
        EXPECT_TRUE(order.empty()) << "jobs start once the body has returned";
    });
    std::vector<int> expected(10);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
}

// With a single worker, an outer job may occupy it while opening an inner scope. That scope still
// ends, because its caller claims the inner jobs itself and need not wait for the queued helper; a
// helper arriving late finds nothing left to claim.
TEST(ComputeTaskPool, NestedScopesAndLateSpawnDoNotDeadlock) {
    ComputeTaskPool pool(1);
    const auto sums = pool.scope<int>([&](engine::Scope<int>& outer) {
        for (int i = 0; i < 4; ++i) {
            outer.spawn([&pool, i] {
                const auto inner = pool.scope<int>([i](engine::Scope<int>& s) {
                    for (int k = 0; k < 8; ++k) s.spawn([i, k] { return i * 10 + k; });
                });
                return std::accumulate(inner.begin(), inner.end(), 0);
            });
        }
    });
    // Each inner sum is 8 * 10 * i + (0 + 1 + ... + 7) = 80 * i + 28, so i = 3 gives 268.
    EXPECT_EQ(sums, (std::vector<int>{28, 108, 188, 268}));

    // A job that spawns into its own running scope gets an error, not a data race.
    EXPECT_THROW(pool.scope([](engine::Scope<>& scope) { scope.spawn([&scope] { scope.spawn([] {}); }); }),
                 std::logic_error);
}

TEST(AsyncComputeTaskPool, PollUntilFinishedThenTake) {
    for (std::size_t threads : THREAD_COUNTS) {
        // Spawned through a const reference, as a system holding the pool as
        // a read-only resource does.
        const AsyncComputeTaskPool pool(threads);
        std::promise<void> gate;
        auto opened = gate.get_future().share();
        auto task = pool.spawn([opened, threads] {
            if (threads != 0) opened.wait();  // deterministic mode runs during spawn
            return std::make_unique<std::string>("scene");  // move-only result
        });
        ASSERT_TRUE(task.valid());
        if (threads != 0) {
            // No race here: the job cannot finish until the gate opens below.
            EXPECT_FALSE(task.is_finished());
            EXPECT_FALSE(task.poll().has_value()) << "poll never blocks";
            gate.set_value();
        } else {
            EXPECT_TRUE(task.is_finished());
        }
        std::optional<std::unique_ptr<std::string>> result;
        // The bounded loop turns a lost result into a test failure instead of a hang.
        for (int frame = 0; frame < 100000 && !result; ++frame) {
            result = task.poll();
            if (!result) std::this_thread::yield();
        }
        ASSERT_TRUE(result.has_value()) << threads;
        EXPECT_EQ(**result, "scene");
        EXPECT_FALSE(task.valid()) << "a polled result is spent";
        EXPECT_FALSE(task.poll().has_value());
        EXPECT_THROW(task.take(), std::logic_error);
        if (threads == 0) gate.set_value();
    }
}

TEST(AsyncComputeTaskPool, ExceptionsReachTheTaker) {
    for (std::size_t threads : THREAD_COUNTS) {
        AsyncComputeTaskPool pool(threads);
        auto failing = pool.spawn([]() -> int { throw std::out_of_range("bad extent"); });
        // Waiting neither consumes the result nor throws; the stored exception surfaces only in
        // the poll below.
        failing.wait();
        ASSERT_TRUE(failing.is_finished());
        EXPECT_THROW(failing.poll(), std::out_of_range) << threads;

        auto failing_void = pool.spawn([] { throw std::runtime_error("void job"); });
        EXPECT_THROW(engine::block_on(failing_void), std::runtime_error) << threads;

        std::atomic<bool> ran{false};
        auto done = pool.spawn([&] { ran = true; });
        EXPECT_NO_THROW(engine::block_on(std::move(done)));
        EXPECT_TRUE(ran.load());
        auto value = pool.spawn([] { return 41 + 1; });
        EXPECT_EQ(engine::block_on(value), 42);
    }
}

TEST(AsyncComputeTaskPool, DeterministicRunsInSubmissionOrder) {
    auto pool = AsyncComputeTaskPool::deterministic();
    std::vector<int> order;
    std::vector<engine::Task<void>> tasks;
    // The order is checked before any task is polled, since here each closure runs inside its
    // spawn call.
    for (int i = 0; i < 5; ++i) tasks.push_back(pool.spawn([&order, i] { order.push_back(i); }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    for (auto& t : tasks) EXPECT_TRUE(t.poll());
}

TEST(AsyncComputeTaskPool, ShutdownNeverLeavesATaskHanging) {
    std::promise<void> gate;
    auto opened = gate.get_future().share();
    std::promise<void> started;
    // Declared outside the pool's block so the handles outlive it; a task shares its result state,
    // not the pool.
    engine::Task<int> blocked;
    engine::Task<int> queued;
    std::thread releaser;
    {
        AsyncComputeTaskPool pool(1);
        blocked = pool.spawn([opened, &started] {
            started.set_value();
            opened.wait();
            return 1;
        });
        queued = pool.spawn([] { return 2; });
        // Ensures the first job is already running. Were it still queued, shutdown would discard
        // it and its take would throw TaskCancelled.
        started.get_future().wait();
        // Let the destructor begin before the running job may end.
        releaser = std::thread([&gate] {
            // The gate needs its own thread, because the pool's destructor blocks this one joining
            // a worker that waits on the gate.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gate.set_value();
        });
    }
    releaser.join();
    EXPECT_EQ(blocked.take(), 1) << "a running job ends normally";
    // Normally cancelled; were the job picked up before shutdown began, it ran.
    try {
        // The only worker is busy, so this job normally stays queued until the destructor discards
        // it; destroying its promise then finishes the task with TaskCancelled, and take throws
        // instead of blocking forever.
        EXPECT_EQ(queued.take(), 2);
    } catch (const engine::TaskCancelled&) {
        SUCCEED();
    }
    // Dropping an unfinished task is harmless.
    AsyncComputeTaskPool pool(1);
    { auto dropped = pool.spawn([] { return 3; }); }
}

}  // namespace
