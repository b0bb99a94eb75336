#include "check/checker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "check/fileKind.h"
#include "check/pictures.h"
#include "check/roomFileCheck.h"
#include "check/sampler.h"
#include "check/scaffold.h"
#include "core/colorTerm.h"
#include "core/dataPaths.h"
#include "core/fileWrite.h"
#include "core/printable.h"
#include "core/sourceDocument.h"
#include "core/version.h"
#include "core/wording.h"
#include "core/workCrew.h"
#include "dungeon/doors.h"
#include "dungeon/matrixCase.h"

using nlohmann::json;

namespace {

// The usage lines, under the name the checker was called by.
std::string usageLines(const std::string& program) {
    return "usage: " + program +
           " [--format text|json] [--sample N] [--render OUT.png [--neighbours|--dungeon]] [--seed S]\n" +
           std::string(program.size() + 8, ' ') + "[--] [CONFIG...|ROOM.json [CONFIG...]]\n" + "       " + program +
           " --new-room ROOM.json --doors URDL [--like EXISTING.json] [--force] [CONFIG...]\n" + "       " + program +
           " --coverage CONFIG [--format text|json]\n" + "       " + program + " --help|--version\n";
}

constexpr const char* kUsage =
    "Checks dungeon configurations and the room files and sprite sheets they use, from the working\n"
    "directory. With no CONFIG it checks both shipped configurations. A configuration with room lists\n"
    "is checked as cairnholt reads it, one with only size bounds as cairnholt_fixed reads it. Given a\n"
    "ROOM.json, it reports only what concerns that room: its own file's findings and those of the\n"
    "configurations (both shipped ones by default) that name it, or the room on its own where none\n"
    "lists it.\n"
    "  --format json   print the findings as JSON (for editors) instead of text\n"
    "  --sample N      also lay out N dungeons as the game would and show the room file of every\n"
    "                  cell, and per room file the share of dungeons it appears in\n"
    "  --render OUT.png  also draw a contact sheet of the configurations' rooms by kind and doors,\n"
    "                  each labelled with its share of its doors' weight; given a ROOM.json, draw\n"
    "                  that room at zoom 1 with its door tiles outlined\n"
    "  --neighbours    with --render ROOM.json: draw beside each door a room of the configurations\n"
    "                  (both shipped ones by default) that can lie there, the one that overlaps least\n"
    "  --dungeon       with --render: draw the whole dungeon of the seed of the (first) configuration\n"
    "                  as the game's overview shows it at zoom 1\n"
    "  --seed S        the seed of the sample and of the pictures (default: drawn, and printed); a\n"
    "                  room's picture equals the game's drawing of it at zoom 1 with this seed, and\n"
    "                  the sample's first dungeon is the game's with this seed (the next, the next seed)\n"
    "  --new-room ROOM.json  write a new room there: walls, a floor of the shipped sheets and door\n"
    "                  tiles on the sides --doors names (U up, R right, D down, L left) at the span\n"
    "                  most rooms of the configurations (both shipped ones by default) have, in the\n"
    "                  size most of them have; it prints the entry that lists it in a configuration\n"
    "  --like EXISTING.json  with --new-room: take the size, the sheets and the door spans from that room\n"
    "  --force         with --new-room: replace a file already there (never the --like room); without\n"
    "                  it an existing file is left alone and the room is not written\n"
    "  --coverage CONFIG  list the room kinds and door masks a dungeon of CONFIG asks for that have no\n"
    "                  room yet, each with the --new-room command that writes one (status 1 if any)\n"
    "  --              ends the options: every argument after it is a configuration\n"
    "  --help          show this help;  --version  show the version\n"
    "Colours only on a terminal, and never when NO_COLOR is set or TERM is dumb.\n"
    "Exit status: 0 no error, 1 some error (--coverage: some mask has no room), 2 a configuration\n"
    "cannot be read, a file cannot be written (--new-room: one is already there) or a usage error.\n";

// Escapes that print nothing when colours are off.
struct Palette {
    bool on = false;
    const char* operator()(const char* code) const { return on ? code : ""; }
};

constexpr int kDoorsColumn = 7;
constexpr int kMaskColumn = 4;

std::string weightText(float weight) {
    std::ostringstream text;
    if (weight == std::floor(weight) && std::fabs(weight) < 1e9f) {
        text << static_cast<long long>(weight);
    } else {
        text << std::setprecision(3) << weight;
    }
    return text.str();
}

// The visible text of a coverage cell and its colour (null for plain).
std::pair<std::string, const char*> cellText(const ConfigReport& report, const CoverageCell& cell) {
    if (report.mode == RoomSource::Catalogue) {
        std::string name = std::filesystem::path(cell.file).stem().string();
        if (cell.broken) return {name, ColorTerm::Red};
        return {name, cell.asked ? nullptr : ColorTerm::Dim};
    }
    if (cell.entries == 0) {
        if (cell.asked) return {"Error.json", ColorTerm::Red};
        return {"-", ColorTerm::Dim};
    }
    const std::string text = std::to_string(cell.entries) + " / " + weightText(cell.weight);
    if (!cell.asked) return {text, ColorTerm::Yellow};
    if (cell.weight == 0.0f || cell.broken) return {text, ColorTerm::Red};
    return {text, nullptr};
}

std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string rightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

void printCoverage(const ConfigReport& report, std::ostream& out, Palette paint) {
    const std::size_t cellWidth = report.mode == RoomSource::Catalogue ? 20 : 12;
    out << "  " << padded("doors", kDoorsColumn) << rightAligned("mask", kMaskColumn) << "  ";
    for (const char* heading : kRoomKindNames) out << padded(heading, cellWidth);
    out << (report.mode == RoomSource::Catalogue ? "(room file)" : "(entries / sum of weights)") << "\n";
    for (int mask = 1; mask < kMaskCount; ++mask) {
        out << "  " << padded(doorColumns(mask), kDoorsColumn) << rightAligned(std::to_string(mask), kMaskColumn)
            << "  ";
        for (int kind = 0; kind < kRoomKindCount; ++kind) {
            const auto [cell, colour] = cellText(report, report.coverage[kind][mask]);
            const std::string text = printable(cell);
            const std::string shown = kind < 2 ? padded(text, cellWidth) : text;
            if (colour != nullptr) {
                out << paint(colour) << shown << paint(ColorTerm::Reset);
            } else {
                out << shown;
            }
        }
        out << "\n";
    }
    out << "  " << paint(ColorTerm::Dim) << "- or dim: no room of that kind can have those doors"
        << paint(ColorTerm::Reset) << "; " << paint(ColorTerm::Red)
        << "red: " << (report.mode == RoomSource::Catalogue ? "" : "the error room, ") << "no room file that loads"
        << paint(ColorTerm::Reset) << "\n";
}

std::string boundsText(const ConfigReport& report) {
    if (!report.bounds) return "size bounds unusable";
    return "grid sides " + std::to_string(report.bounds->minSize) + " to " + std::to_string(report.bounds->maxSize);
}

// "file:line:column: error: message [key path]", as compilers and linters print.
void printFinding(const Finding& finding, std::ostream& out, Palette paint) {
    out << formatFinding(finding, paint.on) << "\n";
}

json findingJson(const Finding& finding) {
    json item = {{"severity", finding.severity == Severity::Error ? "error" : "warning"},
                 {"file", finding.file},
                 {"message", finding.message}};
    if (finding.line > 0) {
        item["line"] = finding.line;
        item["column"] = finding.column;
    }
    if (!finding.subject.empty()) item["keyPath"] = finding.subject;
    return item;
}

json reportJson(const ConfigReport& report) {
    json item = {{"path", report.path},
                 {"readable", report.readable},
                 {"errors", report.count(Severity::Error)},
                 {"warnings", report.count(Severity::Warning)},
                 {"findings", json::array()}};
    if (report.readable) {
        item["readAs"] = report.mode == RoomSource::Tables ? "cairnholt" : "cairnholt_fixed";
        item["roomFiles"] = report.roomFiles;
        item["sheets"] = report.sheets;
    }
    for (const Finding& finding : report.findings) item["findings"].push_back(findingJson(finding));
    return item;
}

void printDungeon(const SampledDungeon& dungeon, int number, std::ostream& out) {
    out << "dungeon " << number << " (seed " << dungeon.seed << "): " << dungeon.width << " × " << dungeon.height
        << ", " << dungeon.rooms.size() << " rooms\n";
    std::istringstream layout(dungeon.layout);
    for (std::string line; std::getline(layout, line);) out << "  " << line << "\n";
    for (const SampledRoom& room : dungeon.rooms) {
        out << "  (" << room.x << ", " << room.y << ") " << padded(kRoomKindNames[room.roomType], 7)
            << doorColumns(room.mask) << "  " << printable(room.path) << "\n";
    }
}

// The sample as text, each dungeon printed as soon as it is built.
void printSample(const std::string& configPath, int count, unsigned seed, std::ostream& out, Palette paint) {
    out << paint(ColorTerm::Blue) << "[SAMPLE] " << printable(configPath) << ": " << count
        << (count == 1 ? " dungeon" : " dungeons") << ", seed " << seed << paint(ColorTerm::Reset) << "\n";
    const Sample sample = sampleDungeons(configPath, count, seed, [&](const SampledDungeon& dungeon, int index) {
        printDungeon(dungeon, index + 1, out);
    });
    if (!sample.failure.empty()) {
        out << paint(ColorTerm::Red) << "[SAMPLE] " << printable(sample.failure) << paint(ColorTerm::Reset) << "\n";
        return;
    }
    out << "share of dungeons in which each room file appears:\n";
    for (const RoomShare& share : sample.shares) {
        std::ostringstream percent;
        percent << std::fixed << std::setprecision(1) << 100.0 * share.dungeons / std::max(1, count) << "%";
        const char* colour = share.dungeons == 0 ? ColorTerm::Yellow : nullptr;
        out << "  " << (colour ? paint(colour) : "") << rightAligned(percent.str(), 6) << "  " << printable(share.path)
            << (share.dungeons == 0 ? "  (never)" : "") << (colour ? paint(ColorTerm::Reset) : "") << "\n";
    }
}

// JSON text of a value, every line after the first indented by `indent` spaces.
std::string jsonText(const json& value, int indent) {
    const std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
    std::string shifted;
    for (const char c : text) {
        shifted += c;
        if (c == '\n') shifted += std::string(static_cast<std::size_t>(indent), ' ');
    }
    return shifted;
}

// The sample as the value of a report's "sample", each dungeon written as soon as it is built.
void printSampleJson(const std::string& configPath, int count, unsigned seed, std::ostream& out) {
    constexpr int kIndent = 6;
    out << "{\n"
        << std::string(kIndent + 2, ' ') << "\"seed\": " << seed << ",\n"
        << std::string(kIndent + 2, ' ') << "\"dungeons\": [";
    const Sample sample = sampleDungeons(configPath, count, seed, [&](const SampledDungeon& dungeon, int index) {
        json rooms = json::array();
        for (const SampledRoom& room : dungeon.rooms) {
            rooms.push_back({{"x", room.x},
                             {"y", room.y},
                             {"kind", kRoomKindNames[room.roomType]},
                             {"mask", room.mask},
                             {"path", room.path}});
        }
        const json item{{"seed", dungeon.seed}, {"width", dungeon.width}, {"height", dungeon.height}, {"rooms", rooms}};
        out << (index == 0 ? "\n" : ",\n") << std::string(kIndent + 4, ' ') << jsonText(item, kIndent + 4);
    });
    out << (count > 0 && sample.failure.empty() ? "\n" + std::string(kIndent + 2, ' ') : "") << "],\n";
    json shares = json::array();
    for (const RoomShare& share : sample.shares) {
        shares.push_back({{"path", share.path},
                          {"dungeons", share.dungeons},
                          {"share", static_cast<double>(share.dungeons) / std::max(1, count)}});
    }
    if (!sample.failure.empty()) {
        out << std::string(kIndent + 2, ' ') << "\"failure\": " << jsonText(json(sample.failure), kIndent + 2) << ",\n";
    }
    out << std::string(kIndent + 2, ' ') << "\"shares\": " << jsonText(shares, kIndent + 2) << "\n"
        << std::string(kIndent, ' ') << "}";
}

// --- What concerns one room ---

// A path compared with others whatever way it is written: absolute, with no "." or "..".
std::filesystem::path comparable(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::absolute(path, ignored).lexically_normal();
}

// Whether `text` names `name` as a whole: not as the end of a longer file name ("BigHall_R.json"
// for "Hall_R.json") nor as the start of one.
bool namesWhole(const std::string& text, const std::string& name) {
    const auto partOfName = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.' || c == '/';
    };
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool startsClean = at == 0 || !partOfName(text[at - 1]);
        const std::size_t after = at + name.size();
        // A full stop after the name ends a sentence, not the name.
        const bool endsClean = after == text.size() || !partOfName(text[after]) ||
                               (text[after] == '.' && (after + 1 == text.size() || text[after + 1] == ' '));
        if (startsClean && endsClean) return true;
    }
    return false;
}

