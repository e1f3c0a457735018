// Rows worked out on several threads and taken in order on this one.
#include "runtime/RowPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <sched.h>
#include <stdexcept>
#include <thread>

namespace {

struct Made {
    long position = -1;
    std::thread::id by;
};

// Every way of splitting the rows: no threads, more threads than blocks, blocks of one row, a last
// block cut short. Each row is worked out once and taken once, in order.
TEST(RowPipeline, EveryRowIsTakenOnceInOrder)
{
    struct Case {
        long count;
        int workers;
        long block;
    };
    for (const Case c : {Case{0, 3, 4}, Case{1, 3, 4}, Case{10, 0, 4}, Case{10, 7, 4}, Case{1000, 3, 1},
                         Case{5003, 3, 64}, Case{5003, -1, 256}}) {
        SCOPED_TRACE(testing::Message() << c.count << " rows, " << c.workers << " workers, blocks of " << c.block);
        std::vector<long> taken;
        std::vector<int> made(std::size_t(c.count), 0);
        const std::thread::id here = std::this_thread::get_id();
        bool elsewhere = false;
        zv::PipelineRows<Made>(
            c.count, [] { return 0; },
            [&](int, long p, Made &row) {
                row.position = p;
                row.by = std::this_thread::get_id();
                ++made[std::size_t(p)];
            },
            [&](long p, const Made &row) {
                EXPECT_EQ(std::this_thread::get_id(), here);
                EXPECT_EQ(row.position, p);
                elsewhere = elsewhere || row.by != here;
                taken.push_back(p);
            },
            {c.workers, c.block});
        ASSERT_EQ(long(taken.size()), c.count);
        for (long p = 0; p < c.count; ++p)
            EXPECT_EQ(taken[std::size_t(p)], p);
        EXPECT_EQ(std::count(made.begin(), made.end(), 1), c.count);
        if (c.workers == 0) {
            EXPECT_FALSE(elsewhere);
        }
    }
}

// A row that cannot be worked out ends the run there, on whichever thread it failed: the rows before
// it are taken, none after it, and its own error comes out here.
TEST(RowPipeline, AFailedRowEndsTheRunWithItsError)
{
    for (const int workers : {0, 1, 5}) {
        SCOPED_TRACE(workers);
        std::vector<long> taken;
        try {
            zv::PipelineRows<long>(
                4000, [] { return 0; },
                [](int, long p, long &row) {
                    if (p == 2345 || p == 3500)
                        throw std::runtime_error("row " + std::to_string(p));
                    row = p;
                },
                [&](long p, long row) {
                    EXPECT_EQ(row, p);
                    taken.push_back(p);
                },
                {workers, 100});
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "row 2345");
        }
        ASSERT_EQ(taken.size(), 2345u);
        EXPECT_EQ(taken.back(), 2344);
    }
}

// An error of the taking side stops the other threads and comes out as it is.
TEST(RowPipeline, AnErrorWhileTakingStopsTheRun)
{
    long lastTaken = -1;
    EXPECT_THROW(zv::PipelineRows<long>(
                     100000, [] { return 0; }, [](int, long p, long &row) { row = p; },
                     [&](long p, long) {
                         if (p == 700)
                             throw std::logic_error("taken");
                         lastTaken = p;
                     },
                     {3, 50}),
                 std::logic_error);
    EXPECT_EQ(lastTaken, 699);
}

// Each thread has its own state, made once.
TEST(RowPipeline, EachThreadWorksWithItsOwnState)
{
    std::atomic<int> states{0};
    long sum = 0;
    zv::PipelineRows<long>(
        20000,
        [&] {
            ++states;
            return std::vector<long>();
        },
        [](std::vector<long> &seen, long p, long &row) {
            seen.push_back(p);
            row = long(seen.size());
        },
        [&](long, long row) { sum += row > 0; }, {4, 128});
    EXPECT_EQ(sum, 20000);
    EXPECT_EQ(states.load(), 5);
}

