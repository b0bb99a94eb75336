#include "tiled/diagnostics.h"



#include "core/colorTerm.h"

namespace tiled {

std::string formatDiagnostic(const Diagnostic& diagnostic, bool colour) {
    std::string text = diagnostic.where.file.empty() ? std::string("cairnholt_tiled") : diagnostic.where.file;
    if (diagnostic.where.line > 0) {
        text += ":" + std::to_string(diagnostic.where.line);
        if (diagnostic.where.column > 0) text += ":" + std::to_string(diagnostic.where.column);
    }
    text += ": ";
    const bool error = diagnostic.level == Level::Error;
    if (colour) text += std::string(ColorTerm::Bold) + (error ? ColorTerm::Red : ColorTerm::Magenta);
    text += error ? "error:" : "warning:";
    if (colour) text += ColorTerm::Reset;
    text += " " + diagnostic.message;
    return text;
}

void printDiagnostic(std::ostream& out, const Diagnostic& diagnostic, bool colour) {
    out << formatDiagnostic(diagnostic, colour) << '\n';
}

SourcePos positionInText(const std::string& file, const std::string& text, std::size_t offset) {
    SourcePos where{file, 1, 1};
    const std::size_t end = std::min(offset, text.size());
    for (std::size_t index = 0; index < end; ++index) {
        if (text[index] == '\n') {
            ++where.line;
            where.column = 1;
        } else {
            ++where.column;
        }
    }
    return where;
}

}  // namespace tiled
