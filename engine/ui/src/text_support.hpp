#pragma once
// What layout and drawing share about text nodes, so both see one layout.

#include "engine/ecs/world.hpp"
#include "engine/ui/text.hpp"

#include <memory>
#include <optional>
#include <vector>

namespace engine::detail {

// The faces a text node uses: its own (or the default regular / bold face),
// then the CJK fallbacks. Faces that do not open are left out (and logged
// once by the atlas set).
std::vector<std::shared_ptr<text::FontFace>> ui_text_faces(World& world, const Text& text);

// Options in physical pixels for a node at `scale` (physical / logical);
// `max_width` is the content box's width in physical pixels, none for the
// unwrapped (intrinsic) size.
text::LayoutOptions ui_text_options(const Text& text, float scale, std::optional<float> max_width);

}  // namespace engine::detail
