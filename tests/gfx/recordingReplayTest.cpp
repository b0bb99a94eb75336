// Recordings through the game itself: a replay reaches the recorded states, a change of a timed
// rule shows as the first frame that differs, and a gamepad session records and replays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/game.h"
#include "support/testSupport.h"

namespace {

// Captures std::cerr for its lifetime.
class CaptureStderr {
public:
    CaptureStderr() : saved(std::cerr.rdbuf(buffer.rdbuf())) {}
    ~CaptureStderr() { std::cerr.rdbuf(saved); }
    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* saved;
};

GameOptions replayOptions(const std::string& path) {
    GameOptions options = GameOptions::mainProgram();
    options.windowStart = WindowStart::AlreadyOpen;
    RecordingRead read = readRecording(path);
    EXPECT_TRUE(read.recording) << read.error;
    if (!read.recording) return options;
    options.seed = read.recording->dungeons.front().seed;
    options.verifyReplay = true;
    options.replay = std::make_shared<const Recording>(std::move(*read.recording));
    return options;
}

// Plays a whole replay; the game is handed over after construction, for a test to change.
template <typename Change>
int verify(const std::string& path, Change change, std::string& messages) {
    GameOptions options = replayOptions(path);
    if (options.replay == nullptr) return -1;
    DiscardStdout quiet;
    CaptureStderr errors;
    Game game(std::move(options));
    change(game);
    while (!game.finished()) game.frame();
    messages = errors.text();
    return game.exitStatus();
}

const std::string kWalk = "tests/recordings/walk.rec";

}  // namespace

TEST(RecordingReplay, AFasterFadeIsCaughtAtTheFirstFrameItChanges) {
    std::string messages;
    EXPECT_EQ(verify(
                  kWalk, [](Game&) {}, messages),
              0)
        << messages;
    EXPECT_NE(messages.find("replay verified: "), std::string::npos) << messages;

    EXPECT_EQ(
        verify(
            kWalk, [](Game& game) { game.dungeonManager.changeAnimationSpeed(Game::kFadeSpeed * 1.01f); }, messages),
        1);
    EXPECT_NE(messages.find("differs: room opacities (hash "), std::string::npos) << messages;
    EXPECT_EQ(messages.find("replay verified"), std::string::npos) << messages;
}

TEST(RecordingReplay, AGlideOfAnotherSpeedDiffersInTheCameraPosition) {
    std::string messages;
    EXPECT_EQ(
        verify(
            kWalk, [](Game& game) { game.cameraManager.changeAnimateSpeed(Game::kCameraGlideSpeed * 2.0f); }, messages),
        1);
    EXPECT_NE(messages.find("differs: camera position ("), std::string::npos) << messages;
}

// A session of the first gamepad: D-pad and stick steps, A for the overview, the shoulders'
// zoom and the right stick's pan, at 60 frames a second. With CAIRNHOLT_GAMEPAD_RECORDING set,
// the recording is also kept at that path (tests/recordings/gamepad.rec comes from here).
TEST(RecordingReplay, AGamepadSessionReplaysToTheRecordedStates) {
    TempDir dir;
    const std::string path = dir.path("gamepad.rec");
    {
        GameOptions options = GameOptions::mainProgram();
        options.windowStart = WindowStart::AlreadyOpen;
        options.seed = DungeonSeed{596648606};
        options.recorder = std::make_shared<RecordingWriter>(path);
        DiscardStdout quiet;
        CaptureStderr errors;
        Game game(std::move(options));
        StickHold held = StickHold::Centre;
        for (int frame = 0; frame < 240; ++frame) {
            GamepadState pad;
            pad.present = true;
            pad.dpadLeftPressed = frame == 10;
            pad.leftStick = frame >= 40 && frame < 60 ? Vector2{0.0f, 0.9f} : Vector2{0.05f, 0.0f};
            pad.southPressed = frame == 120 || frame == 150;
            pad.rightShoulderPressed = frame == 90;
            pad.leftShoulderPressed = frame == 100;
            pad.rightStick = frame >= 160 && frame < 220 ? Vector2{0.7f, -0.4f} : Vector2{0.0f, 0.0f};
            InputFrame input;
            addGamepad(input, pad, held, 1.0f / 60.0f);
            held = input.leftStickHold;
            game.step(input, 1.0f / 60.0f);
        }
        game.finishRun();
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    std::string messages;
    EXPECT_EQ(verify(
                  path, [](Game&) {}, messages),
              0)
        << messages;
    EXPECT_NE(messages.find("replay verified: 240 frames"), std::string::npos) << messages;
    const std::string contents = readText(path);
    EXPECT_NE(contents.find("\"stick\":["), std::string::npos) << "the right stick's pan is recorded";
    if (const char* keep = std::getenv("CAIRNHOLT_GAMEPAD_RECORDING"))
        std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
}
