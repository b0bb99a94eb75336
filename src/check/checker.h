// The room-data checker's front: which configurations to check, the terminal report and the exit
// status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "check/configCheck.h"
#include "core/dataPaths.h"

// The coverage table, one line per finding and a summary line, in the project's colours.
void printReport(const ConfigReport& report, std::ostream& out);

// Checks the named configurations (both shipped ones when there are none), prints every report and
// returns the highest exit status among them. "-h" or "--help" prints the usage instead; any other
// argument starting with "-" is refused with the usage and status 2.
int runChecker(const std::vector<std::string>& arguments, std::ostream& out);
