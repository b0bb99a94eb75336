#include "core/orderedWork.h"

#include <atomic>
#include <memory>

#include "core/workCrew.h"

namespace {

// What the calling thread shares with the crew's threads. It outlives the call: a thread of the
// crew may come to it late, when every item is taken; it then only finds that none is left.
struct Shared {
    explicit Shared(std::size_t count) : count(count), done(new std::atomic<bool>[count]) {
        for (std::size_t item = 0; item < count; ++item) done[item].store(false, std::memory_order_relaxed);
    }
    const std::size_t count;
    std::atomic<std::size_t> next{0};      // the next item to claim
    std::atomic<std::size_t> prepared{0};  // items prepared, in order
    std::atomic<bool> stopped{false};      // no work is to start any more
    std::atomic<unsigned> busy{0};         // crew threads between a claim and its end
    const std::unique_ptr<std::atomic<bool>[]> done;
    // The caller's work, called only for an item claimed while the call goes on.
    const std::function<void(std::size_t)>* work = nullptr;

    // Claims the next item and does it, once it is prepared; false where none is left.
    bool doNext() {
        const std::size_t item = next.fetch_add(1);
        if (item >= count) return false;
        for (std::size_t ready = prepared.load(std::memory_order_acquire); ready <= item;
             ready = prepared.load(std::memory_order_acquire)) {
            if (stopped.load()) return false;
            prepared.wait(ready, std::memory_order_acquire);
        }
        if (stopped.load()) return false;
        (*work)(item);
        done[item].store(true, std::memory_order_release);
        done[item].notify_all();
        return true;
    }
};

}  // namespace

void workInOrder(std::size_t count, WorkCrew* crew, const std::function<void(std::size_t)>& prepare,
                 const std::function<void(std::size_t)>& work, const std::function<bool(std::size_t)>& take) {
    if (count == 0) return;
    const auto shared = std::make_shared<Shared>(count);
    shared->work = &work;
    // However the call ends, no work starts after it, and the crew's threads leave their work first.
    struct Stop {
        Shared& shared;
        ~Stop() {
            shared.stopped.store(true);
            shared.next.store(shared.count);
            shared.prepared.store(shared.count);
            shared.prepared.notify_all();
            for (unsigned busy = shared.busy.load(); busy != 0; busy = shared.busy.load()) shared.busy.wait(busy);
        }
    } stop{*shared};
    const unsigned helpers = crew == nullptr ? 0 : crew->size();
    for (unsigned helper = 0; helper < helpers; ++helper) {
        const bool posted = crew->post([shared] {
            for (;;) {
                // Counted as busy before claiming: the call then waits for this thread, or this
                // thread claims nothing.
                shared->busy.fetch_add(1);
                const bool worked = shared->doNext();
                if (shared->busy.fetch_sub(1) == 1) shared->busy.notify_all();
                if (!worked) return;
            }
        });
        if (!posted) break;
    }
    for (std::size_t item = 0; item < count; ++item) {
        prepare(item);
        shared->prepared.store(item + 1, std::memory_order_release);
        shared->prepared.notify_all();
    }
    for (std::size_t item = 0; item < count; ++item) {
        // While its item is being worked on elsewhere, the calling thread works on later ones.
        while (!shared->done[item].load(std::memory_order_acquire)) {
            if (!shared->doNext()) shared->done[item].wait(false, std::memory_order_acquire);
        }
        if (!take(item)) return;
    }
}
