/*
 * Turns a played run into lines of JSON and back, and tells where a replay departs from it.
 * RecordingWriter sends a header, then dungeon and frame lines, to a part file that finish()
 * renames to its final name. parseRecording takes such text apart line by line: helpers named for
 * what they yield check each value and throw LineFault at the first thing amiss, which becomes one
 * error with its line number. The field tables are shared by writing and reading, so both agree on
 * the input's names. The same FNV hash covers states, room opacities and file contents, so a
 * damaged line or a changed data file shows up as a different hash.
 */
#include "app/recording.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/dataFile.h"
#include "core/printable.h"

using nlohmann::json;

namespace {

// --- Hashing ---

constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// FNV-1a in 64 bits: each byte is XORed in first, then the value is multiplied by the prime,
// wrapping modulo 2^64. The value carries over between calls, so the order of calls is part of the
// result, and with no bytes at all it stays kFnvOffset.
struct Fnv {
    std::uint64_t value = kFnvOffset;
    void bytes(const void* data, std::size_t size) {
        const auto* byte = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value = (value ^ byte[i]) * kFnvPrime;
    }
    // Little-endian on every build, whatever the host.
    void word(std::uint64_t word, int size) {
        for (int i = 0; i < size; ++i) {
            // The lowest byte goes first: word(0x0102, 4) feeds 02, 01, 00, 00.
            const auto byte = static_cast<unsigned char>(word >> (8 * i));
            bytes(&byte, 1);
        }
    }
    // The cast makes a negative number its two's complement, so -1 feeds four FF bytes.
    void integer(int number) { word(static_cast<std::uint32_t>(number), 4); }
    // Hashes the bits of the float, not its numeric value: 0.0 and -0.0 compare equal but hash
    // differently. sameBits compares by the same rule.
    void real(float number) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        word(bits, 4);
    }
};

// Sixteen digits padded with zeros, plus the terminating null, fill the 17 characters. The padding
// matters: hashOf refuses a shorter text.
std::string hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// --- The input frame's fields ---
// Each field is written under its name when it differs from a frame's default; a new field of
// InputFrame needs one line in one of these tables.

struct KeyField {
    // The name stands in the recording; the member pointer lets one loop read or set that field of
    // whichever InputFrame it is given.
    const char* name;
    bool InputFrame::*field;
};
// These names are part of the file format: inputOf refuses a name it does not find here, so
// renaming one makes recordings that hold it unreadable. A step of the left stick needs no entry
// of its own, since addGamepad has already set the arrow key it stands for.
constexpr std::array kKeyFields{
    KeyField{"down", &InputFrame::downPressed},
    KeyField{"up", &InputFrame::upPressed},
    KeyField{"left", &InputFrame::leftPressed},
    KeyField{"right", &InputFrame::rightPressed},
    KeyField{"space", &InputFrame::spacePressed},
    KeyField{"regenerate", &InputFrame::regeneratePressed},
    KeyField{"rebuild", &InputFrame::rebuildPressed},
    KeyField{"help", &InputFrame::helpPressed},
    KeyField{"fullscreen", &InputFrame::fullscreenPressed},
    KeyField{"button", &InputFrame::leftButtonDown},
};

struct NumberField {
    const char* name;
    float InputFrame::*field;
};
constexpr std::array kNumberFields{
    NumberField{"wheel", &InputFrame::wheel},
};

struct VectorField {
    const char* name;
    Vector2 InputFrame::*field;
};
constexpr std::array kVectorFields{
    VectorField{"mouse", &InputFrame::mouseDelta},
    VectorField{"stick", &InputFrame::stickDrag},
    // A tap is not kept: the input step has turned it into the key it stands for by then.
    VectorField{"touch", &InputFrame::touchDrag},
};

// A float written as a JSON number is read back to the very same float: the library writes the
// double it widens to in the fewest digits that read back to that double.
json pair(Vector2 v) { return json::array({v.x, v.y}); }

