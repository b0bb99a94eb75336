#include "app/game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/commandLine.h"
#include "app/displayCheck.h"
#include "app/helpOverlay.h"
#include "core/dataPaths.h"
#include "core/printable.h"
#include "core/toolOutput.h"
#include "core/version.h"
#ifdef __EMSCRIPTEN__
#include <memory>

#include "app/webLoop.h"
#endif

namespace {

constexpr int kReadoutX = 10;
constexpr int kReadoutY = 10;
constexpr int kReadoutFontSize = 30;

// Brings the window up as the options say, before the camera manager is constructed on it.
WindowOpening startWindow(const GameOptions& options) {
    if (options.windowStart != WindowStart::AlreadyOpen) nameWindowClass(options.identity.windowClass);
    switch (options.windowStart) {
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

// The window asked for did not open: the game ends before anything needs it.
struct NoWindow {
    std::string reason;
};

}  // namespace

GameOptions GameOptions::mainProgram() { return GameOptions{}; }

GameOptions GameOptions::fixedProgram() {
    GameOptions options;
    options.configPath = kFixedConfigPath;
    options.roomSource = RoomSource::Catalogue;
    options.wheelZoomFactor = 55.2f;
    options.windowStart = WindowStart::SilentByEntry;
    options.regenerationEndsOverview = false;
    options.programName = "cairnholt_fixed";
    options.recordingProgram = "cairnholt_fixed";
    options.identity = WindowIdentity::fixedProgram();
    return options;
}

int fpsReadout(float frameTime) {
    const float perSecond = 1.0f / frameTime;
    // Only a finite quotient inside int's range has an int value.
    if (!std::isfinite(perSecond) || perSecond < 0.0f || perSecond >= 2147483648.0f) return 0;
    return static_cast<int>(perSecond);
}

namespace {

// "<lead>N frames, median X ms, p99 Y ms, max Z ms" of the frames' durations in seconds.
std::string timedemoLine(const char* lead, std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    const auto at = [&](double share) {
        const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(seconds.size())));
        return seconds[std::clamp<std::size_t>(rank, 1, seconds.size()) - 1] * 1000.0;
    };
    char line[160];
    std::snprintf(line, sizeof line, "%s%zu frames, median %.3f ms, p99 %.3f ms, max %.3f ms\n", lead, seconds.size(),
                  at(0.5), at(0.99), seconds.back() * 1000.0);
    return line;
}

// Reads the recording to replay into the options, or says why it is refused: before the window
// opens, so that a refused recording shows nothing.
std::optional<std::string> loadReplay(GameOptions& options, const CommandLine& line) {
    RecordingRead read = readRecording(line.replayPath);
    if (!read.recording) return printable(read.error);
    const Recording& recording = *read.recording;
    if (recording.format < kOldestReadRecordingFormat || recording.format > kRecordingFormat) {
        return "recording made by " + printable(recording.program) + " " + printable(recording.programVersion) +
               " in recording format " + std::to_string(recording.format) + "; this is " + options.recordingProgram +
               " " + cairnholtVersion() + ", which reads recording format " + std::to_string(kRecordingFormat);
    }
    if (recording.program != options.recordingProgram) {
        return "recording made by " + printable(recording.program) + ", not " + options.recordingProgram;
    }
    if (!line.playAnyway) {
        if (const std::optional<std::string> changed = changedFile(recording.dungeons.front().files)) {
            return "recording made with other data: " + printable(*changed) + " changed (--play-anyway plays it)";
        }
    }
    if (recording.endsInCutLine) {
        std::cerr << options.programName << ": " << printable(line.replayPath) << " ends in a cut line; replaying its "
                  << recording.frames.size() << " whole frames\n";
    }
    options.seed = recording.dungeons.front().seed;
    options.verifyReplay = line.verify;
    options.timedemo = line.timedemo;
    options.playAnyway = line.playAnyway;
    options.replay = std::make_shared<const Recording>(std::move(*read.recording));
    return std::nullopt;
}

}  // namespace

