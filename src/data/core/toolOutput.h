// What every program does around its run function: the name it was called by, for its messages,
// and a standard output whose write errors end the program with status 2 and the system's reason.
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// The last part of argv[0] (as the launchers pass it with `exec -a`), or `fallback` where argv[0]
// is missing or empty.
std::string calledName(int argc, char** argv, const std::string& fallback);

// The system's reason for an errno value, such as "No space left on device".
std::string systemReason(int errorNumber);

// A stream buffer over a file descriptor that keeps the errno of its first failed write, which a
// later library call could otherwise overwrite before anyone asks. Like stdio it writes whole
// lines to a terminal and large blocks elsewhere.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fileDescriptor);
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
    ~DescriptorBuffer() override;

    // 0 while every write succeeded, else the errno of the first that failed.
    int failure() const { return firstFailure; }

protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    bool drain();

    int descriptor;
    bool lineBuffered;
    std::vector<char> buffer;
    int firstFailure = 0;
};

// Standard output for a program's run function; `finish` flushes it and turns a failed write into
// status 2 with a line `PROGRAM: cannot write to standard output: REASON` on `errors`.
class ToolOutput {
public:
    explicit ToolOutput(int fileDescriptor);
    std::ostream& stream() { return output; }
    int finish(int status, const std::string& program, std::ostream& errors);

private:
    DescriptorBuffer descriptorBuffer;
    std::ostream output;
};
