/*
 * Runs the tool's two commands from argument list to exit status. runTiledTool answers help and
 * version, has parseArguments fill Options, then hands them to runImport or runExport. Both build
 * their result first, check that no output falls on an input, and only then write, so a refusal by
 * those checks leaves the files as they were. Errors travel as exceptions: UsageError reaches
 * runTiledTool and prints the usage, while Refusal and the rest are caught in the command and
 * become a diagnostic and a status. Warnings gather in a list that is printed before any error.
 */
#include "tiled/tiledTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/dataFile.h"
#include "core/folders.h"
#include "core/printable.h"
#include "core/version.h"
#include "dungeon/doors.h"
#include "tiled/configEdit.h"
#include "tiled/diagnostics.h"
#include "tiled/exporter.h"
#include "tiled/fileWrite.h"
#include "tiled/importer.h"
#include "tiled/tiledMap.h"
#include "tilemap/mapFile.h"

namespace fs = std::filesystem;

namespace tiled {
namespace {

// The usage lines, under the name the tool was called by.
std::string usage(const std::string& program) {
    // Lines up the second line under the map's name: "usage: " takes 7 characters and " import "
    // 8, which makes 15 besides the program's name.
    const std::string indent(program.size() + 15, ' ');
    return "usage: " + program + " import MAP.tmx|MAP.tmj [--out ROOM.json] [--sheets DIR] [--round]\n" + indent +
           "[--config CONFIG.json --kind start|middle|end [--weight W]]\n" + "       " + program +
           " export ROOM.json [--out MAP.tmx] [--tmj] [--force]\n" + "       " + program + " --help|--version\n";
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
    "        room to that dungeon configuration's list of the --kind, or updates its entry. Tile\n"
    "        objects drawn from a fraction of a pixel are refused, all named; --round moves them\n"
    "        to the nearest pixel, with a warning each.\n"
    "export  writes a Tiled map of a room file: one tileset file (.tsx) per sheet beside the map,\n"
    "        shared by the maps of that folder, one tile layer per layer depth, doors on the hidden\n"
    "        object layer \"doors\" and on the tiles of door sheets. --out defaults to the room's\n"
    "        name with .tmx (.tmj with --tmj, which writes Tiled's JSON format) in the folder you\n"
    "        call it from. A file there that export did not write, or that was changed since, is\n"
    "        kept unless --force is given; a tileset file that differs is never replaced.\n"
    "\n"
    "Custom properties read: \"exit\" (int: 0 up, 1 right, 2 down, 3 left) on a tile or an object\n"
    "marks a door; \"variants\" (bool) on a tileset or tile makes its tiles one sheet of which the\n"
    "game draws a random cell.\n"
    "Findings go to standard error, coloured only on a terminal and never when NO_COLOR is set or\n"
    "TERM is dumb.\n"
    "Exit status: 0 done, 1 input refused (nothing written), 2 usage error or output not written.\n";

// The optional values tell an option that was not given from one given empty: "--out=" sets `out`
// to an empty string, and value_or then does not apply the default.
struct Options {
    std::string command;
    std::string input;
    std::optional<std::string> out;
    std::optional<std::string> sheets;
    std::optional<std::string> config;
    std::optional<std::string> kind;
    std::optional<std::string> weight;
    bool tmj = false;
    bool force = false;
    bool round = false;
};

// Must be thrown outside the try blocks of runImport and runExport: inside them the handler for
// std::exception would take it, and the user would get a refusal instead of the usage lines.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The first argument has to be the command, because it decides which options are known afterwards.
// Options and the input may then come in any order. What is returned has one input, and a known
// kind whenever a configuration is named.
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
        // Split at the first "=", so that a value may hold more of them: "--config=a=b.json" gives
        // "--config" and "a=b.json". After "--" nothing is split, and a file name with "=" stays
        // whole.
        if (!optionsEnded && argument.rfind("--", 0) == 0 && argument.find('=') != std::string::npos) {
            attached = argument.substr(argument.find('=') + 1);
            argument = argument.substr(0, argument.find('='));
        }
        // Takes the attached text or else the next argument, moving `index` past it so that the
        // loop does not read it again. The next argument is taken whatever it looks like: "--out
        // --round" names a file "--round".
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
        // Without this the text after "=" would be dropped without a word, as the branches for
        // these flags never look at it.
        if (attached && (argument == "--tmj" || argument == "--force" || argument == "--round"))
            throw UsageError(argument + " takes no value");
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
        } else if (importing && argument == "--round") {
            options.round = true;
        } else if (!importing && argument == "--tmj") {
            options.tmj = true;
        } else if (!importing && argument == "--force") {
            // Also catches options of the other command, such as "--sheets" for export, since the
            // branches above test `importing`. A file whose name starts with "-" has to follow
            // "--".
            options.force = true;
        } else if (!argument.empty() && argument[0] == '-') {
            throw UsageError("unknown option \"" + argument + "\" for " + options.command);
        } else if (options.input.empty()) {
            options.input = argument;
        } else {
            throw UsageError("more than one input file given");
        }
    }
    if (options.input.empty()) throw UsageError(options.command + " needs " + (importing ? "a map" : "a room file"));
    // A weight or kind means nothing without a configuration, and a configuration needs the kind
    // to know which list to edit. The weight may be left out.
    if (options.config && !options.kind) throw UsageError("--config needs --kind start|middle|end");
    if (!options.config && (options.kind || options.weight)) throw UsageError("--kind and --weight need --config");
    // The import dereferences roomKindNamed of this text without asking again, so an unknown kind
    // must be stopped here.
    if (options.kind && !roomKindNamed(*options.kind)) {
        throw UsageError("--kind is \"" + *options.kind + "\", not start, middle or end");
    }
    return options;
}