int runGame(GameOptions options, int argc, char** argv) {
#ifndef __EMSCRIPTEN__
    // In the browser argv[0] names no command; the program keeps its own name there.
    options.programName = calledName(argc, argv, options.programName);
#endif
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The answer to --help or --version counts as written only when it was.
    ToolOutput answer(STDOUT_FILENO);
    const CommandLine line = readCommandLine(arguments, options.programName, answer.stream(), std::cerr);
    if (line.exitStatus) {
#ifdef __EMSCRIPTEN__
        endInBrowser(*line.exitStatus);
#endif
        return answer.finish(*line.exitStatus, options.programName, std::cerr);
    }
    options.seed = line.seed;
    options.watchFiles = line.watch;
    options.printDungeon = line.printDungeon;
    if (!line.replayPath.empty()) {
        const std::optional<std::string> refusal = loadReplay(options, line);
        if (refusal) {
            std::cerr << options.programName << ": cannot replay " << printable(line.replayPath) << ": " << *refusal
                      << "\n";
            return 2;
        }
    }
    if (!line.recordPath.empty()) {
        options.recorder = std::make_shared<RecordingWriter>(line.recordPath);
        if (!options.recorder->good()) {
            std::cerr << options.programName << ": " << printable(options.recorder->error) << "\n";
            return 2;
        }
    }
    return runGame(std::move(options));
}

int runGame(GameOptions options) {
#ifdef __EMSCRIPTEN__
    runInBrowser(std::make_unique<Game>(std::move(options)));
    return 0;
#else
    const bool opensWindow = options.windowStart != WindowStart::AlreadyOpen;
    if (const std::optional<std::string> reason = opensWindow ? whyNoWindowCanOpen() : std::nullopt) {
        std::cerr << noWindowLine(options.programName, *reason) << std::flush;
        return 1;
    }
    const std::string programName = options.programName;
    int exitStatus = 0;
    try {
        Game game(std::move(options));
        std::cerr << startHint(programName) << std::flush;
        game.run();
        exitStatus = game.exitStatus();
    } catch (const NoWindow& failure) {
        // Nothing of the graphics library was started that could be released.
        std::cerr << noWindowLine(programName, failure.reason) << std::flush;
        return 1;
    }  // no graphics resource may be released after CloseWindow
    CloseWindow();
    return exitStatus;
#endif
}

// --- Start-up ---

// The camera manager comes first: in cairnholt constructing it opens the window, which must be
// open before anything loads a texture.
Game::Game(GameOptions gameOptions)
    : cameraManager(startWindow(gameOptions)), dungeonManager(gameOptions.roomSource), options(std::move(gameOptions)) {
#ifndef __EMSCRIPTEN__
    if (options.windowStart != WindowStart::AlreadyOpen) {
        if (std::optional<std::string> reason = whyTheWindowDidNotOpen()) throw NoWindow{std::move(*reason)};
    }
#endif
    overview = false;
    if (options.windowStart != WindowStart::SilentByEntry) SetTraceLogLevel(LOG_NONE);
    // Once the log is silent, since decoding a picture logs. Without its icon the game still runs.
    if (options.windowStart != WindowStart::AlreadyOpen && !showWindowIcon(options.identity.iconPng)) {
        std::cerr << "the window icon could not be set; the window keeps the desktop's default icon\n";
    }
    if (options.watchFiles) watcher = std::make_unique<FileWatcher>();
    if (options.recorder != nullptr) {
        Recording header;
        header.program = options.recordingProgram;
        header.programVersion = cairnholtVersion();
        header.windowWidth = GetScreenWidth();
        header.windowHeight = GetScreenHeight();
        options.recorder->header(header);
    }
    generate(options.seed ? *options.seed : randomSeed());
    resetNavigation();
    cameraManager.setTarget(cellCentre(cursor));
    cameraManager.changeAnimateSpeed(kCameraGlideSpeed);
    dungeonManager.changeAnimationSpeed(kFadeSpeed);
    cameraTarget = cameraManager.getCurrentTarget();
}

bool Game::hasDungeon() const {
    const Grid& grid = dungeonManager.matrix;
    return !grid.empty() && dungeonManager.maps.size() == static_cast<std::size_t>(grid.cellCount());
}

