// The watcher behind --watch, on real files: what counts as a change, and when it is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/fileWatcher.h"
#include "support/testSupport.h"

// poll takes the time in seconds from its caller, so the test moves through settle times without
// sleeping. The first poll after a change only notes it and returns false; a later one, once
// kSettleSeconds have passed, returns true a single time.
TEST(FileWatcher, ReportsAChangeOfAWatchedFileOnceItSettles) {
    FileWatcher watcher;
    if (!watcher.available()) GTEST_SKIP() << "this platform gives no file notification";
    TempDir dir;
    const std::string room = dir.write("rooms/hall.json", "{}");
    const std::string other = dir.write("rooms/other.json", "{}");
    const std::string later = dir.path("rooms/later.json");
    // Neither the file nor its folder has to exist: later.json is still to be created, and
    // absent-folder is missing altogether.
    watcher.watch({room, later, dir.path("absent-folder/x.json")});
    EXPECT_FALSE(watcher.poll(0.0));

    dir.write("rooms/other.json", "{\"x\": 1}");  // not watched
    EXPECT_FALSE(watcher.poll(1.0));
    // A second poll is needed, since a change wrongly noted at 1.0 would be reported only now.
    EXPECT_FALSE(watcher.poll(2.0));

    dir.write("rooms/hall.json", "{\"x\": 1}");  // rewritten in place
    EXPECT_FALSE(watcher.poll(3.0)) << "reported before the change settled";
    EXPECT_FALSE(watcher.poll(3.0 + FileWatcher::kSettleSeconds / 2));
    // The extra millisecond keeps the check clear of rounding at the exact settle time.
    EXPECT_TRUE(watcher.poll(3.0 + FileWatcher::kSettleSeconds + 0.001));
    EXPECT_FALSE(watcher.poll(10.0)) << "one change is reported once";

    // Saved as editors save, by a rename over the file; and a watched file that appears.
    const std::string saved = dir.write("rooms/hall.json.new", "{\"x\": 2}");
    // The new content was written under an unwatched name, so the rename onto the watched path is
    // the change that has to be seen.
    std::filesystem::rename(saved, room);
    EXPECT_FALSE(watcher.poll(20.0));
    EXPECT_TRUE(watcher.poll(21.0));
    dir.write("rooms/later.json", "{}");
    EXPECT_FALSE(watcher.poll(30.0));
    EXPECT_TRUE(watcher.poll(31.0));
    // A watched file that disappears counts as a change as well.
    std::filesystem::remove(room);
    EXPECT_FALSE(watcher.poll(40.0));
    EXPECT_TRUE(watcher.poll(41.0));

    // Watching other files forgets the earlier ones.
    watcher.watch({other});
    // later.json was watched until the call above, so a report here would mean the old list
    // survived.
    dir.write("rooms/later.json", "{\"y\": 1}");
    EXPECT_FALSE(watcher.poll(50.0));
    EXPECT_FALSE(watcher.poll(51.0));
    dir.write("rooms/other.json", "{\"y\": 1}");
    EXPECT_FALSE(watcher.poll(60.0));
    EXPECT_TRUE(watcher.poll(61.0));
}

// --- Paths, not folders ---

namespace {

namespace fs = std::filesystem;

// Polls as the game does, on a clock of its own: true when the changes made since the last call
// are reported exactly once, after they settled.
bool reportedOnce(FileWatcher& watcher, double& clock) {
    // The three results are stored before they are combined, so each poll runs whatever the others
    // return. The clock is advanced for the caller too, and the next call starts well after this
    // one's last poll.
    const bool early = watcher.poll(clock);
    clock += FileWatcher::kSettleSeconds + 0.01;
    const bool settled = watcher.poll(clock);
    clock += 1.0;
    const bool again = watcher.poll(clock);
    clock += 1.0;
    return !early && settled && !again;
}

bool quiet(FileWatcher& watcher, double& clock) {
    // The first poll would only note a change, so silence is proved by the second, after the
    // settle time.
    const bool early = watcher.poll(clock);
    clock += FileWatcher::kSettleSeconds + 0.01;
    const bool settled = watcher.poll(clock);
    clock += 1.0;
    return !early && !settled;
}

}  // namespace