// Nothing given gives nullopt, which is passed on as it is; a text that is no number raises
// UsageError.
std::optional<double> parseWeight(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    try {
        std::size_t used = 0;
        const double weight = std::stod(*text, &used);
        // std::stod stops at the first character it cannot use, so the length is compared: "2x"
        // reads 2 but uses one character of two. It also accepts "inf" and "nan", which isfinite
        // turns away.
        if (used == text->size() && std::isfinite(weight) && weight >= 0.0) return weight;
    } catch (const std::exception&) {
    }
    throw UsageError("--weight is \"" + *text + "\", not a number of 0 or more");
}

// "maps/a.tmx" gives "maps/a.json". A map that is itself "a.json" gives "a.room.json", as the
// plain rule would name the map.
std::string defaultRoomPath(const std::string& mapPath) {
    fs::path room(mapPath);
    room.replace_extension(room.extension() == ".json" ? ".room.json" : ".json");
    return room.string();
}

// The same file: by name, or (where both exist) by identity, through links.
bool samePath(const std::string& a, const std::string& b) {
    // Comparing the names first also works for an output that does not exist yet, where
    // fs::equivalent reports an error and the answer is false.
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

// Raises Refusal where the room (or, as `what` says, a sheet) would be written over a file the
// import reads.
void refuseWritingOverInputs(const std::string& roomPath, const TiledMap& map, const std::optional<std::string>& config,
                             const std::string& what = "room") {
    // The configuration counts as an input too: it is read and edited, and a room written to its
    // path would replace it.
    std::vector<std::string> inputs = inputsOf(map);
    if (config) inputs.push_back(*config);
    for (const std::string& input : inputs) {
        if (samePath(roomPath, input)) {
            throw Refusal(SourcePos{roomPath, 0, 0}, "the " + what + " would be written over \"" + input +
                                                         "\", which this import reads: name another with --out");
        }
    }
}

// Raises Refusal where the map or a tileset would be written over a file the export reads, --force
// or not: --force replaces an earlier map, never the room or its sheets.
void refuseWritingOverInputs(const ExportedMap& exported) {
    // The tileset files are checked as well as the map, each against all files the export read.
    std::vector<std::string> outputs{exported.path};
    for (const ExportedFile& tileset : exported.tilesets) outputs.push_back(tileset.path);
    for (const std::string& output : outputs) {
        if (const std::optional<std::string> input = fileWrite::sameFileAs(output, exported.inputs)) {
            throw Refusal(SourcePos{output, 0, 0}, "the map would be written over \"" + *input +
                                                       "\", which this export reads: name another with --out");
        }
    }
}

// --- Sheets left behind ---

// Room files looked through for a sheet's use: the room's folder and the data's, each walked to
// this many entries at most; past it, a sheet counts as used.
constexpr std::size_t kMaxFilesLookedThrough = 20000;

// True when a file of the room's folder or of the data (other than the room itself) names a sheet
// of this file name, or when that cannot be told.
bool namedElsewhere(const std::string& sheetName, const std::string& roomPath) {
    // The count runs on from the first folder to the second and includes entries of every kind,
    // not only room files.
    std::size_t looked = 0;
    std::vector<fs::path> roots{fs::absolute(roomPath).parent_path()};
    // Relative to the folder the tool runs in, which is the data's root; where there is no such
    // folder, only the room's own is searched.
    if (fs::is_directory("assets/mapData")) roots.push_back(fs::absolute("assets/mapData"));
    for (const fs::path& root : roots) {
        std::error_code error;
        fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
        // A folder that cannot be opened leaves the question open, and the answer is then "used",
        // which keeps the sheet.
        if (error) return true;
        for (const fs::directory_entry& entry : walk) {
            if (++looked > kMaxFilesLookedThrough) return true;
            // The extension is compared first because it needs no access to the file, unlike the
            // two tests after it.
            if (entry.path().extension() != ".json" || !entry.is_regular_file(error) ||
                samePath(entry.path(), roomPath))
                continue;
            std::string text;
            if (dataFile::readAll(entry.path().string(), text, mapFile::kMaxRoomFileBytes, "a room file")) continue;
            // Looks for the bare file name anywhere in the text without parsing it. A sheet of the
            // same name in another folder, or a longer name that ends in this one, also counts as
            // use; such a mistake only keeps a sheet.
            if (text.find(sheetName) != std::string::npos) return true;
        }
    }
    return false;
}

// Removes the sheets the room named before this import and names no more, where import wrote them
// into sheetsDir and no other room names them; returns those removed.
std::vector<std::string> removeLeftSheets(const std::vector<std::string>& before, const std::string& roomPath,
                                          const std::string& sheetsDir) {
    if (before.empty()) return {};
    // Read from the room file as it stands now, so this has to run after the new room is written;
    // `before` must have been taken earlier.
    const std::vector<std::string> now = sheetsNamedBy(roomPath);
    const fs::path folder = fs::absolute(sheetsDir).lexically_normal();
    std::vector<std::string> removed;
    for (const std::string& sheet : before) {
        if (std::find(now.begin(), now.end(), sheet) != now.end()) continue;
        // Only files lying directly in the sheets folder qualify, not those in folders below it,
        // and only those isImportedSheet accepts.
        if (fs::absolute(sheet).lexically_normal().parent_path() != folder || !isImportedSheet(sheet)) continue;
        // Comes last because it may read thousands of files, and the tests above settle most cases
        // without it.
        if (namedElsewhere(fs::path(sheet).filename().string(), roomPath)) continue;
        std::error_code error;
        // A sheet that cannot be removed is passed over in silence, as the import itself is
        // already done.
        if (fs::remove(sheet, error)) removed.push_back(sheet);
    }
    return removed;
}

// "room a.json" or "5 rooms (a.json, b.json, c.json and 2 more)".
std::string roomsNamed(const std::vector<std::string>& rooms) {
    constexpr std::size_t kNamed = 3;
    std::string names;
    for (std::size_t i = 0; i < rooms.size() && i < kNamed; ++i) {
        // " and " goes before the last room only when all are named: three give "a, b and c",
        // while five give "a, b, c" and then " and 2 more".
        if (i > 0) names += i + 1 == rooms.size() ? " and " : ", ";
        names += fs::path(rooms[i]).filename().string();
    }
    if (rooms.size() > kNamed) names += " and " + std::to_string(rooms.size() - kNamed) + " more";
    return rooms.size() == 1 ? "room " + names : std::to_string(rooms.size()) + " rooms (" + names + ")";
}

// Warns of each door of the imported room that misses the doors of the listed rooms that can lie
// beside it, as the checker would find once the room is listed.
void warnOfMissedDoors(const ImportedRoom& imported, const TiledMap& map, const Options& options,
                       const std::string& listedPath, Warnings& warnings) {
    // Read back from the text about to be written, since the room is not on disk yet. Needs both a
    // configuration and a kind in `options`, which parseArguments ensures together.
    const mapFile::RoomTiles tiles = mapFile::readRoomTiles(nlohmann::json::parse(imported.text));
    const RoomDoors doors = measureDoors(tiles.rows, tiles.tileWidth, tiles.tileHeight);
    for (const DoorMiss& miss : missedDoors(*options.config, listedPath, *roomKindNamed(*options.kind), doors)) {
        warnings.add(map.where, std::string("its ") + edgeName(miss.side) + " door at " +
                                    spanText(miss.side, miss.span) + " does not meet the " +
                                    edgeName(oppositeSide(miss.side)) + " door of " + roomsNamed(miss.rooms) +
                                    " that can lie " + besideWords(miss.side) + " in " + *options.config +
                                    ": the openings do not overlap");
    }
}

// Reads the map, builds the room in memory, prepares the change to the configuration, writes
// everything, and then removes sheets no longer used. Whatever may refuse the input belongs before
// writeRoom.
int runImport(const Options& options, std::ostream& out, std::ostream& err, bool colour) {
    const std::string roomPath = options.out.value_or(defaultRoomPath(options.input));
    // "rooms/a.json" gives "rooms/sheets"; the default follows --out, not the map.
    const std::string sheetsDir = options.sheets.value_or((fs::path(roomPath).parent_path() / "sheets").string());
    // Outside the try block, like the check of the paths below, so that a bad weight is reported
    // as a usage error.
    const std::optional<double> weight = parseWeight(options.weight);
    if (samePath(roomPath, options.input)) throw UsageError("--out names the map itself");
    Warnings warnings;
    // Empties the list after printing, so that a later call, as from a handler below, does not
    // print the same warnings again.
    const auto flushWarnings = [&]() {
        for (const Finding& warning : warnings.list) printDiagnostic(err, warning, colour);
        warnings.list.clear();
    };
    try {
        const TiledMap map = readMap(options.input, warnings);
        refuseWritingOverInputs(roomPath, map, options.config);
        const ImportedRoom imported = buildRoom(map, sheetsDir, warnings, options.round);
        for (const RoomSheet& sheet : imported.sheets) {
            // Sheets not marked for writing are left alone by this test, since the import does not
            // touch their files.
            if (sheet.write) refuseWritingOverInputs(sheet.path, map, options.config, "sheet");
        }
        // The configuration is read, locked and edited before anything is written, so that one it
        // cannot take refuses the import with nothing written.
        std::optional<ConfigEdit> edit;
        ConfigChange change;
        if (options.config) {
            edit.emplace(*options.config);
            // The room's size in pixels: 20 x 15 tiles of 16 x 16 give 320 x 240.
            const std::pair<int, int> size{map.width * map.tileWidth, map.height * map.tileHeight};
            const std::optional<std::pair<int, int>> listed = listedRoomPixelSize(*options.config);
            // No size to compare with means no warning. A different size only warns, and the room
            // is still listed.
            if (listed && *listed != size) {
                warnings.add(map.where, "this room is " + std::to_string(size.first) + " x " +
                                            std::to_string(size.second) + " pixels, the rooms of " + *options.config +
                                            " are " + std::to_string(listed->first) + " x " +
                                            std::to_string(listed->second) +
                                            ": in one dungeon they overlap or leave gaps");
            }
            warnOfMissedDoors(imported, map, options, roomRelative(roomPath), warnings);
            // Changes the configuration in memory only; the file is written below through
            // edit->output().
            change = edit->addRoom(*roomKindNamed(*options.kind), roomRelative(roomPath),
                                   exitNumbers(imported.exitMask), weight);
            // Not refused: a room without doors may be meant, but it is listed with no exits, so
            // the user is told.
            if (imported.exitMask == 0) {
                warnings.add(map.where, "the room has no doors (no \"exit\" on a tile or object): listed in " +
                                            *options.config +
                                            " with exits [0, 0, 0, 0], the dungeon never "
                                            "leads into it");
            }
            if (!change.alsoListedAs.empty()) {
                warnings.add(SourcePos{*options.config, 0, 0}, "the room is listed as " + change.alsoListedAs +
                                                                   " too, which is kept: remove that "
                                                                   "entry if the room is to be of the kind " +
                                                                   *options.kind + " only");
            }
        }
        // The handlers print the warnings only on failure, so the way to success has to do it
        // here.
        flushWarnings();
        // Must come before writeRoom, which replaces the room file; afterwards the names of its
        // former sheets could no longer be read.
        const std::vector<std::string> sheetsBefore = sheetsNamedBy(roomPath);
        // The configuration is written with the room and its sheets, all or none of them.
        std::vector<fileWrite::Output> alongside;
        if (edit) alongside.push_back(edit->output());
        writeRoom(imported, roomPath, alongside);
        int written = 0;
        // Counts only the sheets this import writes; those it takes over as they are do not show
        // as new.
        for (const RoomSheet& sheet : imported.sheets) written += sheet.write ? 1 : 0;
        out << "imported " << printable(options.input) << " -> " << printable(roomPath) << " (" << written
            << " new sheet" << (written == 1 ? "" : "s") << ")\n";
        out << "doors: " << describeMask(imported.exitMask) << "\n";
        // Done only after the write has succeeded. Had it come earlier and the write failed, the
        // room left on disk would name sheets that are gone.
        for (const std::string& sheet : removeLeftSheets(sheetsBefore, roomPath, sheetsDir)) {
            out << "removed " << printable(sheet) << ", a sheet this room no longer uses and no other room names\n";
        }
        if (edit) {
            out << (change.added ? "added to " : "updated in ") << printable(*options.config) << " ("
                << roomListKey(*roomKindNamed(*options.kind)) << ")\n";
        }
    } catch (const Refusal& refusal) {
        flushWarnings();
        printDiagnostic(err, findingAt(Severity::Error, refusal.where, refusal.what()), colour);
        // NotWritten is a kind of Refusal, so one handler serves both and the cast picks the
        // status: output that could not be written, or input that was refused.
        return dynamic_cast<const NotWritten*>(&refusal) != nullptr ? kNotWritten : kRefused;
    } catch (const std::exception& error) {
        // What no check above foresaw still refuses the import, and says so.
        flushWarnings();
        // Such an exception carries no place, so the finding names the input file with 0 for line
        // and column.
        printDiagnostic(err,
                        findingAt(Severity::Error, SourcePos{options.input, 0, 0},
                                  std::string("cannot be imported: ") + error.what()),
                        colour);
        return kRefused;
    }
    return kDone;
}

// The folder the tool was called from: the launcher of an installed tool, which runs it in the data
// folder, names it in CAIRNHOLT_CALLER_DIR.
fs::path callingFolder() {
    const char* caller = std::getenv("CAIRNHOLT_CALLER_DIR");
    // A relative path is ignored, since it would be resolved against the folder the tool now runs
    // in and not against the caller's.
    if (caller != nullptr && fs::path(caller).is_absolute()) return fs::path(caller);
    return fs::current_path();
}

// Raises Refusal where the map cannot or must not be written at mapPath.
void checkMapTarget(const std::string& mapPath, bool force) {
    // Made absolute first because a bare "a.tmx" has an empty parent path.
    const fs::path folder = fs::absolute(mapPath).parent_path();
    std::error_code error;
    // A folder that does not exist passes, as runExport makes it later.
    if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
        throw Refusal(SourcePos{mapPath, 0, 0},
                      "cannot write the map: \"" + printable(folder.string()) + "\" is not a folder");
    }
    // symlink_status looks at the link itself, so a link whose target is missing still counts as
    // an existing file. With --force the file is not examined at all.
    if (fs::exists(fs::symlink_status(mapPath, error)) && !force && !writtenByExport(mapPath)) {
        throw Refusal(SourcePos{mapPath, 0, 0},
                      "this file exists and is not a map that export wrote (or it was changed since): it is kept; "
                      "name another with --out, or give --force to replace it");
    }
}

