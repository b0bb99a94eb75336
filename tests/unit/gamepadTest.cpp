#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/inputFrame.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

GamepadState pad() {
    GamepadState state;
    state.present = true;
    return state;
}

GamepadState leftStick(float x, float y) {
    GamepadState state = pad();
    state.leftStick = {x, y};
    return state;
}

// The arrows a frame presses, as "U", "D", "L", "R" in that order.
std::string arrows(const InputFrame& frame) {
    std::string pressed;
    if (frame.upPressed) pressed += 'U';
    if (frame.downPressed) pressed += 'D';
    if (frame.leftPressed) pressed += 'L';
    if (frame.rightPressed) pressed += 'R';
    return pressed;
}

// The arrows of every frame of a run of left-stick positions, the hold carried from frame to frame.
std::vector<std::string> stickRun(const std::vector<Vector2>& positions) {
    std::vector<std::string> steps;
    StickHold hold = StickHold::Centre;
    for (const Vector2& position : positions) {
        InputFrame frame;
        addGamepad(frame, leftStick(position.x, position.y), hold, kFrame);
        hold = frame.leftStickHold;
        steps.push_back(arrows(frame));
    }
    return steps;
}

bool sameFrame(const InputFrame& a, const InputFrame& b) {
    return a.wheel == b.wheel && a.mouseDelta.x == b.mouseDelta.x && a.mouseDelta.y == b.mouseDelta.y &&
           a.leftButtonDown == b.leftButtonDown && arrows(a) == arrows(b) && a.spacePressed == b.spacePressed &&
           a.regeneratePressed == b.regeneratePressed && a.fullscreenPressed == b.fullscreenPressed &&
           a.stickDrag.x == b.stickDrag.x && a.stickDrag.y == b.stickDrag.y && a.leftStickHold == b.leftStickHold;
}

}  // namespace

TEST(GamepadInput, AbsentPadChangesNothingWhateverItsStaleState) {
    InputFrame keys;
    keys.wheel = -1.0f;
    keys.mouseDelta = {3.0f, 4.0f};
    keys.leftButtonDown = true;
    keys.rightPressed = true;
    GamepadState stale;
    stale.dpadUpPressed = stale.southPressed = stale.northPressed = stale.rightShoulderPressed = true;
    stale.leftStick = {0.0f, -1.0f};
    stale.rightStick = {1.0f, 1.0f};
    InputFrame frame = keys;
    addGamepad(frame, stale, StickHold::Right, kFrame);
    EXPECT_TRUE(sameFrame(frame, keys));
}

TEST(GamepadInput, ButtonsActAsTheirKeysAndAddToWhatTheKeysDid) {
    struct Case {
        const char* name;
        GamepadState pad;
        InputFrame keys;
        InputFrame expected;
    };
    std::vector<Case> cases;
    const auto add = [&](const char* name, auto setPad, auto setKeys, auto setExpected) {
        Case c{name, pad(), {}, {}};
        setPad(c.pad);
        setKeys(c.keys);
        c.expected = c.keys;
        setExpected(c.expected);
        cases.push_back(c);
    };
    const auto none = [](auto&) {};
    add("nothing pressed", none, none, none);
    add(
        "D-pad up", [](GamepadState& p) { p.dpadUpPressed = true; }, none, [](InputFrame& f) { f.upPressed = true; });
    add(
        "D-pad down", [](GamepadState& p) { p.dpadDownPressed = true; }, none,
        [](InputFrame& f) { f.downPressed = true; });
    add(
        "D-pad left", [](GamepadState& p) { p.dpadLeftPressed = true; }, none,
        [](InputFrame& f) { f.leftPressed = true; });
    add(
        "D-pad right", [](GamepadState& p) { p.dpadRightPressed = true; }, none,
        [](InputFrame& f) { f.rightPressed = true; });
    add(
        "A is Space", [](GamepadState& p) { p.southPressed = true; }, none,
        [](InputFrame& f) { f.spacePressed = true; });
    add(
        "Y is R", [](GamepadState& p) { p.northPressed = true; }, none,
        [](InputFrame& f) { f.regeneratePressed = true; });
    add(
        "right shoulder is a notch in", [](GamepadState& p) { p.rightShoulderPressed = true; }, none,
        [](InputFrame& f) { f.wheel = 1.0f; });
    add(
        "left shoulder is a notch out", [](GamepadState& p) { p.leftShoulderPressed = true; }, none,
        [](InputFrame& f) { f.wheel = -1.0f; });
    add(
        "both shoulders cancel", [](GamepadState& p) { p.leftShoulderPressed = p.rightShoulderPressed = true; }, none,
        none);
    add(
        "a shoulder adds to the wheel's notches", [](GamepadState& p) { p.rightShoulderPressed = true; },
        [](InputFrame& f) { f.wheel = 2.0f; }, [](InputFrame& f) { f.wheel = 3.0f; });
    // Space and A in one frame toggle the overview once, not twice.
    add(
        "A with Space is one Space", [](GamepadState& p) { p.southPressed = true; },
        [](InputFrame& f) { f.spacePressed = true; }, none);
    add(
        "keys survive an idle pad", none,
        [](InputFrame& f) {
            f.leftPressed = f.regeneratePressed = f.fullscreenPressed = f.leftButtonDown = true;
            f.mouseDelta = {-7.0f, 2.0f};
        },
        none);
    for (const Case& c : cases) {
        InputFrame frame = c.keys;
        addGamepad(frame, c.pad, StickHold::Centre, kFrame);
        EXPECT_TRUE(sameFrame(frame, c.expected)) << c.name;
    }
}

