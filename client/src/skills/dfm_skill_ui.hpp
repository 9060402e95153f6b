#pragma once
// The class window: the classes as buttons in three family tabs, the viewed
// class and the character's own lineage marked in their colours, and the
// viewed class's title, picture and description, rewritten every frame the
// window is open.

#include <cstdint>
#include <span>
#include <string>

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_skill_ui {

// A class button's caption colour: the viewed class, else one of the
// character's lineage, else white.
std::uint32_t class_button_colour(std::uint32_t class_id, std::uint32_t viewed,
                                  std::span<const std::uint32_t> own_lineage);

// "SLV_00011.DDS" for class 11.
std::string class_picture_file(std::uint32_t class_id);

struct ClassWindowResources {
    engine::ResOpt<yeln_dfm_client::form::DfmSharedResources> shared;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMut<engine::Assets<engine::Image>> images;
    engine::Res<yeln_dfm_client::controller::skill::DfmSkillState> skills;
};

struct ClassWindowQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots;
    engine::Query<const engine::Children&> children;
    engine::Query<const yeln_dfm_client::widget::DfmControl&, engine::Opt<const yeln_dfm_client::widget::DfmLabel&>>
        controls;
    engine::Query<engine::Mut<engine::Node>> nodes;
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmButton>> buttons;
    engine::Query<engine::Mut<engine::ImageNode>> images;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmCaption>> caption_entities;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions;
};

void tick_skill_ui(engine::Commands commands, ClassWindowResources r, ClassWindowQueries q);

void add_systems(engine::App& app);

}  // namespace yeln_client::dfm_skill_ui
