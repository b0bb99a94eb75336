/*
 * Turns the program's arguments into a CommandLine in one pass from left to right, then checks
 * that the options found go together. Help and version text goes to `out`, complaints to `errors`,
 * and nothing here ends the program: a set exitStatus tells the caller to do so. Because the pass
 * stops at the first argument that sets a status, order counts: `--help --seed x` ends with 0,
 * while `--seed x --help` ends with 2 if x is no seed.
 */
#include "app/commandLine.h"

#include "core/printable.h"
#include "core/version.h"

namespace {

// The option names and the seed range are written out by hand here and again in readCommandLine,
// so a change to either has to be made in both places.
void printHelp(const std::string& program, std::ostream& out) {
    out << "usage: " << program << " [--seed N] [--watch] [--print-dungeon] [--record FILE]\n"
        << "       " << program << " --replay FILE [--verify] [--timedemo] [--play-anyway]\n"
        << "Explore a dungeon of rooms. Every dungeon has a seed; the same seed gives the same dungeon.\n"
        << "\n"
        << "  --seed N         start with the dungeon of seed N (0 to 4294967295); R builds a new one\n"
        << "  --watch          build the same dungeon again whenever a file it read changes on disk\n"
        << "  --print-dungeon  write each dungeon's layout, room files and layer cells on standard error,\n"
        << "                   as one line: dungeon {JSON}\n"
        << "  --record FILE    write the session to FILE as a recording (FILE.part until the end)\n"
        << "  --replay FILE    play a recording's input and frame times instead of the live ones\n"
        << "  --verify         with --replay: stop at the first frame whose state differs (status 1)\n"
        << "  --timedemo       with --replay: play as fast as possible, then print the frame times\n"
        << "  --play-anyway    with --replay: play even a recording made with other data files\n"
        << "  --help           show this help;  --version  show the version\n"
        << "\n"
        << "In the game, F1 shows its controls and the dungeon's seed over the world.\n"
        << "\n"
        << "Keys: arrows move between rooms, Space shows every room, R builds a new dungeon, Shift+R\n"
        << "builds the same dungeon again from the files on disk, F1 shows the controls and the seed,\n"
        << "F11 toggles full screen, Escape quits. Each dungeon's seed is written on standard error.\n";
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments, const std::string& program, std::ostream& out,
                            std::ostream& errors) {
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            printHelp(program, out);
            line.exitStatus = 0;
            return line;
        }
        if (argument == "--version") {
            out << program << " " << cairnholtVersion() << "\n";
            line.exitStatus = 0;
            return line;
        }
        if (argument == "--watch") {
            line.watch = true;
        } else if (argument == "--print-dungeon") {
            line.printDungeon = true;
        } else if (argument == "--verify") {
            line.verify = true;
        } else if (argument == "--timedemo") {
            line.timedemo = true;
        } else if (argument == "--play-anyway") {
            line.playAnyway = true;
        } else if (argument == "--record" || argument == "--replay") {
            // The end of the list is tested first, so that the next element is read only where
            // there is one. An empty name is refused because an empty path later means that the
            // option was not given. Whatever follows is taken as the name, even if it starts with
            // dashes.
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
                errors << program << ": " << argument << " needs a file name\n";
                line.exitStatus = 2;
                return line;
            }
            (argument == "--record" ? line.recordPath : line.replayPath) = arguments[++i];
        } else if (argument == "--seed" || argument.rfind("--seed=", 0) == 0) {
            const bool joined = argument != "--seed";
            if (!joined && i + 1 == arguments.size()) {
                errors << program << ": --seed needs a number from 0 to 4294967295\n";
                line.exitStatus = 2;
                return line;
            }
            // "--seed=" is seven characters long, so `--seed=42` leaves "42". The separate form
            // steps `i` onto the value, so that the loop does not read it again as an option.
            const std::string text = joined ? argument.substr(7) : arguments[++i];
            line.seed = parseSeed(text);
            // This asks whether a seed was read, not whether it is nonzero: 0 is a valid seed. A
            // repeated --seed replaces the earlier one.
            if (!line.seed) {
                errors << program << ": --seed needs a number from 0 to 4294967295, not \"" << printable(text)
                       << "\"\n";
                line.exitStatus = 2;
                return line;
            }
        }
        // Every other argument is ignored, as the games always have.
    }
    const char* misuse = nullptr;
    // Combinations are judged only after the whole list is read, so `--verify --replay FILE` works
    // as well as the reverse order. Only the first misuse that applies is reported.
    if (!line.recordPath.empty() && !line.replayPath.empty()) {
        misuse = "--record and --replay cannot be used together";
    } else if (line.replayPath.empty() && (line.verify || line.timedemo || line.playAnyway)) {
        misuse = "--verify, --timedemo and --play-anyway go with --replay FILE";
    } else if (!line.replayPath.empty() && (line.seed || line.watch)) {
        misuse = "--seed and --watch cannot be used with --replay: the recording holds its seeds";
    }
    if (misuse != nullptr) {
        errors << program << ": " << misuse << "\n";
        // The options read so far stay in the result, so the caller has to look at exitStatus
        // before acting on them.
        line.exitStatus = 2;
    }
    return line;
}

std::string startHint(const std::string& program) {
    return printable(program) + ": press F1 in the game for its controls and the dungeon's seed\n";
}
