#pragma once
// The character select screen: one hero slot per character with its
// background, name and level, the selected slot highlighted, and the details
// panel of the selected character (name, class, region, location).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/app/state.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "core/pregame_screen_state.hpp"
#include "core/client_state.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_character_select_ui {

inline constexpr std::uint32_t HERO_SLOT_COMPONENT = 1110;
inline constexpr std::uint32_t DETAILS_COMPONENT = 1220;
inline constexpr std::string_view EMPTY_LIST_TEXT = "You have no characters at present.";
// What the first slot says of a list that did not come; the message box says why.
inline constexpr std::string_view LIST_FAILED_TEXT = "The character list could not be read.";
// The select buttons a list that did not come leaves out: new character and delete.
inline constexpr std::uint32_t NEW_CHARACTER_COMPONENT = 1121;
inline constexpr std::uint32_t DELETE_COMPONENT = 1122;
inline constexpr std::uint32_t SELECTED_NAME_COLOR = 0xFF82E0FFu;
inline constexpr std::uint32_t NAME_COLOR = 0xFFFFFFFFu;
inline constexpr std::uint32_t LEVEL_COLOR = 0xFF61FF6Bu;

// The two slot backgrounds.
struct HeroSlotTextures {
    engine::Handle<engine::Image> slot;
    engine::Handle<engine::Image> selected;
};

// Markers of the nodes added under each slot.
struct HeroSlotBackground {};
struct HeroSlotName {};
struct HeroSlotLevel {};

using HeroControls = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                                   const yeln_dfm_client::widget::DfmControlOwner&>;

// The distinct tags of the form's hero slots, ascending; slot i shows character i.
std::vector<std::uint32_t> sorted_hero_slot_tags(engine::Entity form_root, const HeroControls& controls);

// What the details panel shows for a character: tags 0 to 3.
std::string class_text(const yeln_dfm::DfmResourceBundle& bundle, const yeln_protocol::character::CharacterDto& c);
std::string region_text(const yeln_dfm::DfmResourceBundle& bundle, const yeln_protocol::character::CharacterDto& c);
std::string location_text(const yeln_protocol::character::CharacterDto& c);
std::string empty_list_text(const yeln_dfm::DfmResourceBundle& bundle);

// Start-up system: the embedded slot backgrounds as the resource.
void load_hero_slot_textures(engine::Commands commands);

struct SelectScreenInputs {
    engine::ResOpt<engine::State<client_state::ClientState>> state;
    engine::Res<net::character_flow::CharacterSelectUiState> select;
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry;
    engine::ResOpt<yeln_dfm_client::form::DfmSharedResources> shared;
    engine::ResOpt<HeroSlotTextures> textures;
};

struct SelectScreenQueries {
    yeln_dfm_client::controller::form_decoration::ChildLists children;
    HeroControls controls;
    engine::Query<const yeln_dfm_client::widget::DfmLabel&> labels;
    yeln_dfm_client::controller::form_decoration::CaptionEntities captions;
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> caption_values;
    engine::Query<engine::Entity, engine::Mut<engine::ImageNode>, engine::With<HeroSlotBackground>> backgrounds;
    engine::Query<engine::Entity, engine::Mut<yeln_dfm_client::widget::DfmCaption>, engine::With<HeroSlotLevel>> levels;
    engine::Query<engine::Entity, engine::Mut<yeln_dfm_client::widget::DfmCaption>, engine::With<HeroSlotName>> names;
    engine::Query<engine::Mut<engine::Node>, engine::With<yeln_dfm_client::widget::DfmControl>> control_nodes;
};

// What slot `index` shows when no character of the list is there: the
// empty-list text for a list that came, the failure line (first slot only)
// for one that did not, nothing while it is on its way.
std::string placeholder_text(const net::character_flow::CharacterSelectUiState& select, std::size_t index,
                             const std::string& empty_text);

void tick_character_select_ui(engine::Commands commands, SelectScreenInputs in, SelectScreenQueries q);

// A caption in the style of the control's own label: layout mode 3, its
// alignment and colour; an empty text clears the control's caption.
void set_label_caption(engine::Commands& commands, engine::Entity control, std::string text,
                       const yeln_dfm_client::controller::form_decoration::ChildLists& children,
                       const yeln_dfm_client::controller::form_decoration::CaptionEntities& captions,
                       const engine::Query<const yeln_dfm_client::widget::DfmCaption&>& caption_values,
                       const engine::Query<const yeln_dfm_client::widget::DfmLabel&>& labels,
                       std::uint8_t alignment_without_label = 0);

}  // namespace yeln_client::dfm_character_select_ui