// Puts the cursor on the start cell after a generation. A generation that failed part-way may
// leave start fields of an earlier, larger grid: the cursor is then clamped onto the new grid so
// that no stale index reaches the map manager. Without a grid nothing is indexed at all.
void Game::resetNavigation() {
    if (!hasDungeon()) {
        standOn(GridPosition{0, 0});
        return;
    }
    const Grid& grid = dungeonManager.matrix;
    const GridPosition start{dungeonManager.startX, dungeonManager.startY};
    const bool startValid = grid.contains(start) && dungeonManager.startIndex == grid.slotOf(start);
    standOn(startValid ? start : GridPosition{0, 0});
    // The room size is read from every new start room, so that rooms edited to another size place
    // the camera right after R; a start room that failed to load keeps the size before it.
    const Map& startRoom = dungeonManager.maps[static_cast<std::size_t>(roomIndex())];
    const int startWidth = startRoom.getWidth();
    const int startHeight = startRoom.getHeight();
    if (startWidth > 0 && startHeight > 0) {
        roomWidth = startWidth;
        roomHeight = startHeight;
    }
}

void Game::standOn(GridPosition cell) { cursor = previousCursor = room = previousRoom = cell; }

int Game::slotOfCell(GridPosition cell) const {
    const Grid& grid = dungeonManager.matrix;
    return grid.contains(cell) ? grid.slotOf(cell) : 0;
}

Vector2 Game::cellCentre(GridPosition cell) const {
    return Vector2{static_cast<float>(cell.x * roomWidth) + static_cast<float>(roomWidth) / 2.0f,
                   static_cast<float>(cell.y * roomHeight) + static_cast<float>(roomHeight) / 2.0f};
}

// --- Frame loop ---

void Game::run() {
    while (!ended && !WindowShouldClose()) frame();
    finishRun();
}

void Game::finishRun() {
    // Escape or the window closed before the replay's end: nothing was verified to the end.
    if (!ended && options.replay != nullptr && options.verifyReplay) {
        std::cerr << "replay stopped at frame " << replayedFrames << " of " << options.replay->frames.size() << "\n";
        status = 1;
    }
    if (options.recorder != nullptr && options.recorder->good() && !options.recorder->finish()) {
        std::cerr << options.programName << ": " << printable(options.recorder->error) << "\n";
        status = 2;
    }
}

void Game::frame() {
    // The browser calls on after the end: a replay that ended plays nothing more.
    if (ended) return;
    if (options.replay == nullptr) {
        const InputFrame input = liveInput();
        step(input, GetFrameTime());
        return;
    }
    if (replayedFrames >= options.replay->frames.size()) {
        stop(0);
        return;
    }
    const RecordedFrame& recorded = options.replay->frames[replayedFrames];
    step(recorded.input, recorded.frameTime);
}

void Game::step(const InputFrame& input, float frameTime) {
    const double startedAt = GetTime();
    processInput(input);
    // A later dungeon's data may have stopped a replay inside the input step.
    if (ended) return;
    draw(frameTime);
    finishFrame(input, frameTime, startedAt);
}

InputFrame Game::liveInput() {
    InputFrame input = InputFrame::read(leftStickHold);
    leftStickHold = input.leftStickHold;
    if (watcher != nullptr && watcher->poll(GetTime())) input.rebuildPressed = true;
    if (input.tapped && hasDungeon()) {
        const Vector2 world = GetScreenToWorld2D(input.tapPoint, cameraManager.getCamera());
        addTap(input, tapAction(world, cursor, roomWidth, roomHeight));
    }
    return input;
}

void Game::processInput() { processInput(liveInput()); }

FrameState Game::frameState() const {
    FrameState state;
    state.cursorX = cursor.x;
    state.cursorY = cursor.y;
    state.roomIndex = roomIndex();
    state.cameraTarget = cameraTarget;
    state.cameraPosition = cameraManager.getCurrentTarget();
    state.zoom = cameraManager.getZoom();
    state.overview = overview;
    std::vector<float> opacities;
    opacities.reserve(dungeonManager.maps.size());
    for (const Map& room : dungeonManager.maps) opacities.push_back(room.alpha);
    state.opacityHash = opacityHashOf(opacities);
    return state;
}

