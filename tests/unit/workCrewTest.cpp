// A crew's threads: what is posted runs before the crew stops, and parallelFor works every index
// once, whatever threads there are, with no thread left in the work when it returns or raises.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/workCrew.h"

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
