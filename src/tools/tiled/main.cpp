// cairnholt_tiled import|export: rooms drawn in the Tiled map editor, and rooms given back to it.
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/fileWrite.h"
#include "core/terminalColour.h"
#include "core/toolOutput.h"
#include "tiled/tiledTool.h"

int main(int argc, char** argv) {
    fileWrite::reportOversizedWrites();
    const std::string program = calledName(argc, argv, "cairnholt_tiled");
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    ToolOutput out(STDOUT_FILENO);
    const int status = tiled::runTiledTool(arguments, out.stream(), std::cerr, coloursWantedOn(STDERR_FILENO), program);
    return out.finish(status, program, std::cerr);
}
