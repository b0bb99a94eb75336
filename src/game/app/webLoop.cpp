#include "app/webLoop.h"

#include <optional>
#include <utility>

#include <emscripten/emscripten.h>

#include "app/game.h"

namespace {

// Tells the page the seed of the dungeon shown whenever it is another than last told, after each
// frame: the page keeps its address's seed in step with it.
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

// The game the page's buttons reach; the browser's frame loop holds the same one.
Game* pageGame = nullptr;

void frame(void* game) {
    Game& running = *static_cast<Game*>(game);
    running.frame();
    tellSeed(running.seed());
}

}  // namespace

void runInBrowser(std::unique_ptr<Game> game) {
    EM_ASM({
        if (Module.gameStarted) Module.gameStarted();
    });
    // A frame rate of 0 is the browser's own (requestAnimationFrame); the game is never released,
    // since the page ends with it.
    pageGame = game.get();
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

TouchGestures& browserTouch() {
    static TouchGestures touch;
    return touch;
}

namespace {

PageButtons& pressedButtons() {
    static PageButtons buttons;
    return buttons;
}

}  // namespace

PageButtons takePageButtons() { return std::exchange(pressedButtons(), PageButtons{}); }

// Called by the page for every touch event over the canvas, one call for each finger it changed:
// kind 0 down, 1 move, 2 up, 3 cancelled; x and y in the game's screen pixels, scale the game's
// pixels to one CSS pixel.
extern "C" EMSCRIPTEN_KEEPALIVE void cairnholtTouch(int kind, int id, float x, float y, float scale) {
    TouchGestures& touch = browserTouch();
    const Vector2 at{x, y};
    switch (kind) {
        case 0:
            touch.down(id, at, scale);
            break;
        case 1:
            touch.move(id, at, scale);
            break;
        case 2:
            touch.up(id, at, scale);
            break;
        default:
            touch.cancel();
            break;
    }
}

// Called by the page's buttons: 0 new dungeon, 1 whole dungeon, 2 help.
extern "C" EMSCRIPTEN_KEEPALIVE void cairnholtButton(int button) {
    PageButtons& buttons = pressedButtons();
    buttons.regenerate = buttons.regenerate || button == 0;
    buttons.overview = buttons.overview || button == 1;
    buttons.help = buttons.help || button == 2;
}

extern "C" EMSCRIPTEN_KEEPALIVE void cairnholtEndRecording() {
    if (pageGame != nullptr) pageGame->finishRun();
}
