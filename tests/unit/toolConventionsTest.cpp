// The conventions every program keeps: the name it was called by, a standard output whose write
// errors are reported with the system's reason, colours only where they can show, --version.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "check/checker.h"
#include "core/terminalColour.h"
#include "core/toolOutput.h"
#include "core/version.h"
#include "support/testSupport.h"
#include "tiled/tiledTool.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable (or unsets it, for nullopt) for the life of the value.
class ScopedEnvironment {
public:
    // The old value is copied into a string before setenv or unsetenv runs, because the pointer
    // getenv returns may no longer be valid once the variable changes. The change holds for the
    // whole process, not just for the code in the scope.
    ScopedEnvironment(const char* name, std::optional<std::string> value) : variable(name) {
        if (const char* old = std::getenv(name)) previous = old;
        // An empty string and nullopt differ here: "" leaves the variable set but empty, nullopt
        // removes it.
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        // A variable that was absent at the start is removed again rather than set to an empty
        // string, so later tests find the environment as it was.
        if (previous) {
            setenv(variable, previous->c_str(), 1);
        } else {
            unsetenv(variable);
        }
    }
    // A copy would restore the variable a second time, perhaps after a newer value had been set.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name has to outlive this object; the tests pass string
    // literals.
    const char* variable;
    std::optional<std::string> previous;
};

// The terminal end of a pseudo-terminal, closed with the value.
class PseudoTerminal {
public:
    // The terminal end can be opened only after grantpt and unlockpt have succeeded on the
    // controller. If one of the steps fails, terminalEnd stays at -1, which the caller must check.
    // O_NOCTTY keeps the process from taking the new terminal as its controlling one.
    PseudoTerminal() {
        controller = posix_openpt(O_RDWR | O_NOCTTY);
        if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0) return;
        terminalEnd = open(ptsname(controller), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal() {
        if (terminalEnd >= 0) close(terminalEnd);
        if (controller >= 0) close(controller);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    // Negative when the pair could not be set up. The descriptor still belongs to this object, so
    // callers must not close it.
    int terminal() const { return terminalEnd; }

private:
    // Held open for as long as the terminal end is in use, since the two are ends of one pair.
    int controller = -1;
    int terminalEnd = -1;
};

}  // namespace

// --- Colours ---

TEST(TerminalColour, OnlyOnATerminalThatShowsThemAndNeverWithNoColorSet) {
    PseudoTerminal terminal;
    ASSERT_GE(terminal.terminal(), 0) << "no pseudo-terminal: " << std::strerror(errno);
    struct Case {
        std::optional<std::string> noColor;
        std::optional<std::string> term;
        bool colours;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "xterm-256color", true},
        {std::nullopt, std::nullopt, true},
        {"", "xterm", true},  // set but empty counts as unset (no-color.org)
        {"1", "xterm", false},
        {"0", "xterm", false},  // any value that is not empty
        {std::nullopt, "dumb", false},
        {"", "dumb", false},
    };
    // Both variables are set for one case and put back at the end of each round, so no case sees
    // the values of the one before.
    for (const Case& c : cases) {
        const ScopedEnvironment noColor("NO_COLOR", c.noColor);
        const ScopedEnvironment term("TERM", c.term);
        EXPECT_EQ(coloursWantedOn(terminal.terminal()), c.colours)
            << "NO_COLOR=" << c.noColor.value_or("(unset)") << " TERM=" << c.term.value_or("(unset)");
    }
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // A terminal type that shows colours is set, so that TERM cannot be what turns them off for
    // the pipe.
    const ScopedEnvironment term("TERM", "xterm");
    EXPECT_FALSE(coloursWantedOn(pipeEnds[1])) << "a pipe is no terminal";
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

// --- The name called by ---

TEST(CalledName, IsTheLastPartOfArgvZeroOrTheProgramsOwnName) {
    struct Case {
        std::vector<std::string> argv;
        std::string name;
    };
    // The last two cases differ: {""} is one argument that is empty, while {} gives a count of 0
    // and an array holding only the null pointer. Both must give the fallback.
    const std::vector<Case> cases = {
        {{"/usr/libexec/cairnholt/cairnholt_check", "--help"}, "cairnholt_check"},
        {{"cairnholt-check"}, "cairnholt-check"},  // as the launchers pass it
        {{"./build/cairnholt_tiled"}, "cairnholt_tiled"},
        {{""}, "fallback"},
        {{}, "fallback"},
    };
    for (const Case& c : cases) {
        // The case is const, and argv needs pointers to characters that can be changed, so the
        // words are copied first. The pointers stay valid because the copy is not altered
        // afterwards.
        std::vector<std::string> words = c.argv;
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (std::string& word : words) argv.push_back(word.data());
        // A real argv ends with a null pointer after its last argument, which the count does not
        // include.
        argv.push_back(nullptr);
        EXPECT_EQ(calledName(static_cast<int>(words.size()), argv.data(), "fallback"), c.name);
    }
}

TEST(CalledName, NamesTheToolsInTheirUsageErrors) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runChecker({"--bogus"}, out, err, ReportStyle{}, "cairnholt-check"), 2);
    EXPECT_NE(err.str().find("cairnholt-check: unknown option --bogus"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("usage: cairnholt-check "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("Run cairnholt-check --help"), std::string::npos) << err.str();
    // The name passed in has a hyphen, so finding the underscore spelling would mean that some
    // message uses a fixed name instead of the given one.
    EXPECT_EQ(err.str().find("cairnholt_check"), std::string::npos) << err.str();

    // A stream of its own keeps the checker's messages out of the search below.
    std::ostringstream tiledErr;
    EXPECT_EQ(tiled::runTiledTool({"import"}, out, tiledErr, false, "cairnholt-tiled"), tiled::kUsageError);
    EXPECT_NE(tiledErr.str().find("cairnholt-tiled: import needs a map"), std::string::npos) << tiledErr.str();
    EXPECT_EQ(tiledErr.str().find("cairnholt_tiled"), std::string::npos) << tiledErr.str();
}

// --- --version and --help ---

TEST(ToolVersion, AnswersWithTheNameAndTheChangelogsVersionAndEnds) {
    const std::string expected = std::string("cairnholt-check ") + cairnholtVersion() + "\n";
    // The second command line names a config that should not exist; status 0 and an empty error
    // stream show that --version ends the run before the config matters.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--version"}, {"--version", "no/such/config.json"}}) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runChecker(arguments, out, err, ReportStyle{}, "cairnholt-check"), 0);
        EXPECT_EQ(out.str(), expected);
        EXPECT_EQ(err.str(), "");
    }
    // Here --version comes last, after a command and its map, and still has to win over them.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--version"}, {"import", "map.tmx", "--version"}}) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(tiled::runTiledTool(arguments, out, err, false, "cairnholt-tiled"), tiled::kDone);
        EXPECT_EQ(out.str(), std::string("cairnholt-tiled ") + cairnholtVersion() + "\n");
        EXPECT_EQ(err.str(), "");
    }
    EXPECT_STRNE(cairnholtVersion(), "unknown") << "the build gives the version of packaging/changelog";
}

