/*
 * Makes just enough player data to run the character builder without real game files: a skeleton,
 * a clip, a box for a body and a white texture, all encoded in memory. base_files() sets them out
 * by archive path and body_only_recipe() names the same files, so the two have to change together.
 * Once the files are made into a catalogue, Stage::spawn() takes it with a recipe, runs the
 * builder and applies its commands; below() then finds the resulting entities in the world.
 */
#pragma once
// A small player skeleton, its idle clips, a box body and textures, written
// with the fixture kit into one archive; and a bare world with the stores the
// character builder writes.

#include <map>
#include <string>
#include <vector>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/render/image.hpp>
#include <engine/render/mesh.hpp>
#include <yeln_fixture/act.hpp>
#include <yeln_fixture/dds.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>

#include "../catalog_fixture.hpp"
#include "characters/character_preview.hpp"

namespace preview_fixture {

using namespace yeln_fixture;
using yeln_client::character_appearance::CharacterAppearanceRecipe;

inline const std::string SKELETON_PATH = "MESH\\BEING\\PLAYER\\FRAME\\PH1.ATF";
// Starts the clip names: clip_path("IDLE") ends in PH101IDLE.ACT, while the skeleton file itself
// is PH1.ATF.
inline const std::string PREFIX = "PH101";

// Bip01 at the origin; pelvis 1 up, spine 0.5 above it, head 0.8 above that;
// the feet at -0.4 and -0.6.
inline std::vector<std::uint8_t> skeleton(bool with_feet = true) {
    // Built from the head down to the root because a parent takes copies of its children: an
    // offset set after that would be lost. Offsets are relative to the parent, so the head ends at
    // 1.0 + 0.5 + 0.8 = 2.3.
    TreeNode head = tree_node("Bip01_Head");
    head.with_words(0.0f, 0.8f, 0.0f);
    TreeNode spine = tree_node("Bip01_Spine", {head});
    spine.with_words(0.0f, 0.5f, 0.0f);
    TreeNode pelvis = tree_node("Bip01_Pelvis", {spine});
    pelvis.with_words(0.0f, 1.0f, 0.0f);
    std::vector<TreeNode> children{pelvis};
    // Without the feet the lowest node is Bip01 at 0 instead of the right foot at -0.6.
    if (with_feet) {
        children.push_back(tree_node("Bip01_L_Foot").with_words(0.2f, -0.4f, 0.0f));
        children.push_back(tree_node("Bip01_R_Foot").with_words(-0.2f, -0.6f, 0.0f));
    }
    return atf_node_tree_file({tree_node("Bip01", children)});
}

inline std::vector<std::uint8_t> clip(std::optional<std::pair<float, float>> window = std::nullopt) {
    ActFile act;
    // Both keys hold the same position, so Bip01 stays still from tick 0 to 4800, one second at
    // the rate used below.
    act.nodes.push_back(act_node("Bip01").position_key(0, 0, 0, 0).position_key(4800, 0, 0, 0));
    if (window) {
        // Window times come in seconds and are cut to whole ticks: 0.5 gives 2400. They must not
        // be negative, as the ticks are unsigned.
        const auto tick = [](float s) { return static_cast<std::uint32_t>(s * 4800.0f); };
        act.windows = std::vector<ActWindow>{{"w", tick(window->first), tick(window->second), 0, 0}};
    }
    return act_file(act);
}

inline AtmSection box_section(std::string name, std::array<float, 3> min, std::array<float, 3> max) {
    return AtmSection{.name = std::move(name), .geometry = box_geometry(min, max)};
}

inline std::vector<std::uint8_t> box_model(std::string name = "m_body") {
    // A box 1 wide, 2 high and 0.5 deep, standing on y 0.
    return atm_file(box_section(std::move(name), {-0.5f, 0.0f, -0.25f}, {0.5f, 2.0f, 0.25f}), {});
}

// A version-4 THING submesh with its footer and one material record.
inline ThingSubmesh thing_box(std::string name, std::array<float, 3> min = {0, 0, 0}, std::array<float, 3> max = {1, 1, 1}) {
    ThingSubmesh s;
    s.name = std::move(name);
    s.geometry = box_geometry(min, max);
    // The footer has to open the region; the material record is appended behind it.
    s.region = thing_footer_prefix(4, ThingFooterSpec{});
    const auto records = material_region({}, {material_record("m_wood")});
    s.region.insert(s.region.end(), records.begin(), records.end());
    return s;
}

inline std::vector<std::uint8_t> white_dds(std::uint32_t size = 2) {
    return solid_rgba_dds(size, size, {255, 255, 255, 255});
}

inline std::string body_path(std::string_view stem) { return "MESH\\BEING\\PLAYER\\BODY\\" + std::string(stem) + ".ATM"; }
inline std::string clip_path(std::string_view action) {
    return "MESH\\BEING\\PLAYER\\FRAME\\" + PREFIX + std::string(action) + ".ACT";
}

// Skeleton, IDLE, the box body and its texture.
inline std::map<std::string, std::vector<std::uint8_t>> base_files() {
    return {{SKELETON_PATH, skeleton()},
            {clip_path("IDLE"), clip()},
            {body_path("M_BODY1"), box_model()},
            {"MESH\\BEING\\TEX\\BODYTEX.DDS", white_dds()}};
}

inline CharacterAppearanceRecipe body_only_recipe() {
    CharacterAppearanceRecipe r;
    // Body and texture go in as bare stems, the skeleton as a full archive path.
    r.body_stem = "M_BODY1";
    r.body_texture_stem = "BODYTEX";
    r.frame_path = SKELETON_PATH;
    r.frame_prefix = PREFIX;
    return r;
}

// A world holding the builder's stores; `spawn` applies the commands.
struct Stage {
    engine::World world;
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial> materials;
    engine::Assets<yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset> clips;
    engine::Assets<engine::Image> images;
    // Reaches the builder only when spawn() is called with with_helmets set; otherwise the builder
    // gets a null pointer.
    engine::Assets<yeln_client::scene_mesh_material::SceneMeshMaterial> scene_materials;

    std::optional<engine::Entity> spawn(const yeln_archive::catalog::LpqCatalog& catalog,
                                        const CharacterAppearanceRecipe& recipe,
                                        const yeln_client::character_preview::PreviewPlacement& placement = {},
                                        bool with_helmets = false) {
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        const yeln_client::character_preview::AssetStores stores{meshes, materials, clips, images};
        auto root = yeln_client::character_preview::spawn_character_from_recipe_with_equipment(
            commands, stores, catalog, recipe, placement, with_helmets ? &scene_materials : nullptr);
        // Until this runs the builder's entities are not complete in the world. It runs even when
        // the builder returned nothing, so whatever was queued by then is still applied.
        queue.apply(world);
        return root;
    }

    // The root's descendants that carry T, in spawn order.
    template <class T>
    std::vector<engine::Entity> below(engine::Entity root) const {
        std::vector<engine::Entity> out;
        for (engine::Entity e : world.descendants(root))
            if (world.get<T>(e)) out.push_back(e);
        return out;
    }
};

}  // namespace preview_fixture
