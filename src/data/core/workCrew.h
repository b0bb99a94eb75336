// A few threads kept for the work of many generations, so that a generation starts and stops no
// thread of its own: starting one, and above all ending one, costs more than the work a generation
// gives it on some machines. The threads start with the first task and stop with the crew.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkCrew {
public:
    // A crew of up to `threads` threads (none: every post is refused).
    explicit WorkCrew(unsigned threads) : wanted(threads) {}
    // Waits for the tasks posted, then stops the threads.
    ~WorkCrew();
    WorkCrew(const WorkCrew&) = delete;
    WorkCrew& operator=(const WorkCrew&) = delete;

    // The threads the crew has or will start.
    unsigned size() const { return wanted; }
    // Threads worth having beside the calling one on this machine: none on a single core or in a
    // page, which has no threads; a few are enough for the files of a dungeon.
    static unsigned besideCaller();
    // Runs `task` on one of the crew's threads, after the tasks posted before it; false (and nothing
    // run) where the crew has no thread and none can be started. A task must not raise.
    bool post(std::function<void()> task);
    // Calls work(index) once for every index below count, on the crew's threads and the calling
    // one, and returns once every call has returned and no thread of the crew is left in a part of
    // this call. The first exception a call raises is raised here then; the indexes not started
    // by then are skipped. Without threads the calling thread makes every call. Not to be called
    // from a task of this crew.
    void parallelFor(std::size_t count, const std::function<void(std::size_t)>& work);

private:
    void serve();

    unsigned wanted;
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::vector<std::thread> threads;
};
