#pragma once
// The class window: the classes as buttons in three family tabs, the viewed
// class and the character's own lineage marked in their colours, and the
// viewed class's title, picture and description, rewritten every frame the
// window is open.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// The description control once its scrolling description is built; the
// viewport under it; the node in the viewport that carries the text.
struct ClassDescViewport {};
struct ClassDescScrollHost {};
struct ClassDescContent {};
// The description's scrollbar skin, loaded once per run.
struct ClassDescScrollSetup {
    std::optional<engine::Handle<engine::Image>> skin;
};

inline constexpr std::string_view CLASS_DESC_SCROLLBAR_SKIN = "INTERFACE\\GCGENERAL\\GCSBV.DDS";
inline constexpr float CLASS_DESC_FONT_SIZE = 14.0f;

// The description's text width and viewport height from the control's pixel
// size: room kept for the scrollbar, never narrower than 40; 199 x 450
// without pixel sizes.
struct ClassDescBox {
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const ClassDescBox&) const = default;
};
ClassDescBox class_desc_box(const engine::Val& width, const engine::Val& height);

struct ClassWindowResources {
    engine::ResOpt<yeln_dfm_client::form::DfmSharedResources> shared;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMut<engine::Assets<engine::Image>> images;
    engine::Res<yeln_dfm_client::controller::skill::DfmSkillState> skills;
    engine::ResMut<ClassDescScrollSetup> scroll_setup;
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
    engine::Query<engine::Entity, engine::With<ClassDescViewport>> desc_viewports;
    engine::Query<engine::Entity, engine::With<ClassDescContent>> desc_contents;
};

void tick_skill_ui(engine::Commands commands, ClassWindowResources r, ClassWindowQueries q);

void add_systems(engine::App& app);

}  // namespace yeln_client::dfm_skill_ui
