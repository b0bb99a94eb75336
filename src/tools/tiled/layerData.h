// Decoding a tile layer's data as Tiled writes it: CSV, or base64 of little-endian 32-bit global
// tile ids, uncompressed or compressed with zlib, gzip or zstd.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tiled {

// Each raises std::runtime_error with a message that says what is wrong with the data.
std::vector<std::uint8_t> decodeBase64(std::string_view text);
// compression: "" (none), "zlib", "gzip" or "zstd"; expectedSize is the byte count the data must
// inflate to, so that a bomb stops at it.
std::vector<std::uint8_t> decompress(const std::vector<std::uint8_t>& data, std::string_view compression,
                                     std::size_t expectedSize);
// The global tile ids of `count` cells from the bytes, or from a comma-separated list.
std::vector<std::uint32_t> gidsFromBytes(const std::vector<std::uint8_t>& bytes, std::size_t count);
std::vector<std::uint32_t> gidsFromCsv(std::string_view text, std::size_t count);
// The whole chain for one layer's text: encoding "csv" or "base64" and its compression.
std::vector<std::uint32_t> decodeLayerData(std::string_view text, std::string_view encoding,
                                           std::string_view compression, std::size_t count);

}  // namespace tiled
