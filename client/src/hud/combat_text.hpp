#pragma once
// Floating combat text: every hit, heal and extra damage the server reports
// pops up over the struck character as a row of digits cut from the digit
// sheet (a plain text when the sheet is missing) and rises away. Numbers age
// whatever the camera does; only their placement needs exactly one camera.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/gpu/types.hpp"
#include "engine/render/camera.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "engine/window/window.hpp"
#include "hud/combat_effects.hpp"
#include "hud/combat_feedback.hpp"
#include "hud/combat_projectiles.hpp"
#include "hud/dfm_nameplate_ui.hpp"
#include "hud/panel_covers.hpp"
#include "scene/scene_markers.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_protocol/combat.hpp"

namespace yeln_client::combat_feedback {

inline constexpr std::int32_t DAMAGE_TEXT_ROOT_Z = 80;
inline constexpr float DIGIT_WIDTH = 20.0f;
inline constexpr float DIGIT_HEIGHT = 40.0f;
inline constexpr float BASE_OFFSET = -16.0f;
inline constexpr std::int32_t MAX_SHOWN_AMOUNT = 99'999'999;

struct DamageKindPresentation {
    std::uint8_t motion = 0;
    float lifetime = 2.0f;
    std::uint32_t glyph_row = 1;
    engine::gpu::Color fallback{1.0, 1.0, 1.0, 1.0};
    bool operator==(const DamageKindPresentation&) const = default;
};
DamageKindPresentation damage_kind_presentation(yeln_protocol::combat::DamageKind kind);

// The digits shown, most significant first: "0" below 1, at most eight nines.
std::vector<std::uint8_t> damage_digits(std::int32_t amount);
// Pixels a second at this remaining time.
float damage_text_rise_speed(std::uint8_t motion, float remaining);
// The glyph width: the standard motion pops from 40 to 20 px over its first 0.25 s.
float damage_text_glyph_width(std::uint8_t motion, float remaining);
float damage_text_alpha(float remaining);

// The text root, spawned on first use, and the effect table's cache.
struct CombatFeedbackUiState {
    std::optional<engine::Entity> root;
    ModelEffectTableCache effects;
};

struct CombatDamageTextRoot {};

struct CombatDamageText {
    std::uint32_t digit_count = 1;
    glm::vec2 screen_offset{0.0f};
    engine::gpu::Color tint{1.0, 1.0, 1.0, 1.0};
    glm::vec3 world_position{0.0f};
    float remaining = 0.0f;
    float lifetime = 0.0f;
    float base_offset = BASE_OFFSET;
    float rise = 0.0f;
    std::uint8_t motion = 0;
    float lift = 0.0f;  // pixels raised to stand clear of newer numbers
    bool operator==(const CombatDamageText&) const = default;
};

// On each child of a number: a digit image or the fallback text.
struct HurtDigitGlyph {};

// Where one visible number goes this frame.
struct DamageTextLayout {
    float width = 0.0f;
    float height = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    float glyph_width = DIGIT_WIDTH;
    float alpha = 1.0f;
    bool operator==(const DamageTextLayout&) const = default;
};
// After `rise` has taken this frame's step.
DamageTextLayout damage_text_layout(const CombatDamageText& text, glm::vec2 projected);

// A shown number's box this frame, in pixels, and its lift.
struct DamageTextBox {
    float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
    float lift = 0.0f;
    bool operator==(const DamageTextBox&) const = default;
};
inline constexpr float DAMAGE_TEXT_GAP = 2.0f;
// Numbers shown at one spot moments apart (a combo's hits, staggered by a
// tenth of a second) would be drawn over each other and read as one wrong
// number: a 40 under a 20 reads 80. Boxes oldest first: each older box is
// lifted clear above every newer box it meets, a gap apart. A lift only
// grows, so no number drops back onto another. `obstacles` (the nameplates
// shown, their lift unused) stay put: a number meeting one climbs above it,
// so the name and the face under it can be read through a fight.
void separate_damage_texts(std::span<DamageTextBox> boxes, std::span<const DamageTextBox> obstacles = {});

struct CombatTextCamera {
    engine::Query<const engine::Projection&, const engine::GlobalTransform&, engine::With<MainCamera>> cameras;
    engine::Query<const engine::Window&> windows;
};

struct CombatTextNodes {
    engine::Query<engine::Entity, engine::Mut<CombatDamageText>, engine::Mut<engine::Node>,
                  engine::Mut<engine::Visibility>, engine::Opt<const engine::Children&>>
        numbers;
    engine::Query<engine::Mut<engine::ImageNode>, engine::Mut<engine::Node>, engine::With<HurtDigitGlyph>,
                  engine::Without<CombatDamageText>>
        glyphs;
};

struct CombatTextSources {
    engine::ResMutOpt<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    // The plates the numbers keep clear of, where they were placed this frame.
    engine::Query<const dfm_nameplate_ui::CharacterNameplate&, const engine::Node&, const engine::Visibility&> plates;
    // What the panels draw: a number meeting it is hidden, as a plate is.
    engine::ResOpt<panel_covers::PanelCovers> covers;
};

// Spawns one queued number under the root.
void spawn_damage_text(engine::Commands& commands, engine::Entity root, const DamageFeedbackEntry& entry,
                       yeln_dfm_client::skin::atlas_cache::DfmAtlasCache* atlas,
                       const yeln_archive::catalog::LpqCatalog* catalog, engine::Assets<engine::Image>* images);

void tick_combat_feedback(engine::Commands commands, engine::Res<engine::Time<>> time,
                          engine::ResMut<CombatFeedbackUiState> state, engine::ResMut<PendingCombatFeedback> pending,
                          CombatTextCamera camera, CombatTextSources sources, CombatCastSources casts,
                          engine::MessageWriter<scene_audio::PlaySfxEvent> sounds, CombatTextNodes nodes);

}  // namespace yeln_client::combat_feedback
