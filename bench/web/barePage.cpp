// The floor of the web first-frame bench: a raylib page that opens its window and draws a frame,
// built as the games are built (same toolchain, flags and page), with nothing of the game.
#include <emscripten/emscripten.h>
#include <raylib.h>

namespace {

void frame() {
    BeginDrawing();
    ClearBackground(BLACK);
    DrawRectangle(220, 120, 640, 480, DARKGRAY);
    DrawText("FPS: 60", 10, 10, 30, RED);
    EndDrawing();
}

}  // namespace

int main() {
    InitWindow(1080, 720, "Cairnholt");
    emscripten_set_main_loop(frame, 0, true);
    return 0;
}
