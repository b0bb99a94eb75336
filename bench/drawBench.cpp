// Frames of the game's drawing step: normal mode on the start room of dungeons of 10 and 400 rooms,
// the overview with 17 and 100 rooms in view, and an empty frame (clear and read-out) as the floor.
#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <raylib.h>

#include "benchSupport.h"
#include "camera/camManager.h"
#include "render/drawView.h"
#include "render/textureAtlas.h"

namespace {

constexpr unsigned kSeed = 77;
constexpr float kFrameTime = 1.0f / 60.0f;

struct Scene {
    int rooms;
    int width;
    int height;
    bool overview;
    bool moving = false;  // the camera moves by half a world unit every frame, as in a drag
    // Times the zoom that fits the dungeon: 0.15 for 10 x 10 rooms puts a third of the pixel columns
    // on texel borders, where the layers are drawn one by one; 0.97 of it puts none there.
    float zoomFactor = 1.0f;
};

// One frame as the game draws it: clear, the world through the camera, the read-out. The frame view
// is computed again only when the camera moved, as the game does.
void drawFrame(MapManager* manager, const Camera2D& camera, FrameView& view) {
    if (!sameFrame(view, camera, GetRenderWidth(), GetRenderHeight())) {
        view = frameViewOf(camera, GetRenderWidth(), GetRenderHeight());
    }
    BeginDrawing();
    ClearBackground(BLACK);
    BeginMode2D(camera);
    if (manager != nullptr) manager->drawMaps(kFrameTime, view);
    EndMode2D();
    DrawText(TextFormat("FPS: %d", 60), 10, 10, 30, RED);
    EndDrawing();
}

void frames(benchmark::State& state, Scene scene) {
    DiscardStdout quiet;  // the load log would otherwise dominate the timings
    MapManager manager;
    loadDungeon(manager, snakeGrid(scene.width, scene.height, scene.rooms), kSeed);
    CamManager cameraManager(WindowOpening::UseOpenWindow);
    const Map& start = manager.maps[0];
    const float roomWidth = static_cast<float>(start.getWidth());
    const float roomHeight = static_cast<float>(start.getHeight());
    if (scene.overview) {
        // The whole dungeon in view, as the player sees it after zooming out in the overview.
        manager.drawAllMaps(true);
        const float worldWidth = roomWidth * static_cast<float>(scene.width);
        const float worldHeight = roomHeight * static_cast<float>(scene.height);
        cameraManager.setZoom(scene.zoomFactor * std::min(static_cast<float>(GetScreenWidth()) / worldWidth,
                                                          static_cast<float>(GetScreenHeight()) / worldHeight));
        cameraManager.setTarget(Vector2{worldWidth / 2.0f, worldHeight / 2.0f});
    } else {
        cameraManager.setTarget(Vector2{roomWidth / 2.0f, roomHeight / 2.0f});
    }
    const Vector2 target = cameraManager.getCurrentTarget();
    // The first frame builds the atlas and the overview picture; the frames after it are measured.
    FrameView view;
    drawFrame(&manager, cameraManager.getCamera(), view);
    float shift = 0.0f;
    for (auto _ : state) {
        if (scene.moving) {
            shift = shift == 0.0f ? 0.5f : 0.0f;
            cameraManager.setTarget(Vector2{target.x + shift, target.y});
        }
        drawFrame(&manager, cameraManager.getCamera(), view);
    }
    state.counters["rooms"] = scene.rooms;
    state.counters["extraGpuMiB"] = static_cast<double>(manager.extraGpuBytes()) / (1024.0 * 1024.0);
}

// Building the atlas of a 400-room dungeon's textures, which the first frame after a generation does.
void atlasBuild(benchmark::State& state) {
    DiscardStdout quiet;  // the load log would otherwise dominate the timings
    MapManager manager;
    loadDungeon(manager, snakeGrid(20, 20, 400), kSeed);
    for (auto _ : state) {
        TextureAtlas atlas;
        atlas.rebuild(manager.textureCache);
        benchmark::DoNotOptimize(atlas.texture().id);
        state.PauseTiming();
        atlas.release();
        state.ResumeTiming();
    }
    state.counters["textures"] = static_cast<double>(manager.textureCache.size());
}

void emptyFrames(benchmark::State& state) {
    CamManager cameraManager(WindowOpening::UseOpenWindow);
    FrameView view;
    for (auto _ : state) drawFrame(nullptr, cameraManager.getCamera(), view);
}

}  // namespace

int main(int argc, char** argv) {
    openBenchWindow();
    const auto registerScene = [](const std::string& name, Scene scene) {
        benchmark::RegisterBenchmark(name.c_str(), frames, scene)->Unit(benchmark::kMillisecond);
    };
    registerScene("normal/10", {10, 5, 2, false});
    registerScene("normal/400", {400, 20, 20, false});
    registerScene("overview/17", {17, 6, 3, true});
    registerScene("overview/100", {100, 10, 10, true});
    registerScene("overview/400", {400, 20, 20, true});
    registerScene("overview-moving/100", {100, 10, 10, true, true});
    registerScene("overview-moving-off-borders/100", {100, 10, 10, true, true, 0.97f});
    benchmark::RegisterBenchmark("empty", emptyFrames)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("atlas-build/400", atlasBuild)->Unit(benchmark::kMillisecond);
    const std::vector<Goal> figures = {
        {"normal-10-vs-empty", "normal/10", "empty"},
        {"normal-400-vs-empty", "normal/400", "empty"},
        {"overview-17-vs-empty", "overview/17", "empty"},
        {"overview-400-vs-empty", "overview/400", "empty"},
        {"overview-moving-100-vs-empty", "overview-moving/100", "empty"},
        {"overview-moving-off-borders-100-vs-empty", "overview-moving-off-borders/100", "empty"}};
    const std::vector<Goal> goals = {{"normal-400-vs-10", "normal/400", "normal/10"},
                                     {"overview-100-vs-empty", "overview/100", "empty"}};
    const int status = runBenchmarks(argc, argv, figures, goals);
    CloseWindow();
    return status;
}
