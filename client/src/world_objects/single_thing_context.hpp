#pragma once
// What the builders of one single legacy thing share during one spawn call:
// the collected carrier entries, the asset's name-derived properties, the
// spawned node entities, and the texture cache. Nothing outlives the call.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/render/image.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_thing/thing_animation_sampler.hpp>
#include <yeln_thing/types.hpp>

#include "world_objects/single_thing_spawner.hpp"

namespace yeln_client::animated_thing_spawner {

using yeln_thing::types::DecodedThingMaterialAnimation;

// The model's special renderer types (the submesh's footer word).
inline constexpr std::uint32_t RENDER_PLAIN = 0;
inline constexpr std::uint32_t RENDER_BILLBOARD = 1;
inline constexpr std::uint32_t RENDER_UPRIGHT_BILLBOARD = 2;
inline constexpr std::uint32_t RENDER_RIBBON = 3;
inline constexpr std::uint32_t RENDER_ZODIAC = 4;

struct SingleThingAsset {
    bool effect = false;
    bool teleport = false;
    bool card_detection = false;
    bool flying = false;
    bool quest_marker = false;
    bool login_firefly = false;
    bool card_billboard = false;
    // Material animations and particles loop whatever the caller asked.
    bool always_loops() const { return teleport || quest_marker || flying; }
};
SingleThingAsset single_thing_asset(std::string_view asset_path);

// A billboard (kind 0 or 1), zodiac or ribbon carrier.
struct CarrierEntry {
    std::string submesh_name;
    std::optional<std::string> texture_name;
    std::optional<DecodedThingMaterialAnimation> material_animation;
    std::optional<std::uint32_t> blend;  // explicit blend index
    std::array<glm::vec3, 3> vertices{};  // x mirrored
    std::uint8_t kind = 0;
    std::array<float, 2> ribbon{};  // spacing and half width, max length
};

// (resolved path, U code, V code) → the image, or none for a failed read or decode.
using SingleTextureCache =
    std::map<std::tuple<std::string, std::uint32_t, std::uint32_t>, std::optional<engine::Handle<engine::Image>>>;

struct SingleThingContext {
    engine::Commands& commands;
    SingleThingStores stores;
    const yeln_archive::catalog::LpqCatalog& catalog;
    std::string_view asset_path;
    std::string asset_name;
    std::string_view mesh_key;
    SingleThingAsset asset;
    bool loop_effects = false;
    float act_duration = 0.0f;  // seconds
    const std::vector<yeln_thing::thing_animation_sampler::ThingAnimationBinding>* bindings = nullptr;
    std::unordered_map<std::string, engine::Entity> nodes;
    std::unordered_set<std::string> hidden_nodes;
    engine::Entity attach{};
    SingleTextureCache textures;
    std::uint64_t texture_decodes = 0;  // reads that reached the decoder

    bool looping() const { return loop_effects || asset.always_loops(); }
    // The node entity named like `name`, else the attach node.
    engine::Entity node_or_attach(std::string_view name) const {
        const auto it = nodes.find(std::string(name));
        return it == nodes.end() ? attach : it->second;
    }
};

}  // namespace yeln_client::animated_thing_spawner
