// Work shared with a crew's threads and taken in order: every piece done once, each taken after its
// work and its preparation, in order, whatever threads there are; a take that says stop, or raises,
// ends it with no work started after and no thread left inside the work.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/orderedWork.h"
#include "core/workCrew.h"

namespace {

struct Record {
    std::vector<std::atomic<int>> prepared;
    std::vector<std::atomic<int>> worked;
    std::vector<std::size_t> taken;
    std::atomic<int> inWork{0};
    explicit Record(std::size_t count) : prepared(count), worked(count) {}
};

}  // namespace

TEST(WorkInOrder, DoesEveryPieceOnceAndTakesThemInOrder) {
    const struct {
        unsigned threads;
        bool withCrew;
    } cases[] = {{0, true}, {1, true}, {4, true}, {4, false}};
    for (const auto& c : cases) {
        constexpr std::size_t kCount = 200;
        WorkCrew crew(c.threads);
        Record record(kCount);
        std::vector<std::size_t> preparedInOrder;
        workInOrder(
            kCount, c.withCrew ? &crew : nullptr,
            [&](std::size_t item) {
                preparedInOrder.push_back(item);
                record.prepared[item] = 1;
            },
            [&](std::size_t item) {
                // Work starts only on a prepared piece.
                EXPECT_EQ(record.prepared[item].load(), 1) << item;
                if (item % 7 == 0) std::this_thread::yield();
                ++record.worked[item];
            },
            [&](std::size_t item) {
                EXPECT_EQ(record.worked[item].load(), 1) << item;
                record.taken.push_back(item);
                return true;
            });
        ASSERT_EQ(record.taken.size(), kCount) << c.threads << " threads";
        for (std::size_t item = 0; item < kCount; ++item) {
            EXPECT_EQ(preparedInOrder[item], item);
            EXPECT_EQ(record.taken[item], item);
            EXPECT_EQ(record.worked[item].load(), 1) << item;
        }
    }
}

TEST(WorkInOrder, AStopOrARaiseEndsItWithNoThreadLeftInTheWork) {
    constexpr std::size_t kCount = 300;
    WorkCrew crew(3);
    for (const bool raise : {false, true}) {
        Record record(kCount);
        std::atomic<int> worked{0};
        const auto run = [&] {
            workInOrder(
                kCount, &crew, [](std::size_t) {},
                [&](std::size_t) {
                    ++record.inWork;
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    ++worked;
                    --record.inWork;
                },
                [&](std::size_t item) {
                    record.taken.push_back(item);
                    if (item < 10) return true;
                    if (raise) throw std::runtime_error("taking failed");
                    return false;
                });
        };
        if (raise) {
            EXPECT_THROW(run(), std::runtime_error);
        } else {
            run();
        }
        // No thread is inside the work once it returns, and none starts after.
        EXPECT_EQ(record.inWork.load(), 0);
        const int afterReturn = worked.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(worked.load(), afterReturn);
        EXPECT_EQ(record.taken.size(), 11u);
        EXPECT_LT(afterReturn, static_cast<int>(kCount)) << "the work stopped early";
    }
    // The crew still serves the next call.
    std::atomic<int> later{0};
    workInOrder(
        50, &crew, [](std::size_t) {}, [&](std::size_t) { ++later; }, [](std::size_t) { return true; });
    EXPECT_EQ(later.load(), 50);
}

TEST(WorkCrew, RunsWhatIsPostedBeforeItStops) {
    std::atomic<int> done{0};
    {
        WorkCrew crew(2);
        for (int task = 0; task < 100; ++task) EXPECT_TRUE(crew.post([&done] { ++done; }));
    }
    EXPECT_EQ(done.load(), 100);
    WorkCrew none(0);
    EXPECT_FALSE(none.post([&done] { ++done; }));
    EXPECT_EQ(done.load(), 100);
}

// Every index is worked once, whatever threads there are, and the call returns with every call
// done; an exception ends it, skipping what had not started, with no thread left in the work, and
// the crew serves the next call.
TEST(WorkCrew, ParallelForWorksEveryIndexOnceAndRaisesTheFirstFailure) {
    for (const unsigned threads : {0u, 1u, 8u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        WorkCrew crew(threads);
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
            std::vector<std::atomic<int>> worked(count);
            crew.parallelFor(count, [&worked](std::size_t index) { ++worked[index]; });
            for (std::size_t index = 0; index < count; ++index) ASSERT_EQ(worked[index].load(), 1) << index;
        }
        std::atomic<int> inside{0};
        std::atomic<int> started{0};
        const auto failing = [&](std::size_t index) {
            ++inside;
            ++started;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            --inside;
            if (index == 3) throw std::runtime_error("index 3");
        };
        EXPECT_THROW(
            {
                try {
                    crew.parallelFor(10000, failing);
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "index 3");
                    throw;
                }
            },
            std::runtime_error);
        EXPECT_EQ(inside.load(), 0);
        EXPECT_LT(started.load(), 10000);
        std::atomic<int> later{0};
        crew.parallelFor(50, [&later](std::size_t) { ++later; });
        EXPECT_EQ(later.load(), 50);
    }
}
