// Frames of the game's drawing step: normal mode with two rooms in view (still, and gliding between
// them) in dungeons of 10 and 400 rooms; the overview still, dragged and zoomed with the whole
// dungeon or much of it in view; and an empty frame (clear and read-out) as the floor.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <raylib.h>

#include "benchSupport.h"
#include "camera/camManager.h"
#include "render/atlasPages.h"
#include "render/drawView.h"

namespace {

constexpr unsigned kSeed = 77;
constexpr float kFrameTime = 1.0f / 60.0f;

// How the camera moves from frame to frame.
enum class Motion {
    Still,
    // A steady drag by 3 pixels a frame (1.5 world units, as the game halves the mouse delta), to and
    // fro across 300 world units.
    Drag,
    // The camera glides between the start room and its right-hand neighbour at the game's 300 world
    // units a second, to and fro, both rooms caught mid-fade.
    Glide,
    // A wheel notch every frame, down the wheel's zooms and up again.
    ZoomSteps,
    // A drag by 10 pixels a frame, as a hand moves the mouse, to and fro across 600 pixels.
    HandDrag,
};

struct Scene {
    int rooms;
    int width;
    int height;
    bool overview;
    Motion motion = Motion::Still;
    // The overview's zoom; 0 fits the whole dungeon in the window.
    float zoom = 0.0f;
};

// The wheel's zooms in the overview of cairnholt: 0.2 a notch, then the guard against zero.
constexpr float kWheelZooms[] = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.01f};
constexpr int kWheelZoomCount = sizeof(kWheelZooms) / sizeof(kWheelZooms[0]);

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
    Vector2 target{roomWidth, roomHeight / 2.0f};  // where the start room meets its neighbour
    if (scene.overview) {
        manager.drawAllMaps(true);
        const float worldWidth = roomWidth * static_cast<float>(scene.width);
        const float worldHeight = roomHeight * static_cast<float>(scene.height);
        const float fit = std::min(static_cast<float>(GetScreenWidth()) / worldWidth,
                                   static_cast<float>(GetScreenHeight()) / worldHeight);
        cameraManager.setZoom(scene.zoom > 0.0f ? scene.zoom : fit);
        // On half units, as a drag by an odd number of pixels leaves it.
        target = Vector2{worldWidth / 2.0f + 0.5f, worldHeight / 2.0f + 0.5f};
    }
    cameraManager.setTarget(target);
    // Two rooms mid-fade, the start room rising and its neighbour sinking, as just after a move.
    const auto catchMidFade = [&manager] {
        manager.maps[0].alpha = 140.0f;
        manager.maps[1].alpha = 110.0f;
    };
    if (!scene.overview) catchMidFade();
    // The first frame builds the atlas and the overview picture; the frames after it are measured.
    FrameView view;
    drawFrame(&manager, cameraManager.getCamera(), view);
    float travel = 0.0f;
    float direction = 1.0f;
    int notch = 0;
    int notchDirection = 1;
    for (auto _ : state) {
        switch (scene.motion) {
            case Motion::Still:
                break;
            case Motion::Drag:
                travel += 1.5f * direction;
                if (std::abs(travel) >= 300.0f) direction = -direction;
                cameraManager.setTarget(Vector2{target.x + travel, target.y + travel / 3.0f});
                break;
            case Motion::Glide: {
                const Vector2 toward{direction > 0.0f ? roomWidth * 1.5f : roomWidth * 0.5f, target.y};
                const Vector2 now = cameraManager.glideStep(toward, 1.0f, kFrameTime);
                if (now.x == toward.x) direction = -direction;
                catchMidFade();
                break;
            }
            case Motion::HandDrag: {
                // The game moves the target by half the mouse delta, in pixels of the current zoom.
                const float step = 0.5f * 10.0f / cameraManager.getZoom();
                travel += step * direction;
                if (std::abs(travel) >= 30.0f * step) direction = -direction;
                cameraManager.setTarget(Vector2{target.x + travel, target.y + travel / 3.0f});
                break;
            }
            case Motion::ZoomSteps:
                if (notch + notchDirection < 0 || notch + notchDirection >= kWheelZoomCount)
                    notchDirection = -notchDirection;
                notch += notchDirection;
                cameraManager.setZoom(kWheelZooms[notch]);
                break;
        }
        drawFrame(&manager, cameraManager.getCamera(), view);
    }
    state.counters["rooms"] = scene.rooms;
    state.counters["extraGpuMiB"] = static_cast<double>(manager.extraGpuBytes()) / (1024.0 * 1024.0);
}

