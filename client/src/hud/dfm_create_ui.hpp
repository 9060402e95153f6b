#pragma once
// The character create screen's texts: the value labels of the seven
// choices, the hair-colour swatch, the region markers, and the class and
// region descriptions in scrolling boxes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/app/state.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/node.hpp"
#include "forms/dfm_scrollbar.hpp"
#include "core/pregame_screen_state.hpp"
#include "scene/scene_state.hpp"
#include "core/client_state.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_create_ui {

inline constexpr std::string_view SCROLLBAR_SKIN_PATH = "INTERFACE\\GCGENERAL\\GCSBV.DDS";

// The description scrollbars' skin, once it has been read.
struct CreateDescriptionScrollSetup {
    std::optional<engine::Handle<engine::Image>> skin;
};
// On a description control whose scrolling box is built.
struct CreateDescriptionViewport {};
// On a description's content node.
struct CreateDescriptionContent {
    std::string text;
    engine::Entity viewport;
};

// sRGB; an index past the table uses the first entry.
engine::gpu::Color hair_color(std::uint32_t index);

// One value label: the control, section and index of its text.
struct LabelText {
    std::string_view control;
    std::string_view section;
    std::uint32_t index;
};
std::array<LabelText, 8> value_labels(const net::character_flow::CharacterCreateState& choices);
// The region marker tag (1 to 7) shown for a region.
std::uint32_t region_marker_tag(std::uint32_t region_index);

// The width and height of a description's text box for a control of this size.
struct DescriptionBox {
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const DescriptionBox&) const = default;
};
DescriptionBox description_box(std::optional<float> control_width, std::optional<float> control_height);

struct LabelQueries {
    yeln_dfm_client::controller::form_decoration::ChildLists children;
    engine::Query<const yeln_dfm_client::widget::DfmControl&> controls;
    engine::Query<const yeln_dfm_client::widget::DfmLabel&> labels;
    yeln_dfm_client::controller::form_decoration::CaptionEntities captions;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> caption_values;
};

void set_label(engine::Commands& commands, engine::Entity form_root, std::string_view control_name, std::string text,
               const LabelQueries& q);

struct DescriptionQueries {
    engine::Query<engine::Entity, engine::Mut<engine::Node>> nodes;
    engine::Query<engine::Entity, engine::Mut<CreateDescriptionContent>> contents;
    engine::Query<engine::Entity, engine::Mut<engine::ScrollPosition>> scrolls;
};

struct DescriptionInputs {
    engine::ResMutOpt<engine::Assets<engine::Image>> images;
    engine::ResOpt<scene_state::DurizIrirCatalog> game_data;
    engine::ResMut<CreateDescriptionScrollSetup> setup;
};

void sync_scrollable_description(engine::Commands& commands, engine::Entity form_root, std::string_view control_name,
                                 const std::string& text, DescriptionInputs& in, const LabelQueries& labels,
                                 DescriptionQueries& q);

struct CreateScreenInputs {
    engine::ResOpt<engine::State<client_state::ClientState>> state;
    engine::Res<net::character_flow::CharacterCreateState> choices;
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry;
    engine::ResOpt<yeln_dfm_client::form::DfmSharedResources> shared;
};

void tick_create_ui_labels(engine::Commands commands, CreateScreenInputs in, DescriptionInputs descriptions,
                           LabelQueries labels, DescriptionQueries q,
                           engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                                         const yeln_dfm_client::widget::DfmControlOwner&>
                               owned,
                           engine::Query<const engine::BackgroundColor&> backgrounds);

}  // namespace yeln_client::dfm_create_ui