// The inverse of inputOf. Starting from json::object() makes a frame without input come out as {};
// a default json would be null, which inputOf refuses.
json inputJson(const InputFrame& input) {
    json object = json::object();
    json keys = json::array();
    for (const KeyField& key : kKeyFields) {
        if (input.*key.field) keys.push_back(key.name);
    }
    if (!keys.empty()) object["keys"] = std::move(keys);
    for (const NumberField& number : kNumberFields) {
        // The comparison is by value, so -0.0 counts as zero, is left out and reads back as 0.0.
        if (input.*number.field != 0.0f) object[number.name] = input.*number.field;
    }
    for (const VectorField& vector : kVectorFields) {
        const Vector2 value = input.*vector.field;
        if (value.x != 0.0f || value.y != 0.0f) object[vector.name] = pair(value);
    }
    return object;
}

// stateOf demands exactly these seven names: a field added here must be added there, to
// FrameState::hash and to stateDifference as well.
json stateJson(const FrameState& state) {
    return json{{"cursor", json::array({state.cursorX, state.cursorY})},
                {"room", state.roomIndex},
                {"target", pair(state.cameraTarget)},
                {"position", pair(state.cameraPosition)},
                {"zoom", state.zoom},
                {"overview", state.overview},
                {"opacities", hex(state.opacityHash)}};
}

// An indent of -1 keeps the value on one line, and a newline inside a string is escaped, so the
// newline added here is the only one and parseRecording can split on it. With the strict handler,
// dump throws on text that is not valid UTF-8 rather than altering it.
std::string oneLine(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::strict) + "\n"; }

// --- Reading ---

// A refusal of the line being read; the reader adds the line's number.
struct LineFault {
    std::string message;
};

// Never returns, so the code after a failed check may rely on what was checked. parseRecording
// catches the LineFault.
[[noreturn]] void fault(std::string message) { throw LineFault{std::move(message)}; }

// The reference points into `object`, which must outlive it.
const json& field(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end()) fault(std::string("no \"") + name + "\"");
    return *found;
}

// Refuses a field that nobody would read, so a misspelled name is reported instead of ignored. The
// caller has already made sure that `object` is a JSON object.
void onlyFields(const json& object, std::initializer_list<std::string_view> names, const char* what) {
    for (const auto& [name, value] : object.items()) {
        bool known = false;
        for (std::string_view allowed : names) known = known || name == allowed;
        if (!known) fault(std::string("unknown field \"") + printable(name) + "\" in " + what);
    }
}

// A whole number from least to most, where most is not negative.
long long integerIn(const json& value, const char* what, long long least, long long most) {
    // A number with a fraction part, even 1.0, is kept by the library as a float and refused here,
    // as is a whole number too large for 64 bits.
    if (!value.is_number_integer()) fault(std::string(what) + " is not a whole number");
    // The library keeps a number that is not negative as unsigned, and a negative one as signed.
    if (value.is_number_unsigned()) {
        const auto number = value.get<unsigned long long>();
        // Comparing with `most` while still unsigned has to come first: it refuses 2^63 and above
        // before the cast to long long, which could not hold them.
        if (number > static_cast<unsigned long long>(most) || static_cast<long long>(number) < least) {
            fault(std::string(what) + " is out of range");
        }
        return static_cast<long long>(number);
    }
    const auto number = value.get<long long>();
    if (number < least || number > most) fault(std::string(what) + " is out of range");
    return number;
}

