// Fuzz target: arbitrary bytes as a recording. The reader refuses or reads; what it reads, written
// again line by line, reads back to the same lines: nothing read is lost or changed on the way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/recording.h"

namespace {

void require(bool holds, const char* message) {
    if (holds) return;
    std::fprintf(stderr, "recordingFuzz: %s\n", message);
    std::abort();
}

// The recording as this program writes it: every line from what was read, each dungeon before
// the frame it belongs to (those after the last frame at the end).
std::string written(const Recording& recording) {
    std::string text = headerLine(recording);
    std::size_t dungeon = 0;
    const int frames = static_cast<int>(recording.frames.size());
    for (int frame = 1; frame <= frames + 1; ++frame) {
        while (dungeon < recording.dungeons.size() && recording.dungeons[dungeon].frame <= frame) {
            text += dungeonLine(recording.dungeons[dungeon++]);
        }
        if (frame <= frames) text += frameLine(frame, recording.frames[static_cast<std::size_t>(frame) - 1]);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const RecordingRead read = parseRecording(text);
    require(read.recording.has_value() != !read.error.empty(), "neither a recording nor a reason, or both");
    if (!read.recording || read.recording->format != kRecordingFormat) return 0;
    const std::string again = written(*read.recording);
    const RecordingRead reread = parseRecording(again);
    require(reread.recording.has_value(), "a recording written from what was read is refused");
    require(written(*reread.recording) == again, "a recording read back differs from the one written");
    require(reread.recording->frames.size() == read.recording->frames.size(), "frames were lost");
    require(reread.recording->dungeons.size() == read.recording->dungeons.size(), "dungeons were lost");
    return 0;
}
