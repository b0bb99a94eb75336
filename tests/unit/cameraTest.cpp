#include <gtest/gtest.h>

#include <vector>

#include "camera/camManager.h"

namespace {

// A camera manager on no window: construction reads a screen size of 0, which these tests ignore.
CamManager makeCamera() { return CamManager(WindowOpening::UseOpenWindow); }

void expectInSync(CamManager& camera) {
    EXPECT_EQ(camera.getCamera().target.x, camera.getCurrentTarget().x);
    EXPECT_EQ(camera.getCamera().target.y, camera.getCurrentTarget().y);
    EXPECT_EQ(camera.getCamera().zoom, camera.getZoom());
}

}  // namespace

TEST(CamManagerGlide, StepsAtConstantReachThenSnapsOntoTarget) {
    CamManager camera = makeCamera();
    // Reach 20 per call: animateSpeed 1 x 60 x frame time (1/3 s) x speed 1.
    const float frameTime = 20.0f / 60.0f;
    const std::vector<Vector2> expected{{20, 10}, {40, 10}, {60, 10}, {80, 10}, {100, 10}};
    for (const Vector2& step : expected) {
        const Vector2 result = camera.glideStep({100, 10}, 1.0f, frameTime);
        EXPECT_FLOAT_EQ(result.x, step.x);
        EXPECT_FLOAT_EQ(result.y, step.y);
        EXPECT_EQ(result.x, camera.getCurrentTarget().x);
        EXPECT_EQ(result.y, camera.getCurrentTarget().y);
    }
    expectInSync(camera);
}

TEST(CamManagerGlide, AxesMoveIndependentlyAndInBothDirections) {
    CamManager camera = makeCamera();
    camera.setTarget(Vector2{0, 0});
    camera.changeAnimateSpeed(5.0f);  // 300 units per second per axis
    Vector2 result = camera.glideStep({-100, 500}, 1.0f, 0.1f);  // reach 30
    EXPECT_FLOAT_EQ(result.x, -30.0f);
    EXPECT_FLOAT_EQ(result.y, 30.0f);
    for (int i = 0; i < 3; ++i) result = camera.glideStep({-100, 500}, 1.0f, 0.1f);
    EXPECT_FLOAT_EQ(result.x, -100.0f);  // arrived on x, y goes on alone
    EXPECT_FLOAT_EQ(result.y, 120.0f);
}

TEST(CamManagerGlide, ZeroFrameTimeMovesNothingButKeepsAnAxisOnTarget) {
    CamManager camera = makeCamera();
    camera.setTarget(Vector2{5, 7});
    const Vector2 result = camera.glideStep({5, 50}, 1.0f, 0.0f);
    EXPECT_EQ(result.x, 5.0f);
    EXPECT_EQ(result.y, 7.0f);
}

TEST(CamManagerGlide, SpeedScalesReachAndBoolFormsMatch) {
    CamManager camera = makeCamera();
    EXPECT_FLOAT_EQ(camera.glideStep({1000, 0}, 2.5f, 1.0f / 60.0f).x, 2.5f);
    camera.setTarget(Vector2{0, 0});
    const Vector2 instant = camera.setTarget(Vector2{300, -40}, false);
    EXPECT_EQ(instant.x, 300.0f);
    EXPECT_EQ(instant.y, -40.0f);
    expectInSync(camera);
}

TEST(CamManagerZoom, AddToZoomLooksOneStepAhead) {
    struct Case {
        float start;
        std::vector<float> deltas;
        std::vector<float> expected;
    };
    const std::vector<Case> cases{
        {1.0f, {-0.25f, -0.25f, -0.25f}, {0.75f, 0.5f, 0.01f}},
        {1.5f, {-0.5f}, {1.0f}},
        {1.0f, {-0.5f}, {0.01f}},
        {1.0f, {0.0f}, {1.0f}},
        {0.0f, {0.0f}, {0.01f}},
        {-3.0f, {0.0f}, {0.01f}},
        // The wheel of cairnholt: one notch is 0.2; float residue keeps the fourth step above 0.2.
        {1.0f, {-0.2f, -0.2f, -0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f},
         {0.8f, 0.6f, 0.4f, 1.0f - 0.2f - 0.2f - 0.2f - 0.2f, 0.01f, 0.21f, 0.41f, 0.61f}},
        // The wheel of cairnholt_fixed: one notch is 55.2.
        {1.0f, {55.2f, -55.2f, 55.2f, 55.2f, -55.2f}, {56.2f, 0.01f, 55.21f, 110.41f, 55.21f}},
    };
    for (const Case& c : cases) {
        CamManager camera = makeCamera();
        camera.setZoom(c.start);
        for (std::size_t i = 0; i < c.deltas.size(); ++i) {
            EXPECT_FLOAT_EQ(camera.addToZoom(c.deltas[i]), c.expected[i]) << "from " << c.start << ", step " << i;
            expectInSync(camera);
        }
    }
}

