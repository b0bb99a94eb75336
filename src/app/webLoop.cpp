#include "app/webLoop.h"

#include <emscripten/emscripten.h>

#include "app/game.h"

namespace {

void frame(void* game) {
    Game& running = *static_cast<Game*>(game);
    running.frame();
}

}  // namespace

void runInBrowser(std::unique_ptr<Game> game) {
    // A frame rate of 0 is the browser's own (requestAnimationFrame); the game is never released,
    // since the page ends with it.
    emscripten_set_main_loop_arg(frame, game.release(), 0, true);
}
