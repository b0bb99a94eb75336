// The games' command line: with no arguments they start as they always have; options ask for a
// dungeon by seed, a rebuild whenever its files change, or a description of each dungeon. Anything
// else is ignored, except --help and --version, which answer and end the program.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/random.h"

struct CommandLine {
    std::optional<DungeonSeed> seed;  // --seed N: the first dungeon's seed
    bool watch = false;               // --watch: rebuild the dungeon when a file it read changes
    bool printDungeon = false;        // --print-dungeon: describe every dungeon on standard error
    std::string recordPath;           // --record FILE: write the session as a recording
    std::string replayPath;           // --replay FILE: play a recording instead of the live input
    bool verify = false;              // --verify: compare each replayed frame's state with the recorded
    bool timedemo = false;            // --timedemo: replay as fast as possible and print the frame times
    bool playAnyway = false;          // --play-anyway: replay even where the data files changed
    // Set when the program is to end at once with this status: after --help or --version (0), or
    // after a malformed --seed (2, with a message on `errors`).
    std::optional<int> exitStatus;
};

// Reads the arguments after the program's name. `program` is the name it was called by, for its
// messages; help and version go to `out`, problems to `errors`.
CommandLine readCommandLine(const std::vector<std::string>& arguments, const std::string& program, std::ostream& out,
                            std::ostream& errors);

// The line a game writes on standard error as it starts, so that a player learns where its
// controls are without a pixel of the picture changing.
std::string startHint(const std::string& program);