TEST(CamManagerZoom, FourthWheelStepStaysSlightlyAboveOneFifth) {
    CamManager camera = makeCamera();
    float zoom = 0.0f;
    for (int i = 0; i < 4; ++i) zoom = camera.addToZoom(-1.0f * 0.2f);
    EXPECT_GT(zoom, 0.2f);
    EXPECT_LT(zoom, 0.2001f);
}

TEST(CamManagerZoom, StepOperationsHaveNoBound) {
    CamManager camera = makeCamera();
    camera.changeZoomStep(0.75f);
    EXPECT_FLOAT_EQ(camera.getZoomStep(), 0.75f);
    EXPECT_FLOAT_EQ(camera.zoomUp(), 1.75f);
    EXPECT_FLOAT_EQ(camera.zoomDown(), 1.0f);
    EXPECT_FLOAT_EQ(camera.zoomDown(), 0.25f);
    EXPECT_FLOAT_EQ(camera.zoomDown(), -0.5f);
    expectInSync(camera);
}

TEST(CamManagerSetters, WriteTheirFieldAndTheCamera) {
    CamManager camera = makeCamera();
    camera.setOffset({540, 360});
    camera.setRotation(12.0f);
    EXPECT_EQ(camera.getCamera().offset.x, 540.0f);
    EXPECT_EQ(camera.getCamera().offset.y, 360.0f);
    EXPECT_EQ(camera.getCamera().rotation, 12.0f);
    EXPECT_EQ(camera.getCamera().zoom, 1.0f);
}

TEST(CamManagerCentring, OffsetIsTheCentreOfTheRenderSizeInWholePixels) {
    struct Case {
        int width;
        int height;
        Vector2 offset;
    };
    const Case cases[] = {
        {1080, 720, {540.0f, 360.0f}},   // the window as it opens: the offset of every frame today
        {1920, 1080, {960.0f, 540.0f}},  // full screen
        {1081, 721, {540.0f, 360.0f}},   // odd sizes keep rooms on the pixel grid
        {1, 1, {0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const Vector2 offset = centredOffset(c.width, c.height);
        EXPECT_EQ(offset.x, c.offset.x) << c.width << " x " << c.height;
        EXPECT_EQ(offset.y, c.offset.y) << c.width << " x " << c.height;
    }
}

TEST(CamManagerCentring, FollowsTheRenderSizeWheneverItChangesAndOnlyThen) {
    CamManager camera = makeCamera();
    camera.setTarget(Vector2{300.0f, 200.0f});
    camera.setZoom(1.5f);
    camera.centreOn(1080, 720);
    EXPECT_EQ(camera.getCamera().offset.x, 540.0f);
    camera.centreOn(1920, 1080);  // full screen
    EXPECT_EQ(camera.getCamera().offset.x, 960.0f);
    EXPECT_EQ(camera.getCamera().offset.y, 540.0f);
    // A size without a pixel (a minimised window) keeps the last centre.
    camera.centreOn(0, 0);
    camera.centreOn(1920, -5);
    EXPECT_EQ(camera.getCamera().offset.x, 960.0f);
    EXPECT_EQ(camera.getCamera().offset.y, 540.0f);
    // An offset set by hand stays until the size changes again.
    camera.setOffset({10.0f, 20.0f});
    camera.centreOn(1920, 1080);
    EXPECT_EQ(camera.getCamera().offset.x, 10.0f);
    camera.centreOn(1080, 720);  // back from full screen
    EXPECT_EQ(camera.getCamera().offset.x, 540.0f);
    EXPECT_EQ(camera.getCamera().offset.y, 360.0f);
    // Target, zoom and rotation are the camera's own: centring moves none of them.
    EXPECT_EQ(camera.getCurrentTarget().x, 300.0f);
    EXPECT_EQ(camera.getZoom(), 1.5f);
    expectInSync(camera);
}
