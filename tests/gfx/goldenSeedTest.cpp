// The exact dungeons that fixed seeds give, for both programs: the layout dump, the room file of
// every cell and the sheet cell of every layer. They fix the order of every random draw (grid size,
// start cell, walk, branch doors, weighted choices) and the cell each layer draws from where it
// sits, which any change that is meant to keep the behaviour must keep.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "core/jsonRead.h"
#include "core/random.h"
#include "render/mapManager.h"
#include "support/testSupport.h"

namespace {

struct Golden {
    std::string layout;     // the console dump of the grid, rows joined by '/'
    std::string roomFiles;  // the file name of every slot's room, '-' for an empty cell
    std::string layers;     // a fingerprint of the cache key (sheet and cell) of every layer, in drawing order
};

// FNV-1a, 64 bits: any change of any key or of their order changes it.
std::uint64_t fingerprint(std::uint64_t hash, const std::string& text) {
    for (const unsigned char character : text) {
        hash ^= character;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// The configuration of the program with other size bounds, written into the folder.
std::string configWithBounds(const TempDir& dir, const char* shipped, int minSize, int maxSize) {
    nlohmann::json config = jsonRead::readFile(shipped);
    config["minSize"] = minSize;
    config["maxSize"] = maxSize;
    return dir.write("config.json", config.dump());
}

Golden generate(RoomSource source, const std::string& config, unsigned seed) {
    MapManager manager(source);
    std::string console;
    {
        CaptureStdout out;
        manager.generateDungeon(config, DungeonSeed{seed});
        console = out.text();
    }
    Golden golden;
    // The dump is the run of lines without a colour escape at the end of the output.
    std::string line;
    for (const char character : console) {
        if (character != '\n') {
            line += character;
            continue;
        }
        if (line.find('\033') == std::string::npos) golden.layout += (golden.layout.empty() ? "" : "/") + line;
        line.clear();
    }
    for (const Map& room : manager.maps) {
        const std::string name = room.mapPath.empty() ? "-" : std::filesystem::path(room.mapPath).stem().string();
        golden.roomFiles += (golden.roomFiles.empty() ? "" : " ") + name;
    }
    std::map<unsigned, std::string> keyOfTexture;
    for (const auto& entry : manager.pictures.entries()) keyOfTexture.emplace(entry.image.id, entry.key);
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const Map& room : manager.maps) {
        for (const std::vector<Tile>& row : room.tiles()) {
            for (const Tile& tile : row) {
                for (const LayerImage& texture : tile.images) hash = fingerprint(hash, keyOfTexture[texture.id] + "\n");
            }
        }
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    golden.layers = hex;
    CaptureStdout quiet;
    manager.unloadDungeon();
    return golden;
}

}  // namespace

TEST(GoldenSeeds, EachSeedGivesItsRecordedDungeon) {
    struct Case {
        const char* program;
        unsigned seed;
        int minSize;
        int maxSize;
        Golden expected;
    };
    // clang-format off
    const Case cases[] = {
        {"cairnholt", 1, 3, 6, {" .  .  .  . / .  .  .  . / .  .  .  . / .  .  1  1 / 0  1  1  1 / 1  1  2  1 ", "- - - - - - - - - - - - - - Hall_RD Shrine_DL Entrance_RD Library_RDL Hall_URDL Hall_UDL Shrine_UR Shrine_URL Descent_URL Hall_UL", "1e62bc8142254eb0"}},
        {"cairnholt", 20240611, 2, 2, {" 0  2 / 1  1 ", "Entrance_D Descent_D Library_UR Flooded_UL", "ffef0826a904bf98"}},
        {"cairnholt", 77, 5, 8, {" .  .  1  1  1  .  .  . / .  .  1  2  1  .  .  . / .  .  1  1  1  .  1  1 / .  .  1  1  1  1  1  1 / .  .  .  .  1  1  0  1 ", "- - Flooded_RD Library_RL Hall_DL - - - - - Hall_URD Descent_RDL Hall_UDL - - - - - Crypt_UD Hall_UR Library_UL - Crypt_RD Passages_DL - - Hall_UR Library_RL Flooded_RDL Library_RDL Hall_URDL Flooded_UDL - - - - Hall_UR Passages_UL Entrance_UR Passages_UL", "c329522e3fd0088c"}},
        {"cairnholt", 4242, 1, 12, {" .  .  .  . / .  .  .  . / .  .  .  . / .  .  .  . / .  .  .  . / .  .  .  . / .  .  .  . / 1  1  1  0 / 1  1  1  1 / .  1  1  2 ", "- - - - - - - - - - - - - - - - - - - - - - - - - - - - Hall_RD Shrine_RL Passages_RL RuinedEntrance_DL Library_UR Hall_RDL Hall_RDL Hall_UDL - Flooded_UR Hall_URL Descent_UL", "3d04e583378ce37f"}},
        {"cairnholt_fixed", 1, 3, 6, {" .  .  .  . / .  .  .  . / .  .  .  . / .  .  1  1 / 0  1  1  1 / 1  1  2  1 ", "- - - - - - - - - - - - - - CornerDR CornerDL StartLeft InterRDL ClassicRoom InterDLU CornerUR InterLUR InterLUR CornerUL", "36dfb46df2a14f47"}},
        {"cairnholt_fixed", 20240611, 2, 2, {" 0  2 / 1  1 ", "StartLeft HoleCross CornerUR CornerUL", "0a986f3974fc1b3f"}},
        {"cairnholt_fixed", 77, 5, 8, {" .  .  1  1  1  .  .  . / .  .  1  2  1  .  .  . / .  .  1  1  1  .  1  1 / .  .  1  1  1  1  1  1 / .  .  .  .  1  1  0  1 ", "- - CornerDR HorizontalCorridor CornerDL - - - - - InterURD InterRDL InterDLU - - - - - VerticalCorridor CornerUR CornerUL - CornerDR CornerDL - - CornerUR HorizontalCorridor InterRDL InterRDL ClassicRoom InterDLU - - - - CornerUR CornerUL StartLeft CornerUL", "765f81b2eaacc079"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const bool fixed = std::string(c.program) == "cairnholt_fixed";
        TempDir dir;
        const std::string config =
            configWithBounds(dir, fixed ? kFixedConfigPath : kMainConfigPath, c.minSize, c.maxSize);
        const Golden actual = generate(fixed ? RoomSource::Catalogue : RoomSource::Tables, config, c.seed);
        const std::string name = std::string(c.program) + " seed " + std::to_string(c.seed) + " sides " +
                                 std::to_string(c.minSize) + " to " + std::to_string(c.maxSize);
        EXPECT_EQ(actual.layout, c.expected.layout) << name;
        EXPECT_EQ(actual.roomFiles, c.expected.roomFiles) << name;
        EXPECT_EQ(actual.layers, c.expected.layers) << name;
    }
}
