// A virtual gamepad attached to SDL in this process, read through raylib's own event handling and
// InputFrame::read(): the button and axis numbers that read() asks raylib for are the pad's real
// ones. (The kernel's uinput device, which would drive the real programs, is often not available.)
#include <gtest/gtest.h>

#include <raylib.h>
#if defined(PLATFORM_DESKTOP_SDL)
#include <SDL.h>
#endif

#include "app/inputFrame.h"

#if defined(PLATFORM_DESKTOP_SDL)

namespace {

// One frame of the game loop as far as input goes: end a frame (raylib polls its events there),
// then read.
InputFrame nextFrame(StickHold& hold) {
    BeginDrawing();
    EndDrawing();
    const InputFrame frame = InputFrame::read(hold);
    hold = frame.leftStickHold;
    return frame;
}

class VirtualPad : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) GTEST_SKIP() << "raylib did not start SDL's controllers";
        ASSERT_TRUE(noPadLeft()) << "a gamepad is connected to this machine";
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Cairnholt test pad";
        deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(deviceIndex, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(deviceIndex);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        // Plugged in while the window is open: raylib opens it on the event it gets.
        for (int frame = 0; frame < 10 && !IsGamepadAvailable(0); ++frame) nextFrame(hold);
        ASSERT_TRUE(IsGamepadAvailable(0)) << "raylib did not take up the virtual pad";
    }
    void TearDown() override {
        if (joystick != nullptr) SDL_JoystickClose(joystick);
        if (deviceIndex >= 0) SDL_JoystickDetachVirtual(deviceIndex);
        EXPECT_TRUE(noPadLeft());
    }

    // raylib learns of a pad's removal from an event of a later frame.
    bool noPadLeft() {
        for (int frame = 0; frame < 10 && IsGamepadAvailable(0); ++frame) nextFrame(hold);
        return !IsGamepadAvailable(0);
    }

    void setButton(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick, button, down ? 1 : 0);
    }
    void setAxis(SDL_GameControllerAxis axis, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick, axis, value); }

    int deviceIndex = -1;
    SDL_Joystick* joystick = nullptr;
    StickHold hold = StickHold::Centre;
};

}  // namespace

TEST_F(VirtualPad, ButtonsReachTheirKeysOnceForEachPress) {
    struct Case {
        SDL_GameControllerButton button;
        bool InputFrame::*pressed;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, &InputFrame::upPressed},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, &InputFrame::downPressed},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, &InputFrame::leftPressed},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, &InputFrame::rightPressed},
        {SDL_CONTROLLER_BUTTON_A, &InputFrame::spacePressed},
        {SDL_CONTROLLER_BUTTON_Y, &InputFrame::regeneratePressed},
    };
    for (const Case& c : cases) {
        setButton(c.button, true);
        EXPECT_TRUE(nextFrame(hold).*c.pressed) << "button " << c.button;
        EXPECT_FALSE(nextFrame(hold).*c.pressed) << "button " << c.button << " held";
        setButton(c.button, false);
        nextFrame(hold);
    }
    // B and X mean nothing.
    for (const SDL_GameControllerButton button : {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X}) {
        setButton(button, true);
        const InputFrame frame = nextFrame(hold);
        EXPECT_FALSE(frame.spacePressed || frame.regeneratePressed || frame.upPressed || frame.downPressed ||
                     frame.leftPressed || frame.rightPressed)
            << "button " << button;
        setButton(button, false);
        nextFrame(hold);
    }
    for (const auto& [button, notch] :
         {std::pair{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1.0f}, std::pair{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, -1.0f}}) {
        setButton(button, true);
        EXPECT_EQ(nextFrame(hold).wheel, notch) << "button " << button;
        EXPECT_EQ(nextFrame(hold).wheel, 0.0f) << "button " << button << " held";
        setButton(button, false);
        nextFrame(hold);
    }
}

TEST_F(VirtualPad, SticksStepAndPanByTheirOwnAxes) {
    setAxis(SDL_CONTROLLER_AXIS_LEFTY, -32767);  // up
    EXPECT_TRUE(nextFrame(hold).upPressed);
    EXPECT_FALSE(nextFrame(hold).upPressed);  // held: one step
    setAxis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    nextFrame(hold);
    setAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
    EXPECT_TRUE(nextFrame(hold).rightPressed);
    setAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    nextFrame(hold);

    // Right and down on the right stick: a drag up and to the left.
    setAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    setAxis(SDL_CONTROLLER_AXIS_RIGHTY, 16384);
    const InputFrame panning = nextFrame(hold);
    EXPECT_LT(panning.stickDrag.x, 0.0f);
    EXPECT_LT(panning.stickDrag.y, 0.0f);
    EXPECT_LT(panning.stickDrag.x, panning.stickDrag.y);
    EXPECT_FALSE(panning.leftPressed || panning.rightPressed || panning.upPressed || panning.downPressed);
    setAxis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    setAxis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
    const InputFrame still = nextFrame(hold);
    EXPECT_EQ(still.stickDrag.x, 0.0f);
    EXPECT_EQ(still.stickDrag.y, 0.0f);
}

TEST_F(VirtualPad, UnpluggedPadAddsNothing) {
    setButton(SDL_CONTROLLER_BUTTON_A, true);
    setAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    nextFrame(hold);
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_JoystickDetachVirtual(deviceIndex);
    deviceIndex = -1;
    ASSERT_TRUE(noPadLeft());
    const InputFrame frame = nextFrame(hold);
    EXPECT_FALSE(frame.spacePressed);
    EXPECT_EQ(frame.stickDrag.x, 0.0f);
}

#else

TEST(VirtualPad, NeedsTheSdlBackend) { GTEST_SKIP() << "raylib is not built on SDL here"; }

#endif
