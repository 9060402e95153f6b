// The CPU pixel work of the form UI: one caption line, one framed form background.
#include <benchmark/benchmark.h>

#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"
#include "yeln_dfm_client/tahoma_font.hpp"

#include <vector>

namespace {

using namespace yeln_dfm_client;

// Variant is the benchmark argument. The fonts object is built once outside the timed loop, so its
// construction is not measured.
void BM_RasteriseCaptionLine(benchmark::State& state) {
    tahoma_font::DfmTahomaFonts fonts;
    tahoma_font::DfmCaption style;
    style.variant = static_cast<std::uint8_t>(state.range(0));
    const std::string text = "Experience 123456 / 987654";
    for (auto _ : state) {
        auto pixels = tahoma_font::rasterise_caption(fonts, text, style, 240, 20, {});
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_RasteriseCaptionLine)->Arg(3)->Arg(4)->ArgName("variant");

void BM_ComposeNineSliceFormBackground(benchmark::State& state) {
    // A 54 × 64 dialog sheet: borders of 26 left and right, 30 top and bottom, a 2 × 4 centre.
    const std::uint32_t sw = 54, sh = 64;
    std::vector<std::uint8_t> sheet(std::size_t{sw} * sh * 4);
    // The cast keeps the low byte, so byte 7 holds 259 - 256 = 3. The pattern repeats every 256
    // bytes, or 64 pixels, and the fourth byte of a pixel varies too, so the sheet is neither flat
    // nor of uniform alpha.
    for (std::size_t i = 0; i < sheet.size(); ++i) sheet[i] = static_cast<std::uint8_t>(i * 37);
    const skin::nine_slice_compositor::NineSliceSpec slices{0, 0, 26, 26, 30, 30, 2, 4,
                                                          static_cast<std::uint32_t>(state.range(0)),
                                                          static_cast<std::uint32_t>(state.range(1))};
    for (auto _ : state) {
        auto canvas = skin::nine_slice_compositor::compose_nine_slice(sheet, sw, sh, slices);
        benchmark::DoNotOptimize(canvas.data());
    }
    // Items are output pixels, so the rate can be compared between sizes: 400 by 300 counts
    // 120,000 per iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_ComposeNineSliceFormBackground)->Args({400, 300})->Args({1024, 768});

}  // namespace
