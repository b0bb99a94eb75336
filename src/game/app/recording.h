// Recordings: a session as a file of JSON lines (docs/recording.md) that replays frame for frame.
// The reader checks a whole file before anything plays; the writer appends one line at a time, so
// that a run killed half-way leaves a file readable up to its last whole frame. No window needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <raylib.h>

#include "app/inputFrame.h"
#include "core/random.h"

// The format this program writes; kOldestReadRecordingFormat..kRecordingFormat are the ones it reads.
inline constexpr int kRecordingFormat = 1;
inline constexpr int kOldestReadRecordingFormat = 1;
// A longer recording is refused before it is read: about ten hours of frames at 60 per second.
inline constexpr std::size_t kMaxRecordingBytes = std::size_t{1} << 30;

// What a frame left: the values the verification compares, and their hash.
struct FrameState {
    int cursorX = 0;
    int cursorY = 0;
    int roomIndex = 0;
    Vector2 cameraTarget{0.0f, 0.0f};    // where the camera glides to
    Vector2 cameraPosition{0.0f, 0.0f};  // where it stands
    float zoom = 1.0f;
    bool overview = false;
    std::uint64_t opacityHash = 0;  // of every room's opacity, in slot order

    // Of every field, floats by their bits: the same state has the same hash on every build.
    std::uint64_t hash() const;
};

// The opacity hash of rooms with these opacities, in slot order.
std::uint64_t opacityHashOf(const std::vector<float>& opacities);

// "camera position (540, 360) recorded (540, 361)" for the first field that differs, or nothing
// when the states are the same.
std::optional<std::string> stateDifference(const FrameState& replayed, const FrameState& recorded);

struct RecordedFile {
    std::string path;
    std::string hash;  // "fnv1a64:<16 hex digits>", or "missing" for a file that could not be read
    bool operator==(const RecordedFile&) const = default;
};

// The content hash of the file at path as a recording names it.
std::string contentHash(const std::string& path);
// The first of the files whose content differs now from the recorded hash, or nothing.
std::optional<std::string> changedFile(const std::vector<RecordedFile>& files);

// One dungeon built during the run: at the start, at R and at Shift+R.
struct RecordedDungeon {
    int frame = 0;  // the frame during which it was built; 0 for the one built before the first
    DungeonSeed seed;
    std::vector<RecordedFile> files;
};

struct RecordedFrame {
    InputFrame input;
    float frameTime = 0.0f;
    FrameState state;
    std::uint64_t stateHash = 0;
};

struct Recording {
    int format = kRecordingFormat;
    std::string program;         // "cairnholt" or "cairnholt_fixed"
    std::string programVersion;  // the version of the program that recorded it
    int windowWidth = 0;
    int windowHeight = 0;
    std::vector<RecordedDungeon> dungeons;  // at least the first
    std::vector<RecordedFrame> frames;      // frame n (counting from 1) at n - 1
    // Set when the file ended inside a line, as a run killed while writing leaves it: the whole
    // frames before that line are kept.
    bool endsInCutLine = false;
};

struct RecordingRead {
    std::optional<Recording> recording;
    std::string error;  // why there is none: "line 3: ..." and the like
};

// Reads a recording's text; every line is checked before the result is given.
RecordingRead parseRecording(const std::string& text);
// The same for a file: only a regular file of at most kMaxRecordingBytes is read.
RecordingRead readRecording(const std::string& path);

// --- Writing ---

// The lines of a recording, for the writer and the tests.
std::string headerLine(const Recording& header);
std::string dungeonLine(const RecordedDungeon& dungeon);
std::string frameLine(int frameNumber, const RecordedFrame& frame);

// Writes a recording as FILE.part beside FILE, one line at a time, and renames it to FILE once
// the run ends well. Never writes over a file the run read.
class RecordingWriter {
public:
    // Opens FILE.part; on failure `error` says why and nothing is written.
    explicit RecordingWriter(std::string path);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    bool good() const { return fd >= 0 && error.empty(); }
    const std::string& path() const { return finalPath; }
    std::string partPath() const { return finalPath + ".part"; }

    void header(const Recording& header);
    // Refuses (good() false) when the recording would replace one of the dungeon's files.
    void dungeon(const RecordedDungeon& dungeon);
    void frame(const RecordedFrame& frame);
    // Closes FILE.part and renames it to FILE; false with `error` set when that failed.
    bool finish();

    std::string error;

private:
    void writeLine(const std::string& line);

    std::string finalPath;
    int fd = -1;
    int framesWritten = 0;
};