void Game::finishFrame(const InputFrame& input, float frameTime, double startedAt) {
    if (options.recorder != nullptr && options.recorder->good()) {
        RecordedFrame recorded;
        recorded.input = input;
        recorded.frameTime = frameTime;
        recorded.state = frameState();
        options.recorder->frame(recorded);
        if (!options.recorder->good()) {
            std::cerr << options.programName << ": " << printable(options.recorder->error) << "\n";
            status = 2;
        }
    }
    if (options.replay == nullptr) return;
    const std::size_t frameNumber = ++replayedFrames;
    const RecordedFrame& recorded = options.replay->frames[frameNumber - 1];
    const double took = GetTime() - startedAt;
    if (options.timedemo) frameSeconds.push_back(took);
    if (options.verifyReplay) {
        const FrameState state = frameState();
        if (state.hash() != recorded.stateHash) {
            const std::optional<std::string> difference = stateDifference(state, recorded.state);
            std::cerr << "frame " << frameNumber << " differs: " << difference.value_or("state hash") << "\n";
            stop(1);
            return;
        }
    }
    // A replay to watch keeps the recorded pace; one to verify or time runs as fast as it can. (The
    // browser paces every frame itself, and cannot wait inside one.)
#ifndef __EMSCRIPTEN__
    if (!options.verifyReplay && !options.timedemo && took < frameTime) WaitTime(frameTime - took);
#endif
}

void Game::stop(int exitStatus) {
    if (ended) return;
    ended = true;
    status = exitStatus;
    if (exitStatus != 0 || options.replay == nullptr) return;
    if (options.verifyReplay) std::cerr << "replay verified: " << replayedFrames << " frames\n";
    if (options.timedemo && !frameSeconds.empty()) {
        std::cout << timedemoLine("timedemo: ", frameSeconds);
        // The floor of the same run: as many frames that draw nothing, in the same window.
        std::vector<double> emptySeconds;
        emptySeconds.reserve(frameSeconds.size());
        for (std::size_t frame = 0; frame < frameSeconds.size(); ++frame) {
            const double startedAt = GetTime();
            BeginDrawing();
            ClearBackground(BLACK);
            EndDrawing();
            emptySeconds.push_back(GetTime() - startedAt);
        }
        std::cout << timedemoLine("timedemo empty frames: ", emptySeconds) << std::flush;
    }
}

DungeonSeed Game::nextSeed() const {
    if (options.replay != nullptr && replayedDungeons < options.replay->dungeons.size()) {
        return options.replay->dungeons[replayedDungeons].seed;
    }
    return randomSeed();
}

std::vector<std::string> Game::dungeonFiles() const {
    std::vector<std::string> files{options.configPath};
    for (std::string& file : dungeonManager.filesRead()) {
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
    }
    return files;
}

void Game::noteDungeon(DungeonSeed dungeonSeed) {
    if (options.recorder != nullptr && options.recorder->good()) {
        RecordedDungeon dungeon;
        dungeon.seed = dungeonSeed;
        for (const std::string& file : dungeonFiles()) dungeon.files.push_back({file, contentHash(file)});
        options.recorder->dungeon(dungeon);
        if (!options.recorder->good()) {
            std::cerr << options.programName << ": " << printable(options.recorder->error) << "\n";
            stop(2);
        }
    }
    if (options.replay == nullptr) return;
    const std::size_t index = replayedDungeons++;
    // The first dungeon's data was checked before the window opened.
    if (index == 0 || index >= options.replay->dungeons.size() || options.playAnyway) return;
    if (const std::optional<std::string> changed = changedFile(options.replay->dungeons[index].files)) {
        std::cerr << options.programName << ": recording made with other data: " << printable(*changed)
                  << " changed (--play-anyway plays it)\n";
        stop(2);
    }
}

