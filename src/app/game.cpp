#include "app/game.h"

#include <cmath>
#include <utility>

#include "core/dataPaths.h"
#ifdef __EMSCRIPTEN__
#include <memory>

#include "app/webLoop.h"
#endif

namespace {

constexpr int kReadoutX = 10;
constexpr int kReadoutY = 10;
constexpr int kReadoutFontSize = 30;

// Brings the window up as the options say, before the camera manager is constructed on it.
WindowOpening startWindow(WindowStart start) {
    switch (start) {
        case WindowStart::ByCameraManager:
            return WindowOpening::OpenWindow;
        case WindowStart::SilentByEntry:
            // Nothing of the graphics library is printed, not even while the window opens.
            SetTraceLogLevel(LOG_NONE);
            openGameWindow();
            return WindowOpening::UseOpenWindow;
        case WindowStart::AlreadyOpen:
            break;
    }
    return WindowOpening::UseOpenWindow;
}

}  // namespace

GameOptions GameOptions::mainProgram() { return GameOptions{}; }

GameOptions GameOptions::fixedProgram() {
    GameOptions options;
    options.configPath = kFixedConfigPath;
    options.roomSource = RoomSource::Catalogue;
    options.wheelZoomFactor = 55.2f;
    options.windowStart = WindowStart::SilentByEntry;
    options.regenerationEndsOverview = false;
    return options;
}

int fpsReadout(float frameTime) {
    const float perSecond = 1.0f / frameTime;
    // Only a finite quotient inside int's range has an int value.
    if (!std::isfinite(perSecond) || perSecond < 0.0f || perSecond >= 2147483648.0f) return 0;
    return static_cast<int>(perSecond);
}

int runGame(GameOptions options) {
#ifdef __EMSCRIPTEN__
    runInBrowser(std::make_unique<Game>(std::move(options)));
#else
    {
        Game game(std::move(options));
        game.run();
    }  // no graphics resource may be released after CloseWindow
    CloseWindow();
#endif
    return 0;
}

// --- Start-up ---

// The camera manager comes first: in cairnholt constructing it opens the window, which must be
// open before anything loads a texture.
Game::Game(GameOptions gameOptions)
    : cameraManager(startWindow(gameOptions.windowStart)),
      dungeonManager(gameOptions.roomSource),
      options(std::move(gameOptions)) {
    overview = false;
    if (options.windowStart != WindowStart::SilentByEntry) SetTraceLogLevel(LOG_NONE);
    dungeonManager.generateDungeon(options.configPath);
    resetNavigation();
    cameraManager.setTarget(cellCentre(cursorX, cursorY));
    cameraManager.changeAnimateSpeed(kCameraGlideSpeed);
    dungeonManager.changeAnimationSpeed(kFadeSpeed);
    cameraTarget = cameraManager.getCurrentTarget();
}