// The room a --render of one room is about: the paths the configurations write it as, and its own.
struct RoomInQuestion {
    std::string path;                 // as given
    std::filesystem::path place;      // comparable
    std::set<std::string> writtenAs;  // path as given and as each configuration lists it
    std::string fileName;
};

RoomInQuestion roomInQuestion(const std::string& path, const ConfigReport& report) {
    RoomInQuestion room{path, comparable(path), {path}, std::filesystem::path(path).filename().string()};
    for (const ListedRoom& listed : report.rooms) {
        if (comparable(listed.path) == room.place) room.writtenAs.insert(listed.path);
    }
    return room;
}

// A finding concerns the room when it is about the room's own file, or names the room: by its path
// (a configuration's entry) or by its file name (the rooms a door of another room misses).
bool concernsRoom(const Finding& finding, const RoomInQuestion& room) {
    if (!finding.file.empty() && comparable(finding.file) == room.place) return true;
    for (const std::string& path : room.writtenAs) {
        if (finding.message.find("\"" + path + "\"") != std::string::npos) return true;
    }
    return namesWhole(finding.message, room.fileName);
}

// The report cut to what concerns the room; a configuration that cannot be read keeps its findings,
// as they concern every room.
ConfigReport concerningRoom(const ConfigReport& report, const RoomInQuestion& room) {
    ConfigReport cut = report;
    if (!report.readable) return cut;
    cut.findings.clear();
    for (const Finding& finding : report.findings) {
        if (concernsRoom(finding, room)) cut.findings.push_back(finding);
    }
    return cut;
}

