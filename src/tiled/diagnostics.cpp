#include "tiled/diagnostics.h"

#include "core/colorTerm.h"
#include "core/lineIndex.h"
#include "core/printable.h"

namespace tiled {

std::string formatDiagnostic(const Diagnostic& diagnostic, bool colour) {
    // Names and messages come from the files read: their control characters are printed escaped.
    std::string text =
        diagnostic.where.file.empty() ? std::string("cairnholt_tiled") : printable(diagnostic.where.file);
    if (diagnostic.where.line > 0) {
        text += ":" + std::to_string(diagnostic.where.line);
        if (diagnostic.where.column > 0) text += ":" + std::to_string(diagnostic.where.column);
    }
    text += ": ";
    const bool error = diagnostic.level == Level::Error;
    if (colour) text += std::string(ColorTerm::Bold) + (error ? ColorTerm::Red : ColorTerm::Magenta);
    text += error ? "error:" : "warning:";
    if (colour) text += ColorTerm::Reset;
    text += " " + printable(diagnostic.message);
    return text;
}

void printDiagnostic(std::ostream& out, const Diagnostic& diagnostic, bool colour) {
    out << formatDiagnostic(diagnostic, colour) << '\n';
}

SourcePos positionInText(const std::string& file, const std::string& text, std::size_t offset) {
    const TextPlace place = LineIndex(text).place(offset);
    return SourcePos{file, place.line, place.column};
}

}  // namespace tiled
