#include "app/webLoop.h"

#include <emscripten/emscripten.h>

#include "app/game.h"

namespace {

// The game the page's buttons reach; the browser's frame loop holds the same one.
Game* pageGame = nullptr;

void frame(void* game) {
    Game& running = *static_cast<Game*>(game);
    running.frame();
}

}  // namespace

void runInBrowser(std::unique_ptr<Game> game) {
    // A frame rate of 0 is the browser's own (requestAnimationFrame); the game is never released,
    // since the page ends with it.
    pageGame = game.get();
    emscripten_set_main_loop_arg(frame, game.release(), 0, true);
}

extern "C" EMSCRIPTEN_KEEPALIVE void cairnholtEndRecording() {
    if (pageGame != nullptr) pageGame->finishRun();
}
