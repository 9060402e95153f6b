// Any bytes given as a font must be refused or opened without fault, in
// both font readers, and an opened face must lay out text.
#include "engine/text/text.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const std::uint32_t index : {0u, 1u}) {
        auto font = engine::text::Font::from_bytes(bytes, index);
        if (!font) continue;
        (void)engine::text::TtFont::open(*font);
        if (auto face = engine::text::FontFace::open(*font)) {
            const std::shared_ptr<engine::text::FontFace> faces[] = {*face};
            engine::text::LayoutOptions options;
            (void)engine::text::layout_text(std::span(faces), "Ag \xC3\xA9\xE4\xB8\xAD", options);
        }
    }
    return 0;
}
