// Test main of the graphics tests: one hidden window, opened once, gives them a graphics context.
#include <gtest/gtest.h>
#include <raylib.h>

#include "camera/camManager.h"

namespace {

class WindowEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(CamManager::kWindowWidth, CamManager::kWindowHeight, "Cairnholt tests");
        ASSERT_TRUE(IsWindowReady()) << "no window: these tests need a display (run them under xvfb-run)";
    }
    void TearDown() override { CloseWindow(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment);
    return RUN_ALL_TESTS();
}
