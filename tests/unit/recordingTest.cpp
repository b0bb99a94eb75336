// Recordings without a window: the lines read back to the very values written, what the reader
// refuses and where, the verification's wording, and the writer's part file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app/commandLine.h"
#include "app/recording.h"
#include "support/testSupport.h"

namespace {

std::string header() {
    Recording recording;
    recording.program = "cairnholt";
    recording.programVersion = "0.1.0";
    recording.windowWidth = 1080;
    recording.windowHeight = 720;
    return headerLine(recording);
}

RecordedDungeon dungeonOfSeed(std::uint32_t seed) {
    RecordedDungeon dungeon;
    dungeon.seed.value = seed;
    dungeon.files = {{"assets/config.json", "fnv1a64:0123456789abcdef"}, {"assets/gone.json", "missing"}};
    return dungeon;
}

RecordedFrame frameWith(InputFrame input, float frameTime) {
    RecordedFrame frame;
    frame.input = input;
    frame.frameTime = frameTime;
    frame.state.cursorX = 2;
    frame.state.cursorY = -1;
    frame.state.roomIndex = 7;
    frame.state.cameraTarget = {2240.0f, 240.5f};
    frame.state.cameraPosition = {0.1f, 1.0f / 3.0f};
    frame.state.zoom = 0.2f;
    frame.state.overview = true;
    frame.state.opacityHash = opacityHashOf({255.0f, 0.0f, 17.25f});
    frame.stateHash = frame.state.hash();
    return frame;
}

// A recording of n plain frames.
std::string recordingText(int frames) {
    std::string text = header() + dungeonLine(dungeonOfSeed(42));
    for (int n = 1; n <= frames; ++n) text += frameLine(n, frameWith({}, 1.0f / 60.0f));
    return text;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// --- Reading back what was written ---

TEST(RecordingLines, ReadBackToTheVeryInputTimesAndStatesWritten) {
    InputFrame everything;
    everything.wheel = -0.1f;
    everything.mouseDelta = {1e-7f, -3.0f};
    everything.stickDrag = {0.3333333f, 12345.678f};
    everything.touchDrag = {-2.5e-3f, 7.0f};
    everything.leftButtonDown = everything.downPressed = everything.upPressed = everything.leftPressed = true;
    everything.rightPressed = everything.spacePressed = everything.regeneratePressed = true;
    everything.rebuildPressed = everything.helpPressed = everything.fullscreenPressed = true;
    InputFrame onlyRight;
    onlyRight.rightPressed = true;
    const std::vector<RecordedFrame> frames{frameWith(everything, 1.0f / 60.0f), frameWith(onlyRight, 0.0f),
                                            frameWith({}, 1e-30f), frameWith({}, 0.54524684f)};
    std::string text = header() + dungeonLine(dungeonOfSeed(4294967295u));
    for (std::size_t n = 0; n < frames.size(); ++n) text += frameLine(static_cast<int>(n) + 1, frames[n]);
    text += dungeonLine(dungeonOfSeed(0));
    text += frameLine(static_cast<int>(frames.size()) + 1, frames[0]);

    const RecordingRead read = parseRecording(text);
    ASSERT_TRUE(read.recording) << read.error;
    const Recording& recording = *read.recording;
    EXPECT_EQ(recording.program, "cairnholt");
    EXPECT_EQ(recording.windowWidth, 1080);
    ASSERT_EQ(recording.dungeons.size(), 2u);
    EXPECT_EQ(recording.dungeons[0].seed.value, 4294967295u);
    EXPECT_EQ(recording.dungeons[0].frame, 0);
    EXPECT_EQ(recording.dungeons[0].files, dungeonOfSeed(1).files);
    EXPECT_EQ(recording.dungeons[1].frame, 5) << "a dungeon belongs to the frame whose line follows it";
    ASSERT_EQ(recording.frames.size(), 5u);
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const RecordedFrame& got = recording.frames[n];
        const RecordedFrame& want = frames[n];
        EXPECT_TRUE(sameBits(got.frameTime, want.frameTime)) << "frame " << n + 1;
        EXPECT_EQ(frameLine(static_cast<int>(n) + 1, got), frameLine(static_cast<int>(n) + 1, want));
        EXPECT_TRUE(sameBits(got.input.stickDrag.x, want.input.stickDrag.x));
        EXPECT_TRUE(sameBits(got.input.touchDrag.x, want.input.touchDrag.x));
        EXPECT_EQ(got.input.fullscreenPressed, want.input.fullscreenPressed);
        EXPECT_EQ(got.stateHash, want.stateHash);
        EXPECT_TRUE(sameBits(got.state.cameraPosition.y, want.state.cameraPosition.y));
    }
    EXPECT_FALSE(recording.endsInCutLine);
}

TEST(RecordingLines, ARunCutInsideALineKeepsItsWholeFrames) {
    const std::string whole = recordingText(3);
    const std::string next = frameLine(4, frameWith({}, 0.5f));
    const RecordingRead read = parseRecording(whole + next.substr(0, next.size() / 2));
    ASSERT_TRUE(read.recording) << read.error;
    EXPECT_EQ(read.recording->frames.size(), 3u);
    EXPECT_TRUE(read.recording->endsInCutLine);
}

TEST(RecordingLines, AnotherFormatIsReadNoFurtherThanItsHeader) {
    const std::string later =
        R"({"format":"cairnholt recording","version":2,"program":"cairnholt","programVersion":"9.0",)"
        R"("a field of 2":true}
{"whatever": "version 2 holds"}
)";
    const RecordingRead read = parseRecording(later);
    ASSERT_TRUE(read.recording) << read.error;
    EXPECT_EQ(read.recording->format, 2);
    EXPECT_EQ(read.recording->programVersion, "9.0");
}

