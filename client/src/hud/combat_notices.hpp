#pragma once
// Short captions over the local player's nameplate: "Insufficient MP" when a
// cast is refused for lack of mana, "Immune" when a hit is ignored. Each
// rises 22 px over its 1.15 s and fades during its last 0.45 s.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "hud/combat_feedback.hpp"
#include "hud/dfm_nameplate_ui.hpp"
#include "scene/scene_markers.hpp"
#include "yeln_dfm_client/form/resources.hpp"

namespace yeln_client::combat_notices {

inline constexpr double NOTICE_LIFETIME_SECONDS = 1.15;
inline constexpr double NOTICE_FADE_SECONDS = 0.45;
inline constexpr float NOTICE_WIDTH = 270.0f;
inline constexpr float NOTICE_HEIGHT = 34.0f;
inline constexpr float NOTICE_RISE = 22.0f;
inline constexpr std::string_view INSUFFICIENT_MP_TEXT = "Insufficient MP";
inline constexpr std::string_view IMMUNE_TEXT = "Immune";

struct CombatNotice {
    double spawned_at = 0.0;  // the engine's elapsed seconds
    bool operator==(const CombatNotice&) const = default;
};

struct NoticeColor {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};
inline constexpr NoticeColor INSUFFICIENT_MP_COLOR{225, 165, 218, 255};
inline constexpr NoticeColor IMMUNE_COLOR{80, 255, 80, 255};

void spawn_combat_notice(engine::Commands& commands, std::size_t count, std::string_view text, NoticeColor color,
                         double spawned_at);

// The language's text for the mana notice, else the built-in one.
std::string insufficient_mp_text(const yeln_dfm_client::form::DfmResources* resources);

// Where a notice of this age sits over a nameplate at (left, top, width),
// and how opaque it is.
struct NoticePlacement {
    float left = 0.0f, top = 0.0f, alpha = 1.0f;
    bool operator==(const NoticePlacement&) const = default;
};
NoticePlacement notice_placement(float plate_left, float plate_top, float plate_width, double age);

void spawn_insufficient_mp_notice(engine::Commands commands, engine::Res<engine::Time<>> time,
                                  engine::ResOpt<yeln_dfm_client::form::DfmResources> resources,
                                  engine::MessageReader<combat_feedback::InsufficientMpNotice> notices);
void spawn_immune_notice(engine::Commands commands, engine::Res<engine::Time<>> time,
                         engine::MessageReader<combat_feedback::ImmuneNotice> notices);

using NoticeQuery = engine::Query<engine::Entity, const CombatNotice&, engine::Mut<engine::Node>,
                                  engine::Mut<engine::Visibility>, engine::Opt<engine::Mut<engine::ImageNode>>,
                                  engine::Without<dfm_nameplate_ui::CharacterNameplate>>;
using NameplateQuery = engine::Query<const dfm_nameplate_ui::CharacterNameplate&, const engine::Node&,
                                     const engine::Visibility&, engine::Without<CombatNotice>>;

// Ages every notice out on time; places them only while there is exactly
// one local player with a shown nameplate.
void tick_combat_notices(engine::Commands commands, engine::Res<engine::Time<>> time,
                         engine::Query<engine::Entity, engine::With<PlayerCharacter>> players,
                         NameplateQuery nameplates, NoticeQuery notices);

void plugin(engine::App& app);

}  // namespace yeln_client::combat_notices
