/*
 * Shows short floating captions above the local player's nameplate when a cast lacks MP or a hit
 * is ignored under immunity. Each message becomes one hidden caption entity that stores only its
 * spawn time. The tick then derives position and opacity from that age every frame, so nothing
 * accumulates between frames, and despawns the caption at the end of its lifetime.
 */
#include "hud/combat_notices.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "scene/scene_roots.hpp"
#include "yeln_dfm_client/widget/caption.hpp"

namespace yeln_client::combat_notices {

namespace {

constexpr std::uint32_t MANA_NOTICE_ENTRY = 205;

// Only pixel values can go into the placement arithmetic; the number of any other kind has a
// different unit.
bool is_px(const engine::Val& v) { return v.kind == engine::Val::Kind::Px; }

}  // namespace

void spawn_combat_notice(engine::Commands& commands, std::size_t count, std::string_view text, NoticeColor color,
                         double spawned_at) {
    for (std::size_t i = 0; i < count; ++i) {
        yeln_dfm_client::widget::DfmCaption caption;
        caption.text = std::string(text);
        caption.font_size = 22.0f;
        caption.color = yeln_dfm_client::widget::pack_caption_color(color.r, color.g, color.b, color.a);
        caption.no_outline = true;
        caption.alignment = 1;
        caption.variant = 3;
        // Starts hidden because the node has no position yet; tick_combat_notices reveals it once
        // it has been placed over a plate.
        commands.spawn(CombatNotice{spawned_at}, std::move(caption),
                       engine::Node{.position_type = engine::PositionType::Absolute,
                                    .width = engine::px(NOTICE_WIDTH),
                                    .height = engine::px(NOTICE_HEIGHT)},
                       engine::GlobalZIndex{260}, engine::Visibility::Hidden, SceneTransient{});
    }
}

// Falls back to the built-in text when the resources are not loaded, the entry is missing or it is
// empty, so a notice is never blank for lack of a table entry.
std::string insufficient_mp_text(const yeln_dfm_client::form::DfmResources* resources) {
    if (resources)
        if (auto text = resources->bundle.resolve("general", MANA_NOTICE_ENTRY); text && !text->empty())
            return std::string(*text);
    return std::string(INSUFFICIENT_MP_TEXT);
}

NoticePlacement notice_placement(float plate_left, float plate_top, float plate_width, double age) {
    age = std::max(age, 0.0);
    NoticePlacement p;
    // Centres the notice on the plate: with left 100 and width 80 the middle is 140, and half the
    // notice width is taken from that.
    p.left = std::round(plate_width * 0.5f + plate_left - NOTICE_WIDTH * 0.5f);
    // Starts 5 pixels above the plate and climbs linearly; at half the lifetime it has risen half
    // of NOTICE_RISE. Rounding keeps it on whole pixels.
    p.top = static_cast<float>(
        std::round(plate_top - NOTICE_HEIGHT - 5.0 - (age / NOTICE_LIFETIME_SECONDS) * NOTICE_RISE));
    // Stays at 1 until NOTICE_FADE_SECONDS remain, then falls linearly to 0 at the end. A greater
    // age would give a negative alpha, so callers must drop expired notices first.
    p.alpha = static_cast<float>(std::min((NOTICE_LIFETIME_SECONDS - age) / NOTICE_FADE_SECONDS, 1.0));
    return p;
}

void spawn_insufficient_mp_notice(engine::Commands commands, engine::Res<engine::Time<>> time,
                                  engine::ResOpt<yeln_dfm_client::form::DfmResources> resources,
                                  engine::MessageReader<combat_feedback::InsufficientMpNotice> notices) {
    // The count must be taken before clear, which consumes the messages so that the next frame
    // does not show them again.
    const std::size_t count = notices.len();
    notices.clear();
    if (count == 0) return;
    const auto text = insufficient_mp_text(resources ? &*resources : nullptr);
    spawn_combat_notice(commands, count, text, INSUFFICIENT_MP_COLOR, time->elapsed_secs_f64());
}

void spawn_immune_notice(engine::Commands commands, engine::Res<engine::Time<>> time,
                         engine::MessageReader<combat_feedback::ImmuneNotice> notices) {
    const std::size_t count = notices.len();
    notices.clear();
    if (count > 0) spawn_combat_notice(commands, count, IMMUNE_TEXT, IMMUNE_COLOR, time->elapsed_secs_f64());
}

void tick_combat_notices(engine::Commands commands, engine::Res<engine::Time<>> time,
                         engine::Query<engine::Entity, engine::With<PlayerCharacter>> players,
                         NameplateQuery nameplates, NoticeQuery notices) {
    const double now = time->elapsed_secs_f64();
    // Where the notices go: over the one local player's shown nameplate.
    std::optional<engine::Entity> player;
    std::size_t player_count = 0;
    for (const engine::Entity e : players) {
        player = e;
        ++player_count;
    }
    // With no player, or more than one, there is no single plate to follow: notices keep their
    // last state but still age out below.
    bool placeable = player_count == 1;
    std::optional<std::array<float, 3>> plate;  // left, top, width
    if (placeable) {
        for (auto [nameplate, node, visibility] : nameplates) {
            if (nameplate.owner != *player) continue;
            if (is_px(node.left) && is_px(node.top) && is_px(node.width) && visibility != engine::Visibility::Hidden)
                plate = std::array{node.left.value, node.top.value, node.width.value};
            // The first plate owned by the player settles the search, even if it is hidden or not
            // laid out in pixels; plate then stays empty and the notices are hidden.
            break;
        }
    }
    for (auto [entity, notice, node, visibility, image] : notices) {
        const double age = std::max(now - notice.spawned_at, 0.0);
        // Notices age out whether or not they can be placed, so none piles up.
        if (age >= NOTICE_LIFETIME_SECONDS) {
            commands.entity(entity).despawn();
            continue;
        }
        if (!placeable) continue;
        if (!plate) {
            visibility.set_if_neq(engine::Visibility::Hidden);
            continue;
        }
        const auto at = notice_placement((*plate)[0], (*plate)[1], (*plate)[2], age);
        // Writes the node only when the rounded position has moved, so an unchanged frame does not
        // touch the layout.
        if (node->left != engine::px(at.left) || node->top != engine::px(at.top)) {
            auto next = *node;
            next.left = engine::px(at.left);
            next.top = engine::px(at.top);
            node.write() = next;
        }
        // The fade is applied as a white tint on the caption's image, which may not exist yet; the
        // caption's own colour stays as spawned.
        if (image) {
            const engine::gpu::Color tint{1.0, 1.0, 1.0, at.alpha};
            if (image->color != tint) image.write().color = tint;
        }
        visibility.set_if_neq(engine::Visibility::Visible);
    }
}

void plugin(engine::App& app) {
    app.add_message<combat_feedback::InsufficientMpNotice>();
    app.add_message<combat_feedback::ImmuneNotice>();
    app.add_systems(engine::Update, spawn_insufficient_mp_notice);
    app.add_systems(engine::Update, spawn_immune_notice);
    app.add_systems(engine::Update, tick_combat_notices);
}

}  // namespace yeln_client::combat_notices