// "a middle room with doors right and left (weight 3)", for each place the configuration lists it.
std::vector<std::string> listingsOf(const ConfigReport& report, const RoomInQuestion& room) {
    std::vector<std::string> listings;
    for (const ListedRoom& listed : report.rooms) {
        if (comparable(listed.path) != room.place) continue;
        std::string listing =
            std::string("a ") + kRoomKindNames[listed.kind] + " room with doors " + describeDoors(exitsOf(listed.mask));
        if (report.mode == RoomSource::Tables) listing += " (weight " + weightText(listed.weight) + ")";
        listings.push_back(listing);
    }
    return listings;
}

std::string countsText(int errors, int warnings) {
    return std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
           (warnings == 1 ? " warning" : " warnings");
}

// A configuration's report as far as it concerns the room: where it lists the room, the findings
// about it or naming it, and their count.
void printRoomReport(const ConfigReport& cut, const RoomInQuestion& room, std::ostream& out, Palette paint) {
    if (!cut.readable) {
        printReport(cut, out, ReportStyle{paint.on});
        return;
    }
    const std::vector<std::string> listings = listingsOf(cut, room);
    out << paint(ColorTerm::Blue) << "[CHECK] " << printable(room.path) << " in " << printable(cut.path) << ": ";
    if (listings.empty()) {
        out << "not listed there";
    } else {
        out << "listed as ";
        for (std::size_t i = 0; i < listings.size(); ++i) out << (i == 0 ? "" : "; ") << listings[i];
    }
    out << paint(ColorTerm::Reset) << "\n";
    for (const Finding& finding : cut.findings) printFinding(finding, out, paint);
    const int errors = cut.count(Severity::Error);
    const int warnings = cut.count(Severity::Warning);
    if (listings.empty() && errors + warnings == 0) return;
    const char* colour = errors > 0 ? ColorTerm::Red : warnings > 0 ? ColorTerm::Yellow : ColorTerm::Green;
    out << paint(colour) << "[CHECK] " << printable(room.path) << " in " << printable(cut.path) << ": "
        << countsText(errors, warnings) << " about this room" << paint(ColorTerm::Reset) << "\n";
}