void Game::processInput(const InputFrame& input) {
    cameraManager.addToZoom(input.wheel * options.wheelZoomFactor);
    // The right stick and the fingers drag as the mouse does, with or without the button.
    const bool stickDragging = input.stickDrag.x != 0.0f || input.stickDrag.y != 0.0f || input.touchDrag.x != 0.0f ||
                               input.touchDrag.y != 0.0f;
    if (input.leftButtonDown || stickDragging) {
        const Vector2 mouseDrag = input.leftButtonDown ? input.mouseDelta : Vector2{0.0f, 0.0f};
        Vector2 target = cameraManager.getCurrentTarget();
        target.x -= (mouseDrag.x + input.stickDrag.x + input.touchDrag.x) / 2.0f;
        target.y -= (mouseDrag.y + input.stickDrag.y + input.touchDrag.y) / 2.0f;
        cameraTarget = target;
        cameraManager.setTarget(target);
    }
    // No bound here: the world layer clamps.
    if (input.downPressed) cursor = stepTo(cursor, Side::Down);
    if (input.upPressed) cursor = stepTo(cursor, Side::Up);
    if (input.leftPressed) cursor = stepTo(cursor, Side::Left);
    if (input.rightPressed) cursor = stepTo(cursor, Side::Right);
    if (input.spacePressed) {
        overview = !overview;
        dungeonManager.drawAllMaps(overview);
    }
    if (input.regeneratePressed) {
        regenerate();
    } else if (input.rebuildPressed) {
        rebuild();
    }
    if (input.helpPressed) showHelp = !showHelp;
    if (input.fullscreenPressed) ToggleFullscreen();
}

void Game::generate(DungeonSeed dungeonSeed) {
    std::cerr << "seed " << toString(dungeonSeed) << std::endl;
    dungeonManager.generateDungeon(options.configPath, dungeonSeed);
    noteDungeon(dungeonSeed);
    if (options.printDungeon) {
        // Made whole first and written at once, so that a reader never sees half a line.
        const std::string line =
            "dungeon " + dungeonManager.describe().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
            "\n";
        std::cerr << line << std::flush;
    }
    if (watcher != nullptr) watcher->watch(dungeonFiles());
}

void Game::regenerate() {
    if (options.regenerationEndsOverview) {
        overview = false;
        dungeonManager.drawAllMaps(false);
    }
    cellToKeep.reset();
    generate(nextSeed());
    resetNavigation();
    cameraTarget = cameraManager.setTarget(cellCentre(cursor));
}

void Game::rebuild() {
    // A rebuild that fails (a file caught half-written) leaves no grid to stand on: the cell the
    // player was on is kept for the rebuilds after it.
    if (hasDungeon()) cellToKeep = cursor;
    generate(dungeonManager.seed);
    resetNavigation();
    const Grid& grid = dungeonManager.matrix;
    if (hasDungeon() && cellToKeep && grid.contains(*cellToKeep) && grid.at(*cellToKeep).roomType != RoomKind::None) {
        standOn(*cellToKeep);
        showCursorRoomAtOnce();
    }
    // The overview stays as it was, camera and zoom included; otherwise the camera stands on the
    // cursor's room, as after R.
    if (overview) {
        dungeonManager.drawAllMaps(true);
    } else {
        cameraTarget = cameraManager.setTarget(cellCentre(cursor));
    }
}

void Game::showCursorRoomAtOnce() {
    for (std::size_t slot = 0; slot < dungeonManager.maps.size(); ++slot) {
        Map& room = dungeonManager.maps[slot];
        const bool current = static_cast<int>(slot) == roomIndex();
        room.active = current;
        room.alpha = current ? Map::kOpaque : 0.0f;
    }
}

void Game::draw() { draw(GetFrameTime()); }

void Game::draw(float frameTime) {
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
    if (showHelp) drawHelpOverlay(seed(), options.programName, GetRenderWidth(), GetRenderHeight());
}

const FrameView& Game::frameView() {
    const int width = GetRenderWidth();
    const int height = GetRenderHeight();
    cameraManager.centreOn(width, height);
    const Camera2D& camera = cameraManager.getCamera();
    if (!sameFrame(lastFrameView, camera, width, height)) lastFrameView = frameViewOf(camera, width, height);
    return lastFrameView;
}

void Game::drawWorld(float frameTime, const FrameView& view) {
    if (hasDungeon()) {
        const Grid& grid = dungeonManager.matrix;
        cursor.x = std::clamp(cursor.x, 0, grid.width() - 1);
        cursor.y = std::clamp(cursor.y, 0, grid.height() - 1);
        if (cursor != previousCursor) {
            previousCursor = cursor;
            room = cursor;
            cameraTarget = cellCentre(cursor);
        }
        if (room != previousRoom) {
            dungeonManager.changeMap(previousRoomIndex(), roomIndex());
            previousRoom = room;
        }
    }
    if (!overview) cameraManager.glideStep(cameraTarget, 1.0f, frameTime);
    dungeonManager.drawMaps(frameTime, view);
}