// --- Refusals ---

TEST(RecordingLines, RefusesWhatIsNoWholeRecordingAndSaysWhere) {
    const std::string head = header() + dungeonLine(dungeonOfSeed(1));
    const std::string good = frameLine(1, frameWith({}, 0.01f));
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string line = good;
        line.replace(line.find(from), from.size(), to);
        return line;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    const std::vector<Case> cases{
        {"empty", "", "empty"},
        {"a header cut short", header().substr(0, 20), "empty, or cut before the end of its first line"},
        {"no frame", head, "no whole frame"},
        {"binary junk",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\n",
                     11),
         "line 1: not a line of JSON"},
        {"another kind of file", "{\"minSize\": 3}\n", "line 1: this is not a Cairnholt recording"},
        {"a frame before any dungeon", header() + good, "line 2: a frame before the first dungeon"},
        {"a frame missing", head + frameLine(2, frameWith({}, 0.01f)), "line 3: frame 2 where frame 1 was due"},
        {"a state that is not its hash", head + replaced("\"room\":7", "\"room\":8"),
         "line 3: \"hash\" is not the hash of the state"},
        {"a frame time of a century", head + replaced("\"time\":0.009999999776482582", "\"time\":3.2e9"),
         "line 3: \"time\" is not a frame time"},
        {"a frame time beyond float", head + replaced("\"time\":0.009999999776482582", "\"time\":1e300"),
         "line 3: \"time\" is not a finite float"},
        {"a key never written", head + replaced("\"input\":{}", "\"input\":{\"keys\":[\"jump\"]}"),
         "line 3: unknown key \"jump\""},
        {"a seed past the largest", header() + "{\"dungeon\":{\"seed\":4294967296,\"files\":[]}}\n" + good,
         "line 2: \"seed\" is out of range"},
        {"a frame numbered 0", head + replaced("\"frame\":1", "\"frame\":0"), "line 3: \"frame\" is out of range"},
        {"a negative seed", header() + "{\"dungeon\":{\"seed\":-1,\"files\":[]}}\n" + good,
         "line 2: \"seed\" is out of range"},
        {"a line of neither kind", head + "[1,2]\n", "line 3: not a JSON object"},
        {"a blank line", head + "\n" + good, "line 3: not a line of JSON"},
    };
    for (const Case& c : cases) {
        const RecordingRead read = parseRecording(c.text);
        EXPECT_FALSE(read.recording) << c.what;
        EXPECT_NE(read.error.find(c.error), std::string::npos) << c.what << ": " << read.error;
    }
}

