// The 2D camera through which the dungeon is drawn: instant moves, a constant-speed glide scaled by
// the frame time, and a zoom that the wheel can never bring to zero.
#pragma once

#include <raylib.h>

// Whether constructing the camera manager opens the program's window, or uses one already open.
enum class WindowOpening { OpenWindow, UseOpenWindow };

class CamManager {
public:
    static constexpr int kWindowWidth = 1080;
    static constexpr int kWindowHeight = 720;
    static constexpr const char* kWindowTitle = "Cairnholt";
    // World units per frame at 60 frames per second, per axis, at speed factor 1.
    static constexpr float kFramesPerSecond = 60.0f;
    // Where a wheel reduction would come within one more equal step of zero, the zoom lands here.
    static constexpr float kMinimumZoom = 0.01f;

    explicit CamManager(WindowOpening opening = WindowOpening::OpenWindow);

    Vector2 setTarget(Vector2 target);
    Vector2 setTarget(Vector2 target, float speed);
    Vector2 setTarget(Vector2 target, bool animate);
    // One glide step with an explicit frame time; setTarget(target, speed) reads GetFrameTime().
    Vector2 glideStep(Vector2 target, float speed, float frameTime);

    void setOffset(Vector2 newOffset);
    // Keeps the view centred on a render target of this size: the offset moves to its centre
    // whenever the size differs from the one the offset was last centred on (full screen, or a
    // resized window). Sizes without a pixel (a minimised window) leave it as it is.
    void centreOn(int renderWidth, int renderHeight);
    void setRotation(float newRotation);
    void setZoom(float newZoom);
    float addToZoom(float delta);
    float zoomUp();
    float zoomDown();
    void changeZoomStep(float step);
    void changeAnimateSpeed(float speed);

    Camera2D& getCamera();
    float getZoom() const;
    float getZoomStep() const;
    Vector2 getCurrentTarget() const;

private:
    Camera2D camera{};
    Vector2 offset{0.0f, 0.0f};
    Vector2 currentTarget{0.0f, 0.0f};
    float rotation = 0.0f;
    float animateSpeed = 1.0f;
    float zoomStep = 1.0f;
    float zoom = 1.0f;
    // The size the offset was centred on.
    int centredWidth = 0;
    int centredHeight = 0;
};

// The offset that shows the target at the centre of a render target of this size, in whole pixels
// so that rooms at zoom 1 stay on the pixel grid: (540, 360) for 1080 x 720.
Vector2 centredOffset(int renderWidth, int renderHeight);

// Opens the 1080 x 720 "Cairnholt" window on monitor 0; the player may resize it. Where it cannot open, IsWindowReady()
// stays false and the process goes on, for the caller to say why.
void openGameWindow();
