// Helpers shared by the tests and benchmarks: console capture and silencing, temporary folders with files, small
// generated sprite sheets.
#pragma once

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <raylib.h>

// The whole text of a file ("" when it cannot be read).
inline std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Captures std::cout for its lifetime.
class CaptureStdout {
public:
    CaptureStdout() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CaptureStdout() { std::cout.rdbuf(previous); }
    CaptureStdout(const CaptureStdout&) = delete;
    CaptureStdout& operator=(const CaptureStdout&) = delete;
    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* previous;
};

// Sends std::cout nowhere for its lifetime, for runs whose console output is not examined.
class DiscardStdout {
public:
    DiscardStdout() : previous(std::cout.rdbuf(&nothing)) {}
    ~DiscardStdout() { std::cout.rdbuf(previous); }
    DiscardStdout(const DiscardStdout&) = delete;
    DiscardStdout& operator=(const DiscardStdout&) = delete;

private:
    // Accepts every character and keeps none.
    class NullBuffer : public std::streambuf {
    protected:
        int overflow(int character) override { return traits_type::not_eof(character); }
        std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    };
    NullBuffer nothing;
    std::streambuf* previous;
};

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cairnholt-test-XXXXXX").string();
        root = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Absolute path of a file in the folder.
    std::string path(const std::string& name) const { return (root / name).string(); }
    // Writes a text file (creating its folders) and returns its absolute path.
    std::string write(const std::string& name, const std::string& content) const {
        const std::filesystem::path file = root / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << content;
        return file.string();
    }
    // Writes a PNG sheet whose every cell of cellW x cellH has its own colour, and returns its path.
    std::string sheet(const std::string& name, int width, int height, int cellW = 16, int cellH = 16) const {
        Image image = GenImageColor(width, height, BLANK);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) ImageDrawPixel(&image, x, y, cellColour(x / cellW, y / cellH));
        }
        const std::string file = path(name);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        ExportImage(image, file.c_str());
        UnloadImage(image);
        return file;
    }
    // The colour of cell (column, row) in a sheet made by sheet().
    static Color cellColour(int column, int row) {
        return Color{static_cast<unsigned char>(40 + 50 * column), static_cast<unsigned char>(30 + 60 * row), 200, 255};
    }

    std::filesystem::path root;
};
