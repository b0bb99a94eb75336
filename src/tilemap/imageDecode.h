// The image decoder of sprite sheets: safe to call on any number of threads at once. raylib's own
// copy of stb_image keeps one failure reason for the whole process, so two threads decoding broken
// files race on it; this copy, compiled here from the distribution's stb_image, keeps one a thread,
// and its symbols stay in this library's one source file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <raylib.h>

#include "core/pixels.h"

// Whether decodeImage decodes files of this extension (with its dot, in raylib's spellings): PNG, BMP
// and GIF, ".png" or ".PNG" and so on.
bool decodesImageFormat(std::string_view extension);

// The image in the bytes, as raylib's LoadImageFromMemory gives it for the formats above: 8 bits a
// channel (a 16-bit PNG is narrowed), the file's own channels (grey, grey and alpha, RGB or RGBA), a
// GIF's first frame, one mipmap, in memory that UnloadImage frees. An empty image where the bytes do
// not decode or the extension is not one of those formats.
Image decodeImage(std::string_view extension, const unsigned char* bytes, std::size_t size);

// Why the latest decodeImage on the calling thread gave an empty image, in stb_image's words ("" when
// it decoded, or gave no reason): each thread sees its own, whatever the others decode meanwhile.
std::string decodeFailure();

// The image in the bytes of a sheet file of any format the game reads (by its extension, with its
// dot: PNG, BMP, GIF, QOI, DDS), as straight-alpha RGBA pixels; empty where the bytes do not decode
// to uncompressed pixels. Safe on any number of threads at once.
Pixels decodeSheetPixels(std::string_view extension, const unsigned char* bytes, std::size_t size);
