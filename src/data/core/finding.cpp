/*
 * Builds one line in a fixed order: name and place, severity, message, subject. The finding's own
 * texts pass through printable, whereas program is written as it comes.
 */
#include "core/finding.h"

#include "core/colorTerm.h"
#include "core/printable.h"

// Built by appending only: GCC 12 warns falsely of overlapping copies in `":" + std::string&&`.
std::string formatFinding(const Finding& finding, bool colour, std::string_view program) {
    std::string text;
    const std::string name = finding.file.empty() ? std::string(program) : printable(finding.file);
    if (!name.empty()) {
        text = name;
        if (finding.line > 0) {
            text += ':';
            text += std::to_string(finding.line);
            if (finding.column > 0) {
                text += ':';
                text += std::to_string(finding.column);
            }
        }
        text += ": ";
    }
    const bool error = finding.severity == Severity::Error;
    if (colour) text += std::string(ColorTerm::Bold) + (error ? ColorTerm::Red : ColorTerm::Magenta);
    text += error ? "error:" : "warning:";
    if (colour) text += ColorTerm::Reset;
    text += ' ';
    text += printable(finding.message);
    if (!finding.subject.empty()) {
        text += " [";
        text += printable(finding.subject);
        text += ']';
    }
    return text;
}
