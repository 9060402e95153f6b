#pragma once
// The faceplates' texts and the HUD's two hover tooltips: the target
// faceplate shows only with a target, each faceplate's level sits under its
// portrait, the names go into the name labels when the states change, and
// the exact vitals and experience show while the pointer rests on the
// player's vital panel or on the experience bar.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/node_hits.hpp"
#include "engine/window/window.hpp"
#include "forms/dfm_caption_util.hpp"
#include "hud/dfm_hud_composite.hpp"
#include "yeln_dfm_client/widget/caption.hpp"

namespace yeln_client::dfm_hud_composite {

struct DfmLevelCaption {};
// HP, maximum HP, MP, maximum MP, rage, maximum rage, as shown.
struct DfmFaceplateVitalsTooltipRoot {
    std::array<std::uint64_t, 6> numbers{};
    bool operator==(const DfmFaceplateVitalsTooltipRoot&) const = default;
};
struct DfmExpTooltipRoot {};

inline constexpr float VITALS_TOOLTIP_WIDTH = 128.0f;
inline constexpr float EXP_TOOLTIP_WIDTH = 174.0f;
inline constexpr float EXP_TOOLTIP_HEIGHT = 34.0f;

// Rounded half away from zero, negatives and NaN 0, saturating.
std::uint64_t shown_number(double v);
std::array<std::uint64_t, 6> vitals_numbers(const hud::DfmHeroHudState& hero);
// "HP: 5 / 10" and so on; the rage line only with a positive maximum.
std::vector<std::string> vitals_lines(const hud::DfmHeroHudState& hero, const std::array<std::uint64_t, 6>& n);
std::string exp_tooltip_text(const hud::DfmExpState& exp);

struct Rect {
    float left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};
// The tooltip's top-left corner for a panel `panel` in a window W × H
// (logical pixels).
glm::vec2 vitals_tooltip_place(const Rect& panel, float window_width, float window_height, float tooltip_height);
glm::vec2 exp_tooltip_place(const Rect& panel, std::optional<glm::vec2> window);

using ControlQuery = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                                   const yeln_dfm_client::widget::DfmControlOwner&,
                                   engine::Opt<const yeln_dfm_client::widget::DfmLabel&>>;
using RootNodes = engine::Query<engine::Mut<engine::Node>, engine::With<yeln_dfm_client::form::lifecycle::DfmFormRoot>>;
using LevelCaptions = engine::Query<engine::Entity, engine::Mut<yeln_dfm_client::widget::DfmCaption>,
                                    engine::With<DfmLevelCaption>>;

struct CaptionQueries {
    dfm_caption_util::ChildLists children;
    dfm_caption_util::CaptionEntities captions;
    dfm_caption_util::CaptionValues values;
};

void tick_faceplate_labels_and_target_visibility(
    engine::Commands commands, engine::Res<hud::DfmHeroHudState> hero, engine::Res<hud::DfmTargetHudState> target,
    engine::ResOpt<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry, RootNodes roots,
    ControlQuery controls, LevelCaptions levels, CaptionQueries captions);

using PanelPlaces = engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                                  const engine::ComputedNode&, const engine::UiGlobalTransform&,
                                  engine::Opt<const engine::Interaction&>>;

// The faceplate's numbers while the pointer is on its vitals panel, where
// that shows (not under a window above it).
void tick_faceplate_vitals_tooltip(engine::Commands commands, engine::Res<hud::DfmHeroHudState> hero,
                                   engine::Query<const engine::Window&> windows, PanelPlaces panels,
                                   OwnerQuery owners, FormRootQuery forms,
                                   engine::Query<engine::Entity, const DfmFaceplateVitalsTooltipRoot&> tooltips,
                                   engine::UiNodeHits hits);

void tick_exp_tooltip(engine::Commands commands, engine::Res<hud::DfmExpState> exp,
                      engine::Query<const engine::Window&> windows, PanelPlaces panels, OwnerQuery owners,
                      FormRootQuery forms, engine::Query<engine::Entity, engine::With<DfmExpTooltipRoot>> tooltips);

void caption_plugin(engine::App& app);

}  // namespace yeln_client::dfm_hud_composite
