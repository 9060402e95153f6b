#pragma once
// Font assets and their atlases as resources of an app.

#include "engine/app/app.hpp"
#include "engine/text/text.hpp"

namespace engine::text {

// Assets<Font> and FontAtlasSet; at the end of each frame the atlas set
// forgets the fonts that left the store.
struct TextPlugin {
    void build(App& app);
};

void forget_removed_fonts(World& world);

}  // namespace engine::text