bool Game::hasDungeon() const {
    const int width = gridWidth(dungeonManager.matrix);
    const int height = gridHeight(dungeonManager.matrix);
    return width > 0 && height > 0 &&
           dungeonManager.maps.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Puts the cursor on the start cell after a generation. A generation that failed part-way may
// leave start fields of an earlier, larger grid: the cursor is then clamped onto the new grid so
// that no stale index reaches the map manager. Without a grid nothing is indexed at all.
void Game::resetNavigation() {
    if (!hasDungeon()) {
        cursorX = cursorY = previousCursorX = previousCursorY = 0;
        roomIndex = previousRoomIndex = 0;
        return;
    }
    const int width = gridWidth(dungeonManager.matrix);
    const int height = gridHeight(dungeonManager.matrix);
    const bool startValid = dungeonManager.startX >= 0 && dungeonManager.startX < width &&
                            dungeonManager.startY >= 0 && dungeonManager.startY < height &&
                            dungeonManager.startIndex == dungeonManager.startY * width + dungeonManager.startX;
    cursorX = startValid ? dungeonManager.startX : 0;
    cursorY = startValid ? dungeonManager.startY : 0;
    previousCursorX = cursorX;
    previousCursorY = cursorY;
    roomIndex = startValid ? dungeonManager.startIndex : 0;
    previousRoomIndex = roomIndex;
    // The room size is read from every new start room, so that rooms edited to another size place
    // the camera right after R; a start room that failed to load keeps the size before it.
    const int startWidth = dungeonManager.maps[roomIndex].getWidth();
    const int startHeight = dungeonManager.maps[roomIndex].getHeight();
    if (startWidth > 0 && startHeight > 0) {
        roomWidth = startWidth;
        roomHeight = startHeight;
    }
}

Vector2 Game::cellCentre(int x, int y) const {
    return Vector2{static_cast<float>(x * roomWidth) + static_cast<float>(roomWidth) / 2.0f,
                   static_cast<float>(y * roomHeight) + static_cast<float>(roomHeight) / 2.0f};
}

// --- Frame loop ---

void Game::run() {
    while (!WindowShouldClose()) {
        processInput();
        draw();
    }
}

void Game::processInput() { processInput(InputFrame::read()); }

void Game::processInput(const InputFrame& input) {
    cameraManager.addToZoom(input.wheel * options.wheelZoomFactor);
    if (input.leftButtonDown) {
        Vector2 target = cameraManager.getCurrentTarget();
        target.x -= input.mouseDelta.x / 2.0f;
        target.y -= input.mouseDelta.y / 2.0f;
        cameraTarget = target;
        cameraManager.setTarget(target);
    }
    if (input.downPressed) cursorY += 1;
    if (input.upPressed) cursorY -= 1;
    if (input.leftPressed) cursorX -= 1;
    if (input.rightPressed) cursorX += 1;
    if (input.spacePressed) {
        overview = !overview;
        dungeonManager.drawAllMaps(overview);
    }
    if (input.regeneratePressed) regenerate();
    if (input.fullscreenPressed) ToggleFullscreen();
}

void Game::regenerate() {
    if (options.regenerationEndsOverview) {
        overview = false;
        dungeonManager.drawAllMaps(false);
    }
    dungeonManager.generateDungeon(options.configPath);
    resetNavigation();
    cameraTarget = cameraManager.setTarget(cellCentre(cursorX, cursorY));
}

void Game::draw() {
    const float frameTime = GetFrameTime();
    BeginDrawing();
    drawFrame(frameTime, frameView());
    EndDrawing();
}

void Game::drawFrame(float frameTime, const FrameView& view) {
    ClearBackground(BLACK);
    // The glide step of this frame is made inside the world layer, so it shows from the next frame:
    // the view is the camera's before it.
    BeginMode2D(view.camera);
    drawWorld(frameTime, view);
    EndMode2D();
    DrawText(TextFormat("FPS: %d", fpsReadout(frameTime)), kReadoutX, kReadoutY, kReadoutFontSize, RED);
}

const FrameView& Game::frameView() {
    const Camera2D& camera = cameraManager.getCamera();
    const int width = GetRenderWidth();
    const int height = GetRenderHeight();
    if (!sameFrame(lastFrameView, camera, width, height)) lastFrameView = frameViewOf(camera, width, height);
    return lastFrameView;
}

void Game::drawWorld(float frameTime, const FrameView& view) {
    if (hasDungeon()) {
        const int width = gridWidth(dungeonManager.matrix);
        const int height = gridHeight(dungeonManager.matrix);
        if (cursorX < 0) {
            cursorX = 0;
        } else if (cursorX >= width) {
            cursorX = width - 1;
        }
        if (cursorY < 0) {
            cursorY = 0;
        } else if (cursorY >= height) {
            cursorY = height - 1;
        }
        if (cursorX != previousCursorX || cursorY != previousCursorY) {
            previousCursorX = cursorX;
            previousCursorY = cursorY;
            roomIndex = cursorY * width + cursorX;
            cameraTarget = cellCentre(cursorX, cursorY);
        }
        if (roomIndex != previousRoomIndex) {
            dungeonManager.changeMap(previousRoomIndex, roomIndex);
            previousRoomIndex = roomIndex;
        }
    }
    if (!overview) cameraManager.glideStep(cameraTarget, 1.0f, frameTime);
    dungeonManager.drawMaps(frameTime, view);
}
