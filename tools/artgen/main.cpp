// cairnholt_artgen: draws Cairnholt's sprite sheets and writes its room files and configurations.
// The output depends on nothing but this program, so running it twice gives identical files.
#include <cstdio>
#include <string>
#include <vector>

#include "raylib.h"
#include "rooms.h"
#include "sheets.h"
#include "tiledProject.h"

namespace {

constexpr const char* kDefaultOutputRoot = "assets/mapData";

int printUsage() {
    std::fprintf(stderr,
                 "usage: cairnholt_artgen [OUTPUT_ROOT]            (default %s)\n"
                 "Pictures of the rooms: cairnholt_check --render OUT.png [CONFIG...|ROOM.json]\n",
                 kDefaultOutputRoot);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SetTraceLogLevel(LOG_WARNING);  // raylib would log every exported file
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() > 1 || (!arguments.empty() && arguments[0].starts_with("-"))) return printUsage();
    const std::string outputRoot = arguments.empty() ? kDefaultOutputRoot : arguments[0];
    const bool sheetsWritten = writeSheets(outputRoot);
    const bool roomsWritten = writeRooms(outputRoot);
    const bool projectWritten = writeTiledProject(outputRoot);
    std::printf("wrote sprite sheets, rooms and the Tiled project below %s\n", outputRoot.c_str());
    return sheetsWritten && roomsWritten && projectWritten ? 0 : 1;
}