int intOf(const json& value, const char* what) {
    return static_cast<int>(integerIn(value, what, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

float floatOf(const json& value, const char* what) {
    if (!value.is_number()) fault(std::string(what) + " is not a number");
    const double number = value.get<double>();
    // The range is checked on the double, because converting one beyond float's range is
    // undefined. 1e39 is refused here, as the largest float is about 3.4e38.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        fault(std::string(what) + " is not a finite float");
    }
    return static_cast<float>(number);
}

Vector2 vectorOf(const json& value, const char* what) {
    if (!value.is_array() || value.size() != 2) fault(std::string(what) + " is not a pair of numbers");
    return {floatOf(value[0], what), floatOf(value[1], what)};
}

std::string stringOf(const json& value, const char* what) {
    if (!value.is_string()) fault(std::string(what) + " is not a string");
    return value.get<std::string>();
}

std::uint64_t hashOf(const json& value, const char* what) {
    const std::string text = stringOf(value, what);
    // Accepts just what hex writes, lower case included. Sixteen hexadecimal digits are exactly 64
    // bits, so stoull below can neither overflow nor meet a character it cannot read.
    if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string::npos) {
        fault(std::string(what) + " is not 16 hexadecimal digits");
    }
    return std::stoull(text, nullptr, 16);
}

// A field the object does not name keeps InputFrame's default, which is what inputJson left out:
// {} is a frame without input.
InputFrame inputOf(const json& object) {
    if (!object.is_object()) fault("\"input\" is not an object");
    InputFrame input;
    for (const auto& [name, value] : object.items()) {
        if (name == "keys") {
            if (!value.is_array()) fault("\"keys\" is not a list");
            for (const json& key : value) {
                const std::string keyName = stringOf(key, "a key");
                bool known = false;
                for (const KeyField& keyField : kKeyFields) {
                    if (keyName == keyField.name) {
                        input.*keyField.field = true;
                        known = true;
                    }
                }
                // An unknown key is refused, not skipped: a replay without it would drift from the
                // recording with no hint why.
                if (!known) fault("unknown key \"" + printable(keyName) + "\"");
            }
            continue;
        }
        bool known = false;
        for (const NumberField& number : kNumberFields) {
            if (name == number.name) {
                input.*number.field = floatOf(value, number.name);
                known = true;
            }
        }
        for (const VectorField& vector : kVectorFields) {
            if (name == vector.name) {
                input.*vector.field = vectorOf(value, vector.name);
                known = true;
            }
        }
        if (!known) fault("unknown input \"" + printable(name) + "\"");
    }
    return input;
}

// Unlike the input, the state has no defaults: a missing field is a fault.
FrameState stateOf(const json& object) {
    if (!object.is_object()) fault("\"state\" is not an object");
    onlyFields(object, {"cursor", "room", "target", "position", "zoom", "overview", "opacities"}, "the state");
    FrameState state;
    const json& cursor = field(object, "cursor");
    if (!cursor.is_array() || cursor.size() != 2) fault("\"cursor\" is not a pair of whole numbers");
    state.cursorX = intOf(cursor[0], "the cursor");
    state.cursorY = intOf(cursor[1], "the cursor");
    state.roomIndex = intOf(field(object, "room"), "\"room\"");
    state.cameraTarget = vectorOf(field(object, "target"), "\"target\"");
    state.cameraPosition = vectorOf(field(object, "position"), "\"position\"");
    state.zoom = floatOf(field(object, "zoom"), "\"zoom\"");
    const json& overview = field(object, "overview");
    if (!overview.is_boolean()) fault("\"overview\" is not true or false");
    state.overview = overview.get<bool>();
    state.opacityHash = hashOf(field(object, "opacities"), "\"opacities\"");
    return state;
}

// The longest frame time read: a frame that took an hour is surely a damaged file.
constexpr double kMaxFrameTime = 3600.0;

RecordedFrame frameOf(const json& line, int expectedNumber) {
    onlyFields(line, {"frame", "time", "input", "state", "hash"}, "a frame");
    const long long number = integerIn(field(line, "frame"), "\"frame\"", 1, std::numeric_limits<int>::max());
    // Frames count up from 1 without gaps or repeats, so a lost or doubled line is noticed at the
    // next frame.
    if (number != expectedNumber) {
        fault("frame " + std::to_string(number) + " where frame " + std::to_string(expectedNumber) + " was due");
    }
    RecordedFrame frame;
    frame.frameTime = floatOf(field(line, "time"), "\"time\"");
    // Zero and exactly 3600 seconds pass. The negated comparison would refuse a NaN too.
    if (!(frame.frameTime >= 0.0f) || frame.frameTime > kMaxFrameTime) fault("\"time\" is not a frame time in seconds");
    frame.input = inputOf(field(line, "input"));
    frame.state = stateOf(field(line, "state"));
    frame.stateHash = hashOf(field(line, "hash"), "\"hash\"");
    // Recomputed from the values just read, so an edited or damaged state is caught here. It works
    // only because each float reads back with the same bits it was written from.
    if (frame.stateHash != frame.state.hash()) fault("\"hash\" is not the hash of the state");
    return frame;
}

// `frame` is the number of the first frame played in this dungeon, or 0 for one read before any
// frame.
RecordedDungeon dungeonOf(const json& line, int frame) {
    onlyFields(line, {"dungeon"}, "a dungeon line");
    const json& object = field(line, "dungeon");
    if (!object.is_object()) fault("\"dungeon\" is not an object");
    onlyFields(object, {"seed", "files"}, "the dungeon");
    RecordedDungeon dungeon;
    dungeon.frame = frame;
    // The upper bound is the largest 32-bit value, so the cast loses nothing.
    dungeon.seed.value = static_cast<std::uint32_t>(integerIn(field(object, "seed"), "\"seed\"", 0, 4294967295));
    const json& files = field(object, "files");
    if (!files.is_array()) fault("\"files\" is not a list");
    for (const json& file : files) {
        if (!file.is_object()) fault("a file is not an object");
        onlyFields(file, {"path", "hash"}, "a file");
        // The hash is kept as free text and not checked by hashOf, since contentHash may also have
        // given "missing".
        dungeon.files.push_back(
            {stringOf(field(file, "path"), "a file's path"), stringOf(field(file, "hash"), "a file's hash")});
    }
    return dungeon;
}

void readHeader(const json& line, Recording& recording) {
    // The object check must come first, since value() throws on anything else. Without a "format"
    // field the default is null, which differs from the text.
    if (!line.is_object() || line.value("format", json()) != "cairnholt recording") {
        fault("this is not a Cairnholt recording (its first line has no \"format\": \"cairnholt recording\")");
    }
    // The program, its version and the format number are read before the format is judged, so that
    // a recording in another format can still say what wrote it.
    recording.program = stringOf(field(line, "program"), "\"program\"");
    recording.programVersion = stringOf(field(line, "programVersion"), "\"programVersion\"");
    recording.format = intOf(field(line, "version"), "\"version\"");
    if (recording.format < kOldestReadRecordingFormat || recording.format > kRecordingFormat) {
        // The rest of the header may be another format's: nothing more is read.
        return;
    }
    onlyFields(line, {"format", "version", "program", "programVersion", "window"}, "the header");
    const json& window = field(line, "window");
    if (!window.is_array() || window.size() != 2) fault("\"window\" is not a width and a height");
    recording.windowWidth = intOf(window[0], "the window's width");
    recording.windowHeight = intOf(window[1], "the window's height");
}

// A line longer than this is refused: a frame line takes a few hundred bytes, a dungeon line about
// a hundred per file it read.
constexpr std::size_t kMaxLineBytes = std::size_t{64} << 20;

}  // namespace

