#include "tilemap/sheetStore.h"

Image SheetStore::decode(const std::string& path) {
    ++decodes;
    return LoadImage(path.c_str());
}

const Image& SheetStore::sheet(const std::string& sheetPath, const std::string& fallbackPath) {
    if (lastShown != nullptr && sheetPath == lastPath) return *lastShown->image;
    auto known = shown.find(sheetPath);
    if (known == shown.end()) {
        bool readable = false;
        const Image* image = &decodedFile(sheetPath, readable);
        if (!readable) image = &decodedFile(fallbackPath, readable);
        known = shown.emplace(sheetPath, Shown{image, shown.size()}).first;
    }
    lastPath = sheetPath;
    lastShown = &known->second;
    return *lastShown->image;
}

// A file is decoded at most once, whether it is asked for as a sheet or as the fallback.
const Image& SheetStore::decodedFile(const std::string& path, bool& readable) {
    auto found = files.find(path);
    if (found == files.end()) {
        Image image = decode(path);
        if (!holdsPixels(image)) {
            UnloadImage(image);
            image = Image{};
        }
        found = files.emplace(path, image).first;
    }
    readable = holdsPixels(found->second);
    return found->second;
}

void SheetStore::release() {
    for (auto& [path, image] : files) UnloadImage(image);
    files.clear();
    shown.clear();
    lastPath.clear();
    lastShown = nullptr;
}

Image copyCell(const Image& sheet, int x, int y, int cellWidth, int cellHeight) {
    const bool plain = holdsPixels(sheet) && sheet.mipmaps <= 1 && sheet.format < PIXELFORMAT_COMPRESSED_DXT1_RGB;
    if (!plain || x >= sheet.width || y >= sheet.height) {
        // Whatever ImageCrop does with such an image, it does to a copy here.
        Image copy = ImageCopy(sheet);
        ImageCrop(&copy, Rectangle{static_cast<float>(x), static_cast<float>(y), static_cast<float>(cellWidth),
                                   static_cast<float>(cellHeight)});
        return copy;
    }
    const int width = x + cellWidth > sheet.width ? sheet.width - x : cellWidth;
    const int height = y + cellHeight > sheet.height ? sheet.height - y : cellHeight;
    return ImageFromImage(sheet, Rectangle{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                           static_cast<float>(height)});
}
