/*
 * Draws a centred help panel with a title, the dungeon's seed and a table of controls, in pixels
 * of the given width and height. The row table and the seed line are chosen first, for desktop or
 * browser, then measured at the base font size; one scale from those measurements sizes both the
 * panel and its text. Layout is worked out afresh on each call, and only the row tables persist
 * between calls. It has to run between BeginDrawing and EndDrawing, outside the camera's 2D mode.
 */
#include "app/helpOverlay.h"

#include <algorithm>

#include <raylib.h>

#ifdef __EMSCRIPTEN__
#include "app/webLoop.h"
#endif

namespace {

// Alpha 215 of 255 lets the rooms behind show faintly through the panel.
constexpr Color kPanel{12, 10, 16, 215};
constexpr Color kFrame{200, 170, 110, 255};
constexpr Color kHeading{240, 214, 150, 255};
constexpr Color kText{230, 226, 218, 255};
constexpr Color kKey{160, 200, 255, 255};
// Font size at a window of the game's own 720 rows; the overlay scales with the window's height.
constexpr float kBaseFontSize = 20.0f;
constexpr float kBaseHeight = 720.0f;

}  // namespace

const std::vector<std::pair<std::string, std::string>>& helpRows(bool inBrowser) {
    static const std::vector<std::pair<std::string, std::string>> desktopRows = {
        {"Arrow keys", "move to the neighbouring room"},
        {"Left button, drag", "pan the view"},
        {"Mouse wheel", "zoom in and out"},
        {"Space", "show every room at once, and back"},
        {"R", "build a new dungeon"},
        {"Shift+R", "build this dungeon again from the files on disk"},
        {"F1", "show or hide this help"},
        {"F11", "full screen on and off"},
        {"Gamepad", "D-pad or left stick moves, A shows all, Y new dungeon"},
        {"Escape", "quit"},
    };
    // Drops the last desktop row, so Escape has to stay last in the list above.
    static const std::vector<std::pair<std::string, std::string>> browserRows(desktopRows.begin(),
                                                                              desktopRows.end() - 1);
    return inBrowser ? browserRows : desktopRows;
}

std::string helpSeedLine(DungeonSeed seed, const std::string& program, const std::string& pageAddress) {
    // An empty address selects the command-line form: program "cairnholt" gives "(replay:
    // cairnholt --seed ...)" with the seed repeated.
    if (!pageAddress.empty()) return "Seed " + toString(seed) + "   (link: " + pageAddress + ")";
    return "Seed " + toString(seed) + "   (replay: " + program + " --seed " + toString(seed) + ")";
}

void drawHelpOverlay(DungeonSeed seed, const std::string& program, int width, int height) {
#ifdef __EMSCRIPTEN__
    const std::string seedLine = helpSeedLine(seed, program, pageAddress());
    const auto& rows = helpRows(true);
#else
    const std::string seedLine = helpSeedLine(seed, program);
    const auto& rows = helpRows();
#endif
    // Measure at the base size, then scale so that the panel fits the window with a margin.
    const int baseSize = static_cast<int>(kBaseFontSize);
    int keyWidth = 0;
    int textWidth = MeasureText(seedLine.c_str(), baseSize);
    for (const auto& [key, action] : rows) keyWidth = std::max(keyWidth, MeasureText(key.c_str(), baseSize));
    // Needs the finished keyWidth, because all actions start in one column, 24 base pixels after
    // the widest key.
    for (const auto& [key, action] : rows)
        textWidth = std::max(textWidth, keyWidth + 24 + MeasureText(action.c_str(), baseSize));
    // The title and seed line each advance 1.4 + 0.5 font sizes, 3.8 together or about 2.71 lines;
    // 2.8 covers them.
    const float lineCount = static_cast<float>(rows.size()) + 2.8f;
    const float naturalWidth = static_cast<float>(textWidth) + 2.0f * kBaseFontSize;
    const float naturalHeight = lineCount * kBaseFontSize * 1.4f + 2.0f * kBaseFontSize;
    float scale = std::max(0.5f, static_cast<float>(height) / kBaseHeight);
    scale = std::min(scale, 0.92f * static_cast<float>(width) / naturalWidth);
    // With ten rows the natural height is 12.8 * 28 + 40 = 398.4, so this cap takes effect only in
    // windows under about 217 pixels high, where the 0.5 floor would make the panel too tall.
    scale = std::min(scale, 0.92f * static_cast<float>(height) / naturalHeight);
    const int fontSize = std::max(8, static_cast<int>(kBaseFontSize * scale));
    const int lineHeight = static_cast<int>(static_cast<float>(fontSize) * 1.4f);
    const int panelWidth = static_cast<int>(naturalWidth * scale);
    const int panelHeight = static_cast<int>(naturalHeight * scale);
    const int left = (width - panelWidth) / 2;
    const int top = (height - panelHeight) / 2;
    DrawRectangle(left, top, panelWidth, panelHeight, kPanel);
    DrawRectangleLines(left, top, panelWidth, panelHeight, kFrame);

    const int margin = fontSize;
    int y = top + margin;
    DrawText("Cairnholt", left + margin, y, fontSize + fontSize / 2, kHeading);
    y += lineHeight + fontSize / 2;
    DrawText(seedLine.c_str(), left + margin, y, fontSize, kHeading);
    y += lineHeight + fontSize / 2;
    // Scales the same 24-pixel gap used in measuring, so the columns match the panel's width.
    const int actionX = left + margin + static_cast<int>(static_cast<float>(keyWidth + 24) * scale);
    for (const auto& [key, action] : rows) {
        DrawText(key.c_str(), left + margin, y, fontSize, kKey);
        DrawText(action.c_str(), actionX, y, fontSize, kText);
        y += lineHeight;
    }
}
