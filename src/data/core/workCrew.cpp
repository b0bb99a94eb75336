/*
 * Runs queued tasks on threads that start with the first post, and spreads loops over them. post
 * queues a task under the lock and wakes one thread; serve takes tasks in order. parallelFor posts
 * helpers that draw indexes from a shared counter, works alongside them, and waits for them all
 * because the state they share lives on its stack.
 */
#include "core/workCrew.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <utility>

unsigned WorkCrew::besideCaller() {
#ifdef __EMSCRIPTEN__
    return 0;
#else
    const unsigned cores = std::thread::hardware_concurrency();
    // Leaves one core to the caller: 4 cores give 3 threads, 16 give 4. An unknown core count is
    // reported as 0 and gives none.
    return cores <= 1 ? 0 : std::min(cores - 1, 4u);
#endif
}

WorkCrew::~WorkCrew() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    posted.notify_all();
    for (std::thread& thread : threads) thread.join();
}

bool WorkCrew::post(std::function<void()> task) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        while (threads.size() < wanted) {
            try {
                threads.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                // A crew of the threads that could be had.
                wanted = static_cast<unsigned>(threads.size());
            }
        }
        if (threads.empty()) return false;
        tasks.push_back(std::move(task));
    }
    posted.notify_one();
    return true;
}

void WorkCrew::serve() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex);
            posted.wait(lock, [this] { return stopping || !tasks.empty(); });
            // What was posted is done before the crew stops.
            if (tasks.empty()) return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        // Runs without the lock, so that other threads can take tasks and post can add more
        // meanwhile. An exception leaving the task would end the program.
        task();
    }
}

void WorkCrew::parallelFor(std::size_t count, const std::function<void(std::size_t)>& work) {
    if (count == 0) return;
    struct Shared {
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::mutex mutex;
        std::condition_variable finished;
        unsigned helping = 0;  // helpers posted and not finished
        std::exception_ptr error;
    } shared;
    const auto run = [&shared, &work, count] {
        // The atomic increment hands each index to one thread only. After a failure, calls already
        // running finish but no new index is started.
        for (std::size_t index = shared.next++; index < count && !shared.failed; index = shared.next++) {
            try {
                work(index);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(shared.mutex);
                if (!shared.error) shared.error = std::current_exception();
                shared.failed = true;
            }
        }
    };
    // The caller takes a share as well, so 3 indexes need only 2 helpers even from a crew of 4.
    const std::size_t helpers = std::min<std::size_t>(wanted, count - 1);
    for (std::size_t helper = 0; helper < helpers; ++helper) {
        {
            const std::lock_guard<std::mutex> lock(shared.mutex);
            // Counted before the post, because a helper may finish and count itself out before
            // post returns.
            ++shared.helping;
        }
        bool posted = false;
        try {
            posted = post([&shared, &run] {
                run();
                // Told under the lock: once the caller sees none helping, no helper touches `shared`.
                const std::lock_guard<std::mutex> lock(shared.mutex);
                --shared.helping;
                shared.finished.notify_all();
            });
        } catch (...) {
            // No helper for this part: the others and the calling thread do its share.
        }
        if (!posted) {
            const std::lock_guard<std::mutex> lock(shared.mutex);
            --shared.helping;
            break;
        }
    }
    run();
    std::unique_lock<std::mutex> lock(shared.mutex);
    // Helpers still queued behind other tasks are waited for too; they find no index left and only
    // count themselves out.
    shared.finished.wait(lock, [&shared] { return shared.helping == 0; });
    if (shared.error) std::rethrow_exception(shared.error);
}