TEST(ToolHelp, TheTiledToolsHelpHoldsWhereverItRuns) {
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(tiled::runTiledTool({"--help"}, out, err, false, "cairnholt-tiled"), tiled::kDone);
    // The installed launcher runs it in the data folder, so telling people to go there is wrong.
    EXPECT_EQ(out.str().find("Run it from"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("usage: cairnholt-tiled import"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("--version"), std::string::npos) << out.str();
}

// --- Standard output ---

TEST(ToolOutput, PassesTheStatusOnWhenEverythingWasWritten) {
    int pipeEnds[2];
    // The few bytes written fit in the pipe's own buffer, so writing does not block although
    // nothing reads until afterwards.
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::ostringstream errors;
    {
        ToolOutput out(pipeEnds[1]);
        out.stream() << "report line\n" << 42 << "\n";
        EXPECT_EQ(out.finish(1, "tool", errors), 1);
    }
    // With the write end closed, read returns 0 instead of waiting for ever if nothing was
    // written.
    close(pipeEnds[1]);
    char text[64] = {};
    const ssize_t got = read(pipeEnds[0], text, sizeof text - 1);
    close(pipeEnds[0]);
    // A failed read returns -1, which would become a huge length as a size_t; max turns it into 0,
    // giving an empty string and a plain mismatch.
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), "report line\n42\n");
    EXPECT_EQ(errors.str(), "");
}

