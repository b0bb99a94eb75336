// The game: the window's camera, the dungeon, the room cursor, and the frame loop that turns the
// player's input into room changes, camera moves and drawing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <raylib.h>

#include "app/fileWatcher.h"
#include "app/inputFrame.h"
#include "app/recording.h"
#include "app/windowIdentity.h"
#include "camera/camManager.h"
#include "core/dataPaths.h"
#include "dungeon/grid.h"
#include "render/drawView.h"
#include "render/mapManager.h"

// How the window comes up, which also decides when the graphics library's log goes silent.
enum class WindowStart {
    ByCameraManager,  // the camera manager opens it; the log is switched off after it opened
    SilentByEntry,    // the log is switched off first, then the window is opened before the camera
    AlreadyOpen,      // someone else opened it (tests)
};

// What differs between cairnholt and cairnholt_fixed.
struct GameOptions {
    std::string configPath = kMainConfigPath;
    RoomSource roomSource = RoomSource::Tables;
    float wheelZoomFactor = 0.2f;
    WindowStart windowStart = WindowStart::ByCameraManager;
    bool regenerationEndsOverview = true;
    // The name the player calls the program by, for its messages and the help overlay.
    std::string programName = "cairnholt";

    // Asked for on the command line; none of them changes anything when absent.
    std::optional<DungeonSeed> seed;  // the first dungeon's seed; drawn when none
    bool watchFiles = false;          // rebuild the dungeon whenever a file it read changes
    bool printDungeon = false;        // describe each dungeon on standard error
    WindowIdentity identity = WindowIdentity::mainProgram();
    // Recordings: the program's name in them, whatever it is called by.
    std::string recordingProgram = "cairnholt";
    // Where the session is recorded (--record), opened before the window; none records nothing.
    std::shared_ptr<RecordingWriter> recorder;
    // The recording played instead of the live input and frame times (--replay); checked before.
    std::shared_ptr<const Recording> replay;
    bool verifyReplay = false;  // --verify: each frame's state against the recorded one
    bool timedemo = false;      // --timedemo: as fast as possible, the frame times printed at the end
    bool playAnyway = false;    // --play-anyway: a later dungeon's changed files do not stop the replay

    static GameOptions mainProgram();
    static GameOptions fixedProgram();
};

// The read-out value for a frame time: frames per second truncated toward zero, and 0 where the
// quotient has no int value (a frame time of 0 on the very first frame, say).
int fpsReadout(float frameTime);

// Runs a whole program: start-up, the frame loop until the window is to close, then the release
// of every room and texture before the window closes. Returns the exit status: 0; 1 when no window
// can be shown (no display, or only drivers that draw nowhere), after one line saying why; or that
// of a replay that was refused or differed, or of a recording that could not be written.
int runGame(GameOptions options);
// The same after reading the command line (argv[0] names the program): --help, --version and a
// malformed command line end the program at once with their status instead, and so does a
// recording to replay that cannot be read or was made by another program, version or data.
int runGame(GameOptions options, int argc, char** argv);

class Game {
public:
    static constexpr float kCameraGlideSpeed = 5.0f;
    static constexpr float kFadeSpeed = 5.0f;

    explicit Game(GameOptions options = GameOptions::mainProgram());
    // Not copied: the cursor's int fields name parts of this game's own positions.
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void run();
    // One frame: its input and frame time (live, or the recording's), the input step, the drawing,
    // then the recording or the check of the state it left.
    void frame();
    // The same frame from a given input and frame time (tests drive it by hand).
    void step(const InputFrame& input, float frameTime);
    // After the last frame: a verification cut short fails, and the recording takes its name.
    void finishRun();
    // The replay reached its end or stopped, or the recording failed: the loop is to end.
    bool finished() const { return ended; }
    // The status the program ends with (see runGame).
    int exitStatus() const { return status; }
    // What the frame left, as a recording keeps it.
    FrameState frameState() const;

