/*
 * Carries a program's output through a 64 KiB buffer to a file descriptor and remembers the first
 * write that fails. Text put on the stream reaches the buffer through xsputn or overflow, and
 * drain alone writes it to the descriptor. Once a failure is recorded, later output is dropped,
 * and finish turns the failure into a message and status 2. finish has to come after all output,
 * since a failure while the destructor drains is reported to nobody.
 */
#include "core/toolOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace {

constexpr std::size_t kBufferBytes = std::size_t{64} * 1024;

int reportFailure(const std::string& program, int errorNumber, std::ostream& errors) {
    errors << program << ": cannot write to standard output: " << systemReason(errorNumber) << std::endl;
    return 2;
}

}  // namespace

std::string calledName(int argc, char** argv, const std::string& fallback) {
    if (argc < 1 || argv[0] == nullptr || argv[0][0] == '\0') return fallback;
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    // A path that ends in a slash has an empty last part, so it gets the fallback too.
    return name.empty() ? fallback : name;
}

std::string systemReason(int errorNumber) {
    if (errorNumber == 0) return "unknown reason";
    return std::strerror(errorNumber);
}

// --- DescriptorBuffer ---

DescriptorBuffer::DescriptorBuffer(int fileDescriptor)
    : descriptor(fileDescriptor), lineBuffered(isatty(fileDescriptor) == 1), buffer(kBufferBytes) {
    setp(buffer.data(), buffer.data() + buffer.size());
}

DescriptorBuffer::~DescriptorBuffer() { drain(); }

bool DescriptorBuffer::drain() {
    const char* next = pbase();
    while (next < pptr() && firstFailure == 0) {
        // The system may take only part of the text: if 60 of 100 bytes are taken, the next round
        // offers the other 40.
        const ssize_t written = ::write(descriptor, next, static_cast<std::size_t>(pptr() - next));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that returns 0 sets no errno, so EIO is recorded to keep failure() from
            // reading as success.
            firstFailure = written < 0 ? errno : EIO;
            break;
        }
        next += written;
    }
    // What could not be written is dropped: a failed output stays failed.
    setp(buffer.data(), buffer.data() + buffer.size());
    return firstFailure == 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type character) {
    if (!drain()) return traits_type::eof();
    // Called with eof there is no character to store, and not_eof gives a result that does not
    // read as failure.
    if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
    *pptr() = traits_type::to_char_type(character);
    pbump(1);
    if (lineBuffered && traits_type::to_char_type(character) == '\n' && !drain()) return traits_type::eof();
    return character;
}

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
    std::streamsize copied = 0;
    while (copied < count) {
        if (pptr() == epptr() && !drain()) return copied;
        const std::streamsize room = std::min<std::streamsize>(epptr() - pptr(), count - copied);
        std::memcpy(pptr(), text + copied, static_cast<std::size_t>(room));
        pbump(static_cast<int>(room));
        copied += room;
    }
    // A newline anywhere in the text sends out everything buffered, including an unfinished line
    // after it.
    if (lineBuffered && std::memchr(text, '\n', static_cast<std::size_t>(count)) != nullptr && !drain()) return 0;
    return count;
}

int DescriptorBuffer::sync() { return drain() ? 0 : -1; }

// --- ToolOutput ---

ToolOutput::ToolOutput(int fileDescriptor) : descriptorBuffer(fileDescriptor), output(&descriptorBuffer) {}

int ToolOutput::finish(int status, const std::string& program, std::ostream& errors) {
    output.flush();
    if (descriptorBuffer.failure() != 0) return reportFailure(program, descriptorBuffer.failure(), errors);
    return status;
}