TEST(ToolOutput, AFailedWriteEndsWithStatusTwoAndTheSystemsReason) {
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0) << "/dev/full: " << std::strerror(errno);
    // Every write to /dev/full fails with ENOSPC. The text is copied because a later strerror call
    // may reuse its buffer.
    const std::string reason = std::strerror(ENOSPC);
    // Small output fails at the final flush; large output fails midway, and the reason is still the
    // first write's even when later calls leave another errno behind.
    for (const std::size_t bytes : {std::size_t{10}, std::size_t{300000}}) {
        // Both rounds use the same descriptor, so the second gets the expected reason only if the
        // first ToolOutput left it open.
        ToolOutput out(full);
        out.stream() << std::string(bytes, 'x');
        // Plays the part of an unrelated call that fails in between; a reason read from errno too
        // late would speak of a missing file.
        errno = ENOENT;
        out.stream() << "more\n";
        std::ostringstream errors;
        // The status passed in is 0, so the 2 can come only from the failed write.
        EXPECT_EQ(out.finish(0, "cairnholt-check", errors), 2) << bytes << " bytes";
        EXPECT_EQ(errors.str(), "cairnholt-check: cannot write to standard output: " + reason + "\n");
    }
    close(full);
}

// --- Files the tools write ---

TEST(ToolWrites, AFileThatCannotBeWrittenIsRefusedWithTheSystemsReason) {
    TempDir dir;
    // A plain file standing where a folder is needed: the system answers ENOTDIR for a path that
    // goes on below it.
    const std::string blocker = dir.write("plain.txt", "a file, not a folder\n");
    const std::string missingFolder = std::strerror(ENOENT);  // the checker's picture, below
    const std::string notAFolder = std::strerror(ENOTDIR);
    struct Case {
        std::string what;
        std::vector<std::string> arguments;
        std::string says;
        std::string reason;
        // The first two cases leave this out and take kRefused; the sheets case gives kNotWritten
        // itself.
        int status = tiled::kRefused;  // refused before writing; kNotWritten where a write failed
    };
    // The maps and fixtures are named by relative paths, so the test has to run from the folder
    // that holds assets and tests.
    const std::vector<Case> cases = {
        // The export looks at the folder first, and says what is wrong with it; a missing folder it
        // makes, as far as it can.
        {"a map into a folder under a file",
         {"export", "assets/mapData/maps/basicDungeon/middle/Hall_RL.json", "--out", blocker + "/maps/Hall.tmx"},
         "cannot write the map: cannot make the folder " + blocker + "/maps",
         notAFolder},
        {"a map under a file",
         {"export", "assets/mapData/maps/basicDungeon/middle/Hall_RL.json", "--out", blocker + "/Hall.tmx"},
         "cannot write the map: \"" + blocker + "\"",
         "is not a folder"},
        {"sheets under a file",
         {"import", "tests/fixtures/tiled/collection.tmx", "--out", dir.path("room.json"), "--sheets",
          blocker + "/sheets"},
         "cannot write this ",
         notAFolder,
         tiled::kNotWritten},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(tiled::runTiledTool(c.arguments, out, err, false), c.status) << c.what;
        EXPECT_NE(err.str().find(c.says), std::string::npos) << c.what << ": " << err.str();
        EXPECT_NE(err.str().find(c.reason), std::string::npos) << c.what << ": " << err.str();
    }
    // The checker's picture: what no folder could take is refused before the work, the rest when
    // written; each with its reason and status 2.
    const std::string folder = dir.path("");
    // Each path is paired with the text that must follow it in the message. The two folder entries
    // differ only in the path's last character, yet each has its own wording.
    const std::vector<std::pair<std::string, std::string>> pictures = {
        {dir.path("none/sheet.png"), missingFolder},
        {blocker + "/sheet.png", notAFolder},
        {"/dev/full", "it is a character device, not a file"},
        {folder, "it names a folder, not a file"},
        {folder.substr(0, folder.size() - 1), "it is a folder"},
        {"", "no file is named"},
        {dir.path("sheet"), "pictures are written as PNG only"},
        {dir.path("sheet.bmp"), "pictures are written as PNG only"},
    };
    for (const auto& [path, reason] : pictures) {
        // One stream takes both the output and the errors, so the message is found whichever of
        // them it goes to.
        std::ostringstream report;
        EXPECT_EQ(runChecker({"--render", path, "--seed", "1", "assets/mapData/maps/basicDungeon/config.json"}, report,
                             report),
                  2)
            << path;
        // For the empty path the text sought is: cannot write "": no file is named.
        EXPECT_NE(report.str().find("cannot write \"" + path + "\": " + reason), std::string::npos) << report.str();
    }
    // A refusal must also leave nothing behind under the refused name.
    EXPECT_FALSE(fs::exists(dir.path("sheet.bmp")));
}