TEST(RecordingFile, OnlyARegularFileIsReadAndAFifoNeverBlocks) {
    TempDir dir;
    const std::string fifo = dir.path("session.rec");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const RecordingRead fromFifo = readRecording(fifo);
    EXPECT_FALSE(fromFifo.recording);
    EXPECT_NE(fromFifo.error.find("FIFO"), std::string::npos) << fromFifo.error;
    const RecordingRead fromFolder = readRecording(dir.path(""));
    EXPECT_NE(fromFolder.error.find("directory"), std::string::npos) << fromFolder.error;
    const RecordingRead absent = readRecording(dir.path("absent.rec"));
    EXPECT_NE(absent.error.find("No such file"), std::string::npos) << absent.error;
}

// --- Verification ---

TEST(RecordingState, NamesTheFirstFieldThatDiffersWithBothValues) {
    const FrameState recorded = frameWith({}, 0.0f).state;
    struct Case {
        void (*change)(FrameState&);
        const char* message;
    };
    const std::vector<Case> cases{
        {[](FrameState& s) { s.cursorX = 3; }, "cursor (3, -1) recorded (2, -1)"},
        {[](FrameState& s) { s.roomIndex = 0; }, "current room 0 recorded 7"},
        {[](FrameState& s) { s.cameraTarget.y = 241.0f; }, "camera target (2240, 241) recorded (2240, 240.5)"},
        {[](FrameState& s) { s.cameraPosition.x = 0.100000009f; },
         "camera position (0.100000009, 0.333333343) recorded (0.100000001, 0.333333343)"},
        {[](FrameState& s) { s.zoom = -0.0f + 0.4f; }, "camera zoom (0.400000006) recorded (0.200000003)"},
        {[](FrameState& s) { s.overview = false; }, "overview (off) recorded (on)"},
        {[](FrameState& s) {
             s.opacityHash = opacityHashOf({255.0f, 0.0f, 17.5f});
         },
         "room opacities (hash "},
    };
    for (const Case& c : cases) {
        FrameState replayed = recorded;
        c.change(replayed);
        EXPECT_NE(replayed.hash(), recorded.hash()) << c.message;
        const std::optional<std::string> difference = stateDifference(replayed, recorded);
        ASSERT_TRUE(difference) << c.message;
        EXPECT_EQ(difference->rfind(c.message, 0), 0u) << *difference;
    }
    EXPECT_FALSE(stateDifference(recorded, recorded));
    FrameState negativeZero = recorded;
    negativeZero.cameraTarget.x = 0.0f;
    FrameState positiveZero = negativeZero;
    negativeZero.cameraTarget.x = -0.0f;
    EXPECT_TRUE(stateDifference(negativeZero, positiveZero)) << "floats compare by their bits, as the hash does";
}

TEST(RecordingFiles, AChangedFileIsNamedAndAMissingOneStaysMissing) {
    TempDir dir;
    const std::string room = dir.write("rooms/Crypt_RL.json", "{\"width\": 1}");
    const std::vector<RecordedFile> files{{room, contentHash(room)}, {dir.path("gone.json"), "missing"}};
    EXPECT_FALSE(changedFile(files));
    dir.write("rooms/Crypt_RL.json", "{\"width\": 2}");
    EXPECT_EQ(changedFile(files), room);
}

// --- Writing ---

