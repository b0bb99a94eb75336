// Room map documents parsed during one generation, so that a room file chosen for several rooms is
// read and parsed once, however many rooms use it. Parsing has no side effect of its own (no log line,
// no random draw), so a kept document loads exactly as the file would.
//
// The files a generation will ask for may be read and parsed ahead, on other threads, while the
// rooms before them load. Requests then go exactly as without it: in request order, with the same
// byte budget charged, the same errors raised and a failed parse not kept. Only the first files whose
// sizes fit in the byte budget left are read ahead, so what is parsed stays within the budget: every
// other file is asked for only after all of those.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/dataFile.h"
#include "core/workCrew.h"

#include <nlohmann/json.hpp>

#include "tilemap/mapFile.h"

class DocumentStore {
public:
    DocumentStore() = default;
    ~DocumentStore() {
        release();
        finishFreeing();
    }
    DocumentStore(const DocumentStore&) = delete;
    DocumentStore& operator=(const DocumentStore&) = delete;

    // The document in the file at path, parsed as the loader parses a room file. A file that cannot
    // be parsed raises the parse error and is not kept, so every later request reads it again and
    // fails the same way. Reads past the byte budget of a generation (kMaxRoomBytesPerGeneration)
    // since the last release raise std::length_error naming it. Valid until the next release.
    const nlohmann::json& document(const std::string& path);
    // As document(), except for a file whose text a reader took ahead (see readAhead's TakeText):
    // its request charges its bytes as document() would and gives null, and the file is then kept
    // as taken, so that later requests give null again.
    const nlohmann::json* documentOrTaken(const std::string& path);
    // Frees every kept document, and gives the byte budget back; waits for the files being read ahead
    // and drops them. Where the documents were read ahead on threads, they are freed on a thread of
    // their own, which the next release, reading ahead or destruction waits for.
    void release();

    // Starts reading and parsing these files ahead, in this order, on the crew's threads (none for a
    // crew of none); files already kept or being read are skipped. Returns at once. Reading
    // ahead stops at the first file past the byte budget left (or one that is not a regular file):
    // it and the files after it are read at their request.
    void readAhead(const std::vector<std::string>& paths, WorkCrew& crew);
    // What a reader does beside reading: called on its thread with each file's path and the document
    // it parsed, before the document is handed over; the work it returns (if any) is done once it has
    // been.
    using AfterParse = std::function<std::function<void()>(const std::string&, const nlohmann::json&)>;
    // What a reader may do instead of parsing: called on its thread with each file's path and text,
    // it either takes the file in hand, giving the work (if any) to do once the file has been handed
    // over, or gives nothing, and the file is parsed.
    using TakeText = std::function<std::optional<std::function<void()>>(const std::string&, const std::string&)>;
    void readAhead(const std::vector<std::string>& paths, WorkCrew& crew, const AfterParse& afterParse,
                   const TakeText& takeText = TakeText());

    // The bytes of room files one generation may read (kMaxRoomBytesPerGeneration unless set);
    // releases what is held.
    void setByteBudget(std::size_t bytes) {
        byteBudget = bytes;
        release();
    }

    // Files read for their requests since construction, parsed or taken, failed ones included.
    std::size_t parseCount() const { return parses; }
    // Documents kept now.
    std::size_t heldDocuments() const { return documents.size(); }
    // Files read ahead (or being read) and not asked for yet.
    std::size_t filesReadAhead() const { return ahead.size(); }

private:
    // What reading a file ahead gave: the reason it could not be read, or its size and either its
    // document or the error its parse raised.
    struct ReadAhead {
        bool done = false;  // false where the file was left to its request
        std::optional<dataFile::Problem> problem;
        std::size_t bytes = 0;
        nlohmann::json document;
        std::exception_ptr parseError;
        bool taken = false;  // its text was taken in hand instead of parsed
    };
    // Reads and parses the file, or has `takeText` (where given) take its text, `then` receiving the
    // work that follows; past maxBytes of text it parses nothing and leaves the file to its request
    // (done false).
    static ReadAhead readFile(const std::string& path, std::size_t maxBytes = SIZE_MAX,
                              const TakeText* takeText = nullptr, std::function<void()>* then = nullptr);
    // A request of either kind; null only for a taken file where acceptTaken is true.
    const nlohmann::json* request(const std::string& path, bool acceptTaken);
    struct File {
        std::string path;
        std::size_t bytes = 0;  // its size when reading ahead started
        std::promise<ReadAhead> promise;
    };
    // Waits for the readers of the latest readAhead.
    void finishReadingAhead();
    // Joins the thread freeing the documents of the previous release.
    void finishFreeing();

    std::size_t parses = 0;
    std::size_t byteBudget = mapFile::kMaxRoomBytesPerGeneration;
    // Bytes of room files that may still be read until the next release.
    std::size_t bytesLeft = mapFile::kMaxRoomBytesPerGeneration;
    std::unordered_map<std::string, nlohmann::json> documents;
    std::unordered_set<std::string> taken;  // requested, their texts taken ahead
    std::unordered_map<std::string, std::future<ReadAhead>> ahead;
    // The readers of the latest readAhead, until they are done.
    struct Reading {
        std::mutex mutex;
        std::condition_variable finished;
        unsigned running = 0;
        void finish() {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                --running;
            }
            finished.notify_all();
        }
    };
    std::shared_ptr<Reading> reading;
    bool readOnThreads = false;  // since the last release
    std::thread freeing;
};
