#include "core/workCrew.h"

#include <system_error>
#include <utility>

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
        task();
    }
}
