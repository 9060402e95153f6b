/*
 * Registers the font assets and the atlas set, and in Last, after the asset systems, drops the
 * atlases of fonts no longer in the asset store.
 */
#include "engine/text/plugin.hpp"

namespace engine::text {

void forget_removed_fonts(World& world) {
    const auto* fonts = world.get_resource<Assets<Font>>();
    auto* atlases = world.get_resource_mut_untracked<FontAtlasSet>();
    if (!fonts || !atlases) return;
    atlases->retain([fonts](AssetId<Font> id) { return fonts->contains(id); });
}

void TextPlugin::build(App& app) {
    app.init_asset<Font>().init_resource<FontAtlasSet>().add_systems(
        Last, system(forget_removed_fonts).after(set<AssetSystems>()));
}

}  // namespace engine::text