// Checks the target, builds the map and tilesets with exportRoom, checks them against the inputs,
// and only then makes folders and writes.
int runExport(const Options& options, std::ostream& out, std::ostream& err, bool colour) {
    const std::string extension = options.tmj ? ".tmj" : ".tmx";
    // The extension is appended to the stem, not swapped in, so a name with two dots keeps its
    // first part: "a.room.json" gives "a.room.tmx".
    const std::string mapPath =
        options.out.value_or((callingFolder() / fs::path(options.input).stem()).string() + extension);
    if (samePath(mapPath, options.input)) throw UsageError("--out names the room itself");
    // Either the option or the name is enough for JSON. With --tmj the format is JSON even if
    // --out ends in ".tmx".
    const MapFormat format = options.tmj || fs::path(mapPath).extension() == ".tmj" ? MapFormat::Tmj : MapFormat::Tmx;
    Warnings warnings;
    const auto flushWarnings = [&]() {
        for (const Finding& warning : warnings.list) printDiagnostic(err, warning, colour);
        warnings.list.clear();
    };
    try {
        checkMapTarget(mapPath, options.force);
        const ExportedMap exported = exportRoom(options.input, mapPath, format, warnings);
        flushWarnings();
        // Comes after exportRoom because only its result tells which files were read and which
        // tilesets will be written, and before the folders so that a refusal makes none.
        refuseWritingOverInputs(exported);
        // The map's folder is made as `mkdir -p` makes it, and taken back if the map is not written.
        const MadeFolders folders = makeFoldersFor(mapPath);
        if (!folders.problem.empty())
            throw Refusal(SourcePos{mapPath, 0, 0}, "cannot write the map: " + folders.problem);
        try {
            writeExport(exported);
        } catch (...) {
            // Catches everything only to take the new folders back; the exception goes on to the
            // handlers below, which choose message and status.
            removeMadeFolders(folders);
            throw;
        }
        for (const std::string& folder : folders.made) out << "made the folder " << printable(folder) << "\n";
        out << "exported " << printable(options.input) << " -> " << printable(mapPath) << "\n";
        for (const ExportedFile& tileset : exported.tilesets)
            out << "wrote tileset " << printable(tileset.path) << "\n";
        if (!exported.sharedTilesets.empty()) {
            // Names the folder of the first shared file for all of them, as tileset files lie
            // beside the map.
            out << "shares " << exported.sharedTilesets.size() << " tileset file"
                << (exported.sharedTilesets.size() == 1 ? "" : "s") << " already in "
                << printable(fs::path(exported.sharedTilesets.front()).parent_path().string()) << "\n";
        }
        // Names only the first sheet and counts the rest: three sheets give "3 sheets of several
        // cells show", the first name, then "and 2 more".
        if (const std::size_t count = exported.firstCellSheets.size(); count > 0) {
            out << count << " sheet" << (count == 1 ? "" : "s") << " of several cells show" << (count == 1 ? "s" : "")
                << " only the first cell in Tiled (the game draws a random one, "
                << "as \"variants\" says): " << printable(exported.firstCellSheets.front())
                << (count > 1 ? " and " + std::to_string(count - 1) + " more" : std::string()) << "\n";
        }
    } catch (const Refusal& refusal) {
        flushWarnings();
        printDiagnostic(err, findingAt(Severity::Error, refusal.where, refusal.what()), colour);
        // The same split of statuses as in runImport.
        return dynamic_cast<const NotWritten*>(&refusal) != nullptr ? kNotWritten : kRefused;
    } catch (const std::exception& error) {
        flushWarnings();
        printDiagnostic(err,
                        findingAt(Severity::Error, SourcePos{options.input, 0, 0},
                                  std::string("cannot be exported: ") + error.what()),
                        colour);
        return kRefused;
    }
    return kDone;
}

}  // namespace

// Help and version are looked for before anything is parsed, so "import --help" works without a
// map, and they win even where they stand as another option's value. Returns the exit status.
int runTiledTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool colour,
                 const std::string& program) {
    const std::string name = printable(program);
    for (const std::string& argument : arguments) {
        // What follows "--" is a file name, even if it reads "--help".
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
        // The message may repeat what the user typed, so it goes through printable before it
        // reaches the terminal.
        err << name << ": " << printable(error.what()) << "\n" << usage(name);
        return kUsageError;
    }
}

}  // namespace tiled
