#include "camera/camManager.h"

#include <cstdarg>
#include <cstdio>

namespace {

// raylib's own way of printing its log, except that a fatal message does not end the process: a
// window that cannot open is the game's to report.
void printLogNotEnding(int level, const char* text, va_list arguments) {
    // By raylib's log levels, LOG_ALL (0) to LOG_FATAL (6).
    constexpr const char* kPrefixes[] = {"", "TRACE: ", "DEBUG: ", "INFO: ", "WARNING: ", "ERROR: ", "FATAL: "};
    std::fputs(level >= LOG_ALL && level <= LOG_FATAL ? kPrefixes[level] : "", stdout);
    std::vprintf(text, arguments);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One axis of a glide: snap onto the target when the reach covers the distance, else move by it.
float glideAxis(float current, float target, float reach) {
    if (target - reach <= current && current <= target + reach) return target;
    if (target > current) return current + reach;
    if (current > target) return current - reach;
    return current;
}

}  // namespace

void openGameWindow() {
#ifndef __EMSCRIPTEN__
    // In the browser the page sizes the canvas; there the flag would make it follow the page.
    SetConfigFlags(FLAG_WINDOW_RESIZABLE);
#endif
    SetTraceLogCallback(printLogNotEnding);
    InitWindow(CamManager::kWindowWidth, CamManager::kWindowHeight, CamManager::kWindowTitle);
    SetTraceLogCallback(nullptr);
    if (!IsWindowReady()) return;
#ifndef __EMSCRIPTEN__
    // A page has no monitors to choose from (raylib's web platform warns that it cannot).
    SetWindowMonitor(0);
#endif
}

CamManager::CamManager(WindowOpening opening) {
    if (opening == WindowOpening::OpenWindow) openGameWindow();
    // Later, centreOn moves the offset whenever the size drawn into changes.
    centredWidth = GetScreenWidth();
    centredHeight = GetScreenHeight();
    setOffset(centredOffset(centredWidth, centredHeight));
    setTarget(Vector2{0.0f, 0.0f});
    setRotation(0.0f);
    setZoom(zoom);
}

Vector2 CamManager::setTarget(Vector2 target) {
    currentTarget = target;
    camera.target = currentTarget;
    return camera.target;
}

Vector2 CamManager::setTarget(Vector2 target, float speed) { return glideStep(target, speed, GetFrameTime()); }

Vector2 CamManager::setTarget(Vector2 target, bool animate) {
    return animate ? setTarget(target, 1.0f) : setTarget(target);
}

Vector2 CamManager::glideStep(Vector2 target, float speed, float frameTime) {
    const float step = frameTime * (animateSpeed * kFramesPerSecond);
    const float reach = step * speed;
    setTarget(Vector2{glideAxis(currentTarget.x, target.x, reach), currentTarget.y});
    setTarget(Vector2{currentTarget.x, glideAxis(currentTarget.y, target.y, reach)});
    return camera.target;
}

void CamManager::setOffset(Vector2 newOffset) {
    offset = newOffset;
    camera.offset = offset;
}

void CamManager::centreOn(int renderWidth, int renderHeight) {
    if (renderWidth <= 0 || renderHeight <= 0) return;
    if (renderWidth == centredWidth && renderHeight == centredHeight) return;
    centredWidth = renderWidth;
    centredHeight = renderHeight;
    setOffset(centredOffset(renderWidth, renderHeight));
}

Vector2 centredOffset(int renderWidth, int renderHeight) {
    return Vector2{static_cast<float>(renderWidth / 2), static_cast<float>(renderHeight / 2)};
}

void CamManager::setRotation(float newRotation) {
    rotation = newRotation;
    camera.rotation = rotation;
}

void CamManager::setZoom(float newZoom) {
    zoom = newZoom;
    camera.zoom = zoom;
}

float CamManager::addToZoom(float delta) {
    zoom = zoom + delta;
    // Looks one equal step ahead: a reduction that would come within one more step of zero stops here.
    if (zoom + delta <= 0.0f) zoom = kMinimumZoom;
    setZoom(zoom);
    return zoom;
}

float CamManager::zoomUp() {
    setZoom(zoom + zoomStep);
    return zoom;
}

float CamManager::zoomDown() {
    setZoom(zoom - zoomStep);
    return zoom;
}

void CamManager::changeZoomStep(float step) { zoomStep = step; }

void CamManager::changeAnimateSpeed(float speed) { animateSpeed = speed; }

Camera2D& CamManager::getCamera() { return camera; }

float CamManager::getZoom() const { return zoom; }

float CamManager::getZoomStep() const { return zoomStep; }

Vector2 CamManager::getCurrentTarget() const { return currentTarget; }
