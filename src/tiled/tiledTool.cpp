#include "tiled/tiledTool.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "core/printable.h"
#include "core/version.h"
#include "dungeon/doors.h"
#include "tiled/configEdit.h"
#include "tiled/diagnostics.h"
#include "tiled/exporter.h"
#include "tiled/fileWrite.h"
#include "tiled/importer.h"
#include "tiled/tiledMap.h"

namespace fs = std::filesystem;

namespace tiled {
namespace {

// The usage lines, under the name the tool was called by.
std::string usage(const std::string& program) {
    const std::string indent(program.size() + 15, ' ');
    return "usage: " + program + " import MAP.tmx|MAP.tmj [--out ROOM.json] [--sheets DIR]\n" + indent +
           "[--config CONFIG.json --kind start|middle|end [--weight W]]\n" + "       " + program +
           " export ROOM.json [--out MAP.tmx] [--tmj]\n" + "       " + program + " --help|--version\n";
}

// True wherever the tool runs: from the repository, or installed, through its launcher.
constexpr const char* kHelp =
    "Rooms drawn in the Tiled map editor, and rooms given back to it. Paths inside room files are\n"
    "relative to the data's root, the folder holding assets/mapData, as the game reads them; the\n"
    "tool works in the folder it runs in (scripts/run tiled runs it at the repository root, the\n"
    "installed cairnholt-tiled in the installed data folder or CAIRNHOLT_DATA_ROOT, taking the\n"
    "paths you give relative to the folder you call it from).\n"
    "\n"
    "import  writes a room file that the game draws as Tiled draws the map, and the sprite sheets it\n"
    "        needs (PNGs under --sheets, default: the folder \"sheets\" next to the room). --out\n"
    "        defaults to the map's name with .json. Prints the doors found; with --config it adds the\n"
    "        room to that dungeon configuration's list of the --kind, or updates its entry.\n"
    "export  writes a Tiled map of a room file: one tileset per sheet, one tile layer per layer\n"
    "        depth, doors on the hidden object layer \"doors\". --out defaults to the room's name\n"
    "        with .tmx (.tmj with --tmj, which writes Tiled's JSON format).\n"
    "\n"
    "Custom properties read: \"exit\" (int: 0 up, 1 right, 2 down, 3 left) on a tile or an object\n"
    "marks a door; \"variants\" (bool) on a tileset or tile makes its tiles one sheet of which the\n"
    "game draws a random cell.\n"
    "Findings go to standard error, coloured only on a terminal and never when NO_COLOR is set or\n"
    "TERM is dumb.\n"
    "Exit status: 0 done, 1 input refused (nothing written), 2 usage error or output not written.\n";

struct Options {
    std::string command;
    std::string input;
    std::optional<std::string> out;
    std::optional<std::string> sheets;
    std::optional<std::string> config;
    std::optional<std::string> kind;
    std::optional<std::string> weight;
    bool tmj = false;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Options parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    if (arguments.empty()) throw UsageError("no command given");
    options.command = arguments[0];
    if (options.command != "import" && options.command != "export") {
        throw UsageError("unknown command \"" + options.command + "\"");
    }
    const bool importing = options.command == "import";
    bool optionsEnded = false;  // after "--" every argument is an input
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        std::string argument = arguments[index];
        // "--out=FILE" is "--out FILE".
        std::optional<std::string> attached;
        if (!optionsEnded && argument.rfind("--", 0) == 0 && argument.find('=') != std::string::npos) {
            attached = argument.substr(argument.find('=') + 1);
            argument = argument.substr(0, argument.find('='));
        }
        const auto value = [&](std::optional<std::string>& slot) {
            if (slot) throw UsageError(argument + " is given twice");
            if (attached) {
                slot = *attached;
                return;
            }
            if (index + 1 >= arguments.size()) throw UsageError(argument + " needs a value");
            slot = arguments[++index];
        };
        if (optionsEnded) {
            if (!options.input.empty()) throw UsageError("more than one input file given");
            options.input = argument;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (attached && argument == "--tmj") throw UsageError("--tmj takes no value");
        if (argument == "--out") {
            value(options.out);
        } else if (importing && argument == "--sheets") {
            value(options.sheets);
        } else if (importing && argument == "--config") {
            value(options.config);
        } else if (importing && argument == "--kind") {
            value(options.kind);
        } else if (importing && argument == "--weight") {
            value(options.weight);
        } else if (!importing && argument == "--tmj") {
            options.tmj = true;
        } else if (!argument.empty() && argument[0] == '-') {
            throw UsageError("unknown option \"" + argument + "\" for " + options.command);
        } else if (options.input.empty()) {
            options.input = argument;
        } else {
            throw UsageError("more than one input file given");
        }
    }
    if (options.input.empty()) throw UsageError(options.command + " needs " + (importing ? "a map" : "a room file"));
    if (options.config && !options.kind) throw UsageError("--config needs --kind start|middle|end");
    if (!options.config && (options.kind || options.weight)) throw UsageError("--kind and --weight need --config");
    if (options.kind && !roomKindNamed(*options.kind)) {
        throw UsageError("--kind is \"" + *options.kind + "\", not start, middle or end");
    }
    return options;
}

std::optional<double> parseWeight(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    try {
        std::size_t used = 0;
        const double weight = std::stod(*text, &used);
        if (used == text->size() && std::isfinite(weight) && weight >= 0.0) return weight;
    } catch (const std::exception&) {
    }
    throw UsageError("--weight is \"" + *text + "\", not a number of 0 or more");
}

std::string defaultRoomPath(const std::string& mapPath) {
    fs::path room(mapPath);
    room.replace_extension(room.extension() == ".json" ? ".room.json" : ".json");
    return room.string();
}

// The same file: by name, or (where both exist) by identity, through links.
bool samePath(const std::string& a, const std::string& b) {
    if (fs::absolute(a).lexically_normal() == fs::absolute(b).lexically_normal()) return true;
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

// Every file the import reads: the map, its external tilesets, their images.
std::vector<std::string> inputsOf(const TiledMap& map) {
    std::vector<std::string> inputs{map.path};
    for (const Tileset& tileset : map.tilesets) {
        if (!tileset.sourcePath.empty()) inputs.push_back(tileset.sourcePath);
        if (!tileset.imagePath.empty()) inputs.push_back(tileset.imagePath);
        for (const auto& [id, tile] : tileset.tiles) {
            if (!tile.imagePath.empty()) inputs.push_back(tile.imagePath);
        }
    }
    return inputs;
}

// Raises Refusal where the room would be written over a file the import reads.
void refuseWritingOverInputs(const std::string& roomPath, const TiledMap& map,
                             const std::optional<std::string>& config) {
    std::vector<std::string> inputs = inputsOf(map);
    if (config) inputs.push_back(*config);
    for (const std::string& input : inputs) {
        if (samePath(roomPath, input)) {
            throw Refusal(SourcePos{roomPath, 0, 0}, "the room would be written over \"" + input +
                                                         "\", which this import reads: name another with --out");
        }
    }
}

int runImport(const Options& options, std::ostream& out, std::ostream& err, bool colour) {
    const std::string roomPath = options.out.value_or(defaultRoomPath(options.input));
    const std::string sheetsDir = options.sheets.value_or((fs::path(roomPath).parent_path() / "sheets").string());
    const std::optional<double> weight = parseWeight(options.weight);
    if (samePath(roomPath, options.input)) throw UsageError("--out names the map itself");
    Warnings warnings;
    const auto flushWarnings = [&]() {
        for (const Finding& warning : warnings.list) printDiagnostic(err, warning, colour);
        warnings.list.clear();
    };
    try {
        const TiledMap map = readMap(options.input, warnings);
        refuseWritingOverInputs(roomPath, map, options.config);
        const ImportedRoom imported = buildRoom(map, sheetsDir, warnings);
        // The configuration is read, locked and edited before anything is written, so that one it
        // cannot take refuses the import with nothing written.
        std::optional<ConfigEdit> edit;
        ConfigChange change;
        if (options.config) {
            const std::pair<int, int> size{map.width * map.tileWidth, map.height * map.tileHeight};
            const std::optional<std::pair<int, int>> listed = listedRoomPixelSize(*options.config);
            if (listed && *listed != size) {
                warnings.add(map.where, "this room is " + std::to_string(size.first) + " x " +
                                            std::to_string(size.second) + " pixels, the rooms of " + *options.config +
                                            " are " + std::to_string(listed->first) + " x " +
                                            std::to_string(listed->second) +
                                            ": in one dungeon they overlap or leave gaps");
            }
            edit.emplace(*options.config);
            change = edit->addRoom(*roomKindNamed(*options.kind), roomRelative(roomPath),
                                   exitNumbers(imported.exitMask), weight);
        }
        flushWarnings();
        writeRoom(imported, roomPath);
        int written = 0;
        for (const RoomSheet& sheet : imported.sheets) written += sheet.write ? 1 : 0;
        out << "imported " << printable(options.input) << " -> " << printable(roomPath) << " (" << written
            << " new sheet" << (written == 1 ? "" : "s") << ")\n";
        out << "doors: " << describeMask(imported.exitMask) << "\n";
        if (edit) {
            edit->write();
            out << (change.added ? "added to " : "updated in ") << printable(*options.config) << " ("
                << roomListKey(*roomKindNamed(*options.kind)) << ")\n";
        }
    } catch (const Refusal& refusal) {
        flushWarnings();
        printDiagnostic(err, findingAt(Severity::Error, refusal.where, refusal.what()), colour);
        return kRefused;
    } catch (const std::exception& error) {
        // What no check above foresaw still refuses the import, and says so.
        flushWarnings();
        printDiagnostic(err,
                        findingAt(Severity::Error, SourcePos{options.input, 0, 0},
                                  std::string("cannot be imported: ") + error.what()),
                        colour);
        return kRefused;
    }
    return kDone;
}

int runExport(const Options& options, std::ostream& out, std::ostream& err, bool colour) {
    fs::path defaultMap(options.input);
    defaultMap.replace_extension(options.tmj ? ".tmj" : ".tmx");
    const std::string mapPath = options.out.value_or(defaultMap.string());
    if (samePath(mapPath, options.input)) throw UsageError("--out names the room itself");
    const std::string extension = fs::path(mapPath).extension().string();
    const MapFormat format = options.tmj || extension == ".tmj" ? MapFormat::Tmj : MapFormat::Tmx;
    Warnings warnings;
    try {
        const std::string text = exportRoom(options.input, mapPath, format, warnings);
        for (const Finding& warning : warnings.list) printDiagnostic(err, warning, colour);
        writeFileAtomically(mapPath, text);
        out << "exported " << printable(options.input) << " -> " << printable(mapPath) << "\n";
    } catch (const Refusal& refusal) {
        for (const Finding& warning : warnings.list) printDiagnostic(err, warning, colour);
        printDiagnostic(err, findingAt(Severity::Error, refusal.where, refusal.what()), colour);
        return kRefused;
    } catch (const std::exception& error) {
        for (const Finding& warning : warnings.list) printDiagnostic(err, warning, colour);
        printDiagnostic(err,
                        findingAt(Severity::Error, SourcePos{options.input, 0, 0},
                                  std::string("cannot be exported: ") + error.what()),
                        colour);
        return kRefused;
    }
    return kDone;
}

}  // namespace

int runTiledTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool colour,
                 const std::string& program) {
    const std::string name = printable(program);
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (argument == "--help" || argument == "-h") {
            out << usage(name) << "\n" << kHelp;
            return kDone;
        }
        if (argument == "--version") {
            out << name << " " << cairnholtVersion() << "\n";
            return kDone;
        }
    }
    try {
        const Options options = parseArguments(arguments);
        return options.command == "import" ? runImport(options, out, err, colour)
                                           : runExport(options, out, err, colour);
    } catch (const UsageError& error) {
        err << name << ": " << printable(error.what()) << "\n" << usage(name);
        return kUsageError;
    }
}

}  // namespace tiled