// A room that no configuration lists is checked as a file of its own: its doors then meet no
// neighbours and its size no other room.
Findings ownFindings(const std::string& path) {
    SheetProbe sheets;
    return checkRoomFile(path, sheets).findings;
}

// Every file the checks and the pictures read: the configurations, their rooms and sheets, the room
// to draw and its sheets, and what stands in for a room or a sheet that cannot be read.
std::vector<std::string> filesRead(const std::vector<ConfigReport>& reports, const std::optional<std::string>& room) {
    std::vector<std::string> files{kErrorRoomPath, kMissingTexturePath};
    for (const ConfigReport& report : reports)
        files.insert(files.end(), report.filesRead.begin(), report.filesRead.end());
    if (room) {
        SheetProbe sheets;
        files.push_back(*room);
        for (const SheetUse& use : checkRoomFile(*room, sheets).sheets) files.push_back(use.path);
    }
    return files;
}

// The file that --new-room would replace, where it is one the run reads: a configuration, a room
// one of them lists, the room --like names. Only a file that is there is looked for.
std::optional<std::string> newRoomInput(const NewRoomRequest& request) {
    std::error_code failed;
    if (!request.force || !std::filesystem::exists(request.path, failed)) return std::nullopt;
    // The room --like names is refused as such by writeNewRoom.
    if (request.like && fileWrite::sameFileAs(request.path, {*request.like})) return std::nullopt;
    std::vector<std::string> configs = request.configs;
    if (configs.empty()) configs = {kMainConfigPath, kFixedConfigPath};
    std::vector<ConfigReport> reports;
    for (const std::string& config : configs) reports.push_back(checkConfiguration(config));
    return fileWrite::sameFileAs(request.path, filesRead(reports, request.like));
}

