// Frames of the game's drawing step, each against the floor of what the frame must at least do:
// normal mode with two rooms in view (still, and gliding between them) in dungeons of 10 and 400
// rooms, against drawing one room-sized picture through the same camera; the overview still, dragged
// and zoomed notch by notch on the wheel's real steps, still after a drag, and its first frame after
// Space, in the 100- and 3496-room snakes and the real dungeon of seed 2020, against drawing one
// full-screen picture; and an empty frame (clear and read-out) for the figures.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <raylib.h>

#include "app/game.h"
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
    // Still, after a drag of a dozen frames before the measured frames.
    StillAfterDrag,
};

// What a frame draws besides clearing and the read-out.
enum class Drawn {
    // The dungeon, as the game draws it.
    Dungeon,
    // The floor of normal mode: one plain texture the size of a room through the camera, centred on
    // its target, so that it covers as much of the window as the rooms in view do.
    RoomPicture,
    // The floor of the overview: one plain texture the size of the window, on the screen.
    ScreenPicture,
};

struct Scene {
    // Rooms of the snake; kRealSeed stands for the real dungeon of seed 2020 on its 64 x 64 grid.
    int rooms;
    int width;
    int height;
    bool overview;
    Motion motion = Motion::Still;
    // The overview's zoom; 0 fits the whole dungeon in the window.
    float zoom = 0.0f;
    Drawn drawn = Drawn::Dungeon;
};

// One frame as the game draws it: clear, the world through the camera (or the floor's picture), the
// read-out. The frame view is computed again only when the camera moved, as the game does.
void drawFrame(MapManager* manager, const Camera2D& camera, FrameView& view, Drawn drawn = Drawn::Dungeon,
               const Texture2D* picture = nullptr) {
    if (!sameFrame(view, camera, GetRenderWidth(), GetRenderHeight())) {
        view = frameViewOf(camera, GetRenderWidth(), GetRenderHeight());
    }
    BeginDrawing();
    ClearBackground(BLACK);
    BeginMode2D(camera);
    if (drawn == Drawn::Dungeon && manager != nullptr) manager->drawMaps(kFrameTime, view);
    if (drawn == Drawn::RoomPicture) {
        const Vector2 corner{camera.target.x - static_cast<float>(picture->width) / 2.0f,
                             camera.target.y - static_cast<float>(picture->height) / 2.0f};
        DrawTextureV(*picture, corner, WHITE);
    }
    EndMode2D();
    if (drawn == Drawn::ScreenPicture) DrawTexture(*picture, 0, 0, WHITE);
    DrawText(TextFormat("FPS: %d", 60), 10, 10, 30, RED);
    EndDrawing();
}

// A plain texture (no render target) of the given size, a gradient so that every texel is fetched.
Texture2D plainPicture(int width, int height) {
    Image image = GenImageGradientLinear(width, height, 45, DARKGRAY, BEIGE);
    const Texture2D texture = LoadTextureFromImage(image);
    UnloadImage(image);
    return texture;
}

// Builds the scene's dungeon; returns its grid's size in cells and the size of a room in world units.
struct Geometry {
    int width;
    int height;
    float roomWidth;
    float roomHeight;
};

Geometry loadScene(MapManager& manager, const Scene& scene) {
    if (scene.rooms == static_cast<int>(kRealSeed)) {
        loadRealDungeon(manager);
    } else {
        loadDungeon(manager, snakeGrid(scene.width, scene.height, scene.rooms), kSeed);
    }
    // Every room of the shipped art has the same size; the real dungeon's first cells may be empty.
    const auto room =
        std::find_if(manager.maps.begin(), manager.maps.end(), [](const Map& map) { return map.hasTiles(); });
    return {manager.matrix.width(), manager.matrix.height(), static_cast<float>(room->getWidth()),
            static_cast<float>(room->getHeight())};
}

// The middle of the dungeon, on half units, as a drag by an odd number of pixels leaves it.
Vector2 middleOf(const Geometry& geometry) {
    return Vector2{geometry.roomWidth * static_cast<float>(geometry.width) / 2.0f + 0.5f,
                   geometry.roomHeight * static_cast<float>(geometry.height) / 2.0f + 0.5f};
}

