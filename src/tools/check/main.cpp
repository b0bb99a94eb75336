// cairnholt_check [OPTIONS] [--] [CONFIG...]: tells people who write rooms and configurations what in
// their data does not fit, before they play, and scaffolds new rooms. Writes nothing but its report,
// the pictures it is asked for and the new rooms it is asked for, never over an existing file
// unless told to.
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "check/checker.h"
#include "core/fileWrite.h"
#include "core/terminalColour.h"
#include "core/toolOutput.h"

int main(int argc, char** argv) {
    fileWrite::reportOversizedWrites();
    const std::string program = calledName(argc, argv, "cairnholt_check");
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    ToolOutput out(STDOUT_FILENO);
    const int status =
        runChecker(arguments, out.stream(), std::cerr, ReportStyle{coloursWantedOn(STDOUT_FILENO)}, program);
    return out.finish(status, program, std::cerr);
}