// --- The data root ---
// The paths in room files and configurations are relative to the data root, the folder holding
// assets/mapData, as the game reads them from its working folder.

// The nearest folder at or above the (first) path's folder that holds assets/mapData, where it is
// not the working folder; nothing where there is none, or it is the working folder already.
std::optional<std::filesystem::path> differentDataRoot(const std::vector<std::string>& paths) {
    namespace fs = std::filesystem;
    std::error_code failed;
    const fs::path here = fs::current_path(failed);
    if (failed) return std::nullopt;
    for (const std::string& path : paths) {
        const fs::path absolute = fs::absolute(path, failed).lexically_normal();
        if (failed) continue;
        for (fs::path folder = absolute.parent_path(); !folder.empty(); folder = folder.parent_path()) {
            std::error_code missing;
            if (fs::is_directory(folder / "assets" / "mapData", missing)) {
                if (fs::equivalent(folder, here, missing)) return std::nullopt;
                return folder;
            }
            if (folder == folder.root_path()) break;
        }
    }
    return std::nullopt;
}

std::string absolutePath(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    return failed ? path : absolute.lexically_normal().string();
}

// The working folder moved to `folder` for one scope (when given), as the installed launcher runs
// the tool in the data root, and moved back at its end.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::optional<std::filesystem::path>& folder) {
        std::error_code failed;
        if (!folder) return;
        previous = std::filesystem::current_path(failed);
        if (!failed) std::filesystem::current_path(*folder, failed);
        if (failed) previous.clear();
    }
    ~WorkingFolder() {
        std::error_code failed;
        if (!previous.empty()) std::filesystem::current_path(previous, failed);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous;
};

// The parsed command line, or the reason it is refused.
struct Options {
    bool help = false;
    bool version = false;
    bool asJson = false;
    std::optional<int> sample;
    std::optional<unsigned> seed;
    std::optional<std::string> render;
    bool neighbours = false;
    bool dungeon = false;
    std::optional<std::string> newRoom;
    std::optional<std::string> doors;
    std::optional<std::string> like;
    bool force = false;
    std::optional<std::string> coverage;
    std::vector<std::string> configs;
    std::string error;
};

std::optional<long long> wholeNumber(const std::string& text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return std::stoll(text);
}

constexpr int kMaxSample = 100000;

