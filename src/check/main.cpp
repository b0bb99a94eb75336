// cairnholt_check [OPTIONS] [--] [CONFIG...]: tells people who write rooms and configurations what in
// their data does not fit, before they play. Reads only; writes nothing but its report and the
// pictures it is asked for.
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "check/checker.h"
#include "core/terminalColour.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return runChecker(arguments, std::cout, std::cerr, ReportStyle{coloursWantedOn(STDOUT_FILENO)});
}