// One notch of the wheel as the game takes it, by `notch` zoom in `direction` (-1 down, 1 up);
// true when it reached an end of the wheel's travel: the floor going down, zoom 1 or more going up.
bool wheelNotch(CamManager& cameraManager, float notch, float direction) {
    const float zoom = cameraManager.addToZoom(direction * notch);
    return direction < 0.0f ? zoom == CamManager::kMinimumZoom : zoom >= 1.0f;
}

void frames(benchmark::State& state, Scene scene) {
    DiscardStdout quiet;  // the load log would otherwise dominate the timings
    MapManager manager;
    const Geometry geometry = loadScene(manager, scene);
    CamManager cameraManager(WindowOpening::UseOpenWindow);
    const float roomWidth = geometry.roomWidth;
    const float roomHeight = geometry.roomHeight;
    Vector2 target{roomWidth, roomHeight / 2.0f};  // where the start room meets its neighbour
    if (scene.overview) {
        manager.drawAllMaps(true);
        const float worldWidth = roomWidth * static_cast<float>(geometry.width);
        const float worldHeight = roomHeight * static_cast<float>(geometry.height);
        const float fit = std::min(static_cast<float>(GetScreenWidth()) / worldWidth,
                                   static_cast<float>(GetScreenHeight()) / worldHeight);
        cameraManager.setZoom(scene.zoom > 0.0f ? scene.zoom : fit);
        target = middleOf(geometry);
    }
    Texture2D picture{};
    if (scene.drawn == Drawn::RoomPicture)
        picture = plainPicture(static_cast<int>(roomWidth), static_cast<int>(roomHeight));
    if (scene.drawn == Drawn::ScreenPicture) picture = plainPicture(GetRenderWidth(), GetRenderHeight());
    cameraManager.setTarget(target);
    // Two rooms mid-fade, the start room rising and its neighbour sinking, as just after a move.
    const auto catchMidFade = [&manager] {
        manager.maps[0].alpha = 140.0f;
        manager.maps[1].alpha = 110.0f;
    };
    if (!scene.overview) catchMidFade();
    // The first frame builds the atlas and the overview picture; the frames after it are measured.
    FrameView view;
    drawFrame(&manager, cameraManager.getCamera(), view, scene.drawn, &picture);
    if (scene.motion == Motion::StillAfterDrag) {
        for (int frame = 0; frame < 12; ++frame) {
            // By (3, -1) pixels of the current zoom each frame, so that every frame shifts the picture.
            const float zoom = cameraManager.getZoom();
            const float frames = static_cast<float>(frame + 1);
            cameraManager.setTarget(Vector2{target.x - 3.0f * frames / zoom, target.y + frames / zoom});
            drawFrame(&manager, cameraManager.getCamera(), view, scene.drawn, &picture);
        }
    }
    float travel = 0.0f;
    float direction = 1.0f;
    const float notch = GameOptions::mainProgram().wheelZoomFactor;
    float notchDirection = -1.0f;
    for (auto _ : state) {
        switch (scene.motion) {
            case Motion::Still:
            case Motion::StillAfterDrag:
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
                if (wheelNotch(cameraManager, notch, notchDirection)) notchDirection = -notchDirection;
                break;
        }
        drawFrame(&manager, cameraManager.getCamera(), view, scene.drawn, &picture);
    }
    if (picture.id != 0) UnloadTexture(picture);
    state.counters["rooms"] = static_cast<double>(manager.plannedRooms.size());
    state.counters["extraGpuMiB"] = static_cast<double>(manager.extraGpuBytes()) / (1024.0 * 1024.0);
}