// Why the scaffolding options do not go together with the others, or "".
std::string scaffoldingError(const Options& options) {
    const bool drawsOrSamples = options.render || options.sample || options.seed;
    if (options.newRoom) {
        if (!options.doors) return "--new-room needs --doors, the sides that have doors (for example --doors RL)";
        if (options.asJson) return "--new-room prints text only: give it without --format json";
        if (drawsOrSamples || options.coverage)
            return "--new-room writes a room: give it without --render, --sample, --seed and --coverage";
        return readDoorLetters(*options.doors).problem;
    }
    if (options.doors || options.like || options.force)
        return "--doors, --like and --force are only used with --new-room";
    if (options.coverage && (drawsOrSamples || !options.configs.empty()))
        return "--coverage lists what one configuration lacks: give it without --render, --sample, --seed and other "
               "configurations";
    return "";
}

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&](const std::string& name) -> std::optional<std::string> {
            const std::string prefix = name + "=";
            if (argument.rfind(prefix, 0) == 0) return argument.substr(prefix.size());
            if (i + 1 < arguments.size()) return arguments[++i];
            options.error = name + " needs a value";
            return std::nullopt;
        };
        auto named = [&](const std::string& name) { return argument == name || argument.rfind(name + "=", 0) == 0; };
        if (argument == "--") {
            options.configs.insert(options.configs.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   arguments.end());
            break;
        }
        if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (named("--format")) {
            const std::optional<std::string> format = value("--format");
            if (!format) break;
            if (*format != "text" && *format != "json") {
                options.error = "--format must be text or json, not " + *format;
                break;
            }
            options.asJson = *format == "json";
        } else if (named("--sample")) {
            const std::optional<std::string> text = value("--sample");
            if (!text) break;
            const std::optional<long long> count = wholeNumber(*text);
            if (!count || *count < 1 || *count > kMaxSample) {
                options.error =
                    "--sample must be a whole number from 1 to " + std::to_string(kMaxSample) + ", not " + *text;
                break;
            }
            options.sample = static_cast<int>(*count);
        } else if (named("--render")) {
            const std::optional<std::string> path = value("--render");
            if (!path) break;
            options.render = *path;
        } else if (argument == "--neighbours") {
            options.neighbours = true;
        } else if (argument == "--dungeon") {
            options.dungeon = true;
        } else if (named("--new-room")) {
            options.newRoom = value("--new-room");
            if (!options.newRoom) break;
        } else if (named("--doors")) {
            options.doors = value("--doors");
            if (!options.doors) break;
        } else if (named("--like")) {
            options.like = value("--like");
            if (!options.like) break;
        } else if (argument == "--force") {
            options.force = true;
        } else if (named("--coverage")) {
            options.coverage = value("--coverage");
            if (!options.coverage) break;
        } else if (named("--seed")) {
            const std::optional<std::string> text = value("--seed");
            if (!text) break;
            // Read as the games read it.
            const std::optional<DungeonSeed> seed = parseSeed(*text);
            if (!seed) {
                options.error = "--seed must be a whole number from 0 to 4294967295, not " + *text;
                break;
            }
            options.seed = seed->value;
        } else if (argument.size() > 1 && argument[0] == '-') {
            options.error = "unknown option " + argument;
            break;
        } else {
            options.configs.push_back(argument);
        }
    }
    if (options.error.empty() && options.seed && !options.sample && !options.render)
        options.error = "--seed is only used with --sample or --render";
    if (options.error.empty() && options.dungeon && !options.render)
        options.error = "--dungeon is only used with --render";
    if (options.error.empty() && options.dungeon && options.neighbours)
        options.error = "--dungeon and --neighbours draw different pictures: give one of them";
    if (options.error.empty() && options.neighbours && !options.render)
        options.error = "--neighbours is only used with --render";
    if (options.error.empty()) options.error = scaffoldingError(options);
    return options;
}

}  // namespace

