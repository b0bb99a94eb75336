// What the Tiled tool says about the files it reads: findings (the tools' one report type) about a
// place in a source file, and the exception that refuses a file.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/finding.h"

namespace tiled {

// A place in a source file; line and column 0 where no position is known.
struct SourcePos {
    std::string file;
    int line = 0;
    int column = 0;
};

// A finding at a place of a source file.
inline Finding findingAt(Severity severity, const SourcePos& where, std::string message) {
    return Finding{severity, where.file, where.line, where.column, "", std::move(message)};
}

// Raised for input the tool refuses: a file that cannot be read, or what a room cannot hold.
class Refusal : public std::runtime_error {
public:
    Refusal(SourcePos where, const std::string& message) : std::runtime_error(message), where(std::move(where)) {}
    SourcePos where;
};

// Collects the warnings of one run, in the order they are found.
struct Warnings {
    Findings list;
    void add(const SourcePos& where, std::string message) {
        list.push_back(findingAt(Severity::Warning, where, std::move(message)));
    }
};

// "file:line:column: " (or "file: " without a position, "cairnholt_tiled: " without a file)
// followed by the severity and the message.
std::string formatDiagnostic(const Finding& diagnostic, bool colour);
void printDiagnostic(std::ostream& out, const Finding& diagnostic, bool colour);

// The 1-based line and column of a byte offset in a text (for one lookup; keep a LineIndex for many).
SourcePos positionInText(const std::string& file, const std::string& text, std::size_t offset);

}  // namespace tiled
