#pragma once
// Rows worked out ahead on other threads and handed over in their order on this one. Work on a row that
// reads only what nothing changes meanwhile (a record, a grid's texts) is spread over the machine's
// cores, while the thread that owns the widget takes the results one by one.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <sched.h>
#include <system_error>
#include <thread>
#include <vector>

namespace zv {

struct PipelineOptions {
    int workers = -1; // threads beside this one; -1: one fewer than the cores it may run on, at most 7
    long block = 256; // rows a thread works out at a time
    // With `workers` -1, the rows each thread beside this one must have to be worth starting: handing rows
    // over between threads costs processor time that a small list does not win back. A list too small for
    // three is worked out here alone; one large enough has as many as the cores give (one on two cores).
    long perWorker = 16384;
};

// The cores this process may run on: its affinity (taskset, a container's share), not the machine's count.
inline long UsableCores()
{
#ifdef CPU_COUNT
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1L, long(std::thread::hardware_concurrency()));
}

// Works out rows 0 .. count-1 with `calc(state, position, row)`, where `state` is made once per thread by
// `makeState()`, and hands each to `take(position, row)` on this thread, in order; `take` may move from
// the row or release what it holds. A calc that throws ends the run there: the rows before it have been
// taken, and its exception is thrown here. An exception from `take` is thrown on once the other threads
// have stopped.
template <class Row, class MakeState, class Calc, class Take>
void PipelineRows(long count, MakeState makeState, Calc calc, Take take, PipelineOptions options = {})
{
    const long block = std::max(1L, options.block);
    const long blocks = count > 0 ? (count + block - 1) / block : 0;
    long workers = options.workers;
    if (workers < 0) {
        const long worth = options.perWorker > 0 ? count / options.perWorker : 7L;
        workers = worth < 3 ? 0 : std::min({7L, UsableCores() - 1, worth});
    }
    workers = std::clamp(workers, 0L, std::max(0L, blocks - 1));
    if (workers == 0) {
        auto state = makeState();
        Row row;
        for (long p = 0; p < count; ++p) {
            calc(state, p, row);
            take(p, row);
        }
        return;
    }

    struct Slot {
        std::vector<Row> rows;
        long block = -1;
        bool done = false;
        long failedAt = -1;
        std::exception_ptr error;
        std::size_t filler = 0; // the thread that works it out: 0 this one, 1 on the others
    };
    const long ahead = 4 * (workers + 1); // blocks held at once, so memory stays bounded
    std::vector<Slot> ring(static_cast<std::size_t>(ahead));
    // Each thread works its blocks out in rows it worked out before: the texts a row holds stay in the
    // memory and cache of the thread that writes them, where rows passed from thread to thread cost a
    // quarter to a half more processor time. A handed-over block's rows go back to their thread's spares.
    std::vector<std::vector<std::vector<Row>>> spares(static_cast<std::size_t>(workers + 1));
    constexpr std::size_t kSparesKept = 4;
    std::mutex m;
    // Only this thread waits for a block to be done, and only workers wait for room in the ring: each is
    // woken by the one change it waits for, not by every block's.
    std::condition_variable done;
    std::condition_variable room;
    long next = 0; // the next block to claim
    long taken = 0; // blocks handed over
    bool stop = false;

    const auto work = [&](auto &state, long b, Slot &slot) {
        const long first = b * block, last = std::min(count, first + block);
        slot.rows.resize(static_cast<std::size_t>(last - first));
        for (long p = first; p < last; ++p) {
            try {
                calc(state, p, slot.rows[static_cast<std::size_t>(p - first)]);
            } catch (...) {
                slot.error = std::current_exception();
                slot.failedAt = p;
                return;
            }
        }
    };
    // Called under the lock: block `b` is thread `who`'s to work out.
    const auto claim = [&](long b, std::size_t who) -> Slot & {
        Slot &slot = ring[static_cast<std::size_t>(b % ahead)];
        slot.block = b;
        slot.done = false;
        slot.filler = who;
        std::vector<std::vector<Row>> &own = spares[who];
        if (!own.empty()) {
            slot.rows.swap(own.back());
            own.pop_back();
        }
        next = b + 1;
        return slot;
    };

    std::vector<std::thread> threads;
    struct Joiner {
        std::vector<std::thread> &threads;
        std::mutex &m;
        std::condition_variable &room;
        bool &stop;
        ~Joiner()
        {
            {
                const std::lock_guard<std::mutex> lock(m);
                stop = true;
            }
            room.notify_all();
            for (std::thread &t : threads)
                t.join();
        }
    } joiner{threads, m, room, stop};

    const auto worker = [&](std::size_t who) {
        // A thread that cannot set out leaves the rows to the others; this one works out any left.
        std::optional<decltype(makeState())> state;
        try {
            state.emplace(makeState());
        } catch (...) {
            return;
        }
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            room.wait(lock, [&] { return stop || next >= blocks || next < taken + ahead; });
            if (stop || next >= blocks)
                return;
            const long b = next;
            Slot &slot = claim(b, who);
            lock.unlock();
            work(*state, b, slot);
            lock.lock();
            slot.done = true;
            if (slot.error) {
                next = blocks; // nothing after a failed row is wanted
                room.notify_all();
            }
            done.notify_one();
        }
    };
    for (long w = 0; w < workers; ++w) {
        try {
            threads.emplace_back(worker, static_cast<std::size_t>(w + 1));
        } catch (const std::system_error &) {
            break; // no more threads to be had: those there and this one do the work
        }
    }

    auto state = makeState();
    for (long b = 0; b < blocks; ++b) {
        Slot *slot = nullptr;
        bool mine = false;
        {
            std::unique_lock<std::mutex> lock(m);
            for (;;) {
                if (next == b) {
                    slot = &claim(b, 0);
                    mine = true;
                    break;
                }
                slot = &ring[static_cast<std::size_t>(b % ahead)];
                if (slot->block == b && slot->done)
                    break;
                // While the next block to take is worked out on another thread, this one works out the
                // first no thread has claimed, where the ring has room: it is a worker too, not a waiter.
                if (next < blocks && next < taken + ahead) {
                    const long unclaimed = next;
                    Slot &other = claim(unclaimed, 0);
                    lock.unlock();
                    work(state, unclaimed, other);
                    lock.lock();
                    other.done = true;
                    if (other.error) {
                        next = blocks;
                        room.notify_all();
                    }
                    continue;
                }
                done.wait(lock, [&] { return slot->block == b && slot->done; });
                break;
            }
        }
        if (mine)
            work(state, b, *slot);
        const long first = b * block;
        const long end = slot->failedAt >= 0 ? slot->failedAt : std::min(count, first + block);
        for (long p = first; p < end; ++p)
            take(p, slot->rows[static_cast<std::size_t>(p - first)]);
        if (slot->error)
            std::rethrow_exception(slot->error);
        std::vector<Row> dropped; // let go after the lock
        {
            const std::lock_guard<std::mutex> lock(m);
            std::vector<std::vector<Row>> &own = spares[slot->filler];
            if (own.size() < kSparesKept)
                own.push_back(std::move(slot->rows));
            else
                dropped.swap(slot->rows);
            slot->rows.clear();
            slot->done = false;
            slot->block = -1;
            ++taken;
        }
        room.notify_one();
    }
}

} // namespace zv
