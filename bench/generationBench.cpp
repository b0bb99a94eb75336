// Generation of dungeons of 10, 100 and 400 rooms of the shipped art. The goal: Shift+R on a real
// dungeon (seed 2020 on a 64 x 64 grid) up to and including its first frame, against the floor of
// reading, parsing and decoding its distinct files on as many threads as the game uses, writing its
// console lines and drawing one empty frame. Beside it, as ratios: the same against that floor with
// the room files parsed by the fastest packaged parser (simdjson, where the bench is built with
// it), and a generation of 400 planned rooms to its first frame against reading, parsing and
// decoding on threads and one upload.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <raylib.h>
#include <nlohmann/json.hpp>
#ifdef CAIRNHOLT_BENCH_SIMDJSON
#include <simdjson.h>
#endif

#include "benchSupport.h"
#include "core/random.h"
#include "dungeon/roomTables.h"
#include "render/drawView.h"
#include "tilemap/sheetStore.h"

namespace {

constexpr unsigned kSeed = 20240611;

// The allocator merges the chunks of a released dungeon lazily, at its next large request. That
// belongs to releasing the previous dungeon, which is not timed, so it is done before each timed
// run. Memory is not handed back to the system here (malloc_trim would also drop every free page
// inside the heap): the programs never do that either, and the next generation would then pay a
// page fault for every page it reuses, which no generation in the programs pays.
void mergeFreedMemory() {
    // glibc merges its fast bins on every mallopt call; this one sets the fast-bin limit to its
    // default on 64-bit systems, 64 * sizeof(size_t) / 4 bytes, so that nothing else changes.
    mallopt(M_MXFAST, 64 * static_cast<int>(sizeof(std::size_t)) / 4);
}

struct DungeonSize {
    int rooms;
    int width;
    int height;
};
constexpr DungeonSize kSizes[] = {{10, 5, 2}, {100, 10, 10}, {400, 20, 20}};

// One texture the floor uploads: a cell of a sheet, or a whole sheet.
struct Upload {
    std::string sheet;
    int x = 0;
    int y = 0;
    bool raw = false;
};

// What a generation of this size with kSeed reads and uploads, taken from one real generation.
struct FloorWork {
    std::vector<std::string> roomFiles;
    std::vector<std::string> sheets;
    std::vector<Upload> uploads;
    std::string missingPath;
    std::size_t pixels = 0;  // of the distinct pictures, the missing image's included
    int tileWidth = 0;
    int tileHeight = 0;
};

// Reads back a key made by cacheKey: "raw:<path>" or "<x>,<y>:<path>".
Upload uploadOfKey(const std::string& key) {
    Upload upload;
    if (key.rfind("raw:", 0) == 0) {
        upload.raw = true;
        upload.sheet = key.substr(4);
        return upload;
    }
    const std::size_t comma = key.find(',');
    const std::size_t colon = key.find(':');
    upload.x = std::stoi(key.substr(0, comma));
    upload.y = std::stoi(key.substr(comma + 1, colon - comma - 1));
    upload.sheet = key.substr(colon + 1);
    return upload;
}

FloorWork floorWork(const DungeonSize& size) {
    MapManager manager;
    loadDungeon(manager, snakeGrid(size.width, size.height, size.rooms), kSeed);
    FloorWork work;
    std::set<std::string> sheets;
    for (const Map& room : manager.maps) {
        if (room.mapPath.empty()) continue;
        work.roomFiles.push_back(room.mapPath);
        work.tileWidth = room.tileWidth;
        work.tileHeight = room.tileHeight;
        work.missingPath = room.missingTexturePath;
    }
    for (const LayerPictures::Entry& entry : manager.pictures.entries()) {
        work.pixels += static_cast<std::size_t>(entry.image.width) * static_cast<std::size_t>(entry.image.height);
        if (entry.key == LayerPictures::kMissingKey) continue;
        work.uploads.push_back(uploadOfKey(entry.key));
        sheets.insert(work.uploads.back().sheet);
    }
    work.sheets.assign(sheets.begin(), sheets.end());
    DiscardStdout quiet;  // the load log would otherwise dominate the timings
    manager.unloadDungeon();
    return work;
}

// Releases the manager's dungeon and plans the same one again, up to the rooms' loading.
void replanDungeon(MapManager& manager, const Grid& grid, const DungeonSize& size) {
    manager.unloadDungeon();
    mergeFreedMemory();
    manager.matrix = grid;
    manager.maps.assign(static_cast<std::size_t>(size.width) * size.height, Map());
    manager.engines = DungeonEngines(DungeonSeed{kSeed});
    manager.planRooms();
}

// oncePerGeneration false loads every room on its own, parsing its room file and decoding its sheets
// afresh: the way generation went before.
void generation(benchmark::State& state, DungeonSize size, bool oncePerGeneration) {
    DiscardStdout quiet;  // the load log would otherwise dominate the timings
    const Grid grid = snakeGrid(size.width, size.height, size.rooms);
    MapManager manager;
    loadDungeon(manager, grid, kSeed);
    const std::size_t textures = manager.pictures.size();
    for (auto _ : state) {
        state.PauseTiming();
        replanDungeon(manager, grid, size);
        state.ResumeTiming();
        if (oncePerGeneration) {
            manager.instantiateRooms();
        } else {
            manager.placeRooms();
        }
    }
    state.counters["textures"] = static_cast<double>(textures);
    state.counters["rooms"] = size.rooms;
}

// distinctFiles parses a room file chosen for several rooms once, as the loader does: the strictest
// floor. Without it every room's file is parsed.
void generationFloor(benchmark::State& state, DungeonSize size, bool distinctFiles) {
    FloorWork work = floorWork(size);
    if (distinctFiles) {
        const std::set<std::string> distinct(work.roomFiles.begin(), work.roomFiles.end());
        work.roomFiles.assign(distinct.begin(), distinct.end());
    }
    std::vector<Texture> textures;
    std::vector<Image> images;
    for (auto _ : state) {
        for (const std::string& path : work.roomFiles) {
            std::ifstream file(path);
            nlohmann::json document;
            file >> document;
            benchmark::DoNotOptimize(document);
        }
        textures.push_back(LoadTexture(work.missingPath.c_str()));
        std::map<std::string, std::size_t> imageOf;
        for (const std::string& sheet : work.sheets) {
            imageOf.emplace(sheet, images.size());
            images.push_back(LoadImage(sheet.c_str()));
        }
        for (const Upload& upload : work.uploads) {
            const Image& sheet = images[imageOf[upload.sheet]];
            if (upload.raw) {
                textures.push_back(LoadTextureFromImage(sheet));
                continue;
            }
            // The cell clipped to its sheet, as the loader clips it.
            const float width = static_cast<float>(std::min(work.tileWidth, sheet.width - upload.x));
            const float height = static_cast<float>(std::min(work.tileHeight, sheet.height - upload.y));
            Image cell = ImageFromImage(
                sheet, Rectangle{static_cast<float>(upload.x), static_cast<float>(upload.y), width, height});
            textures.push_back(LoadTextureFromImage(cell));
            UnloadImage(cell);
        }
        for (Image& image : images) UnloadImage(image);
        images.clear();
        state.PauseTiming();
        for (const Texture& texture : textures) UnloadTexture(texture);
        textures.clear();
        mergeFreedMemory();
        state.ResumeTiming();
    }
    state.counters["textures"] = static_cast<double>(work.uploads.size() + 1);
    state.counters["rooms"] = static_cast<double>(work.roomFiles.size());
}

// One frame of the dungeon as the game draws it, through a camera on the start room.
void drawFirstFrame(MapManager& manager) {
    const Map& start = manager.maps[static_cast<std::size_t>(manager.startIndex)];
    const Camera2D camera{
        Vector2{static_cast<float>(GetRenderWidth()) / 2.0f, static_cast<float>(GetRenderHeight()) / 2.0f},
        Vector2{start.position.x + static_cast<float>(start.getWidth()) / 2.0f,
                start.position.y + static_cast<float>(start.getHeight()) / 2.0f},
        0.0f, 1.0f};
    BeginDrawing();
    ClearBackground(BLACK);
    BeginMode2D(camera);
    manager.drawMaps(1.0f / 60.0f, frameViewOf(camera, GetRenderWidth(), GetRenderHeight()));
    EndMode2D();
    EndDrawing();
}

// A generation from its planned rooms to its first frame drawn, the atlas pages packed on the way.
void generationToFirstFrame(benchmark::State& state, DungeonSize size) {
    DiscardStdout quiet;  // the load log would otherwise dominate the timings
    const Grid grid = snakeGrid(size.width, size.height, size.rooms);
    MapManager manager;
    loadDungeon(manager, grid, kSeed);
    for (auto _ : state) {
        state.PauseTiming();
        replanDungeon(manager, grid, size);
        state.ResumeTiming();
        manager.instantiateRooms();
        drawFirstFrame(manager);
    }
    state.counters["pictures"] = static_cast<double>(manager.pictures.size());
    state.counters["rooms"] = size.rooms;
}

// The JSON parser a floor reads the room files with.
enum class JsonParser {
    Game,     // nlohmann/json, as the game
    Fastest,  // simdjson, the fastest Debian packages
};

// Reads and parses a JSON file with `parser`.
void readAndParse(const std::string& path, [[maybe_unused]] JsonParser parser) {
#ifdef CAIRNHOLT_BENCH_SIMDJSON
    if (parser == JsonParser::Fastest) {
        // One parser per thread and file: its buffers are the library's to size.
        simdjson::dom::parser fast;
        simdjson::dom::element document;
        if (fast.load(path).get(document) != simdjson::SUCCESS) std::abort();
        benchmark::DoNotOptimize(document);
        return;
    }
#endif
    std::ifstream stream(path);
    nlohmann::json document;
    stream >> document;
    benchmark::DoNotOptimize(document);
}

// Reads and parses every room file and decodes every sheet among `files` once, spread over
// `threads` threads, with the libraries the game uses (the JSON files with `parser`).
void readParseAndDecode(const std::vector<std::string>& files, unsigned threads, JsonParser parser = JsonParser::Game) {
    std::vector<std::thread> workers;
    for (unsigned worker = 0; worker < threads; ++worker) {
        workers.emplace_back([&files, worker, threads, parser] {
            for (std::size_t file = worker; file < files.size(); file += threads) {
                const std::string& path = files[file];
                if (path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0) {
                    readAndParse(path, parser);
                } else {
                    Image image = LoadImage(path.c_str());
                    benchmark::DoNotOptimize(image.data);
                    UnloadImage(image);
                }
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
}

// The least a generation must do before its first frame: read and parse each distinct room file
// (with the same JSON library) and decode each distinct sheet, spread over as many threads as a
// generation uses, then upload the distinct pixels of its pictures once, as one texture.
void firstFrameFloor(benchmark::State& state, DungeonSize size) {
    const FloorWork work = floorWork(size);
    const std::set<std::string> distinct(work.roomFiles.begin(), work.roomFiles.end());
    std::vector<std::string> files(distinct.begin(), distinct.end());
    files.insert(files.end(), work.sheets.begin(), work.sheets.end());
    files.push_back(work.missingPath);
    constexpr int kUploadWidth = 2048;
    const int uploadHeight = static_cast<int>((work.pixels + kUploadWidth - 1) / kUploadWidth);
    Image upload = GenImageColor(kUploadWidth, std::max(uploadHeight, 1), BLANK);
    const unsigned threads = WorkCrew::besideCaller() + 1;
    for (auto _ : state) {
        readParseAndDecode(files, threads);
        const Texture texture = LoadTextureFromImage(upload);
        state.PauseTiming();
        UnloadTexture(texture);
        state.ResumeTiming();
    }
    UnloadImage(upload);
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["threads"] = threads;
}

// Standard output sent to /dev/null, as the measure from outside had it: every line and flush is
// still written, to a device that takes them at once.
class StdoutToNull {
public:
    StdoutToNull() {
        std::cout.flush();
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~StdoutToNull() {
        std::cout.flush();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    StdoutToNull(const StdoutToNull&) = delete;
    StdoutToNull& operator=(const StdoutToNull&) = delete;

private:
    int saved = -1;
};

// Shift+R on the real dungeon up to and including its first frame: the previous dungeon released
// (its unload lines flushed), the configuration read, the layout drawn, the rooms loaded and the
// first frame drawn.
void generationToFirstFrame2020(benchmark::State& state) {
    const RealConfiguration config;
    MapManager manager;
    const StdoutToNull quiet;
    manager.generateDungeon(config.path, DungeonSeed{kRealSeed});
    for (auto _ : state) {
        manager.generateDungeon(config.path, DungeonSeed{kRealSeed});
        drawFirstFrame(manager);
    }
    state.counters["rooms"] = static_cast<double>(manager.plannedRooms.size());
    state.counters["files"] = static_cast<double>(manager.filesRead().size());
}

// Its floor: reading, parsing and decoding the same distinct files on as many threads as the game
// uses, writing the same console lines with the same flushes, and one empty frame; the JSON files
// parsed with `parser`.
void firstFrameFloor2020(benchmark::State& state, JsonParser parser) {
    const RealConfiguration config;
    std::vector<std::string> files;
    std::vector<std::string> lines;
    {
        MapManager manager;
        std::ostringstream console;
        std::streambuf* const previous = std::cout.rdbuf(console.rdbuf());
        // Shift+R's lines: the new dungeon's, and the release of the one before (this one's).
        manager.generateDungeon(config.path, DungeonSeed{kRealSeed});
        files = manager.filesRead();
        manager.unloadDungeon();
        std::cout.rdbuf(previous);
        std::istringstream text(console.str());
        for (std::string line; std::getline(text, line);) lines.push_back(line);
    }
    const unsigned threads = WorkCrew::besideCaller() + 1;
    const StdoutToNull quiet;
    for (auto _ : state) {
        readParseAndDecode(files, threads, parser);
        for (const std::string& line : lines) std::cout << line << std::endl;
        BeginDrawing();
        ClearBackground(BLACK);
        EndDrawing();
    }
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["threads"] = threads;
}

// A configuration whose room list puts every entry under one door mask: filling the table must
// stay linear in the entries (it once summed the list again after every entry).
void tableFill(benchmark::State& state, int entries) {
    nlohmann::json document = {{"middleRooms", nlohmann::json::array()}};
    for (int entry = 0; entry < entries; ++entry) {
        document["middleRooms"].push_back({{"path", "room.json"}, {"exits", {1, 0, 1, 0}}, {"rarety", 1 + entry % 7}});
    }
    for (auto _ : state) {
        RoomTable table;
        fillRoomTable(document, "middleRooms", table);
        benchmark::DoNotOptimize(table);
    }
    state.counters["entries"] = entries;
}

}  // namespace

int main(int argc, char** argv) {
    openBenchWindow();
    std::vector<Goal> goals;
    std::vector<Goal> figures = {{"generation-room-by-room-100", "generationRoomByRoom/100", "generationFloor/100"}};
    for (const DungeonSize& size : kSizes) {
        const std::string rooms = std::to_string(size.rooms);
        benchmark::RegisterBenchmark(("generation/" + rooms).c_str(), generation, size, true)
            ->Unit(benchmark::kMillisecond);
    }
    for (const int entries : {80000, 320000}) {
        benchmark::RegisterBenchmark(("tableFill/" + std::to_string(entries)).c_str(), tableFill, entries)
            ->Unit(benchmark::kMillisecond);
    }
    // Four times the entries take four times as long when filling is linear (it was sixteen).
    figures.push_back({"table-fill-320000-vs-80000", "tableFill/320000", "tableFill/80000"});
    benchmark::RegisterBenchmark("generationToFirstFrame/400", generationToFirstFrame, kSizes[2])
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("firstFrameFloor/400", firstFrameFloor, kSizes[2])->Unit(benchmark::kMillisecond);
    figures.push_back({"generation-to-first-frame-400-vs-floor", "generationToFirstFrame/400", "firstFrameFloor/400"});
    benchmark::RegisterBenchmark("generationToFirstFrame/2020", generationToFirstFrame2020)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("firstFrameFloor/2020", firstFrameFloor2020, JsonParser::Game)
        ->Unit(benchmark::kMillisecond);
    goals.push_back({"generation-to-first-frame-2020-vs-floor", "generationToFirstFrame/2020", "firstFrameFloor/2020"});
#ifdef CAIRNHOLT_BENCH_SIMDJSON
    benchmark::RegisterBenchmark("firstFrameFastestFloor/2020", firstFrameFloor2020, JsonParser::Fastest)
        ->Unit(benchmark::kMillisecond);
    figures.push_back(
        {"generation-to-first-frame-2020-vs-fastest", "generationToFirstFrame/2020", "firstFrameFastestFloor/2020"});
#else
    std::cerr << "bench: generation-to-first-frame-2020-vs-fastest skipped: built without simdjson "
                 "(Debian: libsimdjson-dev)\n";
#endif
    // Loading every room on its own parses every room's file: compared with that floor.
    benchmark::RegisterBenchmark("generationFloor/100", generationFloor, kSizes[1], false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("generationRoomByRoom/100", generation, kSizes[1], false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    const int status = runBenchmarks(argc, argv, figures, goals);
    CloseWindow();
    return status;
}
