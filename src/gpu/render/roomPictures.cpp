#include "render/roomPictures.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>

#include "render/map.h"
#include "tilemap/layerPictures.h"

// --- Making ---

namespace {

// The picture of one room, kScale world units a texel, from the corner of its drawn bounds. Each
// texel blends the layers that cover its middle world texel, in drawing order, as drawing them into
// the overview does (colour over colour, coverage accumulating), and keeps the colour unmultiplied,
// so that compositing the texel there gives what compositing the layers gives.
std::vector<unsigned char> roomTexels(const Map& room, const LayerPictures& pictures, int width, int height) {
    constexpr int kScale = RoomPictures::kScale;
    const Rectangle bounds = room.drawnBounds();
    // Texel (i, j) stands for the square from the corner plus (i, j) * kScale: its centre is the middle.
    const PixelGrid grid{static_cast<double>(bounds.x) / kScale, static_cast<double>(bounds.y) / kScale, 1.0 / kScale,
                         width, height};
    std::vector<float> colour(static_cast<std::size_t>(width) * height * 3, 0.0f);
    std::vector<float> coverage(static_cast<std::size_t>(width) * height, 0.0f);
    forEachLayerTexel(
        room, pictures, grid, [](std::uint32_t) { return true; },
        [&](std::size_t at, const unsigned char* texel, unsigned char) {
            // A clear texel changes nothing and an opaque one covers all: both exactly as blending gives.
            if (texel[3] == 0) return;
            if (texel[3] == 255) {
                for (int channel = 0; channel < 3; ++channel) colour[at * 3 + channel] = texel[channel];
                coverage[at] = 1.0f;
                return;
            }
            const float alpha = texel[3] / 255.0f;
            for (int channel = 0; channel < 3; ++channel)
                colour[at * 3 + channel] = texel[channel] * alpha + colour[at * 3 + channel] * (1.0f - alpha);
            coverage[at] = alpha + coverage[at] * (1.0f - alpha);
        });
    std::vector<unsigned char> texels(coverage.size() * 4, 0);
    for (std::size_t at = 0; at < coverage.size(); ++at) {
        if (coverage[at] <= 0.0f) continue;
        for (int channel = 0; channel < 3; ++channel) {
            const float unmultiplied = std::min(255.0f, colour[at * 3 + channel] / coverage[at]);
            texels[at * 4 + channel] = static_cast<unsigned char>(unmultiplied + 0.5f);
        }
        texels[at * 4 + 3] = static_cast<unsigned char>(coverage[at] * 255.0f + 0.5f);
    }
    return texels;
}

}  // namespace

void RoomPictures::make(const std::vector<Map>& rooms, const LayerPictures& pictures, WorkCrew& crew,
                        const std::function<void()>& beside) {
    release();
    // The rooms' pictures are independent of each other: made on the crew's threads, slot by slot,
    // with `beside` as the phase's first task.
    bySlot.assign(rooms.size(), Picture{});
    const std::size_t first = beside ? 1 : 0;
    std::mutex failureMutex;
    std::exception_ptr failure;
    crew.parallelFor(first + rooms.size(), [&](std::size_t task) {
        if (task < first) {
            beside();
            return;
        }
        const std::size_t slot = task - first;
        try {
            const Map& room = rooms[slot];
            if (!room.hasTiles() || room.pictures != &pictures) return;
            const Rectangle bounds = room.drawnBounds();
            const int width = static_cast<int>(std::ceil(bounds.width / kScale));
            const int height = static_cast<int>(std::ceil(bounds.height / kScale));
            if (width < 1 || height < 1) return;
            bySlot[slot] = Picture{
                Rectangle{bounds.x, bounds.y, static_cast<float>(width * kScale), static_cast<float>(height * kScale)},
                width, height, roomTexels(room, pictures, width, height)};
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    });
    if (failure) {
        release();
        std::rethrow_exception(failure);
    }
}

void RoomPictures::release() { bySlot.clear(); }

std::size_t RoomPictures::bytes() const {
    std::size_t total = 0;
    for (const Picture& picture : bySlot) total += picture.texels.size();
    return total;
}

// --- Painting ---

void RoomPictures::paint(const std::vector<Map>& rooms, const LayerPictures& pictures, const AtlasPages& pages,
                         const PixelGrid& grid, WorkCrew& crew, unsigned char* pixels) const {
    compositeRooms(rooms, pictures, pages, grid, crew, pixels,
                   [this](std::size_t slot, const PixelGrid& band, unsigned char* into) {
                       if (!has(slot)) return false;
                       paintPicture(bySlot[slot], band, into);
                       return true;
                   });
}

// Each pixel whose centre the picture's rectangle holds takes the picture's nearest texel there, as
// drawing the picture over its rectangle with nearest-texel sampling gives.
void RoomPictures::paintPicture(const Picture& picture, const PixelGrid& grid, unsigned char* pixels) {
    // The first pixel along an axis whose centre lies at or after world coordinate `from`.
    const auto firstPixel = [&grid](double from, double origin) {
        return static_cast<long long>(std::ceil(from * grid.zoom - origin - 0.5));
    };
    const Rectangle& world = picture.world;
    const long long firstColumn = std::max<long long>(0, firstPixel(world.x, grid.left));
    const long long endColumn = std::min<long long>(grid.width, firstPixel(world.x + world.width, grid.left));
    const long long firstRow = std::max<long long>(0, firstPixel(world.y, grid.top));
    const long long endRow = std::min<long long>(grid.height, firstPixel(world.y + world.height, grid.top));
    const double unitsPerPixel = 1.0 / grid.zoom;
    // The texel under a centre, kept inside the picture where rounding puts a centre on its far edge.
    const auto texelAt = [unitsPerPixel](double origin, long long pixel, float start, int length) {
        const double offset = ((origin + static_cast<double>(pixel) + 0.5) * unitsPerPixel - start) / kScale;
        return offset <= 0.0 ? 0 : std::min(static_cast<int>(offset), length - 1);
    };
    if (firstColumn >= endColumn || firstRow >= endRow) return;
    // The texel column of every pixel column the picture covers, found once for all its rows.
    thread_local std::vector<std::size_t> columnTexels;
    columnTexels.resize(static_cast<std::size_t>(endColumn - firstColumn));
    for (long long column = firstColumn; column < endColumn; ++column)
        columnTexels[static_cast<std::size_t>(column - firstColumn)] =
            4 * static_cast<std::size_t>(texelAt(grid.left, column, world.x, picture.width));
    for (long long row = firstRow; row < endRow; ++row) {
        const unsigned char* line =
            picture.texels.data() +
            static_cast<std::size_t>(texelAt(grid.top, row, world.y, picture.height)) * picture.width * 4;
        unsigned char* out = pixels + (static_cast<std::size_t>(row) * static_cast<std::size_t>(grid.width) +
                                       static_cast<std::size_t>(firstColumn)) *
                                          4;
        for (std::size_t column = 0; column < columnTexels.size(); ++column)
            blendOverviewTexel(out + column * 4, line + columnTexels[column], 255);
    }
}
