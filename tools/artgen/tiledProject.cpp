// The Tiled project of Cairnholt's data, in Tiled 1.8's project format. The project lies in
// assets/mapData, so the repository root, where the tools run, is two folders up.
#include "tiledProject.h"

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "dungeon/doors.h"
#include "rooms.h"

namespace {

using nlohmann::ordered_json;

constexpr const char* kRepositoryRoot = "%projectpath/../..";
// Tiled 1.8 replaces its variables in a command's arguments and working folder, not in the
// program it names, so the program is bash and the script its first argument.
constexpr const char* kShell = "bash";
// Builds the tool quietly where needed and prints only findings on standard error, which Tiled
// shows in its Issues view.
constexpr const char* kRunScript = "%projectpath/../../scripts/tiledCommand ";

// A command of Tiled's File > Commands menu: saves the map, runs scripts/tiledCommand with
// `arguments` from the repository root and shows what it prints in Tiled's Console, its findings in
// the Issues view.
ordered_json command(const char* name, const char* arguments) {
    return {{"arguments", kRunScript + std::string(arguments)},
            {"command", kShell},
            {"enabled", true},
            {"name", name},
            {"saveBeforeExecute", true},
            {"shortcut", ""},
            {"showOutput", true},
            {"workingDirectory", kRepositoryRoot}};
}

// "exit" as an enum stored as the number the game reads: Tiled stores a value's index.
ordered_json exitType() {
    // In side order, so that each name's index is its side's number.
    ordered_json values = ordered_json::array();
    for (const Side side : kSides) values.push_back(sideName(side));
    return {{"id", 1},        {"name", "Exit"},   {"storageType", "int"},
            {"type", "enum"}, {"values", values}, {"valuesAsFlags", false}};
}

}  // namespace

bool writeTiledProject(const std::string& outputRoot) {
    const ordered_json project = {
        {"automappingRulesFile", ""},
        {"commands", ordered_json::array({command("Import into Cairnholt", "tiled import %mapfile"),
                                          // The checker takes configurations: both shipped ones and
                                          // every room they list, an imported room among them.
                                          command("Check rooms", "check")})},
        // The Cairnholt room format; Tiled asks before it runs a project's extensions.
        {"extensionsPath", "../../tiled/extensions"},
        {"folders", ordered_json::array({"assets", "maps"})},
        {"objectTypesFile", ""},
        {"propertyTypes", ordered_json::array({exitType()})}};
    return writeText(outputRoot + "/" + kTiledProjectName, project.dump(4) + "\n");
}
