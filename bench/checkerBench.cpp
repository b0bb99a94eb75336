// The room-data checker on the shipped configuration's rooms copied 1, 10 and 100 times, each copy
// a file of its own listed in one configuration, against the floor of reading and parsing the same
// files with the same JSON library on as many threads as the checker uses. The goal is the 100 ×
// line; the 1 × and 10 × ones are ratio lines beside it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "benchSupport.h"
#include "check/checker.h"
#include "core/workCrew.h"
#include "support/testSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRoomLists[] = {"startRooms", "middleRooms", "endRooms"};
constexpr int kCopies[] = {1, 10, 100};

std::string textOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The shipped configuration with every entry listed `copies` times, the k-th time naming the k-th
// copy of its room file. The rooms' sheets are named from the repository root, where the benchmark
// runs, so the copies show the shipped art.
struct CopiedRooms {
    explicit CopiedRooms(int copies) {
        const nlohmann::json shipped = nlohmann::json::parse(textOf(kShippedConfig));
        nlohmann::json config = shipped;
        for (const char* list : kRoomLists) {
            config[list] = nlohmann::json::array();
            for (int copy = 0; copy < copies; ++copy) {
                for (nlohmann::json entry : shipped[list]) {
                    const std::string room = entry["path"].get<std::string>();
                    const std::string path = folder.path("copy" + std::to_string(copy) + "/" + room);
                    if (!fs::exists(path)) {
                        folder.write("copy" + std::to_string(copy) + "/" + room, textOf(room));
                        files.push_back(path);
                    }
                    entry["path"] = path;
                    config[list].push_back(entry);
                }
            }
        }
        configPath = folder.write("config.json", config.dump(2));
        files.insert(files.begin(), configPath);
    }

    TempDir folder;
    std::string configPath;
    std::vector<std::string> files;  // the configuration, then each room file once
};

const CopiedRooms& copiedRooms(int copies) {
    static const CopiedRooms one(1), ten(10), hundred(100);
    return copies == 1 ? one : copies == 10 ? ten : hundred;
}

void checker(benchmark::State& state, int copies) {
    const CopiedRooms& rooms = copiedRooms(copies);
    // The report is written whole, to a device that takes it at once.
    std::ofstream out("/dev/null");
    int status = 0;
    for (auto _ : state) status = runChecker({rooms.configPath}, out, out);
    if (status != 0) state.SkipWithError("the copies of the shipped rooms do not check clean");
    state.counters["files"] = static_cast<double>(rooms.files.size());
    state.counters["threads"] = checkerThreads() + 1;
}

// Reading and parsing every file once, spread over the checker's threads and the calling one.
void parseFloor(benchmark::State& state, int copies) {
    const CopiedRooms& rooms = copiedRooms(copies);
    WorkCrew crew(checkerThreads());
    for (auto _ : state) {
        crew.parallelFor(rooms.files.size(), [&](std::size_t i) {
            nlohmann::json document = nlohmann::json::parse(textOf(rooms.files[i]));
            benchmark::DoNotOptimize(document);
        });
    }
    state.counters["files"] = static_cast<double>(rooms.files.size());
    state.counters["threads"] = crew.size() + 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Goal> figures;
    std::vector<Goal> goals;
    for (const int copies : kCopies) {
        const std::string name = std::to_string(copies) + "x";
        benchmark::RegisterBenchmark(("checker/" + name).c_str(), checker, copies)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("checkerParseFloor/" + name).c_str(), parseFloor, copies)
            ->Unit(benchmark::kMillisecond);
        const Goal line{"checker-" + name + "-vs-parse-floor", "checker/" + name, "checkerParseFloor/" + name};
        (copies == 100 ? goals : figures).push_back(line);
    }
    return runBenchmarks(argc, argv, figures, goals);
}
