// The image decoder of sprite sheets, of our own and with no window library: PNG, BMP and GIF through
// a private copy of the distribution's stb_image that keeps its failure reason per thread, QOI and
// DDS by decoders of this module. Safe to call on any number of threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/pixels.h"

// Whether stb_image decodes files of this extension (with its dot, in raylib's spellings): PNG, BMP
// and GIF, ".png" or ".PNG" and so on.
bool decodesImageFormat(std::string_view extension);

// The image in the bytes of a sheet file of any format the game reads (by its extension, with its
// dot, all lower or all upper case: PNG, BMP, GIF, QOI, DDS) as straight-alpha RGBA pixels, the
// same pixels raylib's LoadImageFromMemory and ImageFormat give: grey becomes (g, g, g, 255), RGB
// gets alpha 255, 16-bit samples keep their high byte, a GIF gives its first frame, a DDS its first
// mipmap (DXT1, DXT3 and DXT5 blocks decoded as Direct3D decodes them). Empty where the bytes do
// not decode.
Pixels decodeSheetPixels(std::string_view extension, const unsigned char* bytes, std::size_t size);

// The pixels a sheet file's header declares (width x height), for the formats above, so that a huge
// sheet is refused before any pixel is decoded; nullopt for bytes that no such header starts.
std::optional<std::uint64_t> declaredPixels(const std::string& bytes);

// What one sheet may take: bytes of its file, pixels of its image.
struct SheetLimits {
    std::size_t fileBytes = 0;
    std::uint64_t pixels = 0;
};

// The steps of loadSheetPixels, for a loader that reads on one thread and decodes or admits on
// another. Each refusal goes into `refusal`, naming the path first, where a loader reports it.
struct SheetBytes {
    std::string bytes;                      // the file, empty where it was refused
    std::optional<std::uint64_t> declared;  // what its header declares (see declaredPixels)
};
// Reads the sheet file at path from a regular file within `limits` (its bytes, its declared pixels).
bool readSheetBytes(const std::string& path, const SheetLimits& limits, SheetBytes& file, std::string& refusal);
// Whether a declared size fits the pixels left to decode (any size does where none is declared).
bool admitDeclaredPixels(const std::string& path, const std::optional<std::uint64_t>& declared,
                         std::uint64_t pixelsLeft, std::string& refusal);
// Whether decoded pixels fit `limits` and `pixelsLeft`, lowered by them where they do; false, with no
// reason, for empty pixels.
bool admitDecodedPixels(const std::string& path, const Pixels& pixels, const SheetLimits& limits,
                        std::uint64_t& pixelsLeft, std::string& refusal);
// The extension of a sheet path with its dot ("" for none), as the decoders take it.
std::string fileExtensionOf(const std::string& path);

// The sheet in the file at path (its extension chooses the format), read only from a regular file
// and decoded only within `limits` and `pixelsLeft` (lowered by the decode): empty pixels otherwise.
// `refusal` receives why, naming the path first, where a loader reports it (a FIFO, a device, an
// overlong file, a sheet past a budget); a missing, unreadable or undecodable file, or a directory,
// gives none.
Pixels loadSheetPixels(const std::string& path, const SheetLimits& limits, std::string& refusal,
                       std::uint64_t& pixelsLeft);

// Why the latest decode of a PNG, BMP or GIF on the calling thread gave nothing, in stb_image's
// words ("" when it decoded, or gave no reason): each thread sees its own, whatever the others
// decode meanwhile.
std::string decodeFailure();
