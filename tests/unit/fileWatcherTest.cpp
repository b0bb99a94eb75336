// The watcher behind --watch, on real files: what counts as a change, and when it is reported.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/fileWatcher.h"
#include "support/testSupport.h"

TEST(FileWatcher, ReportsAChangeOfAWatchedFileOnceItSettles) {
    FileWatcher watcher;
    if (!watcher.available()) GTEST_SKIP() << "this platform gives no file notification";
    TempDir dir;
    const std::string room = dir.write("rooms/hall.json", "{}");
    const std::string other = dir.write("rooms/other.json", "{}");
    const std::string later = dir.path("rooms/later.json");
    watcher.watch({room, later, dir.path("absent-folder/x.json")});
    EXPECT_FALSE(watcher.poll(0.0));

    dir.write("rooms/other.json", "{\"x\": 1}");  // not watched
    EXPECT_FALSE(watcher.poll(1.0));
    EXPECT_FALSE(watcher.poll(2.0));

    dir.write("rooms/hall.json", "{\"x\": 1}");  // rewritten in place
    EXPECT_FALSE(watcher.poll(3.0)) << "reported before the change settled";
    EXPECT_FALSE(watcher.poll(3.0 + FileWatcher::kSettleSeconds / 2));
    EXPECT_TRUE(watcher.poll(3.0 + FileWatcher::kSettleSeconds + 0.001));
    EXPECT_FALSE(watcher.poll(10.0)) << "one change is reported once";

    // Saved as editors save, by a rename over the file; and a watched file that appears.
    const std::string saved = dir.write("rooms/hall.json.new", "{\"x\": 2}");
    std::filesystem::rename(saved, room);
    EXPECT_FALSE(watcher.poll(20.0));
    EXPECT_TRUE(watcher.poll(21.0));
    dir.write("rooms/later.json", "{}");
    EXPECT_FALSE(watcher.poll(30.0));
    EXPECT_TRUE(watcher.poll(31.0));
    std::filesystem::remove(room);
    EXPECT_FALSE(watcher.poll(40.0));
    EXPECT_TRUE(watcher.poll(41.0));

    // Watching other files forgets the earlier ones.
    watcher.watch({other});
    dir.write("rooms/later.json", "{\"y\": 1}");
    EXPECT_FALSE(watcher.poll(50.0));
    EXPECT_FALSE(watcher.poll(51.0));
    dir.write("rooms/other.json", "{\"y\": 1}");
    EXPECT_FALSE(watcher.poll(60.0));
    EXPECT_TRUE(watcher.poll(61.0));
}
