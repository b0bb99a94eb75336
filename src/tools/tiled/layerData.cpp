/*
 * Turns the text of one tile layer into a vector of exactly `count` 32-bit ids, or throws.
 * decodeLayerData chooses the route: CSV is parsed straight into ids, while base64 text passes
 * through decodeBase64, decompress and gidsFromBytes, each working on the whole output of the step
 * before. The byte size `count * 4` bounds the decompressors' buffers, but only gidsFromBytes
 * insists on it exactly, so data that unpacks too short is refused there. No state is kept between
 * calls.
 */
#include "tiled/layerData.h"

#include <limits>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <zlib.h>
#include <zstd.h>

namespace tiled {
namespace {

// What std::isspace takes for space in the "C" locale, without a call a character.
bool isSpace(char character) { return character == ' ' || (character >= '\t' && character <= '\r'); }

// Inflates in one call into a buffer one byte larger than expected, so an overlong stream shows
// itself by filling the spare byte. With 400 bytes expected the buffer holds 401. A stream that
// ends on exactly 401 still returns normally, and gidsFromBytes then refuses its size.
std::vector<std::uint8_t> inflateAll(const std::vector<std::uint8_t>& data, bool gzip, std::size_t expectedSize) {
    z_stream stream{};
    // 15 window bits with a zlib header; 16 more for a gzip header instead.
    if (inflateInit2(&stream, gzip ? 15 + 16 : 15) != Z_OK) throw std::runtime_error("cannot start inflating");
    std::vector<std::uint8_t> out(expectedSize + 1);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // All input and all output room are given at once, so any status but Z_STREAM_END means
    // failure.
    const int status = inflate(&stream, Z_FINISH);
    const std::size_t produced = out.size() - stream.avail_out;
    // Must come before the throws below, which would otherwise leak zlib's internal state.
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        if (produced > expectedSize) {
            throw std::runtime_error("layer data inflates to more than the " + std::to_string(expectedSize) +
                                     " bytes of the layer");
        }
        throw std::runtime_error(std::string(gzip ? "gzip" : "zlib") + " data is damaged or cut short");
    }
    out.resize(produced);
    return out;
}

// Has the same spare byte as inflateAll, but a result that does not fit comes back as an error
// from the library, under its own error name.
std::vector<std::uint8_t> unzstd(const std::vector<std::uint8_t>& data, std::size_t expectedSize) {
    std::vector<std::uint8_t> out(expectedSize + 1);
    const std::size_t produced = ZSTD_decompress(out.data(), out.size(), data.data(), data.size());
    // The return value is either a size or an error code, so it has to be tested before it serves
    // as a length.
    if (ZSTD_isError(produced)) {
        throw std::runtime_error(std::string("zstd data is damaged: ") + ZSTD_getErrorName(produced));
    }
    out.resize(produced);
    return out;
}

}  // namespace

// Strips whitespace first, so that wrapped or indented text passes the length check: "AQAA AA=="
// becomes 8 characters and decodes to the 4 bytes 1, 0, 0, 0.
std::vector<std::uint8_t> decodeBase64(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (char character : text) {
        if (!isSpace(character)) compact.push_back(character);
    }
    if (compact.size() % 4 != 0) throw std::runtime_error("base64 data is not a whole number of 4-character groups");
    // OpenSSL takes the length as an int, so the cast below needs this limit.
    if (compact.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::runtime_error("base64 data is too long");
    }
    std::vector<std::uint8_t> out(compact.size() / 4 * 3 + 3);
    std::unique_ptr<EVP_ENCODE_CTX, void (*)(EVP_ENCODE_CTX*)> context(EVP_ENCODE_CTX_new(), EVP_ENCODE_CTX_free);
    if (!context) throw std::bad_alloc();
    EVP_DecodeInit(context.get());
    int written = 0;
    int finalWritten = 0;
    // Zero is a success here, returned once padding has ended the data; only a negative result is
    // an error.
    if (EVP_DecodeUpdate(context.get(), out.data(), &written, reinterpret_cast<const unsigned char*>(compact.data()),
                         static_cast<int>(compact.size())) < 0 ||
        EVP_DecodeFinal(context.get(), out.data() + written, &finalWritten) < 0) {
        throw std::runtime_error("base64 data holds a character outside the base64 alphabet or misplaced padding");
    }
    out.resize(static_cast<std::size_t>(written + finalWritten));
    return out;
}

