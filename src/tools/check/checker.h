// The room-data checker's front: its options, which configurations to check, the report as text
// for people or JSON for editors, and the exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "check/configCheck.h"
#include "core/dataPaths.h"

// How the report is printed.
struct ReportStyle {
    bool colour = false;  // ANSI colours, only on a terminal and never with NO_COLOR
};

// The threads besides the calling one on which the checker reads and checks room files: one fewer
// than the machine's cores. CAIRNHOLT_CHECK_THREADS (a whole number, 0 for the calling thread
// alone) sets it for tests, which compare the output of several counts; it is no user setting.
unsigned checkerThreads();

// The coverage table, one line per finding in the form compilers print (file:line:column: error:
// message) and a summary line.
void printReport(const ConfigReport& report, std::ostream& out, ReportStyle style = {});

// Runs the checker on its command-line arguments: the report goes to `out`, usage errors to `err`,
// under `program`, the name it was called by. Returns the exit status: 0 no error, 1 some error, 2
// a configuration cannot be read or the arguments are wrong.
int runChecker(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, ReportStyle style = {},
               const std::string& program = "cairnholt_check");
