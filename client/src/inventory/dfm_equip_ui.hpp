#pragma once
// The equipment window: every frame its captions, pages, title buttons and
// outfit list are made to agree with the equipment state built from the
// player profile. The form file places the controls; this module fills them.
// The slot icons, cosmetics and attribute spends live in dfm_equip_slots.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "forms/dfm_caption_util.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/equipment.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_equip_ui {

using yeln_dfm_client::controller::equipment::DfmEquipState;
using yeln_dfm_client::controller::player_profile::DfmPlayerProfile;
namespace widget = yeln_dfm_client::widget;

inline constexpr std::string_view EQUIP_FORM = "FORMEQUIP.DFM";

inline constexpr std::uint32_t WHITE = widget::pack_caption_color(255, 255, 255, 255);
inline constexpr std::uint32_t PAGE_BUTTON_GREY = widget::pack_caption_color(132, 132, 128, 255);
inline constexpr std::uint32_t HEADING_GOLD = widget::pack_caption_color(236, 210, 118, 255);
inline constexpr std::uint32_t HIGHLIGHT = widget::pack_caption_color(254, 237, 186, 255);
inline constexpr std::uint32_t EMPTY_VALUE_GREY = widget::pack_caption_color(168, 168, 160, 255);

// The localized text, else the fallback.
std::string resolve_text(const yeln_dfm::DfmResourceBundle& bundle, std::string_view section, std::uint32_t index,
                         std::string_view fallback);

// Grey for an empty, "-" or "none" value, the highlight for "No Faith",
// white otherwise (trimmed, ASCII case ignored).
std::uint32_t equip_value_color(std::string_view text);

// A number followed by "%": two decimals when it has a fraction, none when whole.
std::string percent_text(float value);

// What a label caption gets: the form's own label settings win over the
// screen's, its own colour above all.
struct CaptionStyle {
    std::optional<float> font_size;
    std::uint8_t alignment = 0;
    bool no_outline = false;
    std::uint32_t color = WHITE;
    bool operator==(const CaptionStyle&) const = default;
};
CaptionStyle label_caption_style(const widget::DfmLabel* label, std::uint32_t color);

// One control of an open form, with the label settings its form entry gave it.
struct FormControl {
    engine::Entity entity;
    const widget::DfmControl* control = nullptr;
    const widget::DfmLabel* label = nullptr;
};

using ChildrenQuery = engine::Query<const engine::Children&>;
using ControlQuery =
    engine::Query<engine::Entity, const widget::DfmControl&, engine::Opt<const widget::DfmLabel&>>;

// The descendants of a form root that are controls, depth first, each before
// its children; the root itself is not one of them.
std::vector<FormControl> collect_form_controls(engine::Entity root, const ChildrenQuery& children,
                                               const ControlQuery& controls);

// Looked up in a collected list: names ASCII case-insensitive.
const FormControl* find_control_by_name(const std::vector<FormControl>& controls, std::string_view name);
std::vector<const FormControl*> find_controls_by_component_id(const std::vector<FormControl>& controls,
                                                              std::uint32_t component_id);
const FormControl* find_control_by_component_and_tag(const std::vector<FormControl>& controls,
                                                     std::uint32_t component_id, std::uint32_t tag);

// The first root named exactly "FORMEQUIP.DFM".
template <class Roots>
std::optional<engine::Entity> find_equip_form(const Roots& roots) {
    for (auto [e, root] : roots)
        if (root.form_name == EQUIP_FORM) return e;
    return std::nullopt;
}

struct EquipCaptionQueries {
    ChildrenQuery children;
    dfm_caption_util::CaptionEntities captions;
    dfm_caption_util::CaptionValues caption_values;
};

// Sets a control's caption by the label rule, touching nothing that already shows it.
void upsert_caption(engine::Commands& commands, const FormControl& control, const EquipCaptionQueries& q,
                    std::string text, std::uint8_t variant, std::uint32_t color);

// The property tables of the window's pages.
void sync_page_labels(const std::vector<FormControl>& controls, engine::Commands& commands,
                      const DfmEquipState& state, const yeln_dfm::DfmResourceBundle& bundle,
                      const EquipCaptionQueries& q, engine::Query<engine::Mut<engine::Node>>& nodes);

struct EquipUiQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots;
    ControlQuery controls;
    EquipCaptionQueries captions;
    engine::Query<engine::Mut<engine::Node>> nodes;
    engine::Query<engine::Mut<widget::DfmButton>> buttons;
    engine::Query<engine::Mut<widget::DfmComboBox>> combos;
};

// The preview image of "PanelPhoto" is set up by prepare_equipment_photo.
void tick_equip_ui(engine::Commands commands, engine::ResOpt<yeln_dfm_client::form::DfmSharedResources> shared,
                   engine::ResOpt<DfmPlayerProfile> profile, engine::ResMutOpt<DfmEquipState> equip,
                   engine::ResOpt<yeln_dfm_client::controller::skill::DfmSkillState> skills,
                   engine::ResOpt<yeln_dfm_client::controller::dialog::DfmMsnState> msn, EquipUiQueries q,
                   engine::Local<std::uint64_t> records_seen);

}  // namespace yeln_client::dfm_equip_ui