// --- State ---

std::uint64_t FrameState::hash() const {
    // The order and width of these fields fix the result: 12 bytes of integers, 20 of floats, 1
    // for the overview and 8 for the opacities, 41 in all. Changing any of it changes the hashes,
    // and frameOf then refuses recordings written before.
    Fnv fnv;
    fnv.integer(cursorX);
    fnv.integer(cursorY);
    fnv.integer(roomIndex);
    for (float value : {cameraTarget.x, cameraTarget.y, cameraPosition.x, cameraPosition.y, zoom}) fnv.real(value);
    fnv.word(overview ? 1 : 0, 1);
    fnv.word(opacityHash, 8);
    return fnv.value;
}

std::uint64_t opacityHashOf(const std::vector<float>& opacities) {
    Fnv fnv;
    // The count goes in first, in 8 bytes whatever the size of size_t, so that lists of different
    // lengths feed different bytes from the start.
    fnv.word(opacities.size(), 8);
    for (float opacity : opacities) fnv.real(opacity);
    return fnv.value;
}

namespace {

// Nine significant digits tell any two different finite floats apart, so a reported difference
// never shows the same number twice: 0.1f comes out as 0.100000001.
std::string shown(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}
// Appended piece by piece: GCC 12 warns falsely of overlapping copies in `"(" + std::string&&`.
std::string shownPair(const std::string& x, const std::string& y) {
    std::string text = "(";
    text += x;
    text += ", ";
    text += y;
    text += ")";
    return text;
}
std::string shown(Vector2 v) { return shownPair(shown(v.x), shown(v.y)); }
std::string shown(int x, int y) { return shownPair(std::to_string(x), std::to_string(y)); }

// By bits, as Fnv::real hashes them: 0.0 differs from -0.0, while a NaN equals one with the same
// bits, which == would deny.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(Vector2 a, Vector2 b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y); }

}  // namespace

