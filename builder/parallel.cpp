/*
 * Spreads indexed work over a pool of threads while the calling thread takes the finished results
 * strictly in index order. The workers and the caller share next, done, failures and stop under
 * one mutex. The caller waits on changed for each index in turn. It then sets stop, joins every
 * thread and rethrows the failure it met first in index order.
 */
#include "builder/parallel.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

unsigned DefaultJobs()
{
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 0 ? processors : 1;
}

namespace {

void RunSerially(size_t count, const std::function<void(size_t)>& work, const std::function<void(size_t)>& take)
{
    for (size_t i = 0; i < count; ++i) {
        work(i);
        take(i);
    }
}

}  // namespace

void RunInOrder(size_t count, unsigned jobs, const std::function<void(size_t)>& work,
                const std::function<void(size_t)>& take)
{
    if (jobs <= 1 || count <= 1) return RunSerially(count, work, take);
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;
    bool stop = false;
    std::vector<char> done(count, 0);
    std::vector<std::exception_ptr> failures(count);

    auto worker = [&] {
        for (;;) {
            size_t i;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Indexes already handed out still run to the end after stop is set; stop only
                // halts the handing out of new ones.
                if (stop || next == count) return;
                i = next++;
            }
            std::exception_ptr failure;
            try {
                work(i);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            failures[i] = failure;
            done[i] = 1;
            changed.notify_all();
        }
    };
    // With count 3 and jobs 8, only three threads start, since further ones would find no index to
    // take.
    const size_t threads = jobs < count ? jobs : count;
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (size_t t = 0; t < threads; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break;  // as many as could be made
        }
    }
    // If not even one thread could be made, the same work runs serially on the calling thread.
    if (pool.empty()) return RunSerially(count, work, take);

    std::exception_ptr failure;
    // If work(1) and work(3) both throw, take(0) still runs and the failure from index 1 is the
    // one rethrown; later failures are dropped.
    for (size_t i = 0; i < count && !failure; ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return done[i] != 0; });
            failure = failures[i];
        }
        if (failure) break;
        try {
            take(i);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    for (std::thread& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
}
