// Preview of room files: draws rooms layer by layer into one PNG, as the game would show them.
#include "preview.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "canvas.h"

namespace {

using nlohmann::json;

struct LoadedRoom {
    json document;
    int width = 0;   // pixels
    int height = 0;  // pixels
};

bool loadRoom(const std::string& path, LoadedRoom& room) {
    std::ifstream file(path);
    if (!file) return false;
    room.document = json::parse(file);
    room.width = room.document["size"][0].get<int>() * room.document["sizeTile"][0].get<int>();
    room.height = room.document["size"][1].get<int>() * room.document["sizeTile"][1].get<int>();
    return true;
}

class SheetCache {
public:
    const Canvas& get(const std::string& path) {
        auto found = sheets.find(path);
        if (found == sheets.end()) {
            Canvas loaded = Canvas::loadPng(path);
            if (loaded.width() == 0) {
                std::fprintf(stderr, "missing sheet %s\n", path.c_str());
                loaded = Canvas::loadPng("assets/mapData/assets/default/Missing.png");
            }
            found = sheets.emplace(path, std::move(loaded)).first;
        }
        return found->second;
    }

private:
    std::map<std::string, Canvas> sheets;
};

// Each tile's layers at their column and row; a random cell per cropped layer, x before y, as the loader draws.
void drawRoom(Canvas& picture, const LoadedRoom& room, int originX, int originY, SheetCache& sheets, Dice& dice) {
    const int tileWidth = room.document["sizeTile"][0].get<int>();
    const int tileHeight = room.document["sizeTile"][1].get<int>();
    int row = 0;
    for (const json& rowEntries : room.document["rows"]) {
        for (const json& entry : rowEntries) {
            const int column = entry["tile"].get<int>();
            int rawLayer = -1;
            if (entry.contains("properties") && entry["properties"].contains("loadRawImage"))
                rawLayer = entry["properties"]["loadRawImage"].get<int>();
            int layer = 0;
            for (const json& sprite : entry["sprites"]) {
                const Canvas& sheetImage = sheets.get(sprite.get<std::string>());
                const int x = originX + column * tileWidth;
                const int y = originY + row * tileHeight;
                if (layer == rawLayer) {
                    picture.paste(sheetImage, x, y);
                } else {
                    const int cellX = sheetImage.width() > tileWidth ? dice.below(sheetImage.width() / tileWidth) * tileWidth : 0;
                    const int cellY = sheetImage.height() > tileHeight ? dice.below(sheetImage.height() / tileHeight) * tileHeight : 0;
                    picture.pasteCell(sheetImage, cellX, cellY, tileWidth, tileHeight, x, y);
                }
                ++layer;
            }
        }
        ++row;
    }
}

}  // namespace

bool writePreview(const std::string& outputPath, int columns, const std::vector<std::string>& roomPaths) {
    std::vector<LoadedRoom> rooms(roomPaths.size());
    int slotWidth = 0;
    int slotHeight = 0;
    for (std::size_t index = 0; index < roomPaths.size(); ++index) {
        if (roomPaths[index] == "-") continue;
        if (!loadRoom(roomPaths[index], rooms[index])) {
            std::fprintf(stderr, "cannot read %s\n", roomPaths[index].c_str());
            return false;
        }
        slotWidth = std::max(slotWidth, rooms[index].width);
        slotHeight = std::max(slotHeight, rooms[index].height);
    }
    const int slotRows = (static_cast<int>(rooms.size()) + columns - 1) / columns;
    Canvas picture(slotWidth * columns, slotHeight * slotRows, rgb(12, 10, 16));
    SheetCache sheets;
    Dice dice(outputPath);
    for (std::size_t index = 0; index < rooms.size(); ++index) {
        if (roomPaths[index] == "-") continue;
        const int slot = static_cast<int>(index);
        drawRoom(picture, rooms[index], (slot % columns) * slotWidth, (slot / columns) * slotHeight, sheets, dice);
    }
    return picture.exportPng(outputPath);
}