TEST(GamepadInput, LeftStickStepsOncePerPushLikeAKeyPress) {
    struct Case {
        const char* name;
        std::vector<Vector2> positions;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {"held right for frames: one step",
         {{0, 0}, {0.9f, 0}, {1, 0}, {0.9f, 0.1f}, {0.9f, 0}},
         {"", "R", "", "", ""}},
        {"back to the centre and out again: two steps",
         {{0.9f, 0}, {0.1f, 0}, {0.9f, 0}, {0, 0}, {-0.8f, 0}},
         {"R", "", "R", "", "L"}},
        {"each side by the sign of its axis (y grows down)",
         {{0, -0.7f}, {0, 0}, {0, 0.7f}, {0, 0}, {-0.7f, 0}, {0, 0}, {0.7f, 0}},
         {"U", "", "D", "", "L", "", "R"}},
        {"inside the dead zone nothing steps",
         {{0.45f, 0}, {0, 0.45f}, {-0.3f, -0.3f}, {0.2f, 0.4f}},
         {"", "", "", ""}},
        // Hovering at the engage threshold: letting go needs the stick back under the release line.
        {"a trembling stick steps once",
         {{0.49f, 0}, {0.51f, 0}, {0.49f, 0}, {0.52f, 0}, {0.35f, 0}, {0.51f, 0}, {0.29f, 0}, {0.51f, 0}},
         {"", "R", "", "", "", "", "", "R"}},
        // The larger axis chooses; swaying on the diagonal while held does not step again.
        {"diagonals go by the larger axis and hold",
         {{0.6f, -0.7f}, {0.7f, -0.6f}, {0.65f, -0.65f}, {0, 0}, {0.7f, 0.6f}},
         {"U", "", "", "", "R"}},
        {"turning to another side steps there once the first lets go",
         {{0.9f, 0}, {0.5f, -0.8f}, {0.2f, -0.9f}, {0, -0.9f}},
         {"R", "", "U", ""}},
        {"full opposite swing steps each way", {{0.9f, 0}, {-0.9f, 0}, {0.9f, 0}}, {"R", "L", "R"}},
    };
    for (const Case& c : cases) EXPECT_EQ(stickRun(c.positions), c.steps) << c.name;
}

TEST(GamepadInput, LeftStickAddsToTheArrowKeys) {
    InputFrame frame;
    frame.downPressed = true;
    addGamepad(frame, leftStick(0.0f, -1.0f), StickHold::Centre, kFrame);
    EXPECT_EQ(arrows(frame), "UD");
    EXPECT_EQ(frame.leftStickHold, StickHold::Up);
}

TEST(GamepadInput, RightStickDragsAgainstItsDirectionScaledByTheFrameTime) {
    struct Case {
        const char* name;
        Vector2 stick;
        float frameTime;
        Vector2 drag;
    };
    // Full right at 1/60 s: 1200 / 60 = 20 pixels of drag to the left, so the view moves right.
    const float kFull = kStickDragSpeed * kFrame;
    const Case cases[] = {
        {"full right", {1.0f, 0.0f}, kFrame, {-kFull, 0.0f}},
        {"full down", {0.0f, 1.0f}, kFrame, {0.0f, -kFull}},
        {"full up-left", {-0.6f, -0.8f}, kFrame, {0.6f * kFull, 0.8f * kFull}},
        {"twice the frame time, twice the drag", {1.0f, 0.0f}, 2.0f * kFrame, {-2.0f * kFull, 0.0f}},
        {"a frame time of zero", {1.0f, 0.0f}, 0.0f, {0.0f, 0.0f}},
        {"inside the dead zone", {0.1f, -0.1f}, kFrame, {0.0f, 0.0f}},
        {"at the dead zone's edge the speed starts from zero", {kStickPanDeadZone, 0.0f}, kFrame, {0.0f, 0.0f}},
        // Halfway between the dead zone and full deflection: half the speed.
        {"half the way out, half the speed", {(1.0f + kStickPanDeadZone) / 2.0f, 0.0f}, kFrame, {-kFull / 2.0f, 0.0f}},
        // A pad that reports a corner beyond the unit circle pans no faster than full deflection.
        {"beyond full deflection", {1.0f, 1.0f}, kFrame, {-kFull / std::sqrt(2.0f), -kFull / std::sqrt(2.0f)}},
    };
    for (const Case& c : cases) {
        InputFrame frame;
        GamepadState state = pad();
        state.rightStick = c.stick;
        addGamepad(frame, state, StickHold::Centre, c.frameTime);
        EXPECT_NEAR(frame.stickDrag.x, c.drag.x, 1e-4f) << c.name;
        EXPECT_NEAR(frame.stickDrag.y, c.drag.y, 1e-4f) << c.name;
        EXPECT_FALSE(frame.leftButtonDown) << c.name;
        EXPECT_EQ(frame.mouseDelta.x, 0.0f) << c.name;
    }
}
