// What the room-data checker reports: one finding per fault, an error when the data breaks a
// dungeon, a warning when something is written that the programs ignore.
#pragma once

#include <string>
#include <vector>

enum class Severity { Warning, Error };

// A line and a column in a file, both from 1 (the column counts bytes); 0 where not known.
struct SourcePlace {
    int line = 0;
    int column = 0;
};

struct Finding {
    Severity severity = Severity::Error;
    std::string file;  // the data file the finding is about, if it is about one
    int line = 0;      // where in the file, from 1; 0 for the file as a whole
    int column = 0;
    std::string subject;  // the key path or thing the finding is about, if any
    std::string message;
};

using Findings = std::vector<Finding>;

// A finding about a whole file, or (with an empty file) about no one place.
inline void addError(Findings& findings, std::string file, std::string message) {
    findings.push_back(Finding{Severity::Error, std::move(file), 0, 0, "", std::move(message)});
}

inline void addWarning(Findings& findings, std::string file, std::string message) {
    findings.push_back(Finding{Severity::Warning, std::move(file), 0, 0, "", std::move(message)});
}

inline void addAt(Findings& findings, Severity severity, std::string file, SourcePlace place, std::string subject,
                  std::string message) {
    findings.push_back(
        Finding{severity, std::move(file), place.line, place.column, std::move(subject), std::move(message)});
}