// Reports only the first field that differs, in the order below, as "cursor (3, 4) recorded (3,
// 5)". It compares the same fields as FrameState::hash, so nullopt means the two hashes are equal
// as well.
std::optional<std::string> stateDifference(const FrameState& replayed, const FrameState& recorded) {
    auto differs = [](const std::string& what, const std::string& now, const std::string& then) {
        return what + " " + now + " recorded " + then;
    };
    if (replayed.cursorX != recorded.cursorX || replayed.cursorY != recorded.cursorY) {
        return differs("cursor", shown(replayed.cursorX, replayed.cursorY), shown(recorded.cursorX, recorded.cursorY));
    }
    if (replayed.roomIndex != recorded.roomIndex) {
        return differs("current room", std::to_string(replayed.roomIndex), std::to_string(recorded.roomIndex));
    }
    if (!sameBits(replayed.cameraTarget, recorded.cameraTarget)) {
        return differs("camera target", shown(replayed.cameraTarget), shown(recorded.cameraTarget));
    }
    if (!sameBits(replayed.cameraPosition, recorded.cameraPosition)) {
        return differs("camera position", shown(replayed.cameraPosition), shown(recorded.cameraPosition));
    }
    if (!sameBits(replayed.zoom, recorded.zoom)) {
        return differs("camera zoom", "(" + shown(replayed.zoom) + ")", "(" + shown(recorded.zoom) + ")");
    }
    if (replayed.overview != recorded.overview) {
        return differs("overview", replayed.overview ? "(on)" : "(off)", recorded.overview ? "(on)" : "(off)");
    }
    if (replayed.opacityHash != recorded.opacityHash) {
        return differs("room opacities", "(hash " + hex(replayed.opacityHash) + ")",
                       "(hash " + hex(recorded.opacityHash) + ")");
    }
    return std::nullopt;
}

// --- Files ---

std::string contentHash(const std::string& path) {
    std::string text;
    // Any problem in reading counts as "missing", not just an absent file. That text cannot be
    // mistaken for a hash, which always carries the prefix; an empty file gives
    // "fnv1a64:cbf29ce484222325".
    if (dataFile::readAll(path, text)) return "missing";
    Fnv fnv;
    fnv.bytes(text.data(), text.size());
    return "fnv1a64:" + hex(fnv.value);
}

// Returns the first path whose content no longer gives the recorded text. A file that could not be
// read then and cannot be read now gives "missing" both times and counts as unchanged.
std::optional<std::string> changedFile(const std::vector<RecordedFile>& files) {
    for (const RecordedFile& file : files) {
        if (contentHash(file.path) != file.hash) return file.path;
    }
    return std::nullopt;
}

// --- Reading ---