// A thread works its rows out in rows it worked out before, never in another thread's: what a row holds
// stays with the thread that writes it.
TEST(RowPipeline, AThreadWorksInRowsItFilledBefore)
{
    std::atomic<long> reused{0}, foreign{0};
    long taken = 0;
    zv::PipelineRows<Made>(
        20000, [] { return 0; },
        [&](int, long p, Made &row) {
            if (row.by != std::thread::id()) {
                ++reused;
                if (row.by != std::this_thread::get_id())
                    ++foreign;
            }
            row.position = p;
            row.by = std::this_thread::get_id();
        },
        [&](long p, const Made &row) { taken += row.position == p; }, {3, 16});
    EXPECT_EQ(taken, 20000);
    EXPECT_GT(reused.load(), 0);
    EXPECT_EQ(foreign.load(), 0);
}

} // namespace

namespace {

// A thread that cannot make its state leaves its rows to the others; the rows all come out, in order.
TEST(RowPipeline, AThreadThatCannotSetOutLeavesItsRowsToTheOthers)
{
    const std::thread::id here = std::this_thread::get_id();
    std::vector<long> taken;
    zv::PipelineRows<long>(
        3000,
        [&] {
            if (std::this_thread::get_id() != here)
                throw std::bad_alloc();
            return 0;
        },
        [](int, long p, long &row) { row = p; }, [&](long, long row) { taken.push_back(row); }, {4, 100});
    ASSERT_EQ(taken.size(), 3000u);
    for (long p = 0; p < 3000; ++p)
        ASSERT_EQ(taken[std::size_t(p)], p);
}

} // namespace

namespace {

// While the next block to take is held up on the other thread, this one works out a later block rather
// than wait: the other thread holds its first block until this one has worked out a row after it.
TEST(RowPipeline, ThisThreadWorksOutLaterRowsWhileItWaitsForOne)
{
    const std::thread::id here = std::this_thread::get_id();
    std::mutex m;
    std::condition_variable changed;
    long held = -1; // the row the other thread holds up
    long after = -1; // the first row after it worked out here
    bool gaveUp = false;
    std::vector<long> taken;
    zv::PipelineRows<long>(
        40, [] { return 0; },
        [&](int, long p, long &row) {
            row = p;
            std::unique_lock<std::mutex> lock(m);
            if (std::this_thread::get_id() == here) {
                // The other thread has a block before this one goes on.
                changed.wait_for(lock, std::chrono::seconds(5), [&] { return held >= 0; });
                if (p > held && after < 0) {
                    after = p;
                    changed.notify_all();
                }
                return;
            }
            if (held >= 0)
                return;
            held = p;
            changed.notify_all();
            gaveUp = !changed.wait_for(lock, std::chrono::seconds(5), [&] { return after >= 0; });
        },
        [&](long, long row) { taken.push_back(row); }, {1, 1});
    EXPECT_GE(held, 0);
    EXPECT_GT(after, held);
    EXPECT_FALSE(gaveUp);
    ASSERT_EQ(taken.size(), 40u);
    for (long p = 0; p < 40; ++p)
        EXPECT_EQ(taken[std::size_t(p)], p);
}

// The threads are as many as the cores the program may run on (as taskset or a container gives them),
// not as the machine has: a list worth several threads has one beside this one on two cores, none on one.
TEST(RowPipeline, ThreadsAreAsManyAsTheCoresItMayRunOn)
{
    cpu_set_t was;
    ASSERT_EQ(sched_getaffinity(0, sizeof was, &was), 0);
    std::vector<int> cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &was))
            cpus.push_back(c);
    EXPECT_EQ(zv::UsableCores(), long(cpus.size()));
    if (cpus.size() < 2)
        GTEST_SKIP() << "one core";
    struct Case {
        std::size_t cores;
        int states; // threads that worked: this one and those beside it
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}}) {
        SCOPED_TRACE(c.cores);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < c.cores; ++i)
            CPU_SET(cpus[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(zv::UsableCores(), long(c.cores));
        std::atomic<int> states{0};
        long sum = 0;
        // 100,000 rows are worth six threads beside this one.
        zv::PipelineRows<long>(
            100000,
            [&] {
                ++states;
                return 0;
            },
            [](int, long p, long &row) { row = p; }, [&](long, long row) { sum += row; });
        EXPECT_EQ(sum, 99999L * 100000L / 2);
        EXPECT_EQ(states.load(), c.states);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof was, &was), 0);
}

} // namespace
