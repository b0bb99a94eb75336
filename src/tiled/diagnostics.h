// What the Tiled tool says about the files it reads: findings in the compilers' form
// "file:line:column: error|warning: message", and the exception that refuses a file.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tiled {

// A place in a source file; line and column 0 where no position is known.
struct SourcePos {
    std::string file;
    int line = 0;
    int column = 0;
};

enum class Level { Warning, Error };

struct Diagnostic {
    Level level = Level::Error;
    SourcePos where;
    std::string message;
};

// Raised for input the tool refuses: a file that cannot be read, or what a room cannot hold.
class Refusal : public std::runtime_error {
public:
    Refusal(SourcePos where, const std::string& message) : std::runtime_error(message), where(std::move(where)) {}
    SourcePos where;
};

// Collects the warnings of one run, in the order they are found.
struct Warnings {
    std::vector<Diagnostic> list;
    void add(const SourcePos& where, std::string message) {
        list.push_back(Diagnostic{Level::Warning, where, std::move(message)});
    }
};

// "file:line:column: " (or "file: " without a position) followed by the level and the message.
std::string formatDiagnostic(const Diagnostic& diagnostic, bool colour);
void printDiagnostic(std::ostream& out, const Diagnostic& diagnostic, bool colour);

// The 1-based line and column of a byte offset in a text (for one lookup; keep a LineIndex for many).
SourcePos positionInText(const std::string& file, const std::string& text, std::size_t offset);

}  // namespace tiled
