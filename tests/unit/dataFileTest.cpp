/*
 * Checks how data files are opened and how their text is printed. Real files, FIFOs, sockets and
 * pipes are made in a temporary folder, and the reason dataFile gives for turning a path down is
 * compared with the message jsonRead::readFile throws for the same path. The two must agree word
 * for word, so each failure can be traced to one cause. The last case feeds raw bytes to
 * printable, which makes text fit to show.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/dataFile.h"
#include "core/jsonRead.h"
#include "core/printable.h"
#include "support/testSupport.h"

namespace {

// The text an exception of jsonRead::readFile carries, or "" when it reads the file.
std::string readError(const std::string& path, std::size_t maxBytes = dataFile::kNoLimit) {
    try {
        jsonRead::readFile(path, maxBytes, "a room file");
    } catch (const std::exception& error) {
        // The text is copied into the returned string here, because the pointer from what() dies
        // with the exception.
        return error.what();
    }
    return "";
}

// A listening Unix socket at path, closed when it goes.
class SocketFile {
public:
    explicit SocketFile(const std::string& path) : descriptor(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the array holds. copy writes no terminator, so the
        // zeroed last byte ends the name.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        // bind is what creates the socket's entry in the folder; no connection is needed for the
        // path to count as a socket.
        bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ~SocketFile() { close(descriptor); }
    // A copy would close the same descriptor a second time.
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;

private:
    int descriptor;
};

}  // namespace

// Every case returns at once: a FIFO without a writer and a terminal are never opened for reading.
TEST(DataFile, NamesWhatAPathIsWhenItIsNoRegularFile) {
    TempDir dir;
    const std::string regular = dir.write("room.json", "{}");
    const std::string fifo = dir.path("fifo.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir.path("socket.json");
    const SocketFile socketFile(socketPath);
    std::filesystem::create_directory(dir.path("folder.json"));
    // Both ends stay open through the loop, so the /proc/self/fd path of the read end keeps naming
    // a live pipe.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    struct Case {
        std::string path;
        const char* reason;  // null for a readable regular file
    };
    const Case cases[] = {
        {regular, nullptr},
        {dir.path("absent.json"), "No such file or directory"},
        {dir.path("room.json/inside.json"), "Not a directory"},
        {dir.path("folder.json"), "is a directory"},
        {fifo, "is a FIFO"},
        {socketPath, "is a socket"},
        {"/dev/null", "is a character device"},
        // What /dev/stdin is when a program's input is a pipe with no writer yet.
        {"/proc/self/fd/" + std::to_string(pipeEnds[0]), "is a FIFO"},
    };
    for (const Case& c : cases) {
        const std::optional<dataFile::Problem> problem = dataFile::problem(c.path);
        if (c.reason == nullptr) {
            // The streamed text is evaluated only when the check fails, that is when problem holds
            // a value, so the dereference is sound.
            EXPECT_FALSE(problem) << c.path << ": " << problem->reason;
            continue;
        }
        // Must be an ASSERT: the next lines dereference problem.
        ASSERT_TRUE(problem) << c.path;
        EXPECT_EQ(problem->reason, c.reason) << c.path;
        EXPECT_EQ(readError(c.path), "cannot open " + c.path + ": " + c.reason);
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST(DataFile, RefusesAFileLongerThanItsBudgetBeforeReadingIt) {
    TempDir dir;
    const std::string path = dir.write("room.json", std::string(100, ' ') + "{}");
    std::string text;
    const std::optional<dataFile::Problem> problem = dataFile::readAll(path, text, 64, "a room file");
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->reason, "is 102 bytes long, more than the 64 bytes a room file may hold");
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(readError(path, 64), "cannot open " + path + ": " + problem->reason);
    // The limit is inclusive: the file has 100 spaces and 2 braces, and a budget of exactly 102
    // lets it through. The leading spaces are plain JSON whitespace.
    EXPECT_EQ(readError(path, 102), "");
}

// Reading through the checked file keeps the stream reader's rules: one value, then nothing read.
TEST(DataFile, ParsesTheFirstValueAndKeepsTheLibrarysParseErrors) {
    TempDir dir;
    EXPECT_EQ(jsonRead::readFile(dir.write("a.json", "{\"size\": [2, 3]} trailing text")),
              nlohmann::json::parse("{\"size\": [2, 3]}"));
    EXPECT_EQ(readError(dir.write("empty.json", "")),
              "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - "
              "unexpected end of input; expected '[', '{', or a literal");
    // The second line holds 13 characters, two spaces to the last comma, so the input ends at
    // column 14. Only the position is compared.
    EXPECT_NE(readError(dir.write("cut.json", "{\n  \"size\": [2,")).find("parse error at line 2, column 14"),
              std::string::npos);
}

TEST(Printable, EscapesControlCharactersAndKeepsTheRest) {
    struct Case {
        std::string text;
        std::string printed;
    };
    const Case cases[] = {
        {"assets/room.json", "assets/room.json"},
        {"a\x1b[2Jb", "a\\u001b[2Jb"},
        {"line\nnext\r\t", "line\\u000anext\\u000d\\u0009"},
        {std::string("nul\0here", 8), "nul\\u0000here"},
        {"del\x7f", "del\\u007f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\x9d", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x97\x9d"},  // é € 🗝 kept
        {"csi\xc2\x9b"
         "2J",
         "csi\\u009b2J"},  // C1 control
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
        {"bad\xff\xfe", "bad\\xff\\xfe"},
        {"cut\xe2\x82", "cut\\xe2\\x82"},
        {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
        {"surrogate\xed\xa0\x80", "surrogate\\xed\\xa0\\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.printed) << c.printed;
}
