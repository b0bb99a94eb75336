// cairnholt_tiled import|export: rooms drawn in the Tiled map editor, and rooms given back to it.
#include <iostream>
#include <string>
#include <vector>

#include <raylib.h>
#include <unistd.h>

#include "core/terminalColour.h"
#include "tiled/diagnostics.h"
#include "tiled/tiledTool.h"

int main(int argc, char** argv) {
    SetTraceLogLevel(LOG_NONE);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return tiled::runTiledTool(arguments, std::cout, std::cerr, coloursWantedOn(STDERR_FILENO));
}
