#include "check/checker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include <raylib.h>

#include "core/colorTerm.h"
#include "dungeon/doors.h"
#include "dungeon/matrixCase.h"

namespace {

constexpr const char* kUsage =
    "usage: cairnholt_check [CONFIG...]\n"
    "Checks dungeon configurations and the room files and sprite sheets they use, from the working\n"
    "directory. With no CONFIG it checks both shipped configurations. A configuration with room lists\n"
    "is checked as cairnholt reads it, one with only size bounds as cairnholt_fixed reads it.\n"
    "Exit status: 0 no error, 1 some error, 2 a configuration cannot be read.\n";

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
    if (report.mode == ReadMode::Catalogue) {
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

void printCoverage(const ConfigReport& report, std::ostream& out) {
    const std::size_t cellWidth = report.mode == ReadMode::Catalogue ? 20 : 12;
    out << "  " << padded("doors", kDoorsColumn) << rightAligned("mask", kMaskColumn) << "  ";
    for (const char* heading : kRoomKindNames) out << padded(heading, cellWidth);
    out << (report.mode == ReadMode::Catalogue ? "(room file)" : "(entries / sum of weights)") << "\n";
    for (int mask = 1; mask < kMaskCount; ++mask) {
        out << "  " << padded(doorColumns(mask), kDoorsColumn)
            << rightAligned(std::to_string(mask), kMaskColumn) << "  ";
        for (int kind = 0; kind < kRoomKindCount; ++kind) {
            const auto [text, colour] = cellText(report, report.coverage[kind][mask]);
            const std::string shown = kind < 2 ? padded(text, cellWidth) : text;
            if (colour != nullptr) {
                out << colour << shown << ColorTerm::Reset;
            } else {
                out << shown;
            }
        }
        out << "\n";
    }
    out << "  " << ColorTerm::Dim << "- or dim: no room of that kind can have those doors" << ColorTerm::Reset
        << "; " << ColorTerm::Red << "red: " << (report.mode == ReadMode::Catalogue ? "" : "the error room, ")
        << "no room file that loads" << ColorTerm::Reset << "\n";
}

std::string boundsText(const ConfigReport& report) {
    if (!report.bounds) return "size bounds unusable";
    return "grid sides " + std::to_string(report.bounds->minSize) + " to " +
           std::to_string(report.bounds->maxSize);
}

}  // namespace

void printReport(const ConfigReport& report, std::ostream& out) {
    out << ColorTerm::Blue << "[CHECK] " << report.path;
    if (report.readable) {
        out << (report.mode == ReadMode::Tables ? " as cairnholt reads it (room tables, "
                                                : " as cairnholt_fixed reads it (fixed catalogue, ")
            << boundsText(report) << ")";
    }
    out << ColorTerm::Reset << "\n";
    if (report.readable) printCoverage(report, out);
    for (const Finding& finding : report.findings) {
        const bool error = finding.severity == Severity::Error;
        out << (error ? ColorTerm::Red : ColorTerm::Yellow) << (error ? "error   " : "warning ")
            << finding.subject << ": " << finding.message << ColorTerm::Reset << "\n";
    }
    const int errors = report.count(Severity::Error);
    const int warnings = report.count(Severity::Warning);
    const char* colour = errors > 0 ? ColorTerm::Red : warnings > 0 ? ColorTerm::Yellow : ColorTerm::Green;
    out << colour << "[CHECK] " << report.path << ": ";
    if (!report.readable) {
        out << "cannot be read";
    } else {
        out << report.roomFiles << " room files and " << report.sheets << " sprite sheets checked, " << errors
            << (errors == 1 ? " error, " : " errors, ") << warnings
            << (warnings == 1 ? " warning" : " warnings");
    }
    out << ColorTerm::Reset << std::endl;
}

int runChecker(const std::vector<std::string>& arguments, std::ostream& out) {
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--help") {
            out << kUsage;
            return 0;
        }
        if (argument.size() > 1 && argument[0] == '-') {
            out << ColorTerm::Red << "unknown option " << argument << ColorTerm::Reset << "\n" << kUsage;
            return 2;
        }
    }
    SetTraceLogLevel(LOG_NONE);
    const std::vector<std::string> paths =
        arguments.empty() ? std::vector<std::string>{kMainConfigPath, kFixedConfigPath} : arguments;
    int status = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) out << "\n";
        const ConfigReport report = checkConfiguration(paths[i]);
        printReport(report, out);
        status = std::max(status, report.exitStatus());
    }
    return status;
}
