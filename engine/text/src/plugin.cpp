#include "engine/text/plugin.hpp"

namespace engine::text {

void forget_removed_fonts(World& world) {
    auto* fonts = world.get_resource_mut_untracked<Assets<Font>>();
    auto* atlases = world.get_resource_mut_untracked<FontAtlasSet>();
    if (!fonts || !atlases) return;
    fonts->update();
    atlases->retain([fonts](AssetId<Font> id) { return fonts->contains(id); });
}

void TextPlugin::build(App& app) {
    app.init_resource<Assets<Font>>().init_resource<FontAtlasSet>().add_systems(Last, forget_removed_fonts);
}

}  // namespace engine::text
