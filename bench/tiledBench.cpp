// The Tiled importer on maps whose layers take turns between a tileset image of four tiles marked
// "variants" and a collection of four images of a tile each: reading the map, building the room and
// writing it, against the floor of reading the map and writing the same room text. The goal's map
// is 256 x 256 with two layers; beside it, 64 x 64 with two layers and with sixteen (the layers a
// tile may have).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <raylib.h>

#include "benchSupport.h"
#include "support/testSupport.h"
#include "tiled/diagnostics.h"
#include "tiled/fileWrite.h"
#include "tiled/importer.h"
#include "tiled/pixels.h"
#include "tiled/tiledMap.h"

namespace {

namespace fs = std::filesystem;

// A room holds at most this many layers (the game's budget): where the layers cannot all fill every
// cell, each cell gets one layer, the layers taking turns along the diagonals.
constexpr long long kRoomLayers = 1 << 16;

bool filled(int side, int layers, int layer, int x, int y) {
    if (static_cast<long long>(side) * side * layers <= kRoomLayers) return true;
    return (x + y) % layers == layer;
}

// A folder holding the map, its tileset image and the room's sheets folder, for the program's run.
struct ImportFixture {
    ImportFixture(int side, int layers) {
        tiled::Pixels sheet(32, 32);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                std::uint8_t* pixel = sheet.at(x, y);
                pixel[0] = static_cast<std::uint8_t>(x * 8), pixel[1] = static_cast<std::uint8_t>(y * 8);
                pixel[2] = static_cast<std::uint8_t>((x ^ y) * 8), pixel[3] = 255;
            }
        }
        tiled::savePixels(sheet, folder.path("plain.png"));
        for (int tile = 0; tile < 4; ++tile) {
            tiled::savePixels(tiled::cut(sheet, tile % 2 * 16, tile / 2 * 16, 16, 16),
                              folder.path("thing" + std::to_string(tile) + ".png"));
        }
        std::ostringstream map;
        map << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"" << side
            << "\" height=\"" << side << "\" tilewidth=\"16\" tileheight=\"16\" infinite=\"0\">\n"
            << " <tileset firstgid=\"1\" name=\"plain\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"4\" "
               "columns=\"2\">\n"
            << "  <properties><property name=\"variants\" type=\"bool\" value=\"true\"/></properties>\n"
            << "  <image source=\"plain.png\" width=\"32\" height=\"32\"/>\n"
            << " </tileset>\n"
            << " <tileset firstgid=\"5\" name=\"things\" tilewidth=\"16\" tileheight=\"16\" tilecount=\"4\" "
               "columns=\"0\">\n";
        for (int tile = 0; tile < 4; ++tile) {
            map << "  <tile id=\"" << tile << "\"><image width=\"16\" height=\"16\" source=\"thing" << tile
                << ".png\"/></tile>\n";
        }
        map << " </tileset>\n";
        for (int layer = 0; layer < layers; ++layer) {
            map << " <layer id=\"" << layer + 1 << "\" name=\"layer" << layer + 1 << "\" width=\"" << side
                << "\" height=\"" << side << "\">\n  <data encoding=\"csv\">\n";
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    map << (filled(side, layers, layer, x, y) ? layer % 2 * 4 + 1 + (x * 7 + y * 3 + layer) % 4 : 0)
                        << (x + 1 < side || y + 1 < side ? "," : "");
                }
                map << "\n";
            }
            map << "</data>\n </layer>\n";
        }
        map << "</map>\n";
        std::ofstream(folder.path("map.tmx")) << map.str();
        mapPath = folder.path("map.tmx");
        sheetsDir = folder.path("sheets");
        roomPath = folder.path("room.json");
    }

    TempDir folder;
    std::string mapPath;
    std::string sheetsDir;
    std::string roomPath;
};

void tiledImport(benchmark::State& state, int side, int layers) {
    const ImportFixture fixture(side, layers);
    for (auto _ : state) {
        tiled::Warnings warnings;
        const tiled::TiledMap map = tiled::readMap(fixture.mapPath, warnings);
        const tiled::ImportedRoom room = tiled::buildRoom(map, fixture.sheetsDir, warnings);
        tiled::writeRoom(room, fixture.roomPath);
    }
}

void tiledImportFloor(benchmark::State& state, int side, int layers) {
    const ImportFixture fixture(side, layers);
    std::string text;
    {
        tiled::Warnings warnings;
        text = tiled::buildRoom(tiled::readMap(fixture.mapPath, warnings), fixture.sheetsDir, warnings).text;
    }
    for (auto _ : state) {
        tiled::Warnings warnings;
        const tiled::TiledMap map = tiled::readMap(fixture.mapPath, warnings);
        benchmark::DoNotOptimize(map.layers.size());
        tiled::writeFileAtomically(fixture.roomPath, text);
    }
}

}  // namespace

int main(int argc, char** argv) {
    SetTraceLogLevel(LOG_NONE);  // the image loader's lines
    struct Size {
        std::string name;
        int side, layers;
    };
    const Size sizes[] = {{"256", 256, 2}, {"64", 64, 2}, {"64x16", 64, 16}};
    std::vector<Goal> figures;
    for (const Size& size : sizes) {
        const std::string measured = "tiled-import/" + size.name, floor = "tiled-import-floor/" + size.name;
        benchmark::RegisterBenchmark(measured.c_str(), tiledImport, size.side, size.layers)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(floor.c_str(), tiledImportFloor, size.side, size.layers)
            ->Unit(benchmark::kMillisecond);
        if (size.name != "256") figures.push_back({"tiled-import-" + size.name + "-vs-floor", measured, floor});
    }
    return runBenchmarks(argc, argv, figures,
                         {{"tiled-import-256-vs-floor", "tiled-import/256", "tiled-import-floor/256"}});
}
