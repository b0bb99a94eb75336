// cairnholt_check [CONFIG...]: tells people who write rooms and configurations what in their data
// does not fit, before they play. Reads only; writes nothing but its report.
#include <iostream>
#include <string>
#include <vector>

#include "check/checker.h"

int main(int argc, char** argv) {
    const std::vector<std::string> configPaths(argv + 1, argv + argc);
    return runChecker(configPaths, std::cout);
}
