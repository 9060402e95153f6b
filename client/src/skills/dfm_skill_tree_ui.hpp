#pragma once
// The skill window's points and skill tree: on its panel "PanelSKTree" a
// background, the class map and one 40 x 40 button per skill of the viewed
// class's layout, with the skill's icon and a pulsing highlight on skills
// that can be learned now. The tree is rebuilt only when what it shows
// changes (level, class, learned levels or the panel's size).

#include <cstdint>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/renderer.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/widget/skill_node.hpp"

namespace yeln_client::dfm_skill_tree_ui {

inline constexpr float TREE_WIDTH = 219.0f, TREE_HEIGHT = 650.0f;

struct DfmSkillTreeLayer {};
struct DfmSkillTreeOverlay {
    std::uint64_t signature = 0;
    std::int32_t class_id = 0;
    std::uint32_t width = 0, height = 0;
    bool operator==(const DfmSkillTreeOverlay&) const = default;
};
struct DfmSkillTreeBackground {};
struct DfmSkillTreeMap {};
struct DfmSkillTreeNodes {};
struct DfmLearnableOverlay {};

// Changes with the level, the class and every learned level (a raise and a
// lowering that keep the sum still change it).
std::uint64_t skill_tree_signature(const yeln_dfm_client::controller::skill::DfmSkillState& state);

// The digit naming the tree background of a class: 123 and 12 give 1, 7 gives 7.
std::uint32_t background_family(std::uint32_t class_id);

// The highlight's alpha at a time: pulses between 0.05 and 0.45.
float learnable_alpha(float seconds);

// The class whose tree the skill window shows for the viewed class: that
// class; only the character's own class, when the game data lays out no tree
// for it, falls back to class 11's, so a class picked in the class window is
// never swapped for another (its tree may be empty, and says so).
std::int32_t shown_tree_class(std::int32_t viewed, std::int32_t own,
                              const yeln_dfm_client::skill_data::DfmSkillDataBundle& data);
// What an empty tree says.
inline constexpr std::string_view NO_SKILL_TREE = "The game data has no skill tree for this class.";

struct SkillTreeParams {
    engine::ResOpt<yeln_dfm_client::skill_data::DfmSkillDataBundle> data;
    engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState> skills;
    engine::Res<yeln_dfm_client::controller::player_profile::DfmPlayerProfile> profile;
    engine::ResOpt<yeln_dfm_client::form::DfmSharedResources> shared;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMut<engine::Assets<engine::Image>> images;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
};

struct SkillTreeQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots;
    engine::Query<const engine::Children&> children;
    engine::Query<const yeln_dfm_client::widget::DfmControl&, engine::Opt<const yeln_dfm_client::widget::DfmLabel&>>
        controls;
    engine::Query<engine::Mut<engine::Node>> nodes;
    engine::Query<const engine::ComputedNode&> computed;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmCaption>> caption_entities;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions;
    engine::Query<const engine::ZIndex&> z_indices;
    engine::Query<const DfmSkillTreeOverlay&> overlays;
    engine::Query<engine::Entity, engine::With<DfmSkillTreeLayer>> layers;
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmButton>, const yeln_dfm_client::widget::DfmControl&,
                  engine::With<yeln_dfm_client::widget::DfmSkillNode>>
        buttons;
};

void tick_skill_tree_ui(engine::Commands commands, SkillTreeParams p, SkillTreeQueries q);

void animate_learnable_skills(engine::Res<engine::Time<>> time,
                              engine::Query<engine::Mut<engine::BackgroundColor>, engine::With<DfmLearnableOverlay>> overlays);

void add_systems(engine::App& app);

}  // namespace yeln_client::dfm_skill_tree_ui
