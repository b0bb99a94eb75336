// What the authoring tools report: one finding per fault, an error when the data breaks a dungeon
// or cannot be used, a warning when something is written that the programs ignore or change. Both
// tools print them in the compilers' form "file:line:column: error|warning: message".
#pragma once

#include <string>
#include <string_view>
#include <vector>

enum class Severity { Warning, Error };

// A line and a column in a file, both from 1 (the column counts characters, as editors do); 0 where
// not known.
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

// "file:line:column: error: message [subject]" (the column left out where it is 0, the place where
// the line is). A finding about no file is named by `program` when that is given. With colour, the
// severity is bold red or magenta. The texts come from files read: control characters are escaped.
std::string formatFinding(const Finding& finding, bool colour, std::string_view program = "");