// Every single wheel notch of the overview, each way between each two neighbouring zooms: an
// iteration takes one notch per frame down the wheel and up again, and counts as long as its
// slowest frame, so that a slow notch is not hidden among fast ones.
void worstNotch(benchmark::State& state, Scene scene) {
    DiscardStdout quiet;  // the load log would otherwise dominate the timings
    MapManager manager;
    loadDungeon(manager, snakeGrid(scene.width, scene.height, scene.rooms), kSeed);
    CamManager cameraManager(WindowOpening::UseOpenWindow);
    const float roomWidth = static_cast<float>(manager.maps[0].getWidth());
    const float roomHeight = static_cast<float>(manager.maps[0].getHeight());
    manager.drawAllMaps(true);
    cameraManager.setTarget(Vector2{roomWidth * static_cast<float>(scene.width) / 2.0f + 0.5f,
                                    roomHeight * static_cast<float>(scene.height) / 2.0f + 0.5f});
    cameraManager.setZoom(kWheelZooms[0]);
    FrameView view;
    drawFrame(&manager, cameraManager.getCamera(), view);
    double worst = 0.0;
    for (auto _ : state) {
        worst = 0.0;
        for (int step = 1; step < 2 * kWheelZoomCount - 1; ++step) {
            const int notch = step < kWheelZoomCount ? step : 2 * kWheelZoomCount - 2 - step;
            cameraManager.setZoom(kWheelZooms[notch]);
            const auto start = std::chrono::steady_clock::now();
            drawFrame(&manager, cameraManager.getCamera(), view);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            worst = std::max(worst, took.count());
        }
        state.SetIterationTime(worst);
    }
    state.counters["rooms"] = scene.rooms;
}

// Packing the atlas pages of a 400-room dungeon's pictures, which the first frame after a generation does.
void atlasBuild(benchmark::State& state) {
    DiscardStdout quiet;  // the load log would otherwise dominate the timings
    MapManager manager;
    loadDungeon(manager, snakeGrid(20, 20, 400), kSeed);
    for (auto _ : state) {
        AtlasPages atlas;
        atlas.pack(manager.pictures);
        benchmark::DoNotOptimize(atlas.pageCount());
        state.PauseTiming();
        atlas.release();
        state.ResumeTiming();
    }
    state.counters["pictures"] = static_cast<double>(manager.pictures.size());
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
    registerScene("normal-gliding/10", {10, 5, 2, false, Motion::Glide});
    registerScene("normal-gliding/400", {400, 20, 20, false, Motion::Glide});
    registerScene("overview/17", {17, 6, 3, true});
    registerScene("overview/100", {100, 10, 10, true});
    registerScene("overview/400", {400, 20, 20, true});
    // Zoom 0.2 on half units puts pixel centres on texel borders; 0.4 keeps them off.
    registerScene("overview-moving/100", {100, 10, 10, true, Motion::Drag, 0.2f});
    registerScene("overview-moving-off-borders/100", {100, 10, 10, true, Motion::Drag, 0.4f});
    registerScene("overview-moving/400", {400, 20, 20, true, Motion::Drag, 0.2f});
    registerScene("overview-moving-whole/100", {100, 10, 10, true, Motion::Drag, 0.01f});
    registerScene("overview-zoom-step/100", {100, 10, 10, true, Motion::ZoomSteps, 1.0f});
    registerScene("overview-moving/3496", {3496, 60, 60, true, Motion::Drag, 0.2f});
    registerScene("overview-hand-drag/100", {100, 10, 10, true, Motion::HandDrag, 0.2f});
    registerScene("overview-hand-drag/3496", {3496, 60, 60, true, Motion::HandDrag, 0.2f});
    for (const Scene& scene : {Scene{100, 10, 10, true}, Scene{3496, 60, 60, true}}) {
        benchmark::RegisterBenchmark(("overview-worst-notch/" + std::to_string(scene.rooms)).c_str(), worstNotch, scene)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark("empty", emptyFrames)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("atlas-build/400", atlasBuild)->Unit(benchmark::kMillisecond);
    const std::vector<Goal> figures = {{"normal-10-vs-empty", "normal/10", "empty"},
                                       {"normal-400-vs-empty", "normal/400", "empty"},
                                       {"overview-17-vs-empty", "overview/17", "empty"},
                                       {"overview-400-vs-empty", "overview/400", "empty"},
                                       {"overview-moving-whole-100-vs-empty", "overview-moving-whole/100", "empty"},
                                       {"overview-zoom-step-mean-100-vs-empty", "overview-zoom-step/100", "empty"}};
    const std::vector<Goal> goals = {
        {"normal-400-vs-10", "normal/400", "normal/10"},
        {"normal-gliding-400-vs-10", "normal-gliding/400", "normal-gliding/10"},
        {"overview-100-vs-empty", "overview/100", "empty"},
        {"overview-moving-100-vs-empty", "overview-moving/100", "empty"},
        {"overview-moving-off-borders-100-vs-empty", "overview-moving-off-borders/100", "empty"},
        {"overview-moving-400-vs-empty", "overview-moving/400", "empty"},
        {"overview-worst-notch-100-vs-empty", "overview-worst-notch/100", "empty"},
        {"overview-worst-notch-3496-vs-empty", "overview-worst-notch/3496", "empty"},
        {"overview-moving-3496-vs-empty", "overview-moving/3496", "empty"},
        {"overview-hand-drag-100-vs-empty", "overview-hand-drag/100", "empty"},
        {"overview-hand-drag-3496-vs-empty", "overview-hand-drag/3496", "empty"}};
    const int status = runBenchmarks(argc, argv, figures, goals);
    CloseWindow();
    return status;
}
