#include "app/webLoop.h"

#include <emscripten/emscripten.h>

#include "app/game.h"

namespace {

void frame(void* game) {
    Game& running = *static_cast<Game*>(game);
    running.processInput();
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
