// Laying out a screenful of captions each frame, and filling atlases.
#include "engine/text/text.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace engine::text;

// Opens an embedded font as a shared face; index picks one face from a file that holds several.
std::shared_ptr<FontFace> face(std::string_view file, std::uint32_t index = 0) {
    return *FontFace::open(*Font::embedded(file, index));
}

void BM_Layout300Captions(benchmark::State& state) {
    const std::shared_ptr<FontFace> faces[] = {face(TAHOMA_FILE), face(NOTO_SANS_CJK_FILE, NOTO_SANS_CJK_SC_INDEX)};
    std::vector<std::string> captions;
    // Captions 0, 10, 20 and so on start with non-ASCII text, 30 of the 300; the others are plain
    // ASCII and long enough to wrap at the width below.
    for (int i = 0; i < 300; ++i)
        captions.push_back(i % 10 == 0 ? "\xe7\xa6\x8f\xe5\xb0\x94\xe6\x91\xa9\xe6\x96\xaf " + std::to_string(i)
                                       : "Caption number " + std::to_string(i) + " with a few words to wrap");
    LayoutOptions o;
    o.pixel_size = 14;
    o.max_width = 120;
    for (auto _ : state) {
        for (const auto& c : captions) benchmark::DoNotOptimize(layout_text(faces, c, o));
    }
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_Layout300Captions)->Unit(benchmark::kMillisecond);

void BM_AtlasFillLatin(benchmark::State& state) {
    const auto f = face(TAHOMA_FILE);
    std::vector<std::uint32_t> glyphs;
    {
        // The lock ends with this block, before the atlases use the same face.
        auto lock = f->lock();
        for (char32_t c = 0x20; c < 0x7f; ++c) glyphs.push_back(lock.glyph_index(c));
    }
    for (auto _ : state) {
        // A new atlas per pass starts empty, so each of the 95 glyphs has to be filled in again
        // instead of being found.
        GlyphAtlas atlas(f, static_cast<std::int32_t>(state.range(0)));
        for (auto g : glyphs) benchmark::DoNotOptimize(atlas.glyph(g));
    }
}
BENCHMARK(BM_AtlasFillLatin)->Arg(14)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace
