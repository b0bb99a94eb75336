// Files written whole or not at all: a write that fails part-way keeps every old file and leaves no
// temporary, and a target no file could take is named for what it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/fileWrite.h"
#include "support/testSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The process's file size limit lowered for one scope, with SIGXFSZ ignored as the tools ignore
// it: a write past the limit then fails as a write to a full disk does, part-way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered{bytes, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = SIG_DFL;
};

}  // namespace

TEST(FileWrite, AWriteCutShortKeepsEveryOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string small = dir.write("small.tsx", "old small");
    const std::string large = dir.write("large.png", "old large");
    const std::vector<fileWrite::Output> outputs = {{small, "new small"}, {large, std::string(64 * 1024, 'x')}};
    {
        const FileSizeLimit limit(4096);
        const std::optional<fileWrite::Failure> failure = fileWrite::writeFiles(outputs);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->path, large);
        EXPECT_EQ(failure->reason, std::strerror(EFBIG));
    }
    // The small file, written in full before the large one failed, is not put in place either.
    EXPECT_EQ(readText(small), "old small");
    EXPECT_EQ(readText(large), "old large");
    EXPECT_EQ(namesIn(dir.path("")), (std::vector<std::string>{"large.png", "small.tsx"}));

    EXPECT_FALSE(fileWrite::writeFiles(outputs).has_value());
    EXPECT_EQ(readText(small), "new small");
    EXPECT_EQ(readText(large), std::string(64 * 1024, 'x'));
    EXPECT_EQ(namesIn(dir.path("")), (std::vector<std::string>{"large.png", "small.tsx"}));
}

TEST(FileWrite, NamesWhatATargetIsWhereNoFileCanTakeItsPlace) {
    TempDir dir;
    const std::string file = dir.write("file.png", "x");
    const std::string folder = dir.path("folder");
    fs::create_directory(folder);
    const std::string fifo = dir.path("fifo.png");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string linkToFile = dir.path("toFile.png");
    fs::create_symlink(file, linkToFile);
    const std::string linkToFolder = dir.path("toFolder");
    fs::create_symlink(folder, linkToFolder);
    struct Case {
        std::string path;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"", "no file is named"},
        {folder, "it is a folder"},
        {folder + "/", "it names a folder, not a file"},
        {dir.path("none/.."), "it names a folder, not a file"},
        {linkToFolder, "it is a folder"},
        {"/dev/full", "it is a character device, not a file"},
        {fifo, "it is a FIFO, not a file"},
        {file, ""},
        {linkToFile, ""},  // the link is replaced, its file kept
        {dir.path("new.png"), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileWrite::targetProblem(c.path), c.problem) << c.path;
        const std::optional<fileWrite::Failure> failure = fileWrite::writeFile(c.path, "picture");
        EXPECT_EQ(failure.has_value(), !c.problem.empty()) << c.path;
    }
    EXPECT_EQ(readText(file), "picture");
    EXPECT_FALSE(fs::is_symlink(linkToFile));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(FileWrite, KnowsAFileReadByAnyOfItsNames) {
    TempDir dir;
    const std::string sheet = dir.write("sheets/stone.png", "pixels");
    const std::string link = dir.path("stone.png");
    fs::create_symlink(sheet, link);
    const std::vector<std::string> inputs = {dir.path("room.json"), dir.path("sheets/./stone.png")};
    EXPECT_EQ(fileWrite::sameFileAs(sheet, inputs), dir.path("sheets/./stone.png"));
    EXPECT_EQ(fileWrite::sameFileAs(link, inputs), dir.path("sheets/./stone.png"));
    EXPECT_EQ(fileWrite::sameFileAs(dir.path("sheets/other.png"), inputs), std::nullopt);
    // An input that does not exist was not read: naming it is no reason to refuse.
    EXPECT_EQ(fileWrite::sameFileAs(dir.path("room.json"), inputs), std::nullopt);
}

TEST(FileWrite, KeepsWhateverIsAlreadyAtAPathItMayNotReplace) {
    TempDir dir;
    const std::string there = dir.write("there.json", "old");
    const std::string link = dir.path("link.json");
    fs::create_symlink(dir.path("nowhere.json"), link);
    const std::string free = dir.path("free.json");
    for (const std::string& taken : {there, link}) {
        const std::optional<fileWrite::Failure> failure =
            fileWrite::writeFile(taken, "new", fileWrite::AtLink::Replace, fileWrite::IfThere::Keep);
        ASSERT_TRUE(failure.has_value()) << taken;
        EXPECT_EQ(failure->error, EEXIST) << taken;
    }
    EXPECT_EQ(readText(there), "old");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fileWrite::writeFile(free, "new", fileWrite::AtLink::Replace, fileWrite::IfThere::Keep).has_value());
    EXPECT_EQ(readText(free), "new");
    EXPECT_EQ(namesIn(dir.path("")), (std::vector<std::string>{"free.json", "link.json", "there.json"}));
}
