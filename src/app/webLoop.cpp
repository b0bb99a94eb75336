#include "app/webLoop.h"

#include <optional>

#include <emscripten/emscripten.h>

#include "app/game.h"

namespace {

// Tells the page the seed of the dungeon shown whenever it is another than last told, before the
// frame is drawn: the page keeps its address's seed in step with it.
void tellSeed(DungeonSeed seed) {
    static std::optional<DungeonSeed> told;
    if (told == seed) return;
    told = seed;
    EM_ASM(
        {
            if (Module.dungeonSeed) Module.dungeonSeed(UTF8ToString($0));
        },
        toString(seed).c_str());
}

void frame(void* game) {
    Game& running = *static_cast<Game*>(game);
    running.processInput();
    tellSeed(running.seed());
    running.draw();
}

}  // namespace

void runInBrowser(std::unique_ptr<Game> game) {
    EM_ASM({
        if (Module.gameStarted) Module.gameStarted();
    });
    // A frame rate of 0 is the browser's own (requestAnimationFrame); the game is never released,
    // since the page ends with it.
    emscripten_set_main_loop_arg(frame, game.release(), 0, true);
}

void endInBrowser(int exitStatus) {
    EM_ASM(
        {
            if (Module.endedAtStart) Module.endedAtStart($0);
        },
        exitStatus);
}

std::string pageAddress() { return emscripten_run_script_string("window.location.href"); }

WheelNotches& browserWheel() {
    static WheelNotches wheel;
    return wheel;
}

// Called by the page for every wheel event over the canvas, with the event's deltaY and deltaMode:
// the delta mode that raylib's GLFW port drops is what makes a notch a notch.
extern "C" EMSCRIPTEN_KEEPALIVE void cairnholtWheel(double deltaY, int deltaMode) {
    const WheelDeltaMode mode = deltaMode == 1   ? WheelDeltaMode::Lines
                                : deltaMode == 2 ? WheelDeltaMode::Pages
                                                 : WheelDeltaMode::Pixels;
    browserWheel().add(deltaY, mode);
}