// How a folder holding a watched room leaves its path and comes back: each time the room is
// watched again at its path, and the folder that left is not.
TEST(FileWatcherPaths, FollowsAFolderRemovedReplacedOrMovedAway) {
    struct Case {
        const char* what;
        const char* folder;  // the folder that goes away, inside the test's folder
        // The lambdas in the table capture nothing, which is what lets them convert to this plain
        // function pointer.
        void (*leave)(const fs::path& folder);
        const char* leftBehind;  // where the old folder's room is afterwards, or nothing
    };
    // In the last case the folder that moves is the parent of the room's folder, so nothing
    // happens to maps/end itself although the room's path is gone.
    const Case cases[] = {
        {"removed", "maps/end", [](const fs::path& folder) { fs::remove_all(folder); }, nullptr},
        {"moved away", "maps/end", [](const fs::path& folder) { fs::rename(folder, folder.string() + ".old"); },
         "maps/end.old/room.json"},
        {"its parent moved away", "maps", [](const fs::path& folder) { fs::rename(folder, folder.string() + ".old"); },
         "maps.old/end/room.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileWatcher watcher;
        if (!watcher.available()) GTEST_SKIP() << "this platform gives no file notification";
        TempDir dir;
        const std::string room = dir.write("maps/end/room.json", "{}");
        watcher.watch({room});
        double clock = 0.0;

        c.leave(dir.path(c.folder));
        EXPECT_TRUE(reportedOnce(watcher, clock)) << "the room's going";
        dir.write("maps/end/room.json", "{\"back\": 1}");  // put back, folders and all
        EXPECT_TRUE(reportedOnce(watcher, clock)) << "the room's return";
        // Noticing the return is not enough: this edit is seen only if the newly made folder is
        // being watched in place of the old one.
        dir.write("maps/end/room.json", "{\"edit\": 1}");
        EXPECT_TRUE(reportedOnce(watcher, clock)) << "an edit after the folder came back";
        // A watch tied to the folder itself, not to its path, would travel with the rename and
        // report this edit. The removed folder has no old room to edit.
        if (c.leftBehind != nullptr) {
            dir.write(c.leftBehind, "{\"old\": 1}");
            EXPECT_TRUE(quiet(watcher, clock)) << "an edit in the folder that left";
        }
        // What the game does after each rebuild: the same files again.
        watcher.watch({room});
        dir.write("maps/end/room.json", "{\"edit\": 2}");
        // Watching an unchanged list again must neither lose the watch nor bring up an old change.
        EXPECT_TRUE(reportedOnce(watcher, clock)) << "an edit after watching again";
    }
}

TEST(FileWatcherPaths, SeesAFolderCopiedBackOverItsOldName) {
    FileWatcher watcher;
    if (!watcher.available()) GTEST_SKIP() << "this platform gives no file notification";
    TempDir dir;
    const std::string room = dir.write("maps/end/room.json", "{}");
    dir.write("maps/config.json", "{}");
    // config.json makes maps a watched folder in its own right, next to maps/end inside it.
    watcher.watch({room, dir.path("maps/config.json")});
    double clock = 0.0;
    fs::rename(dir.path("maps/end"), dir.path("maps/end.old"));
    // The rename and the copy both happen before the first poll. By then maps/end exists again, so
    // its presence alone does not tell that it is another folder than before.
    fs::copy(dir.path("maps/end.old"), dir.path("maps/end"), fs::copy_options::recursive);
    // The two steps together give one report.
    EXPECT_TRUE(reportedOnce(watcher, clock));
    dir.write("maps/end.old/room.json", "{\"old\": 1}");
    EXPECT_TRUE(quiet(watcher, clock)) << "the moved folder is still watched";
    dir.write("maps/end/room.json", "{\"copy\": 1}");
    EXPECT_TRUE(reportedOnce(watcher, clock)) << "the copy at the old name is not watched";
}

TEST(FileWatcherPaths, WatchesAFolderThatAppearsLater) {
    FileWatcher watcher;
    if (!watcher.available()) GTEST_SKIP() << "this platform gives no file notification";
    TempDir dir;
    // Two levels of folders are missing, so the watcher has to follow the path down as they
    // appear.
    watcher.watch({dir.path("later/deeper/room.json")});
    double clock = 0.0;
    fs::create_directories(dir.path("later"));
    EXPECT_TRUE(quiet(watcher, clock)) << "a folder on the way";
    fs::create_directories(dir.path("later/other"));
    EXPECT_TRUE(quiet(watcher, clock)) << "a folder off the way";
    // Creating the folder that would hold the room is reported, though the room is not there yet;
    // creating later, one level higher, was not.
    fs::create_directories(dir.path("later/deeper"));
    EXPECT_TRUE(reportedOnce(watcher, clock));
    dir.write("later/deeper/room.json", "{}");
    EXPECT_TRUE(reportedOnce(watcher, clock)) << "the room created in the new folder";
    dir.write("later/deeper/room.json", "{\"x\": 1}");
    EXPECT_TRUE(reportedOnce(watcher, clock)) << "an edit of it";
    dir.write("later/deeper/other.json", "{}");
    EXPECT_TRUE(quiet(watcher, clock)) << "another file in the new folder";
}

TEST(FileWatcherPaths, TwoSpellingsOfOneFolderAreOneFolder) {
    FileWatcher watcher;
    if (!watcher.available()) GTEST_SKIP() << "this platform gives no file notification";
    TempDir dir;
    dir.write("middle/Hall_x.json", "{}");
    dir.write("middle/Library_DL.json", "{}");
    dir.write("side/Cell.json", "{}");
    // All three paths lead into middle, one through a dot, one through side, a parent step and a
    // doubled slash. Cellar.json does not exist until the loop below writes it.
    watcher.watch({dir.path("middle/Hall_x.json"), dir.path("middle/./Library_DL.json"),
                   dir.path("side/../middle//Cellar.json")});
    double clock = 0.0;
    for (const char* room : {"middle/Hall_x.json", "middle/Library_DL.json", "middle/Cellar.json"}) {
        dir.write(room, "{\"x\": 1}");
        // Edits under differently spelled paths must each give one report, neither missed nor
        // repeated.
        EXPECT_TRUE(reportedOnce(watcher, clock)) << room;
    }
    dir.write("side/Cell.json", "{\"x\": 1}");
    EXPECT_TRUE(quiet(watcher, clock)) << "a folder only passed through";
}

TEST(FileWatcherPaths, WatchesASymbolicLinkAndWhereItPoints) {
    FileWatcher watcher;
    if (!watcher.available()) GTEST_SKIP() << "this platform gives no file notification";
    TempDir dir;
    dir.write("elsewhere/real.json", "{}");
    dir.write("elsewhere/other.json", "{}");
    dir.write("further/last.json", "{}");
    fs::create_directories(dir.path("maps"));
    // A relative target is resolved from the folder of the link, here maps, and not from the
    // working directory.
    fs::create_symlink("../elsewhere/real.json", dir.path("maps/config.json"));
    fs::create_symlink(dir.path("further/last.json"), dir.path("elsewhere/hop.json"));
    // This makes a chain of two links: maps/chained.json leads to elsewhere/hop.json, which leads
    // to further/last.json. The room's real content thus lies two folders away from the watched
    // path.
    fs::create_symlink("../elsewhere/hop.json", dir.path("maps/chained.json"));
    watcher.watch({dir.path("maps/config.json"), dir.path("maps/chained.json")});
    double clock = 0.0;

    dir.write("elsewhere/real.json", "{\"x\": 1}");
    EXPECT_TRUE(reportedOnce(watcher, clock)) << "the target edited where it lies";
    // Opening the path follows the link, so elsewhere/real.json is rewritten and the link stays as
    // it was. The temporary stream closes at the end of the statement, which puts the text in the
    // file before the poll.
    std::ofstream(dir.path("maps/config.json")) << "{\"x\": 2}";
    EXPECT_TRUE(reportedOnce(watcher, clock)) << "the target edited through the link";
    dir.write("further/last.json", "{\"x\": 1}");
    EXPECT_TRUE(reportedOnce(watcher, clock)) << "the end of a chain of links";
    // This has to come before the link is moved below, because from then on other.json is the
    // target.
    dir.write("elsewhere/other.json", "{\"x\": 1}");
    EXPECT_TRUE(quiet(watcher, clock)) << "another file beside the target";
    // remove takes away the link itself and leaves real.json in place. The new link follows before
    // any poll, so both steps count as one change.
    fs::remove(dir.path("maps/config.json"));
    fs::create_symlink("../elsewhere/other.json", dir.path("maps/config.json"));
    EXPECT_TRUE(reportedOnce(watcher, clock)) << "the link pointed elsewhere";
}
