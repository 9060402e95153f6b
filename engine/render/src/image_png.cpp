// PNG decoding for images embedded in game files. The bytes come from
// outside, so the decoder runs on a memory budget derived from the header:
// a forged size or a deflate stream that inflates without end fails cleanly
// instead of exhausting memory.

#include "engine/render/image.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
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

// The decoder copies an empty IDAT chunk through a null pointer before it
// has any data (undefined, though harmless in practice); such chunks carry
// nothing, so they are dropped from a copy of the bytes.
std::optional<std::vector<std::uint8_t>> without_empty_idat(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t SIGNATURE = 8;
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
               std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
    };
    auto is_empty_idat = [&](std::size_t at) {
        return be32(at) == 0 && std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0;
    };
    bool found = false;
    for (std::size_t at = SIGNATURE; at + 12 <= bytes.size();) {
        std::uint64_t length = be32(at);
        if (is_empty_idat(at)) found = true;
        if (length > bytes.size() - at - 12) break;
        at += 12 + static_cast<std::size_t>(length);
    }
    if (!found) return std::nullopt;
    std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + SIGNATURE);
    std::size_t at = SIGNATURE;
    while (at + 12 <= bytes.size()) {
        std::uint64_t length = be32(at);
        if (length > bytes.size() - at - 12) break;
        auto end = at + 12 + static_cast<std::size_t>(length);
        if (!is_empty_idat(at)) out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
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
    auto cleaned = without_empty_idat(bytes);
    if (cleaned) bytes = *cleaned;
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
