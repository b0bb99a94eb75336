// Sprite sheets read the way the loader reads them (the sheets' decoder, within the same budgets),
// each file once, keeping only whether it is readable and its size.
#pragma once

#include <map>
#include <string>
#include <vector>

struct SheetSize {
    bool readable = false;
    int width = 0;
    int height = 0;
    std::string problem;  // why it cannot be read: "does not exist", "is a FIFO", "is no image"
};

class SheetProbe {
public:
    const SheetSize& probe(const std::string& path);
    std::size_t sheetsProbed() const { return sizes.size(); }
    // Every path probed, readable or not.
    std::vector<std::string> paths() const;

private:
    std::map<std::string, SheetSize> sizes;
};
