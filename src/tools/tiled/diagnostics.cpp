/*
 * Formats findings under the tool's own name, prints them with a closing newline, and turns a byte
 * offset into a line and column through a LineIndex built per call.
 */
#include "tiled/diagnostics.h"

#include "core/lineIndex.h"

namespace tiled {

std::string formatDiagnostic(const Finding& diagnostic, bool colour) {
    return formatFinding(diagnostic, colour, "cairnholt_tiled");
}

void printDiagnostic(std::ostream& out, const Finding& diagnostic, bool colour) {
    out << formatDiagnostic(diagnostic, colour) << '\n';
}

SourcePos positionInText(const std::string& file, const std::string& text, std::size_t offset) {
    const TextPlace place = LineIndex(text).place(offset);
    return SourcePos{file, place.line, place.column};
}

}  // namespace tiled
