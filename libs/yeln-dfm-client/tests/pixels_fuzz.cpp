// Hostile measures, sizes and texts for the skin compositors and caption breaking.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"
#include "yeln_dfm_client/tahoma_font.hpp"

namespace {

// Hands out values from the front of the input. When too few bytes remain, the missing ones stay
// zero, and once the input is used up each value is zero, so short inputs still run the whole
// target.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    template <class T>
    T take() {
        T v{};
        const std::size_t n = std::min(sizeof(T), size);
        if (n == 0) return v;
        // Copying bytes avoids misaligned reads; T must be trivially copyable.
        std::memcpy(&v, data, n);
        data += n, size -= n;
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_dfm_client;
    Reader in{data, size};
    skin::nine_slice_compositor::NineSliceSpec slices;
    for (float* f : {&slices.source_x, &slices.source_y, &slices.left, &slices.right, &slices.top, &slices.bottom,
                     &slices.center_width, &slices.center_height})
        *f = in.take<float>();
    // Result sizes stay small so a run stays fast; the measures stay hostile.
    slices.width = in.take<std::uint8_t>();
    slices.height = in.take<std::uint8_t>();
    // Sides run from 0 to 16, so empty sheets are tried too.
    const std::uint32_t sw = in.take<std::uint8_t>() % 17, sh = in.take<std::uint8_t>() % 17;
    const bool with_rects = in.take<std::uint8_t>() & 1;
    std::optional<skin::nine_slice_compositor::NineSourceRects> rects;
    if (with_rects) {
        rects.emplace();
        // Braced values are evaluated left to right, so each rectangle uses ten bytes in a fixed
        // order that the seeds rely on.
        for (auto& r : *rects) r = {in.take<std::uint32_t>(), in.take<std::uint32_t>(), in.take<std::uint8_t>(), in.take<std::uint8_t>()};
    }
    // May be less than the sheet needs, so the compositor also meets truncated pixels. The reader
    // doesn't advance, and the caption text below starts at these same bytes.
    const std::size_t pixel_bytes = std::min<std::size_t>(in.size, std::size_t{sw} * sh * 4);
    const std::span<const std::uint8_t> pixels = pixel_bytes ? std::span(in.data, pixel_bytes) : std::span<const std::uint8_t>();
    const auto canvas = skin::nine_slice_compositor::compose_nine_slice(pixels, sw, sh, slices, rects);
    // A zero side counts as 1: a 0 by 5 result must hold 1 * 5 * 4 = 20 bytes.
    if (canvas.size() != std::size_t{std::max<std::uint32_t>(slices.width, 1)} * std::max<std::uint32_t>(slices.height, 1) * 4)
        __builtin_trap();

    auto scaled = skin::atlas_cache::scale_rgba_nearest(pixels, sw, sh, slices.width % 33, slices.height % 33);
    skin::atlas_cache::unpremultiply_rgba(scaled);

    const std::string_view text = in.size ? std::string_view(reinterpret_cast<const char*>(in.data), in.size) : std::string_view();
    const std::size_t budget = size % 7;
    const auto lines = tahoma_font::wrap_text(text, budget);
    // Even empty text or a budget of 0 must give at least one line.
    if (lines.empty()) __builtin_trap();
    tahoma_font::DfmCaption style;
    style.variant = static_cast<std::uint8_t>(size % 6);
    style.font_size = slices.left;
    (void)tahoma_font::caption_lines(tahoma_font::decode_utf8(text), style, slices.width, slices.height, size & 1);
    const auto collapsed = tahoma_font::collapse_caption_whitespace(text);
    // Collapsing twice must equal collapsing once.
    if (tahoma_font::collapse_caption_whitespace(collapsed) != collapsed) __builtin_trap();
    return 0;
}