RecordingRead parseRecording(const std::string& text) {
    // The recording is built apart and moved into `read` only at the end, so a refusal returns the
    // error without a half-filled recording.
    RecordingRead read;
    Recording recording;
    std::size_t start = 0;
    int lineNumber = 0;
    bool headerRead = false;
    try {
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            ++lineNumber;
            // A last line without its newline is dropped even if it would parse. If that is the
            // header, headerRead stays false and the check after the loop reports it.
            if (end == std::string::npos) {
                // A run killed while writing: its whole frames are kept.
                recording.endsInCutLine = true;
                break;
            }
            if (end - start > kMaxLineBytes)
                fault("the line is longer than " + std::to_string(kMaxLineBytes >> 20) + " MiB");
            // A view into `text`, not a copy; `start` moves on before the line is parsed, so the
            // `continue` below goes to the next line.
            const std::string_view lineText(text.data() + start, end - start);
            start = end + 1;
            json line;
            try {
                // An empty line is not JSON either, and is refused.
                line = json::parse(lineText);
            } catch (const json::exception&) {
                fault("not a line of JSON");
            }
            if (!headerRead) {
                readHeader(line, recording);
                headerRead = true;
                // Lines of another format are not touched. The recording is still returned without
                // an error, its format number telling the caller why it has no frames.
                if (recording.format < kOldestReadRecordingFormat || recording.format > kRecordingFormat) break;
                continue;
            }
            if (!line.is_object()) fault("not a JSON object");
            const int nextFrame = static_cast<int>(recording.frames.size()) + 1;
            if (line.contains("dungeon")) {
                // With two frames read, a dungeon line gets 3, the frame due next. Before the
                // first frame it gets 0, not 1.
                recording.dungeons.push_back(dungeonOf(line, recording.frames.empty() ? 0 : nextFrame));
            } else if (line.contains("frame")) {
                if (recording.dungeons.empty()) fault("a frame before the first dungeon");
                recording.frames.push_back(frameOf(line, nextFrame));
            } else {
                fault("neither a dungeon nor a frame");
            }
        }
    } catch (const LineFault& refusal) {
        read.error = "line " + std::to_string(lineNumber) + ": " + refusal.message;
        return read;
    }
    if (!headerRead) {
        read.error = "the recording is empty, or cut before the end of its first line";
        return read;
    }
    // Having no frames is an error only in a format read here, as the loop stops after the header
    // of any other.
    if (recording.format >= kOldestReadRecordingFormat && recording.format <= kRecordingFormat &&
        recording.frames.empty()) {
        read.error = "the recording holds no whole frame";
        return read;
    }
    read.recording = std::move(recording);
    return read;
}

RecordingRead readRecording(const std::string& path) {
    std::string text;
    if (const std::optional<dataFile::Problem> problem =
            dataFile::readAll(path, text, kMaxRecordingBytes, "a recording")) {
        RecordingRead read;
        read.error = dataFile::cannotOpen(path, *problem);
        return read;
    }
    return parseRecording(text);
}

// --- Writing ---

std::string headerLine(const Recording& header) {
    // The library sorts an object's names, so the line's order is alphabetical and not the one
    // given here.
    return oneLine(json{{"format", "cairnholt recording"},
                        {"version", header.format},
                        {"program", header.program},
                        {"programVersion", header.programVersion},
                        {"window", json::array({header.windowWidth, header.windowHeight})}});
}

std::string dungeonLine(const RecordedDungeon& dungeon) {
    // An explicit array, so that a dungeon without files writes [] and not null, which dungeonOf
    // would refuse.
    json files = json::array();
    for (const RecordedFile& file : dungeon.files) files.push_back(json{{"path", file.path}, {"hash", file.hash}});
    return oneLine(json{{"dungeon", json{{"seed", dungeon.seed.value}, {"files", std::move(files)}}}});
}

