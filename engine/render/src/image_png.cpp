// PNG decoding for images embedded in game files. The bytes come from
// outside, so the decoder runs on a memory budget derived from the header:
// a forged size or a deflate stream that inflates without end fails cleanly
// instead of exhausting memory.

#include "engine/render/image.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <optional>
#include <vector>

namespace {

thread_local std::uint64_t png_budget = 0;
constexpr std::size_t HEADER = 16;  // keeps the block's size, and malloc's alignment

void* png_malloc(std::size_t n) {
    if (n > png_budget) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(n + HEADER));
    if (!block) return nullptr;
    std::memcpy(block, &n, sizeof n);
    png_budget -= n;
    return block + HEADER;
}

void png_free(void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - HEADER;
    std::size_t n = 0;
    std::memcpy(&n, block, sizeof n);
    png_budget += n;
    std::free(block);
}

void* png_realloc(void* p, std::size_t n) {
    if (!p) return png_malloc(n);
    auto* block = static_cast<unsigned char*>(p) - HEADER;
    std::size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    if (n > old && n - old > png_budget) return nullptr;
    auto* grown = static_cast<unsigned char*>(std::realloc(block, n + HEADER));
    if (!grown) return nullptr;
    png_budget = png_budget + old - n;
    std::memcpy(grown, &n, sizeof n);
    return grown + HEADER;
}

// The chunks are walked whole before the decoder sees them. It copies each
// IDAT chunk's bytes into a buffer it grows as they come, so an empty IDAT
// before any data would be copied from a null pointer: such chunks carry
// nothing and are dropped from a copy of the bytes (none: the bytes are fine
// as they are). A chunk that runs past the end, or no IEND, is refused here,
// as the decoder would refuse it after reading zeros past the end.
std::expected<std::optional<std::vector<std::uint8_t>>, std::string> checked_chunks(
    std::span<const std::uint8_t> bytes) {
    constexpr std::size_t SIGNATURE = 8, FRAME = 12;  // length, type and CRC around a chunk's data
    const auto be32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
               std::uint32_t(bytes[at + 3]);
    };
    const auto type_is = [&](std::size_t at, const char* type) {
        return std::memcmp(bytes.data() + at + 4, type, 4) == 0;
    };
    constexpr std::uint8_t PNG_SIGNATURE[SIGNATURE] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < SIGNATURE || std::memcmp(bytes.data(), PNG_SIGNATURE, SIGNATURE) != 0)
        return std::unexpected(std::string("not a PNG: no PNG signature"));
    std::vector<std::size_t> empty_idat;  // where each starts
    std::size_t end = SIGNATURE;          // past the IEND chunk once found
    for (std::size_t at = SIGNATURE;; at = end) {
        if (at == bytes.size()) return std::unexpected(std::string("PNG cut short: it ends before its IEND chunk"));
        // Against what is left: a forged length near 4 GiB cannot wrap the sum.
        if (bytes.size() - at < FRAME || std::uint64_t{be32(at)} > bytes.size() - at - FRAME)
            return std::unexpected(fmt::format("PNG cut short: the chunk at byte {} runs past the end", at));
        const std::uint64_t length = be32(at);
        end = at + FRAME + static_cast<std::size_t>(length);
        if (length == 0 && type_is(at, "IDAT")) empty_idat.push_back(at);
        if (type_is(at, "IEND")) break;
    }
    if (empty_idat.empty()) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(end);
    const auto copy = [&](std::size_t from, std::size_t to) {
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                   bytes.begin() + static_cast<std::ptrdiff_t>(to));
    };
    std::size_t from = 0;
    for (const std::size_t at : empty_idat) {
        copy(from, at);
        from = at + FRAME;
    }
    copy(from, end);
    return out;
}

}  // namespace

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
#define STBI_MALLOC(n) png_malloc(n)
#define STBI_REALLOC(p, n) png_realloc(p, n)
#define STBI_FREE(p) png_free(p)
#include <stb_image.h>

namespace engine {

std::expected<Image, std::string> Image::from_png(std::span<const std::uint8_t> bytes, bool srgb) {
    if (bytes.size() < 8) return std::unexpected(std::string("not a PNG: too short"));
    auto cleaned = checked_chunks(bytes);
    if (!cleaned) return std::unexpected(std::move(cleaned.error()));
    if (*cleaned) bytes = **cleaned;
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return std::unexpected(std::string("PNG too large"));
    const auto length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels))
        return std::unexpected(fmt::format("not a PNG: {}", stbi_failure_reason()));
    if (w <= 0 || h <= 0 || w > MAX_PNG_SIDE || h > MAX_PNG_SIDE)
        return std::unexpected(fmt::format("PNG of {}x{} pixels refused (at most {} a side)", w, h, MAX_PNG_SIDE));
    const std::uint64_t out = std::uint64_t(w) * std::uint64_t(h) * 4;
    // The decoder holds the filtered rows (up to 8 bytes a pixel for 16-bit
    // RGBA), the inflated stream and the RGBA result at once.
    png_budget = out * 5 + (1u << 20);
    int got_w = 0, got_h = 0, got_channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &got_w, &got_h, &got_channels, 4);
    if (!pixels) {
        png_budget = 0;
        return std::unexpected(fmt::format("PNG cannot be decoded: {}", stbi_failure_reason()));
    }
    if (got_w != w || got_h != h) {
        stbi_image_free(pixels);
        png_budget = 0;
        return std::unexpected(std::string("PNG size changed while decoding"));
    }
    std::vector<std::uint8_t> rgba(pixels, pixels + out);
    stbi_image_free(pixels);
    png_budget = 0;
    return from_rgba8(static_cast<std::uint32_t>(got_w), static_cast<std::uint32_t>(got_h), std::move(rgba), srgb);
}

}  // namespace engine
