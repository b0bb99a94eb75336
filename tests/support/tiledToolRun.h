// Runs cairnholt_tiled in the test's process and keeps what it printed.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tiled/tiledTool.h"

struct ToolRun {
    int status = 0;
    std::string out;
    std::string err;
};

inline ToolRun runTool(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    ToolRun run;
    run.status = tiled::runTiledTool(arguments, out, err, false);
    run.out = out.str();
    run.err = err.str();
    return run;
}