// The hash is computed from the state here; frame.stateHash is not used, so a caller need not fill
// it in.
std::string frameLine(int frameNumber, const RecordedFrame& frame) {
    return oneLine(json{{"frame", frameNumber},
                        {"time", frame.frameTime},
                        {"input", inputJson(frame.input)},
                        {"state", stateJson(frame.state)},
                        {"hash", hex(frame.state.hash())}});
}

// Opens the part file, emptying one left by an earlier run. Nothing is thrown for a failure to
// open: it is left in `error`.
RecordingWriter::RecordingWriter(std::string path) : finalPath(std::move(path)) {
    std::error_code ignored;
    // Checked before the run, since the rename in finish() would fail on a folder only once
    // everything was played. A path that does not exist yet is no folder and passes.
    if (std::filesystem::is_directory(finalPath, ignored)) {
        error = "cannot record to " + finalPath + ": it is a folder";
        return;
    }
    // Never through a link: the part file is ours alone.
    fd = ::open(partPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) error = "cannot record to " + partPath() + ": " + std::strerror(errno);
}

// Closes without renaming: a recording that was never finished stays under its part name. After
// finish() fd is -1 and there is nothing to close.
RecordingWriter::~RecordingWriter() {
    if (fd >= 0) ::close(fd);
}

void RecordingWriter::writeLine(const std::string& line) {
    if (!good()) return;
    std::size_t written = 0;
    // write() may take fewer bytes than asked: if 100 of 300 go out, the next turn sends the other
    // 200 from there.
    while (written < line.size()) {
        const ssize_t step = ::write(fd, line.data() + written, line.size() - written);
        // A signal interrupted the call before anything was written, so it is simply tried again.
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) {
            // Part of this line may already be in the file; without its newline, parseRecording
            // drops it as a cut line.
            error = "cannot write the recording " + partPath() + ": " + std::strerror(errno) +
                    "; it holds the frames before this one";
            return;
        }
        written += static_cast<std::size_t>(step);
    }
}

void RecordingWriter::header(const Recording& header) { writeLine(headerLine(header)); }

// Refuses to record over a file that the dungeon reads. Every dungeon is checked before its line
// is written, since a later one may read other files.
void RecordingWriter::dungeon(const RecordedDungeon& dungeon) {
    std::error_code failed;
    for (const RecordedFile& file : dungeon.files) {
        for (const std::string& ours : {finalPath, partPath()}) {
            // equivalent() compares the files themselves, not the spelling of the paths, so a link
            // or a relative path is recognised too. When one of the two does not exist it yields
            // false, which lets a new finalPath pass.
            if (std::filesystem::exists(file.path, failed) && std::filesystem::equivalent(ours, file.path, failed)) {
                // Once set, this also makes finish() stop before the rename, so the data file at
                // finalPath is not replaced.
                error = "cannot record to " + finalPath + ": the dungeon reads " + file.path;
                ::unlink(partPath().c_str());
                return;
            }
        }
    }
    writeLine(dungeonLine(dungeon));
}

// The number is counted up even when writeLine does nothing after an error.
void RecordingWriter::frame(const RecordedFrame& frame) { writeLine(frameLine(++framesWritten, frame)); }

bool RecordingWriter::finish() {
    // Also the answer to a second call, since the first one sets fd to -1.
    if (fd < 0) return false;
    const int closing = fd;
    // Cleared before closing, so that the destructor cannot close the same descriptor again on any
    // path out of here.
    fd = -1;
    if (!error.empty()) {
        ::close(closing);
        return false;
    }
    // close() can report a write that failed late, so its result is checked before the file gets
    // its final name.
    if (::close(closing) != 0) {
        error = "cannot write the recording " + partPath() + ": " + std::strerror(errno);
        return false;
    }
    // The rename replaces an older recording in one step: finalPath names either the old file or
    // the complete new one. If it fails, the part file remains.
    if (std::rename(partPath().c_str(), finalPath.c_str()) != 0) {
        error = "cannot rename " + partPath() + " to " + finalPath + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
