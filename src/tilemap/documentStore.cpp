#include "tilemap/documentStore.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>

#include <sys/stat.h>

#include "core/jsonRead.h"
#include "tilemap/mapFile.h"

DocumentStore::ReadAhead DocumentStore::readFile(const std::string& path, std::size_t maxBytes,
                                                 const TakeText* takeText, std::function<void()>* then) {
    ReadAhead read;
    std::string text;
    read.problem = dataFile::readAll(path, text, mapFile::kMaxRoomFileBytes, "a room file");
    if (!read.problem && text.size() > maxBytes) return ReadAhead{};
    read.done = true;
    if (read.problem) return read;
    read.bytes = text.size();
    if (takeText != nullptr && *takeText) {
        if (std::optional<std::function<void()>> work = (*takeText)(path, text)) {
            read.taken = true;
            if (then != nullptr) *then = std::move(*work);
            return read;
        }
    }
    try {
        read.document = jsonRead::parseText(text);
    } catch (...) {
        read.parseError = std::current_exception();
    }
    return read;
}

const nlohmann::json& DocumentStore::document(const std::string& path) { return *request(path, false); }

const nlohmann::json* DocumentStore::documentOrTaken(const std::string& path) { return request(path, true); }

const nlohmann::json* DocumentStore::request(const std::string& path, bool acceptTaken) {
    if (const auto known = documents.find(path); known != documents.end()) return &known->second;
    // A taken file has been charged: asked for its document, it is parsed without charging again.
    const bool charged = taken.count(path) != 0;
    if (charged && acceptTaken) return nullptr;
    ++parses;
    ReadAhead read;
    if (const auto early = ahead.find(path); early != ahead.end()) {
        try {
            read = early->second.get();
        } catch (...) {
            read = ReadAhead{};  // a reader that failed leaves the file to this request
        }
        // A failed parse is read again by a later request, as if it had not been read ahead.
        ahead.erase(early);
    }
    if (read.taken && !acceptTaken) read = ReadAhead{};
    if (!read.done) read = readFile(path);
    if (read.problem) throw std::runtime_error(dataFile::cannotOpen(path, *read.problem));
    // A file that fails to parse is read again when it is asked for again, and counts again.
    if (!charged) {
        if (read.bytes > bytesLeft) {
            throw std::length_error(path +
                                    " is not read: the room files of this dungeon have used up their budget of " +
                                    std::to_string(byteBudget) + " bytes");
        }
        bytesLeft -= read.bytes;
    }
    if (read.taken) {
        taken.insert(path);
        return nullptr;
    }
    if (read.parseError) std::rethrow_exception(read.parseError);
    return &documents.emplace(path, std::move(read.document)).first->second;
}

void DocumentStore::readAhead(const std::vector<std::string>& paths, WorkCrew& crew) {
    readAhead(paths, crew, AfterParse());
}

void DocumentStore::readAhead(const std::vector<std::string>& paths, WorkCrew& crew, const AfterParse& afterParse,
                              const TakeText& takeText) {
    if (crew.size() == 0) return;
    finishReadingAhead();
    // Each file once, in order of first mention, skipping what is kept already, up to the first file
    // past the byte budget left: every later file is asked for after all of these.
    auto files = std::make_shared<std::vector<File>>();
    std::size_t bytes = 0;
    for (const std::string& path : paths) {
        if (documents.count(path) != 0 || taken.count(path) != 0 || ahead.count(path) != 0) continue;
        // A file that is not there or not a regular file is left to its request, which charges nothing.
        struct stat status {};
        if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        const auto size = static_cast<std::uintmax_t>(status.st_size);
        if (size > bytesLeft - bytes) break;
        bytes += static_cast<std::size_t>(size);
        files->push_back(File{path, static_cast<std::size_t>(size), std::promise<ReadAhead>()});
        ahead.emplace(path, files->back().promise.get_future());
    }
    if (files->empty()) return;
    finishFreeing();
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    auto state = std::make_shared<Reading>();
    const unsigned count = static_cast<unsigned>(std::min<std::size_t>(crew.size(), files->size()));
    for (unsigned reader = 0; reader < count; ++reader) {
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            ++state->running;
        }
        const bool posted = crew.post([files, next, afterParse, takeText, state] {
            for (std::size_t index = (*next)++; index < files->size(); index = (*next)++) {
                File& file = (*files)[index];
                std::function<void()> then;
                try {
                    // A file that grew since its size was taken is left to its request.
                    ReadAhead read = readFile(file.path, file.bytes, &takeText, &then);
                    if (afterParse && read.done && !read.taken && !read.problem && !read.parseError)
                        then = afterParse(file.path, read.document);
                    file.promise.set_value(std::move(read));
                } catch (...) {
                    file.promise.set_exception(std::current_exception());
                }
                try {
                    if (then) then();
                } catch (...) {
                    // What follows reading is only ever ahead of its own requests, which do it again.
                }
            }
            state->finish();
        });
        if (posted) {
            readOnThreads = true;
        } else {
            state->finish();
            // No thread to be had: with none, requests read.
            if (reader == 0) {
                for (const File& file : *files) ahead.erase(file.path);
                return;
            }
            break;
        }
    }
    reading = std::move(state);
}

void DocumentStore::finishReadingAhead() {
    if (reading == nullptr) return;
    std::unique_lock<std::mutex> lock(reading->mutex);
    reading->finished.wait(lock, [this] { return reading->running == 0; });
    lock.unlock();
    reading.reset();
}

void DocumentStore::finishFreeing() {
    if (freeing.joinable()) freeing.join();
}

void DocumentStore::release() {
    finishReadingAhead();
    ahead.clear();
    taken.clear();
    bytesLeft = byteBudget;
    finishFreeing();
    // Freeing a generation's documents takes about as long as parsing them: where the platform has
    // threads, it is done beside whatever follows.
    if (readOnThreads && !documents.empty()) {
        try {
            freeing = std::thread([kept = std::move(documents)]() mutable { kept.clear(); });
        } catch (const std::exception&) {
            // No thread to be had: the documents left are freed here.
        }
    }
    documents.clear();
    readOnThreads = false;
}
