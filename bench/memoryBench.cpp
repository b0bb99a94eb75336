// Resident memory of a dungeon: builds one of the given number of rooms of the shipped art (a
// square grid, rooms taken as a snake), or with `real` the real dungeon of seed 2020 on a 64 x 64
// grid (which makes the rooms' far-zoom pictures), draws one frame of its overview (which makes the
// overview picture), and prints the process's resident set and its peak as
// `resident-kib <rooms or real> <KiB> peak-kib <KiB> rooms <planned rooms>`, followed by the number
// of rooms loaded whole (the dungeon's tile budget stops a 4096-room one at some 3500 rooms of the
// shipped size). scripts/bench compares sizes, each in a process of its own, since memory freed by
// one dungeon stays with the process.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <raylib.h>

#include "benchSupport.h"
#include "camera/camManager.h"

namespace {

// A field of /proc/self/status in KiB: VmRSS (the resident set) or VmHWM (its peak).
long statusKib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool real = argc > 1 && std::string(argv[1]) == "real";
    const int rooms = real ? 0 : argc > 1 ? std::atoi(argv[1]) : 0;
    if (!real && rooms < 2) {
        std::fprintf(stderr, "usage: memoryBench <rooms, at least 2 | real>\n");
        return 2;
    }
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(rooms))));
    openBenchWindow();
    {
        MapManager manager;
        if (real) {
            DiscardStdout quiet;  // the load log
            loadRealDungeon(manager);
        } else {
            loadDungeon(manager, snakeGrid(side, side, rooms), 77);
        }
        manager.drawAllMaps(true);
        CamManager cameraManager(WindowOpening::UseOpenWindow);
        cameraManager.setTarget(Vector2{static_cast<float>(manager.maps[0].getWidth()) / 2.0f,
                                        static_cast<float>(manager.maps[0].getHeight()) / 2.0f});
        const Camera2D camera = cameraManager.getCamera();
        BeginDrawing();
        ClearBackground(BLACK);
        BeginMode2D(camera);
        manager.drawMaps(1.0f / 60.0f, frameViewOf(camera, GetRenderWidth(), GetRenderHeight()));
        EndMode2D();
        EndDrawing();
        // Rooms past the dungeon's tile budget keep only the rows they completed; count whole ones.
        std::size_t whole = 0;
        for (const Map& room : manager.maps) {
            whole += room.hasTiles() && room.rowCount() >= static_cast<std::size_t>(room.height);
        }
        const long resident = statusKib("VmRSS");
        std::printf("resident-kib %s %ld peak-kib %ld rooms %zu (rooms loaded whole: %zu)\n",
                    real ? "real" : std::to_string(rooms).c_str(), resident, statusKib("VmHWM"),
                    manager.plannedRooms.size(), whole);
        std::fflush(stdout);
        DiscardStdout quiet;  // the unload log
        manager.unloadDungeon();
    }
    CloseWindow();
    return 0;
}
