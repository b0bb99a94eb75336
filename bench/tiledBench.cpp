// The Tiled importer on a 256 x 256 map of two layers, one from a tileset image of four tiles marked
// "variants", one from a collection of four images of a tile each: reading the map, building the
// room and writing it, against the floor of reading the map and writing the same room text.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// A folder holding the map, its tileset image and the room's sheets folder, for the program's run.
struct ImportFixture {
    explicit ImportFixture(int side) {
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
        for (int layer = 1; layer <= 2; ++layer) {
            map << " <layer id=\"" << layer << "\" name=\"layer" << layer << "\" width=\"" << side << "\" height=\""
                << side << "\">\n  <data encoding=\"csv\">\n";
            for (int y = 0; y < side; ++y) {
                for (int x = 0; x < side; ++x) {
                    map << (layer - 1) * 4 + 1 + (x * 7 + y * 3 + layer) % 4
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

void tiledImport(benchmark::State& state, int side) {
    const ImportFixture fixture(side);
    for (auto _ : state) {
        tiled::Warnings warnings;
        const tiled::TiledMap map = tiled::readMap(fixture.mapPath, warnings);
        const tiled::ImportedRoom room = tiled::buildRoom(map, fixture.sheetsDir, warnings);
        tiled::writeRoom(room, fixture.roomPath);
    }
}

void tiledImportFloor(benchmark::State& state, int side) {
    const ImportFixture fixture(side);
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
    benchmark::RegisterBenchmark("tiled-import/256", tiledImport, 256)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("tiled-import-floor/256", tiledImportFloor, 256)->Unit(benchmark::kMillisecond);
    return runBenchmarks(argc, argv, {}, {{"tiled-import-256-vs-floor", "tiled-import/256", "tiled-import-floor/256"}});
}