    void processInput();
    void processInput(const InputFrame& input);
    void draw();
    void draw(float frameTime);
    // The drawing step inside the current target: clear, the world layer through the view's camera,
    // then the read-out over it in target pixels.
    void drawFrame(float frameTime, const FrameView& view);
    // The world layer: cursor clamp, room change, camera glide and the rooms, for one frame time,
    // drawn through the frame view of the camera as the frame's 2D mode uses it.
    void drawWorld(float frameTime, const FrameView& view);
    // The frame view of the camera as it is now, into the window, the camera first centred on the
    // window's render size; computed again only when the camera or that size changed since the
    // last frame.
    const FrameView& frameView();

    // The centre of a grid cell, taking every room to be the start room's size.
    Vector2 cellCentre(GridPosition cell) const;
    // True when the dungeon has a grid and a slot for every cell, so the cursor can be used.
    bool hasDungeon() const;

    CamManager cameraManager;
    MapManager dungeonManager;
    // The room cursor: between the input step and the world layer it may lie outside the grid,
    // after the world layer's clamp inside it. The previous cursor is the cursor as the room-change
    // test last saw it.
    GridPosition cursor;
    GridPosition previousCursor;
    int& cursorX = cursor.x;
    int& cursorY = cursor.y;
    int& previousCursorX = previousCursor.x;
    int& previousCursorY = previousCursor.y;
    // The cell whose room is current, and the one last made current; the same after every world
    // layer, and always cells of the grid while there is a dungeon.
    GridPosition room;
    GridPosition previousRoom;
    // Their slots in the map manager's rooms; 0 without a dungeon.
    int roomIndex() const { return slotOfCell(room); }
    int previousRoomIndex() const { return slotOfCell(previousRoom); }
    int roomWidth = 0;
    int roomHeight = 0;
    Vector2 cameraTarget{0.0f, 0.0f};
    bool overview = false;
    // The help overlay (F1) is shown.
    bool showHelp = false;

    // The seed of the dungeon shown.
    DungeonSeed seed() const { return dungeonManager.seed; }

private:
    // Builds the dungeon of `seed`: its seed on standard error, then the generation, then (when asked)
    // its description, and the watch on the files it read.
    void generate(DungeonSeed dungeonSeed);
    // R: a new dungeon with a new seed.
    void regenerate();
    // Shift+R, or a watched file changed: the same seed again, every file read afresh, the cursor
    // kept on its cell while that is still a room.
    void rebuild();
    void resetNavigation();
    // The cursor, the previous cursor, the room and the previous room on one cell.
    void standOn(GridPosition cell);
    int slotOfCell(GridPosition cell) const;
    // Makes the room at the cursor the current one at once, opaque, and every other room clear.
    void showCursorRoomAtOnce();
    // The keys, mouse and gamepad of this frame, and a watched file's change as Shift+R.
    InputFrame liveInput();
    // A new dungeon's seed: drawn, or in a replay the recorded one.
    DungeonSeed nextSeed() const;
    // The dungeon's configuration and every file it read, each once.
    std::vector<std::string> dungeonFiles() const;
    // Records the dungeon just built, or in a replay checks its data against the recorded.
    void noteDungeon(DungeonSeed dungeonSeed);
    // After the frame's drawing: records it, or checks it against the recording, and paces a replay.
    void finishFrame(const InputFrame& input, float frameTime, double startedAt);
    void stop(int exitStatus);

    GameOptions options;
    FrameView lastFrameView;
    // Only with watchFiles: watching costs nothing when it is off.
    std::unique_ptr<FileWatcher> watcher;
    StickHold leftStickHold = StickHold::Centre;
    // The cell Shift+R keeps the cursor on: the cursor's at the last rebuild that had a grid.
    std::optional<GridPosition> cellToKeep;
    std::size_t replayedFrames = 0;    // frames of the recording played
    std::size_t replayedDungeons = 0;  // dungeons of the recording built
    std::vector<double> frameSeconds;  // with timedemo: how long each frame took
    bool ended = false;
    int status = 0;
};
