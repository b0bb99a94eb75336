/*
 * Drives a Game through scripted input frames and checks where the cursor, the room index, the
 * camera and the room fades end up. The GameNavigation fixture sets up dungeon files in a
 * temporary directory, and tests make a Game on such a configuration and feed InputFrame values to
 * frame(), which handles the input and then draws the world. The room index follows the cursor
 * while drawing, so checks belong after a frame. Later tests rewrite the configuration or room
 * files between frames, then press regenerate or rebuild and compare the new dungeon with what was
 * recorded before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "app/game.h"
#include "support/dungeonFixture.h"

namespace {

// Glide and pan distances expected below are worked out for this step, so changing it changes
// their numbers: the stick's 10 units and the glide's 64 frames both depend on it.
constexpr float kFrame = 1.0f / 60.0f;

// Starts from the complete option set of one of the two programs and overrides just the path and
// the window start. AlreadyOpen means a window has to exist before a Game is made with these
// options.
GameOptions testOptions(const std::string& configPath, bool fixed = false) {
    GameOptions options = fixed ? GameOptions::fixedProgram() : GameOptions::mainProgram();
    options.configPath = configPath;
    options.windowStart = WindowStart::AlreadyOpen;
    return options;
}

// The flags are independent, so opposite keys can be held together to check that they cancel.
// Fields not set here keep the defaults of InputFrame.
InputFrame keys(bool down, bool up, bool left, bool right) {
    InputFrame input;
    input.downPressed = down;
    input.upPressed = up;
    input.leftPressed = left;
    input.rightPressed = right;
    return input;
}

// One frame of the game loop, without the window frame around the world layer.
void frame(Game& game, const InputFrame& input = {}, float frameTime = kFrame) {
    // Input comes first so that the same frame's drawing already reacts to it: a key moves the
    // cursor, then drawWorld changes the room and takes the first glide step. Frame counts in the
    // tests include the frame of the key press for this reason.
    game.processInput(input);
    game.drawWorld(frameTime, game.frameView());
}

// Adds the bool flags as 0 or 1. A result of 1 after a room change shows that the old room was
// switched off as well as the new one switched on.
int activeRooms(const Game& game) {
    int count = 0;
    for (const Map& room : game.dungeonManager.maps) count += room.active;
    return count;
}

// GoogleTest makes a fresh object for each test, so files edited by one test are gone for the
// next.
class GameNavigation : public ::testing::Test {
protected:
    // Output capture starts before the dungeon files are made and before the test body creates its
    // Game.
    void SetUp() override {
        out = std::make_unique<CaptureStdout>();
        // Rooms of 20 x 20 tiles of 16 pixels: 320 x 320.
        fixture = std::make_unique<DungeonFixture>(dir, 3, 3, 20);
    }
    // Members are destroyed in reverse order, so the directory outlives the fixture that was built
    // on it. Keep it declared first.
    TempDir dir;
    std::unique_ptr<CaptureStdout> out;
    std::unique_ptr<DungeonFixture> fixture;
};

}  // namespace

TEST_F(GameNavigation, StartsOnTheStartRoomCentre) {
    Game game(testOptions(fixture->configPath));
    EXPECT_EQ(game.cursorX, game.dungeonManager.startX);
    EXPECT_EQ(game.cursorY, game.dungeonManager.startY);
    EXPECT_EQ(game.roomIndex(), game.dungeonManager.startIndex);
    // At the start there is no room to fade out of, so both indices name the same room.
    EXPECT_EQ(game.previousRoomIndex(), game.roomIndex());
    EXPECT_EQ(game.roomWidth, 320);
    EXPECT_EQ(game.roomHeight, 320);
    const Vector2 centre = game.cameraManager.getCurrentTarget();
    // The centre is the cell times the room size plus half a room: cell 2 gives 2 * 320 + 160 =
    // 800, and cell 0 gives 160, as the cellCentre checks below spell out.
    EXPECT_EQ(centre.x, 320.0f * game.cursorX + 160.0f);
    EXPECT_EQ(centre.y, 320.0f * game.cursorY + 160.0f);
    EXPECT_EQ(game.cameraTarget.x, centre.x);
    EXPECT_EQ(game.cellCentre({2, 0}).x, 800.0f);
    EXPECT_EQ(game.cellCentre({2, 0}).y, 160.0f);
    EXPECT_FALSE(game.overview);
    // The glide length expected in the room change test follows from this speed: 320 / 5 = 64
    // frames.
    EXPECT_EQ(game.dungeonManager.animationSpeed, 5.0f);
    EXPECT_EQ(activeRooms(game), 1);
}

TEST_F(GameNavigation, CursorIsClampedAtTheGridEdgesWithoutARoomChange) {
    Game game(testOptions(fixture->configPath));
    struct Case {
        InputFrame input;
        int dx;
        int dy;
    };
    // From every cell, every key: the cursor moves one cell inside the grid, or stays at the edge.
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            // The last two cases hold opposite keys, whose steps add up to zero: the cursor must
            // stay even where both neighbours exist.
            const Case cases[] = {{keys(true, false, false, false), 0, 1},  {keys(false, true, false, false), 0, -1},
                                  {keys(false, false, true, false), -1, 0}, {keys(false, false, false, true), 1, 0},
                                  {keys(true, true, false, false), 0, 0},   {keys(false, false, true, true), 0, 0}};
            for (const Case& c : cases) {
                game.cursorX = x;
                game.cursorY = y;
                // Draws once without input so that the room index catches up with the cursor set
                // by hand. Without it, the value saved next would still belong to the previous
                // case.
                game.drawWorld(kFrame, game.frameView());
                const int before = game.roomIndex();
                frame(game, c.input);
                // Pressing left at x = 0 gives clamp(-1, 0, 2) = 0, and pressing right at x = 1
                // gives 2.
                const int expectedX = std::clamp(x + c.dx, 0, 2);
                const int expectedY = std::clamp(y + c.dy, 0, 2);
                EXPECT_EQ(game.cursorX, expectedX);
                EXPECT_EQ(game.cursorY, expectedY);
                // Rooms are stored row by row: cell (2, 1) in this 3-wide grid is index 1 * 3 + 2
                // = 5.
                EXPECT_EQ(game.roomIndex(), expectedY * 3 + expectedX);
                // The previous index has caught up by the end of the very frame that changed the
                // room, so a later frame doesn't see the same change again.
                EXPECT_EQ(game.previousRoomIndex(), game.roomIndex());
                if (expectedX == x && expectedY == y) {
                    EXPECT_EQ(game.roomIndex(), before);
                }
                EXPECT_EQ(activeRooms(game), 1);
                EXPECT_TRUE(game.dungeonManager.maps[game.roomIndex()].active);
            }
        }
    }
}

TEST_F(GameNavigation, RoomChangeFadesAndGlidesToTheNewCentre) {
    Game game(testOptions(fixture->configPath));
    const int oldIndex = game.roomIndex();
    // The start cell depends on the generated dungeon, so the direction is chosen to stay inside
    // the grid. Both choices are horizontal, which is why comparing x alone is enough to follow
    // the glide.
    const InputFrame move = game.cursorX > 0 ? keys(false, false, true, false) : keys(false, false, false, true);
    frame(game, move);
    const int newIndex = game.roomIndex();
    ASSERT_NE(newIndex, oldIndex);
    EXPECT_FALSE(game.dungeonManager.maps[oldIndex].active);
    EXPECT_TRUE(game.dungeonManager.maps[newIndex].active);
    const Vector2 goal = game.cellCentre(game.cursor);
    EXPECT_EQ(game.cameraTarget.x, goal.x);
    // 320 units at 5 per frame of 1/60 s (300 per second): the glide lands on the 64th frame.
    int frames = 1;
    // The exact float comparison requires the glide to land on the goal itself, not merely near
    // it. The cap of 1000 turns a glide that never lands into a failed count instead of an endless
    // loop.
    while (game.cameraManager.getCurrentTarget().x != goal.x && frames < 1000) {
        frame(game);
        ++frames;
    }
    EXPECT_EQ(frames, 64);
    // The fades must be complete by the time the camera arrives: the new room fully opaque, the
    // old one fully transparent.
    EXPECT_EQ(game.dungeonManager.maps[newIndex].getAlpha(), 255.0f);
    EXPECT_EQ(game.dungeonManager.maps[oldIndex].getAlpha(), 0.0f);
}

TEST_F(GameNavigation, WheelZoomsInSteps) {
    Game game(testOptions(fixture->configPath));
    InputFrame wheel;
    // Each notch takes off 0.2 until the floor of 0.01 stops it. The fourth value is written as a
    // chain of subtractions so that it carries the same accumulated float rounding as repeated
    // steps, which a plain 0.2f would not.
    const float expected[] = {0.8f, 0.6f, 0.4f, 1.0f - 0.2f - 0.2f - 0.2f - 0.2f, 0.01f};
    wheel.wheel = -1.0f;
    for (float zoom : expected) {
        frame(game, wheel);
        EXPECT_FLOAT_EQ(game.cameraManager.getZoom(), zoom);
    }
    wheel.wheel = 1.0f;
    // Zooming in adds 0.2 to the floor value itself, 0.01 + 0.2 = 0.21, so the steps don't return
    // to the round values seen on the way down.
    for (float zoom : {0.21f, 0.41f, 0.61f}) {
        frame(game, wheel);
        EXPECT_FLOAT_EQ(game.cameraManager.getZoom(), zoom);
    }
}

TEST_F(GameNavigation, DragMovesTheTargetHalfAWorldUnitPerPixelAndStopsTheGlide) {
    Game game(testOptions(fixture->configPath));
    // Zoomed in, and halfway into a glide toward the next room: the drag still moves the target by
    // half a world unit per pixel, whatever the zoom, and ends the glide where it put the target.
    game.cameraManager.setZoom(2.5f);
    // With three columns, a cursor in column 0 or 1 has a neighbour on the right; column 2 has to
    // go left.
    const bool roomToTheRight = game.cursorX < 2;
    frame(game, keys(false, false, !roomToTheRight, roomToTheRight));
    // With the key frame this makes 11 frames of 5 units, 55 of the 320, so the glide is still
    // under way when the drag comes. The ASSERT below guards that precondition.
    for (int i = 0; i < 10; ++i) frame(game);
    const Vector2 gliding = game.cameraManager.getCurrentTarget();
    ASSERT_NE(gliding.x, game.cameraTarget.x) << "the glide has not started or already ended";
    InputFrame drag;
    drag.leftButtonDown = true;
    drag.mouseDelta = {100.0f, -40.0f};
    frame(game, drag);
    // The target moves against the mouse: 100 pixels right is 50 units left, and 40 pixels up is
    // 20 units down. The exact result also shows that no glide step was added in the dragged
    // frame.
    EXPECT_EQ(game.cameraManager.getCurrentTarget().x, gliding.x - 50.0f);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().y, gliding.y + 20.0f);
    EXPECT_EQ(game.cameraManager.getZoom(), 2.5f);
    // A glide that was merely paused would cover up to 150 units in these 30 frames and so be
    // noticed.
    for (int i = 0; i < 30; ++i) frame(game);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().x, gliding.x - 50.0f);  // stays where it was dragged
    EXPECT_EQ(game.cameraManager.getCurrentTarget().y, gliding.y + 20.0f);
}

// The pad's frames are built by the same mapping the program reads the pad through.
InputFrame padFrame(void (*press)(GamepadState&), float frameTime = kFrame) {
    GamepadState pad;
    pad.present = true;
    press(pad);
    InputFrame input;
    addGamepad(input, pad, StickHold::Centre, frameTime);
    return input;
}

TEST_F(GameNavigation, RightStickPansAsADragWithoutTheButtonAndACentredStickLeavesTheGlide) {
    Game game(testOptions(fixture->configPath));
    game.cameraManager.setZoom(2.5f);
    const bool roomToTheRight = game.cursorX < 2;
    frame(game, keys(false, false, !roomToTheRight, roomToTheRight));
    for (int i = 0; i < 10; ++i) frame(game);
    // A pad at rest (its right stick inside the dead zone) is no drag: the glide goes on.
    const Vector2 before = game.cameraManager.getCurrentTarget();
    // Both stick axes are slightly off zero here, so an input that is small but not zero has to be
    // treated as rest.
    frame(game, padFrame([](GamepadState& pad) { pad.rightStick = {0.1f, 0.05f}; }));
    const Vector2 gliding = game.cameraManager.getCurrentTarget();
    ASSERT_NE(gliding.x, before.x) << "the glide has not started or already ended";
    ASSERT_NE(gliding.x, game.cameraTarget.x) << "the glide already ended";
    // Full right for one frame of 1/60 s: a drag of 20 pixels to the left, 10 world units right.
    frame(game, padFrame([](GamepadState& pad) { pad.rightStick = {1.0f, 0.0f}; }));
    // Compared with tolerance, since the pan distance is scaled by the frame time and 1/60 has no
    // exact float value. The y axis gets no movement at all and must match exactly.
    EXPECT_FLOAT_EQ(game.cameraManager.getCurrentTarget().x, gliding.x + 10.0f);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().y, gliding.y);
    EXPECT_EQ(game.cameraManager.getZoom(), 2.5f);
    const Vector2 panned = game.cameraManager.getCurrentTarget();
    for (int i = 0; i < 30; ++i) frame(game);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().x, panned.x);  // stays where the stick left it
    EXPECT_EQ(game.cameraManager.getCurrentTarget().y, panned.y);
}

TEST_F(GameNavigation, ShoulderButtonsZoomOneNotchOfEachProgramsWheel) {
    for (const bool fixed : {false, true}) {
        Game game(testOptions(fixture->configPath, fixed));
        frame(game, padFrame([](GamepadState& pad) { pad.rightShoulderPressed = true; }));
        // The main program goes from 1.0 to 1.2 and back. In the fixed program one notch up ends
        // at 56.2, and one notch down from there already hits the floor of 0.01, the same values
        // its wheel gives.
        EXPECT_FLOAT_EQ(game.cameraManager.getZoom(), fixed ? 56.2f : 1.2f) << (fixed ? "fixed" : "main");
        frame(game, padFrame([](GamepadState& pad) { pad.leftShoulderPressed = true; }));
        EXPECT_FLOAT_EQ(game.cameraManager.getZoom(), fixed ? 0.01f : 1.0f) << (fixed ? "fixed" : "main");
    }
}

// The read-out is drawn after the 2D mode: in target pixels, wherever the camera looks and however
// far it zooms, as the text "FPS: <frames per second>" at (10, 10), 30 pixels high, in red.
TEST_F(GameNavigation, ReadoutIsTheRedFpsTextAtTheTopLeftOverTheWorld) {
    Game game(testOptions(fixture->configPath));
    const int width = GetScreenWidth();
    const int height = GetScreenHeight();
    const RenderTexture2D target = LoadRenderTexture(width, height);
    // Draws into the render texture and reads the pixels back to memory. OpenGL render textures
    // are stored bottom row first, hence the flip, after which row 0 is the top. The caller owns
    // the returned image and has to unload it.
    const auto picture = [&](const std::function<void()>& drawing) {
        BeginTextureMode(target);
        drawing();
        EndTextureMode();
        Image pixels = LoadImageFromTexture(target.texture);
        ImageFlipVertical(&pixels);
        return pixels;
    };
    // Far from every room, zoomed in and turned: only the read-out can show.
    game.cameraManager.setZoom(3.0f);
    game.cameraManager.setRotation(30.0f);
    game.cameraManager.setTarget(Vector2{-100000.0f, -100000.0f});
    // The goal is moved along with the target. Otherwise the camera would have a glide to make
    // toward the start room during the drawn frame.
    game.cameraTarget = game.cameraManager.getCurrentTarget();
    // A frame time of 0.02 s gives 1 / 0.02 = 50 frames per second, the number in the expected
    // text. The local name hides the helper frame() for the rest of this test.
    Image frame =
        picture([&] { game.drawFrame(0.02f, frameViewOf(game.cameraManager.getCamera(), width, height, target.id)); });
    // The reference is drawn with the same text call into the same target, so glyph shapes agree
    // exactly and any difference comes from the game's drawing.
    Image expected = picture([] {
        ClearBackground(BLACK);
        DrawText("FPS: 50", 10, 10, 30, RED);
    });
    const auto* drawn = static_cast<const unsigned char*>(frame.data);
    const auto* wanted = static_cast<const unsigned char*>(expected.data);
    int red = 0;
    int differing = 0;
    for (int pixel = 0; pixel < width * height; ++pixel) {
        // Pixels are four bytes wide, but the comparison covers just red, green and blue; alpha
        // left by blending doesn't matter.
        differing += std::memcmp(drawn + pixel * 4, wanted + pixel * 4, 3) != 0;
        red += drawn[pixel * 4] == RED.r && drawn[pixel * 4 + 1] == RED.g && drawn[pixel * 4 + 2] == RED.b;
    }
    EXPECT_EQ(differing, 0);
    // Two equally empty pictures would also have no differences, so the red pixels are counted
    // too.
    EXPECT_GT(red, 100) << "no read-out drawn";
    // What is lit lies on the text's line: from (10, 10), 30 pixels high.
    int left = width;
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The background is black and the text red, so a red channel of zero marks an unlit
            // pixel.
            if (drawn[(y * width + x) * 4] == 0) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // The few pixels of slack allow for empty columns in front of the first glyph.
    EXPECT_GE(left, 10);
    EXPECT_LE(left, 14);
    EXPECT_GE(top, 10);
    EXPECT_LT(bottom, 40);
    EXPECT_GT(bottom, 25) << "the text is not 30 pixels high";
    UnloadImage(frame);
    UnloadImage(expected);
    UnloadRenderTexture(target);
}

TEST_F(GameNavigation, OverviewShowsEveryRoomAndTheCameraFollowsOnlyAfterIt) {
    Game game(testOptions(fixture->configPath));
    InputFrame space;
    space.spacePressed = true;
    frame(game, space);
    EXPECT_TRUE(game.overview);
    for (const Map& room : game.dungeonManager.maps) EXPECT_TRUE(room.showAll);
    const Vector2 parked = game.cameraManager.getCurrentTarget();
    // This test moves vertically, so y is the coordinate that would show the camera following.
    const InputFrame move = game.cursorY > 0 ? keys(false, true, false, false) : keys(true, false, false, false);
    frame(game, move);
    for (int i = 0; i < 10; ++i) frame(game);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().y, parked.y);  // in overview the camera stays
    EXPECT_TRUE(game.dungeonManager.maps[game.roomIndex()].active);
    frame(game, space);
    EXPECT_FALSE(game.overview);
    // Leaving the overview lets the camera catch up with the cursor's room: one room is 320 units
    // or 64 frames, so 100 frames are enough.
    for (int i = 0; i < 100; ++i) frame(game);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().y, game.cellCentre(game.cursor).y);
}

TEST_F(GameNavigation, RegenerationInOverviewReturnsToNormalModeOnTheNewStartRoom) {
    Game game(testOptions(fixture->configPath));
    InputFrame space;
    space.spacePressed = true;
    frame(game, space);
    InputFrame regenerate;
    regenerate.regeneratePressed = true;
    InputFrame drag;
    drag.leftButtonDown = true;
    drag.mouseDelta = {300.0f, 0.0f};
    // Shifts the camera 150 units off the room centre first. The new start room may be the same
    // cell as the old one, and without the shift the centre checks could pass with a camera that
    // never moved.
    frame(game, drag);
    frame(game, regenerate);
    EXPECT_FALSE(game.overview);
    for (const Map& room : game.dungeonManager.maps) EXPECT_FALSE(room.showAll);
    EXPECT_EQ(game.cursorX, game.dungeonManager.startX);
    EXPECT_EQ(game.roomIndex(), game.dungeonManager.startIndex);
    EXPECT_EQ(game.previousRoomIndex(), game.roomIndex());
    // Worked out from the new start cell rather than from the cursor, so that a wrong cursor can't
    // hide a wrong camera position.
    const Vector2 centre = game.cellCentre({game.dungeonManager.startX, game.dungeonManager.startY});
    EXPECT_EQ(game.cameraManager.getCurrentTarget().x, centre.x);
    EXPECT_EQ(game.cameraTarget.y, centre.y);
    EXPECT_EQ(activeRooms(game), 1);
}

TEST_F(GameNavigation, FixedProgramKeepsTheOverviewThroughRegeneration) {
    Game game(testOptions(fixture->configPath, true));
    InputFrame wheel;
    wheel.wheel = 1.0f;
    frame(game, wheel);
    EXPECT_FLOAT_EQ(game.cameraManager.getZoom(), 56.2f);
    wheel.wheel = -1.0f;
    frame(game, wheel);
    EXPECT_FLOAT_EQ(game.cameraManager.getZoom(), 0.01f);

    InputFrame space;
    space.spacePressed = true;
    frame(game, space);
    InputFrame regenerate;
    regenerate.regeneratePressed = true;
    frame(game, regenerate);
    EXPECT_TRUE(game.overview);
    for (const Map& room : game.dungeonManager.maps) EXPECT_FALSE(room.showAll);  // a new room is never in overview
    const Vector2 startCentre = game.cellCentre({game.dungeonManager.startX, game.dungeonManager.startY});
    // Regeneration places the camera on the new start room even though the overview stays on;
    // after that the overview holds it there.
    EXPECT_EQ(game.cameraManager.getCurrentTarget().x, startCentre.x);
    const InputFrame move = game.cursorX > 0 ? keys(false, false, true, false) : keys(false, false, false, true);
    frame(game, move);
    for (int i = 0; i < 30; ++i) frame(game);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().x, startCentre.x);  // does not follow in overview
    frame(game, space);
    EXPECT_FALSE(game.overview);
    // A generous count, as the test sets no expectation on how long this program's glide takes,
    // only on where it ends.
    for (int i = 0; i < 1000; ++i) frame(game);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().x, game.cellCentre(game.cursor).x);
}

TEST_F(GameNavigation, WithoutADungeonNothingIsIndexedAndRegenerationRecovers) {
    // Nothing is written to this path yet, so the Game starts with no configuration to load, an
    // empty room list and a room size of 0.
    const std::string path = dir.path("later.json");
    Game game(testOptions(path));
    EXPECT_TRUE(game.dungeonManager.maps.empty());
    EXPECT_FALSE(game.hasDungeon());
    EXPECT_EQ(game.roomWidth, 0);
    // With no rooms, an index derived from the cursor would point at nothing. These frames check
    // that moving and drawing get by without one.
    for (const InputFrame& input : {keys(true, false, false, false), keys(false, false, true, false)})
        frame(game, input);
    InputFrame space;
    space.spacePressed = true;
    frame(game, space);
    // The second press takes the overview off again, so regeneration below starts from normal
    // mode.
    frame(game, space);
    // The file appears: R builds the dungeon and the room size is read from its start room.
    dir.write("later.json", fixture->config.dump());
    InputFrame regenerate;
    regenerate.regeneratePressed = true;
    frame(game, regenerate);
    ASSERT_TRUE(game.hasDungeon());
    EXPECT_EQ(game.roomWidth, 320);
    EXPECT_EQ(game.roomIndex(), game.dungeonManager.startIndex);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().x, game.cellCentre(game.cursor).x);
}

TEST_F(GameNavigation, GenerationFailedPartWayResetsTheCursorOntoTheNewGrid) {
    DungeonFixture big(dir, 6, 6, 20);
    Game game(testOptions(big.configPath));
    // Move the cursor to the far corner, then break the configuration: a 2 x 2 grid, no rooms.
    game.cursorX = 5;
    game.cursorY = 5;
    frame(game);
    // Cell (5, 5) of the 6 x 6 grid is 5 * 6 + 5 = 35. That index lies far beyond the 4 rooms of
    // the grid made next, which is what makes a stale cursor or index show up.
    ASSERT_EQ(game.roomIndex(), 35);
    big.config["minSize"] = 2;
    big.config["maxSize"] = 2;
    big.config["middleRooms"].push_back({{"path", "x"}, {"exits", {1}}, {"rarety", 1}});
    big.writeConfig();
    InputFrame regenerate;
    regenerate.regeneratePressed = true;
    frame(game, regenerate);
    // The grid exists although generation failed, so the dungeon is not empty and indices into it
    // are still used. They must fit the new size.
    ASSERT_EQ(game.dungeonManager.maps.size(), 4u);
    EXPECT_GE(game.roomIndex(), 0);
    EXPECT_LT(game.roomIndex(), 4);
    EXPECT_EQ(game.previousRoomIndex(), game.roomIndex());
    // Diagonal moves in opposite directions push against the borders of the 2 x 2 grid, and the
    // last frame has no input at all. Both indices have to stay within the new room list
    // throughout.
    for (const InputFrame& input : {keys(true, false, false, true), keys(false, true, true, false), InputFrame{}}) {
        frame(game, input);
        EXPECT_LT(game.roomIndex(), 4);
        EXPECT_LT(game.previousRoomIndex(), 4);
    }
    EXPECT_EQ(game.roomWidth, 320);  // kept: the new start room has no size
}

// The edit-then-R loop with rooms of another pixel size: the camera lands on the new start room.
TEST_F(GameNavigation, RegenerationReadsTheRoomSizeFromTheNewStartRoom) {
    DungeonFixture rooms(dir, 3, 3, 20);
    Game game(testOptions(rooms.configPath));
    ASSERT_EQ(game.roomWidth, 320);
    // Rooms of 10 tiles of 16 pixels are 160 wide. The files change while the game runs and the
    // old size stays in use until R reads them again.
    rooms.writeEveryRoom(DungeonFixture::roomFile(10, dir.path("start.png")));
    InputFrame regenerate;
    regenerate.regeneratePressed = true;
    frame(game, regenerate);
    EXPECT_EQ(game.roomWidth, 160);
    EXPECT_EQ(game.roomHeight, 160);
    const Vector2 centre = game.cellCentre(game.cursor);
    // With a start column of 2 this gives 2 * 160 + 80 = 400, where the old room size would have
    // given 800.
    EXPECT_EQ(centre.x, static_cast<float>(game.dungeonManager.startX * 160 + 80));
    EXPECT_EQ(game.cameraManager.getCurrentTarget().x, centre.x);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().y, centre.y);
}

// --- Seeds ---

namespace {

// The room cells of the dungeon with their files, in load order.
std::vector<std::string> roomFilesOf(const Game& game) {
    std::vector<std::string> files;
    for (const DungeonPlan::Room& room : game.dungeonManager.plannedRooms) {
        files.push_back(std::to_string(room.cell.x) + "," + std::to_string(room.cell.y) + " " + room.file);
    }
    return files;
}

}  // namespace

TEST_F(GameNavigation, TheSameSeedGivesTheSameDungeonAndAnotherSeedAnother) {
    DungeonFixture wide(dir, 4, 6);
    GameOptions options = testOptions(wide.configPath);
    options.seed = DungeonSeed{1234};
    Game first(options);
    Game again(options);
    EXPECT_EQ(first.seed().value, 1234u);
    // Compares the full description, not just the seed, so anything random drawn from outside the
    // seed would show as a difference. The seeds are constants, so the outcome repeats from run to
    // run.
    EXPECT_EQ(first.dungeonManager.describe(), again.dungeonManager.describe());
    options.seed = DungeonSeed{1235};
    Game other(options);
    EXPECT_NE(first.dungeonManager.describe(), other.dungeonManager.describe());
}

namespace {

// Moves the cursor onto a neighbouring room through the start room's first door.
void stepThroughTheFirstDoor(Game& game) {
    const MatrixCase& start = game.dungeonManager.matrix.at(game.cursor);
    // Uses the same index as kSides, so the keys have to stay in that order: up, right, down,
    // left. If the first open side is number 1, the right key is sent.
    const InputFrame steps[] = {keys(false, true, false, false), keys(false, false, false, true),
                                keys(true, false, false, false), keys(false, false, true, false)};
    std::size_t door = 0;
    while (!start.exits[kSides[door]]) ++door;
    frame(game, steps[door]);
}

}  // namespace

TEST_F(GameNavigation, RebuildShowsAnEditInTheSameCellOfTheSameLayout) {
    GameOptions options = testOptions(fixture->configPath);
    options.seed = DungeonSeed{77};
    Game game(options);
    stepThroughTheFirstDoor(game);
    const int x = game.cursorX;
    const int y = game.cursorY;
    // The cursor must have left the start room, or keeping the cell could not be told apart from
    // starting over.
    ASSERT_NE(game.roomIndex(), game.dungeonManager.startIndex);
    // The layout and the path are copied before the rebuild, so they still describe the old
    // dungeon when the new one is compared with them.
    const std::vector<std::string> layout = roomFilesOf(game);
    const std::string path = game.dungeonManager.maps[game.roomIndex()].mapPath;
    const std::string edited = dir.sheet("edited.png", 16, 16);
    fixture->writeEveryRoom(DungeonFixture::roomFile(20, edited));

    InputFrame rebuild;
    rebuild.rebuildPressed = true;
    frame(game, rebuild);
    EXPECT_EQ(game.seed().value, 77u);
    EXPECT_EQ(roomFilesOf(game), layout);
    EXPECT_EQ(game.cursorX, x);
    EXPECT_EQ(game.cursorY, y);
    const Map& room = game.dungeonManager.maps[game.roomIndex()];
    EXPECT_EQ(room.mapPath, path);
    // The path alone is the same before and after; the new sheet name proves that the room file
    // was read again rather than reused.
    EXPECT_EQ(room.tileTemplate()->sheetPaths, std::vector<std::string>{edited});
    // The cursor's room shows at once; nothing fades in from black or out of the start room.
    EXPECT_TRUE(room.active);
    // Full opacity after a single frame means the fade was skipped, since a normal room change
    // takes several frames to get there.
    EXPECT_EQ(room.getAlpha(), 255.0f);
    EXPECT_EQ(activeRooms(game), 1);
    EXPECT_EQ(game.dungeonManager.maps[game.dungeonManager.startIndex].getAlpha(), 0.0f);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().x, game.cellCentre({x, y}).x);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().y, game.cellCentre({x, y}).y);

    // R, unlike Shift+R, draws a new seed.
    InputFrame regenerate;
    regenerate.regeneratePressed = true;
    frame(game, regenerate);
    EXPECT_EQ(game.cursorX, game.dungeonManager.startX);
    EXPECT_EQ(game.cursorY, game.dungeonManager.startY);
}

TEST_F(GameNavigation, RebuildKeepsTheCellAcrossAFailedRebuild) {
    GameOptions options = testOptions(fixture->configPath);
    options.seed = DungeonSeed{77};
    Game game(options);
    stepThroughTheFirstDoor(game);
    const int x = game.cursorX;
    const int y = game.cursorY;
    ASSERT_NE(game.roomIndex(), game.dungeonManager.startIndex);
    InputFrame rebuild;
    rebuild.rebuildPressed = true;

    // The configuration caught half-written, then whole again; keys pressed meanwhile move nothing.
    std::ifstream whole(fixture->configPath);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The whole text is in memory before the file is overwritten below.
    const std::string text((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // The temporary stream is closed at the end of the statement, so the truncated text is on disk
    // before the next frame reads it.
    std::ofstream(fixture->configPath) << text.substr(0, text.size() / 2);
    frame(game, rebuild);
    ASSERT_FALSE(game.hasDungeon());
    frame(game, keys(false, false, true, false));
    // A second failure in a row must not replace the remembered cell with the state of the empty
    // dungeon.
    frame(game, rebuild);  // still half-written
    std::ofstream(fixture->configPath) << text;
    frame(game, rebuild);
    ASSERT_TRUE(game.hasDungeon());
    EXPECT_EQ(game.cursorX, x);
    EXPECT_EQ(game.cursorY, y);
    // The index is looked up from the saved cell, so this also checks that cursor and room index
    // agree after the recovery.
    EXPECT_EQ(game.roomIndex(), game.dungeonManager.matrix.slotOf({x, y}));
    EXPECT_TRUE(game.dungeonManager.maps[game.roomIndex()].active);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().x, game.cellCentre({x, y}).x);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().y, game.cellCentre({x, y}).y);

    // After R a failed dungeon keeps nothing of the one before: the rebuild starts on the start room.
    InputFrame regenerate;
    regenerate.regeneratePressed = true;
    std::ofstream(fixture->configPath) << text.substr(0, text.size() / 2);
    frame(game, regenerate);
    ASSERT_FALSE(game.hasDungeon());
    std::ofstream(fixture->configPath) << text;
    // The file and the seed option are usable again, but the failed R has dropped the remembered
    // cell, so the cursor goes to the start room and not to (x, y).
    frame(game, rebuild);
    EXPECT_EQ(game.cursorX, game.dungeonManager.startX);
    EXPECT_EQ(game.cursorY, game.dungeonManager.startY);
}

TEST_F(GameNavigation, RebuildInTheOverviewKeepsTheOverviewAndTheCamera) {
    GameOptions options = testOptions(fixture->configPath);
    options.seed = DungeonSeed{5};
    Game game(options);
    InputFrame space;
    space.spacePressed = true;
    frame(game, space);
    InputFrame drag;
    drag.leftButtonDown = true;
    // Moves the target 150 units right, off the centre of any room, so a rebuild that recentred
    // the camera would be noticed.
    drag.mouseDelta = Vector2{-300.0f, 0.0f};
    frame(game, drag);
    const Vector2 camera = game.cameraManager.getCurrentTarget();
    InputFrame rebuild;
    rebuild.rebuildPressed = true;
    frame(game, rebuild);
    EXPECT_TRUE(game.overview);
    // Cells without a room have an empty path and are exempt. The rebuilt rooms have to be put
    // into the overview again, unlike after R, where showAll ends up false.
    for (const Map& room : game.dungeonManager.maps) EXPECT_TRUE(room.showAll || room.mapPath.empty());
    EXPECT_EQ(game.cameraManager.getCurrentTarget().x, camera.x);
    EXPECT_EQ(game.cameraManager.getCurrentTarget().y, camera.y);
}

TEST_F(GameNavigation, F1TogglesTheHelp) {
    Game game(testOptions(fixture->configPath));
    InputFrame help;
    help.helpPressed = true;
    EXPECT_FALSE(game.showHelp);
    frame(game, help);
    EXPECT_TRUE(game.showHelp);
    // The same input frame is sent again: each frame with the flag set flips the help once.
    frame(game, help);
    EXPECT_FALSE(game.showHelp);
}