// Every notch of the overview's wheel as the game reaches them (0.8, 0.6 … the floor, then 0.21,
// 0.41 … back past 1), each frame timed on its own: an iteration is one pass from zoom 1 down to the
// floor and back, and the repetition reports the p90 and the maximum over the frames of all its
// passes (in milliseconds), so that a slow notch is not hidden among fast ones.
void worstNotch(benchmark::State& state, Scene scene) {
    DiscardStdout quiet;  // the load log would otherwise dominate the timings
    MapManager manager;
    const Geometry geometry = loadScene(manager, scene);
    CamManager cameraManager(WindowOpening::UseOpenWindow);
    manager.drawAllMaps(true);
    cameraManager.setTarget(middleOf(geometry));
    cameraManager.setZoom(1.0f);
    FrameView view;
    drawFrame(&manager, cameraManager.getCamera(), view);
    const float notch = GameOptions::mainProgram().wheelZoomFactor;
    std::vector<double> took;
    for (auto _ : state) {
        for (const float direction : {-1.0f, 1.0f}) {
            bool end = false;
            while (!end) {
                end = wheelNotch(cameraManager, notch, direction);
                const auto start = std::chrono::steady_clock::now();
                drawFrame(&manager, cameraManager.getCamera(), view);
                took.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
        }
    }
    std::sort(took.begin(), took.end());
    if (!took.empty()) {
        state.counters["p90Ms"] = took[std::min(took.size() - 1, took.size() * 9 / 10)];
        state.counters["maxMs"] = took.back();
    }
    state.counters["frames"] = static_cast<double>(took.size());
    state.counters["rooms"] = static_cast<double>(manager.plannedRooms.size());
}

// The first overview frame after Space in a dungeon just generated and drawn once in normal mode, at
// the start room: each iteration generates the dungeon again and draws that normal frame untimed,
// then times the frame after Space, at zoom 1 (Space keeps the camera) or at the zoom that fits the
// whole dungeon (as after R in the overview, which keeps the overview's camera).
void firstOverviewFrame(benchmark::State& state, Scene scene) {
    DiscardStdout quiet;  // the load log would otherwise dominate the timings
    MapManager manager;
    CamManager cameraManager(WindowOpening::UseOpenWindow);
    for (auto _ : state) {
        state.PauseTiming();
        const Geometry geometry = loadScene(manager, scene);
        const auto start = manager.maps.begin() + manager.startIndex;
        cameraManager.setZoom(1.0f);
        cameraManager.setTarget(
            Vector2{start->position.x + geometry.roomWidth / 2.0f, start->position.y + geometry.roomHeight / 2.0f});
        FrameView view;
        drawFrame(&manager, cameraManager.getCamera(), view);
        manager.drawAllMaps(true);
        if (scene.zoom == 0.0f) {
            const float fit = std::min(
                static_cast<float>(GetScreenWidth()) / (geometry.roomWidth * static_cast<float>(geometry.width)),
                static_cast<float>(GetScreenHeight()) / (geometry.roomHeight * static_cast<float>(geometry.height)));
            cameraManager.setZoom(fit);
            cameraManager.setTarget(middleOf(geometry));
        }
        state.ResumeTiming();
        drawFrame(&manager, cameraManager.getCamera(), view);
    }
    state.counters["rooms"] = static_cast<double>(manager.plannedRooms.size());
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

// The overview's zooms of the still and moving lines: the wheel's first notches and its floor, and
// the zoom that fits the whole dungeon (0).
constexpr float kStillZooms[] = {0.0f, 1.0f, 0.6f, 0.2f, 0.01f};
// Zoom 0.2 on half units puts pixel centres on texel borders; 0.4 keeps them off.
constexpr float kMovingZooms[] = {1.0f, 0.4f, 0.2f, 0.01f};

std::string zoomName(float zoom) {
    if (zoom == 0.0f) return "fit";
    char text[16];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(zoom));
    return text;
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
    registerScene("room-picture", {10, 5, 2, false, Motion::Still, 0.0f, Drawn::RoomPicture});
    registerScene("room-picture-gliding", {10, 5, 2, false, Motion::Glide, 0.0f, Drawn::RoomPicture});
    registerScene("screen", {10, 5, 2, true, Motion::Still, 1.0f, Drawn::ScreenPicture});
    std::vector<Goal> figures = {{"normal-10-vs-empty", "normal/10", "empty"},
                                 {"normal-400-vs-empty", "normal/400", "empty"},
                                 {"screen-vs-empty", "screen", "empty"},
                                 {"overview-zoom-step-mean-100-vs-screen", "overview-zoom-step/100", "screen"}};
    std::vector<Goal> goals = {{"normal-400-vs-10", "normal/400", "normal/10"},
                               {"normal-gliding-400-vs-10", "normal-gliding/400", "normal-gliding/10"},
                               {"normal-400-vs-room-picture", "normal/400", "room-picture"},
                               {"normal-gliding-400-vs-room-picture", "normal-gliding/400", "room-picture-gliding"}};
    registerScene("overview-zoom-step/100", {100, 10, 10, true, Motion::ZoomSteps, 1.0f});
    const Scene sizes[] = {
        {100, 10, 10, true}, {static_cast<int>(kRealSeed), kRealSide, kRealSide, true}, {3496, 60, 60, true}};
    // A line at several zooms: `LINE/ROOMS/ZOOM` registered by `add` at each, each a `ratio` figure
    // against the screen, and the goal `LINE-ROOMS-vs-screen`, the worst of them.
    const auto zoomLine = [&figures, &goals](const std::string& line, const Scene& size,
                                             const std::vector<float>& zooms,
                                             const std::function<void(const std::string&, const Scene&)>& add) {
        const std::string rooms = std::to_string(size.rooms);
        Goal goal{line + "-" + rooms + "-vs-screen", "", "screen"};
        for (const float zoom : zooms) {
            const std::string name = line + "/" + rooms + "/" + zoomName(zoom);
            Scene scene = size;
            scene.zoom = zoom;
            add(name, scene);
            goal.worstOf.push_back(name);
            figures.push_back({line + "-" + rooms + "-zoom-" + zoomName(zoom) + "-vs-screen", name, "screen"});
        }
        goals.push_back(goal);
    };
    const std::vector<float> stillZooms(std::begin(kStillZooms), std::end(kStillZooms));
    const std::vector<float> movingZooms(std::begin(kMovingZooms), std::end(kMovingZooms));
    for (const Scene& size : sizes) {
        const std::string rooms = std::to_string(size.rooms);
        zoomLine("overview-still", size, stillZooms, registerScene);
        Scene dragged = size;
        dragged.motion = Motion::Drag;
        zoomLine("overview-moving", dragged, movingZooms, registerScene);
        Scene hand = size;
        hand.zoom = 0.2f;
        hand.motion = Motion::HandDrag;
        registerScene("overview-hand-drag/" + rooms, hand);
        const std::string notch = "overview-worst-notch/" + rooms;
        benchmark::RegisterBenchmark(notch.c_str(), worstNotch, size)->Unit(benchmark::kMillisecond)->Iterations(10);
        figures.push_back({"overview-worst-notch-p90-" + rooms + "-vs-screen", notch + ".p90Ms", "screen"});
        goals.push_back({"overview-hand-drag-" + rooms + "-vs-screen", "overview-hand-drag/" + rooms, "screen"});
        goals.push_back({"overview-worst-notch-" + rooms + "-vs-screen", notch + ".maxMs", "screen"});
        if (size.rooms == 100) continue;
        // Each iteration generates a dungeon: a few are enough beside frames of tens of milliseconds.
        zoomLine("overview-first-frame", size, {1.0f, 0.0f}, [](const std::string& name, const Scene& scene) {
            benchmark::RegisterBenchmark(name.c_str(), firstOverviewFrame, scene)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        });
        if (size.rooms != static_cast<int>(kRealSeed)) continue;
        Scene afterDrag = size;
        afterDrag.motion = Motion::StillAfterDrag;
        zoomLine("overview-still-after-drag", afterDrag, movingZooms, registerScene);
    }
    benchmark::RegisterBenchmark("empty", emptyFrames)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("atlas-build/400", atlasBuild)->Unit(benchmark::kMillisecond);
    const int status = runBenchmarks(argc, argv, figures, goals);
    CloseWindow();
    return status;
}
