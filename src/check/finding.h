// What the room-data checker reports: one finding per fault, an error when the data breaks a
// dungeon, a warning when something is written that the programs ignore.
#pragma once

#include <string>
#include <vector>

enum class Severity { Warning, Error };

struct Finding {
    Severity severity = Severity::Error;
    std::string subject;  // the file or configuration entry the finding is about
    std::string message;
};

using Findings = std::vector<Finding>;

inline void addError(Findings& findings, std::string subject, std::string message) {
    findings.push_back(Finding{Severity::Error, std::move(subject), std::move(message)});
}

inline void addWarning(Findings& findings, std::string subject, std::string message) {
    findings.push_back(Finding{Severity::Warning, std::move(subject), std::move(message)});
}