// Uncompressed data is returned whatever its size, as expectedSize matters only to the
// decompressors.
std::vector<std::uint8_t> decompress(const std::vector<std::uint8_t>& data, std::string_view compression,
                                     std::size_t expectedSize) {
    if (compression.empty()) return data;
    if (compression == "zlib") return inflateAll(data, false, expectedSize);
    if (compression == "gzip") return inflateAll(data, true, expectedSize);
    if (compression == "zstd") return unzstd(data, expectedSize);
    throw std::runtime_error("compression \"" + std::string(compression) + "\" is not one of zlib, gzip, zstd");
}

// Assembles each id lowest byte first, whatever the host's byte order: 01 00 00 80 gives
// 0x80000001. The casts come before the shifts because a byte would otherwise be promoted to a
// signed int.
std::vector<std::uint32_t> gidsFromBytes(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    if (bytes.size() != count * 4) {
        throw std::runtime_error("layer data holds " + std::to_string(bytes.size()) + " bytes, not the " +
                                 std::to_string(count * 4) + " of " + std::to_string(count) + " cells");
    }
    std::vector<std::uint32_t> gids(count);
    for (std::size_t cell = 0; cell < count; ++cell) {
        const std::uint8_t* b = bytes.data() + cell * 4;
        gids[cell] = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                     static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    return gids;
}

std::vector<std::uint32_t> gidsFromCsv(std::string_view text, std::size_t count) {
    std::vector<std::uint32_t> gids;
    gids.reserve(count);
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && isSpace(text[at])) ++at;
        // Empty or blank text leaves here with no ids and passes only if `count` is 0. After a
        // trailing comma `gids` is not empty, so the loop goes on and the missing number is
        // refused below.
        if (at == text.size() && gids.empty()) break;
        std::uint64_t value = 0;
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
            // Checked at each digit, so `value` is within 32 bits before every multiplication and
            // the 64-bit sum cannot overflow.
            if (value > std::numeric_limits<std::uint32_t>::max()) {
                throw std::runtime_error("CSV layer data holds a tile id beyond 32 bits");
            }
            ++at;
        }
        if (at == start) throw std::runtime_error("CSV layer data holds something other than tile ids");
        // Tested before the push, so overlong text never grows the vector past its reserved size.
        if (gids.size() == count) {
            throw std::runtime_error("CSV layer data holds more than the " + std::to_string(count) + " cells");
        }
        gids.push_back(static_cast<std::uint32_t>(value));
        while (at < text.size() && isSpace(text[at])) ++at;
        if (at == text.size()) break;
        if (text[at] != ',') throw std::runtime_error("CSV layer data holds something other than tile ids");
        ++at;
    }
    if (gids.size() != count) {
        throw std::runtime_error("CSV layer data holds " + std::to_string(gids.size()) + " cells, not " +
                                 std::to_string(count));
    }
    return gids;
}

std::vector<std::uint32_t> decodeLayerData(std::string_view text, std::string_view encoding,
                                           std::string_view compression, std::size_t count) {
    if (encoding == "csv") {
        if (!compression.empty()) throw std::runtime_error("CSV layer data cannot be compressed");
        return gidsFromCsv(text, count);
    }
    if (encoding == "base64") return gidsFromBytes(decompress(decodeBase64(text), compression, count * 4), count);
    throw std::runtime_error("layer encoding \"" + std::string(encoding) + "\" is not csv or base64");
}

}  // namespace tiled
