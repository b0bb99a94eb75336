#include "app/commandLine.h"

#include "core/printable.h"
#include "core/version.h"

namespace {

void printHelp(const std::string& program, std::ostream& out) {
    out << "usage: " << program << " [--seed N] [--watch] [--print-dungeon]\n"
        << "Explore a dungeon of rooms. Every dungeon has a seed; the same seed gives the same dungeon.\n"
        << "\n"
        << "  --seed N         start with the dungeon of seed N (0 to 4294967295); R builds a new one\n"
        << "  --watch          build the same dungeon again whenever a file it read changes on disk\n"
        << "  --print-dungeon  write each dungeon's layout, room files and layer cells on standard error,\n"
        << "                   as one line: dungeon {JSON}\n"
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
        } else if (argument == "--seed" || argument.rfind("--seed=", 0) == 0) {
            const bool joined = argument != "--seed";
            if (!joined && i + 1 == arguments.size()) {
                errors << program << ": --seed needs a number from 0 to 4294967295\n";
                line.exitStatus = 2;
                return line;
            }
            const std::string text = joined ? argument.substr(7) : arguments[++i];
            line.seed = parseSeed(text);
            if (!line.seed) {
                errors << program << ": --seed needs a number from 0 to 4294967295, not \"" << printable(text)
                       << "\"\n";
                line.exitStatus = 2;
                return line;
            }
        }
        // Every other argument is ignored, as the games always have.
    }
    return line;
}

std::string startHint(const std::string& program) {
    return printable(program) + ": press F1 in the game for its controls and the dungeon's seed\n";
}