unsigned checkerThreads() {
    constexpr long long kMostForTests = 64;
    if (const char* wanted = std::getenv("CAIRNHOLT_CHECK_THREADS"); wanted != nullptr) {
        const std::optional<long long> count = wholeNumber(wanted);
        if (count && *count >= 0 && *count <= kMostForTests) return static_cast<unsigned>(*count);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores <= 1 ? 0 : cores - 1;
}

void printReport(const ConfigReport& report, std::ostream& out, ReportStyle style) {
    const Palette paint{style.colour};
    out << paint(ColorTerm::Blue) << "[CHECK] " << printable(report.path);
    if (report.readable) {
        out << (report.mode == RoomSource::Tables ? " as cairnholt reads it (room tables, "
                                                  : " as cairnholt_fixed reads it (fixed catalogue, ")
            << boundsText(report) << ")";
    }
    out << paint(ColorTerm::Reset) << "\n";
    if (report.readable) printCoverage(report, out, paint);
    for (const Finding& finding : report.findings) printFinding(finding, out, paint);
    const int errors = report.count(Severity::Error);
    const int warnings = report.count(Severity::Warning);
    const char* colour = errors > 0 ? ColorTerm::Red : warnings > 0 ? ColorTerm::Yellow : ColorTerm::Green;
    out << paint(colour) << "[CHECK] " << printable(report.path) << ": ";
    if (report.isRoomFile) {
        out << "a room file, not a configuration";
    } else if (!report.readable) {
        out << "cannot be read";
    } else {
        out << report.roomFiles << " room files and " << report.sheets << " sprite sheets checked, " << errors
            << (errors == 1 ? " error, " : " errors, ") << warnings << (warnings == 1 ? " warning" : " warnings");
    }
    out << paint(ColorTerm::Reset) << std::endl;
}

int runChecker(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, ReportStyle style,
               const std::string& program) {
    const Options options = parseOptions(arguments);
    if (!options.error.empty()) {
        err << printable(program) << ": " << printable(options.error) << "\n"
            << usageLines(printable(program)) << "Run " << printable(program) << " --help for the options.\n";
        return 2;
    }
    if (options.help) {
        out << usageLines(printable(program)) << kUsage;
        return 0;
    }
    if (options.version) {
        out << printable(program) << " " << cairnholtVersion() << "\n";
        return 0;
    }
    // A picture that cannot be written at all is refused before the work.
    if (const std::string problem = options.render ? pictureTargetProblem(*options.render) : ""; !problem.empty()) {
        err << printable(program) << ": " << printable(cannotWrite(*options.render, problem)) << "\n";
        return 2;
    }
    if (options.newRoom) {
        NewRoomRequest request{*options.newRoom, readDoorLetters(*options.doors).mask, options.like, options.force,
                               options.configs};
        std::vector<std::string> candidates{request.path};
        candidates.insert(candidates.end(), request.configs.begin(), request.configs.end());
        const std::optional<std::filesystem::path> root = differentDataRoot(candidates);
        if (root) {
            request.path = absolutePath(request.path);
            if (request.like) request.like = absolutePath(*request.like);
            for (std::string& config : request.configs) config = absolutePath(config);
        }
        const WorkingFolder inRoot(root);
        if (const std::optional<std::string> input = newRoomInput(request)) {
            err << printable(program) << ": "
                << printable(cannotWrite(request.path, "this run reads it" +
                                                           (*input != request.path ? " as \"" + *input + "\"" : "") +
                                                           ": --force replaces an earlier room, never a file the new "
                                                           "one is made from"))
                << "\n";
            return 2;
        }
        return writeNewRoom(request, out, err, program);
    }
    if (options.coverage) {
        const std::optional<std::filesystem::path> root = differentDataRoot({*options.coverage});
        const std::string config = root ? absolutePath(*options.coverage) : *options.coverage;
        const WorkingFolder inRoot(root);
        return printCoverageGaps(config, options.asJson, out, program);
    }
    std::vector<std::string> paths = options.configs;
    // A room file among the arguments is the room in question (and the one --render draws), not a
    // configuration: only what concerns it is reported.
    // Each argument is read once: the document that tells a room from a configuration is the one
    // checked.
    std::optional<std::string> roomToDraw;
    std::vector<SourceDocument> documents;
    documents.reserve(paths.size());
    for (const std::string& path : paths) {
        SourceDocument document = readConfigurationDocument(path);
        if (!roomToDraw && document.parsed() && isRoomDocument(document.value)) {
            roomToDraw = path;
            continue;
        }
        documents.push_back(std::move(document));
    }
    if (roomToDraw) paths.erase(std::find(paths.begin(), paths.end(), *roomToDraw));
    if (paths.empty()) {
        paths = {kMainConfigPath, kFixedConfigPath};
        // A room drawn outside a data folder is checked on its own: the shipped configurations
        // missing there are no fault of it, nor of the picture.
        if (roomToDraw) {
            std::erase_if(paths, [](const std::string& path) {
                std::error_code failed;
                return !std::filesystem::exists(std::filesystem::symlink_status(path, failed));
            });
        }
    }
    const unsigned seed = options.seed ? *options.seed : std::random_device{}();
    int status = 0;
    std::vector<ConfigReport> checked;
    // The JSON document is written as it goes, so that a long sample is never held whole.
    if (options.asJson) out << "{\n  \"configurations\": [";
    bool roomListed = false;
    WorkCrew crew(checkerThreads());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const ConfigReport& report =
            checked.emplace_back(i < documents.size() ? checkConfiguration(paths[i], documents[i], crew)
                                                      : checkConfiguration(paths[i], crew));
        // For the picture of one room, only what concerns that room.
        std::optional<ConfigReport> cut;
        std::optional<RoomInQuestion> room;
        if (roomToDraw) {
            room = roomInQuestion(*roomToDraw, report);
            cut = concerningRoom(report, *room);
            roomListed = roomListed || !listingsOf(report, *room).empty();
        }
        const ConfigReport& shown = cut ? *cut : report;
        status = std::max(status, shown.exitStatus());
        if (options.asJson) {
            json reportItem = reportJson(shown);
            if (room) reportItem["listsRoom"] = !listingsOf(report, *room).empty();
            std::string item = jsonText(reportItem, 4);
            out << (i == 0 ? "\n    " : ",\n    ");
            if (!options.sample) {
                out << item;
                continue;
            }
            // The report's members, then "sample" as its last one.
            item.erase(item.find_last_not_of(" \n}") + 1);
            out << item << ",\n      \"sample\": ";
            printSampleJson(paths[i], *options.sample, seed, out);
            out << "\n    }";
            continue;
        }
        if (i > 0) out << "\n";
        if (room) {
            printRoomReport(shown, *room, out, Palette{style.colour});
        } else {
            printReport(report, out, style);
        }
        if (options.sample) {
            out << "\n";
            printSample(paths[i], *options.sample, seed, out, Palette{style.colour});
        }
    }
    // A room that no configuration lists is checked on its own.
    Findings unlisted;
    if (roomToDraw && !roomListed) {
        unlisted = ownFindings(*roomToDraw);
        const bool anyError = std::any_of(unlisted.begin(), unlisted.end(),
                                          [](const Finding& finding) { return finding.severity == Severity::Error; });
        if (anyError) status = std::max(status, 1);
        if (!options.asJson) {
            const Palette paint{style.colour};
            const int errors = static_cast<int>(std::count_if(
                unlisted.begin(), unlisted.end(), [](const Finding& f) { return f.severity == Severity::Error; }));
            out << "\n"
                << paint(ColorTerm::Blue) << "[CHECK] " << printable(*roomToDraw)
                << " on its own: no configuration checked lists it, so its doors and size are compared with no "
                   "other room"
                << paint(ColorTerm::Reset) << "\n";
            for (const Finding& finding : unlisted) printFinding(finding, out, paint);
            out << paint(errors > 0         ? ColorTerm::Red
                         : unlisted.empty() ? ColorTerm::Green
                                            : ColorTerm::Yellow)
                << "[CHECK] " << printable(*roomToDraw) << ": "
                << countsText(errors, static_cast<int>(unlisted.size()) - errors) << paint(ColorTerm::Reset) << "\n";
        }
    }
    PictureResult picture;
    const std::optional<std::string> input =
        options.render ? fileWrite::sameFileAs(*options.render, filesRead(checked, roomToDraw)) : std::nullopt;
    if (input) {
        picture.problem = cannotWrite(*options.render, "this check reads it" +
                                                           (*input != *options.render ? " as \"" + *input + "\"" : "") +
                                                           ": name another file for the picture");
        status = 2;
    } else if (options.render) {
        const PictureOptions pictureOptions{seed, options.neighbours};
        if (options.dungeon) {
            if (roomToDraw) {
                picture.problem = "--dungeon draws a configuration's dungeon, not the room " + *roomToDraw;
            } else {
                picture = writeDungeonPicture(paths.front(), DungeonSeed{seed}, *options.render);
            }
        } else {
            picture = roomToDraw ? writeOneRoomPicture(*roomToDraw, checked, pictureOptions, *options.render)
                                 : writeContactSheet(checked, pictureOptions, *options.render);
        }
        if (!picture.problem.empty()) status = 2;
    }
    if (options.asJson) {
        out << "\n  ]";
        if (roomToDraw && !roomListed) {
            json item{{"path", *roomToDraw}, {"findings", json::array()}};
            for (const Finding& finding : unlisted) item["findings"].push_back(findingJson(finding));
            out << ",\n  \"unlistedRoom\": " << jsonText(item, 2);
        }
        if (options.render) {
            json item{{"path", *options.render}, {"seed", seed}, {"written", picture.problem.empty()}};
            if (!picture.problem.empty()) item["problem"] = picture.problem;
            if (!picture.notes.empty()) item["notes"] = picture.notes;
            out << ",\n  \"picture\": " << jsonText(item, 2);
        }
        out << "\n}\n";
    } else if (options.render) {
        const Palette paint{style.colour};
        out << "\n";
        for (const std::string& note : picture.notes) {
            out << paint(ColorTerm::Yellow) << "[RENDER] " << printable(note) << paint(ColorTerm::Reset) << "\n";
        }
        out << paint(picture.problem.empty() ? ColorTerm::Green : ColorTerm::Red) << "[RENDER] "
            << printable(picture.problem.empty() ? "wrote " + *options.render + " (seed " + std::to_string(seed) + ")"
                                                 : picture.problem)
            << paint(ColorTerm::Reset) << "\n";
    }
    return status;
}
