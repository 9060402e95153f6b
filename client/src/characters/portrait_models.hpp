#pragma once
// The models the portrait cameras look at: the hero's own character, the
// selected target, the equipment window's dressed character, the hovered
// item and the watched player. Each system keeps one copy of what it shows
// on the portrait stage, on its own layer; a model is spawned in one frame
// and made ready (layer, pose, lighting, camera) in the next, once its
// children exist.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>
#include <engine/render/camera.hpp>
#include <yeln_protocol/items.hpp>

#include "characters/character_appearance.hpp"
#include "characters/portrait_capture.hpp"
#include "characters/portrait_operations.hpp"
#include "core/equipped_items.hpp"
#include "core/selected_target.hpp"

namespace yeln_client::portrait_capture {

using character_appearance::PlayerAppearanceRecipe;

inline constexpr glm::vec3 HERO_STAGE{0.0f, PORTRAIT_STAGE_HEIGHT, 0.0f};
inline constexpr glm::vec3 EQUIP_STAGE{10.0f, PORTRAIT_STAGE_HEIGHT, 0.0f};
inline constexpr glm::vec3 OBSERVE_STAGE{20.0f, PORTRAIT_STAGE_HEIGHT, 0.0f};
inline constexpr glm::vec3 TOOLTIP_STAGE{30.0f, PORTRAIT_STAGE_HEIGHT, 0.0f};
inline constexpr glm::vec3 EQUIP_CAMERA{10.0f, -49.1f, 8.3f};
inline constexpr glm::vec3 OBSERVE_CAMERA{20.0f, -49.1f, 8.3f};
inline constexpr float PI = 3.14159265358979f;

struct HeroPortraitModel {};
struct TargetPortraitModel {
    std::string key;
};
struct EquipPreviewModel {};
struct EquipmentTooltipModel {
    std::string identity;
    std::string model_stem;
    std::string texture_stem;
};
struct ObservePreviewModel {
    std::string character_id;
    CharacterAppearanceRecipe recipe;
};

struct PendingPortraitEntity {
    std::optional<engine::Entity> entity;
};
struct PendingEquipPreviewEntity {
    std::optional<engine::Entity> entity;
};
struct PendingObservePreviewEntity {
    std::optional<engine::Entity> entity;
};

// The hero system's memory: the recipe its model was built from.
struct HeroPortraitMemory {
    std::optional<CharacterAppearanceRecipe> recipe;
    RetryBackoff retry;  // builds that failed
    bool stand_in = false;  // the model is the stand-in of a local body that cannot be built
};

struct PendingTargetPortrait {
    std::string key;
    engine::Entity entity;
};
struct TargetPortraitMemory {
    std::optional<PendingTargetPortrait> pending;
    std::string failed_key;  // the target whose build is backing off
    RetryBackoff retry;
};

// What the equipment window's model was last built from.
struct LastEquipPreviewAppearance {
    bool initialized = false;
    std::uint64_t option_value = 0;
    std::optional<CharacterAppearanceRecipe> recipe;
    std::map<std::string, yeln_protocol::items::EquippedItemDto> items;
    std::map<std::string, yeln_protocol::items::CosmeticEquipmentDto> cosmetics;
};

// "player:" id, else "npc:" id, else "mob:" id; none without a target.
std::optional<std::string> target_key(const net::combat_sync::SelectedTarget& target);

// What the equipment window's model is built from.
struct EquipPreviewBuild {
    bool plain = true;  // no override: the character as its recipe makes it
    npc_spawner::PlayerBodyRequest request;
};
EquipPreviewBuild equip_preview_build(const CharacterAppearanceRecipe& recipe,
                                      const dfm_equip_ui::EquippedItemsState& items,
                                      const dfm_equip_ui::EquippedCosmeticsState& cosmetics, bool costume_on);

// The systems (every frame). Each reads the `PortraitSpawners` resource and
// does nothing without it.
void tick_hero_portrait_model(engine::World& world);
void tick_target_portrait_camera(engine::World& world);
void tick_equip_preview_model(engine::World& world);
void tick_equipment_tooltip_preview(engine::World& world);
void tick_observe_preview_model(engine::World& world);

// Registers the models' resources and systems; the spawners are the real
// ones unless a `PortraitSpawners` resource is already there.
void plugin(engine::App& app);

}  // namespace yeln_client::portrait_capture
