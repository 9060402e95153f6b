#pragma once
// The floating panel that describes the skill or status under the pointer:
// tree nodes, hotbar slots holding a skill and the status icons. One panel
// is kept and refilled only when what it shows changes; a refilled panel
// stays hidden for two frames so it never flashes half laid out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "core/buff_status_icon.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "skills/hotkey_slot.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_dfm_client/skill_tooltip.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/skill_node.hpp"

namespace yeln_client::dfm_skill_tooltip {

using yeln_dfm_client::skill_tooltip::SkillTooltipLine;

inline constexpr float PANEL_WIDTH = 300.0f;
inline constexpr float LINE_HEIGHT = 18.0f;
inline constexpr float GAP_HEIGHT = 7.0f;
inline constexpr float PANEL_SPACING = 6.0f;
inline constexpr std::uint8_t REVEAL_FRAMES = 2;

struct DfmSkillTooltipOverlay {
    std::optional<std::string> key;  // the hovered status's item name
    std::optional<std::uint32_t> skill_id;
    std::optional<std::uint32_t> learned_level;
    std::optional<engine::Entity> root;
    std::optional<engine::Entity> content;
    std::uint8_t reveal_countdown = 0;
};

struct DfmSkillTooltipRoot {};
struct DfmSkillTooltipContent {};
struct DfmSkillTooltipLineMarker {};

// A status's lines: its name in light yellow, then its description wrapped
// below 45 characters a line, in white.
std::vector<SkillTooltipLine> build_status_tooltip_lines(std::string_view item_name,
                                                         const std::optional<std::string>& item_description);

float tooltip_height(const std::vector<SkillTooltipLine>& lines);

// Where the panel's top left goes beside an icon (its top left and size in
// logical pixels); `window` is the logical window size, none to leave the
// position unclamped.
glm::vec2 place_tooltip(glm::vec2 icon_top_left, glm::vec2 icon_size, float panel_height,
                        std::optional<glm::vec2> window);

yeln_dfm_client::skill_tooltip::SkillFormulaCharacter formula_character(
    const yeln_dfm_client::controller::player_profile::DfmPlayerProfile& profile);

struct TooltipSources {
    engine::Query<const yeln_dfm_client::widget::DfmSkillNode&, const engine::Interaction&, const engine::ComputedNode&,
                  const engine::UiGlobalTransform&>
        skill_nodes;
    engine::Query<const dfm_hotkey_slot::DfmHotkeySlotDecorated&, const engine::Interaction&,
                  const engine::ComputedNode&, const engine::UiGlobalTransform&>
        slots;
    engine::Query<const dfm_buff_status_ui::DfmBuffStatusIcon&, const engine::Interaction&,
                  const engine::ComputedNode&, const engine::UiGlobalTransform&>
        statuses;
    engine::Query<const engine::Window&> windows;
};

struct TooltipData {
    engine::ResOpt<yeln_dfm_client::form::DfmSharedResources> shared;
    engine::ResOpt<yeln_dfm_client::controller::skill::DfmSkillState> skills;
    engine::ResOpt<yeln_dfm_client::controller::player_profile::DfmPlayerProfile> profile;
    engine::ResOpt<yeln_dfm_client::skill_data::DfmSkillDataBundle> data;
};

struct TooltipPanel {
    engine::Query<engine::Entity, engine::With<DfmSkillTooltipRoot>> roots;
    engine::Query<engine::Entity, engine::With<DfmSkillTooltipContent>> contents;
    engine::Query<engine::Entity, engine::With<DfmSkillTooltipLineMarker>> lines;
    engine::Query<const engine::Children&> children;
    engine::Query<engine::Entity, engine::With<yeln_dfm_client::widget::DfmCaption>> captions;
    // A new root is not found here until its commands have run; it is placed the frame after.
    engine::Query<engine::Mut<engine::Node>, engine::Mut<engine::Visibility>, engine::With<DfmSkillTooltipRoot>>
        root_nodes;
};

void tick_skill_tooltip(engine::Commands commands, engine::ResMut<DfmSkillTooltipOverlay> overlay, TooltipSources src,
                        TooltipData data, TooltipPanel panel);

// Children first, then the entity itself.
void local_despawn_recursive(engine::Commands& commands, const engine::Query<const engine::Children&>& children,
                             engine::Entity entity);

void add_systems(engine::App& app);

}  // namespace yeln_client::dfm_skill_tooltip