TEST(RecordingWriter, WritesBesideItsNameAndRenamesWhenWhole) {
    TempDir dir;
    const std::string path = dir.path("walk.rec");
    RecordingWriter writer(path);
    ASSERT_TRUE(writer.good()) << writer.error;
    Recording head;
    head.program = "cairnholt";
    writer.header(head);
    writer.dungeon(dungeonOfSeed(9));
    writer.frame(frameWith({}, 0.25f));
    writer.frame(frameWith({}, 0.5f));
    // Each line is on disk once written: a run killed now leaves this much to replay.
    EXPECT_FALSE(std::filesystem::exists(path));
    const RecordingRead sofar = parseRecording(readText(writer.partPath()));
    ASSERT_TRUE(sofar.recording) << sofar.error;
    EXPECT_EQ(sofar.recording->frames.size(), 2u);

    ASSERT_TRUE(writer.finish()) << writer.error;
    EXPECT_FALSE(std::filesystem::exists(writer.partPath()));
    const RecordingRead whole = readRecording(path);
    ASSERT_TRUE(whole.recording) << whole.error;
    EXPECT_EQ(whole.recording->frames.size(), 2u);
    EXPECT_EQ(whole.recording->dungeons[0].seed.value, 9u);
}

TEST(RecordingWriter, NeverReplacesAFileTheDungeonReads) {
    TempDir dir;
    const std::string config = dir.write("config.json", "{\"minSize\": 3}");
    RecordingWriter writer(config);
    ASSERT_TRUE(writer.good());
    writer.header(Recording{});
    RecordedDungeon dungeon;
    dungeon.files = {{config, contentHash(config)}};
    writer.dungeon(dungeon);
    EXPECT_FALSE(writer.good());
    EXPECT_NE(writer.error.find("the dungeon reads " + config), std::string::npos) << writer.error;
    EXPECT_FALSE(writer.finish());
    EXPECT_EQ(readText(config), "{\"minSize\": 3}");
    EXPECT_FALSE(std::filesystem::exists(writer.partPath()));
}

TEST(RecordingWriter, AFolderOrAnUnwritablePlaceIsRefusedAtOnce) {
    TempDir dir;
    EXPECT_FALSE(RecordingWriter(dir.path("")).good());
    const RecordingWriter nowhere(dir.path("absent/folder/walk.rec"));
    EXPECT_FALSE(nowhere.good());
    EXPECT_NE(nowhere.error.find("absent/folder/walk.rec.part"), std::string::npos) << nowhere.error;
}

// --- The command line ---

TEST(RecordingCommandLine, TakesItsFilesAndRefusesWhatCannotGoTogether) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<int> exitStatus;
        const char* errors;
    };
    const std::vector<Case> cases{
        {{"--record", "walk.rec", "--seed", "4"}, {}, ""},
        {{"--replay", "walk.rec", "--verify", "--timedemo", "--play-anyway"}, {}, ""},
        {{"--record"}, 2, "cairnholt: --record needs a file name"},
        {{"--replay", ""}, 2, "cairnholt: --replay needs a file name"},
        {{"--record", "a.rec", "--replay", "b.rec"}, 2, "--record and --replay cannot be used together"},
        {{"--verify"}, 2, "--verify, --timedemo and --play-anyway go with --replay FILE"},
        {{"--replay", "walk.rec", "--seed", "3"}, 2, "the recording holds its seeds"},
        {{"--replay", "walk.rec", "--watch"}, 2, "the recording holds its seeds"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream errors;
        const CommandLine line = readCommandLine(c.arguments, "cairnholt", out, errors);
        EXPECT_EQ(line.exitStatus, c.exitStatus) << c.arguments.front();
        EXPECT_NE(errors.str().find(c.errors), std::string::npos) << errors.str();
        if (!c.exitStatus) {
            EXPECT_EQ(errors.str(), "");
            EXPECT_EQ(line.recordPath.empty() && line.replayPath.empty(), false);
        }
    }
    std::ostringstream out;
    std::ostringstream errors;
    const CommandLine replay =
        readCommandLine({"--timedemo", "--replay", "--verify", "--play-anyway"}, "cairnholt", out, errors);
    EXPECT_EQ(replay.replayPath, "--verify") << "the word after --replay is its file, whatever it looks like";
    EXPECT_TRUE(replay.timedemo);
    EXPECT_TRUE(replay.playAnyway);
    EXPECT_FALSE(replay.verify);
}
