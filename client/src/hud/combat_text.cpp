/*
 * Turns queued damage entries into rows of digit nodes, then ages, places and removes them frame
 * by frame. tick_combat_feedback drains the queue through spawn_damage_text, which stores timing
 * and anchor in a CombatDamageText and hangs the glyphs beneath it. The small helpers hold no
 * state: motion and remaining time give speed, glyph width and opacity. Placement has three steps
 * whose order matters: lay out the shown numbers, lift overlapping ones apart, then write nodes
 * and visibility. The lift is stored back on the number, so the next frame starts from it.
 */
#include "hud/combat_text.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ui/interaction.hpp"
#include "hud/hud_nodes.hpp"

namespace yeln_client::combat_feedback {

namespace {

using yeln_protocol::combat::DamageKind;

constexpr engine::gpu::Color WHITE{1.0, 1.0, 1.0, 1.0};
constexpr engine::gpu::Color HEAL_GREEN{0.055, 0.56, 0.05, 1.0};

}  // namespace

// Heal returns early with its own motion, a 1.5 s life and a green fallback, so the table is not
// read for it. The other kinds share motion 0 and a 2 s life and differ only in the row. The pop
// in damage_text_glyph_width, which ends at 1.75 s left, counts on that 2 s.
DamageKindPresentation damage_kind_presentation(DamageKind kind) {
    // Glyph rows of the digit sheet, one per kind in kind order.
    static constexpr std::uint32_t ROWS[] = {1, 1, 2, 1, 3, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 24};
    const auto index = static_cast<std::size_t>(kind);
    if (kind == DamageKind::Heal) return {3, 1.5f, 3, HEAL_GREEN};
    // A kind beyond the table takes row 1 instead of reading past its end.
    return {0, 2.0f, index < std::size(ROWS) ? ROWS[index] : 1u, WHITE};
}

std::vector<std::uint8_t> damage_digits(std::int32_t amount) {
    std::int32_t v = std::clamp(amount, 0, MAX_SHOWN_AMOUNT);
    // The loop below yields nothing for zero, which would leave a number without digits.
    if (v == 0) return {0};
    std::vector<std::uint8_t> digits;
    // Digits come off last first: 305 gives 5, 0, 3, and the reverse restores 3, 0, 5.
    for (; v > 0; v /= 10) digits.push_back(static_cast<std::uint8_t>(v % 10));
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Motion 3 climbs evenly, about 90 px over a 1.5 s life. Other motions drift at 30 until one
// second is left, then leave at 150: about 180 px over 2 s.
float damage_text_rise_speed(std::uint8_t motion, float remaining) {
    if (motion == 3) return 60.0f;
    return remaining >= 1.0f ? 30.0f : 150.0f;
}

float damage_text_glyph_width(std::uint8_t motion, float remaining) {
    // The negated comparison also sends a NaN time to the plain width.
    if (motion != 0 || !(remaining > 1.75f)) return DIGIT_WIDTH;
    // With 1.875 s left t is 0.5 and the width 30; at 2 s it is 40. The clamp holds 40 for longer
    // times, and the truncation keeps whole pixels.
    const float t = std::clamp((remaining - 1.75f) * 4.0f, 0.0f, 1.0f);
    return std::trunc((1.0f - t) * 20.0f + t * 40.0f);
}

float damage_text_alpha(float remaining) {
    if (!(remaining < 1.0f)) return 1.0f;
    // Opacity moves in steps of 1/255 over the last second: 0.5 s left gives 127/255. Times below
    // zero count as zero.
    return std::min(1.0f, std::trunc(std::max(remaining, 0.0f) * 255.0f) / 255.0f);
}

DamageTextLayout damage_text_layout(const CombatDamageText& text, glm::vec2 projected) {
    DamageTextLayout l;
    l.glyph_width = damage_text_glyph_width(text.motion, text.remaining);
    const float count = static_cast<float>(text.digit_count);
    l.width = count * l.glyph_width;
    l.height = 2.0f * l.glyph_width;
    l.left = projected.x - l.width / 2.0f + text.screen_offset.x;
    // Half the height equals one glyph width, so subtracting it centres the row on its raised
    // anchor. With the default base offset, no screen offset, 20 px glyphs, a rise of 30 and a
    // projected y of 300, the top is 300 - 46 - 20 = 234. The lift is left out here, because
    // separation works on the unlifted top.
    l.top = projected.y + (text.base_offset - text.rise) - l.glyph_width + text.screen_offset.y;
    l.alpha = damage_text_alpha(text.remaining);
    return l;
}

void separate_damage_texts(std::span<DamageTextBox> boxes, std::span<const DamageTextBox> obstacles) {
    const auto top = [](const DamageTextBox& b) { return b.top - b.lift; };
    // Strict comparisons: boxes that merely touch do not meet, so a pair already parted by the gap
    // is left alone.
    const auto meet = [&](const DamageTextBox& a, const DamageTextBox& b) {
        return a.left < b.left + b.width && b.left < a.left + a.width && top(a) < top(b) + b.height &&
               top(b) < top(a) + a.height;
    };
    // Runs from the newest box back to the oldest, so whatever a box is tested against has its
    // final lift already.
    for (std::size_t i = boxes.size(); i-- > 0;) {
        DamageTextBox& older = boxes[i];
        const auto clear_of = [&](const DamageTextBox& other) {
            if (!meet(older, other)) return false;
            // Puts the older bottom exactly one gap above the other top. With tops 100 and 110 and
            // height 40 the lift grows by 100 + 40 - 110 + 2 = 32, moving the bottom to 108. The
            // amount is positive whenever the boxes meet.
            older.lift += top(older) + older.height - top(other) + DAMAGE_TEXT_GAP;
            return true;
        };
        // Clearing one newer number or plate may land on another above it;
        // each pass clears at least one.
        for (std::size_t pass = i + 1; pass < boxes.size() + obstacles.size() + 1; ++pass) {
            bool lifted = false;
            // clear_of stands before the || so that it runs for each box; the other way round, one
            // lift would skip the remaining tests of the pass.
            for (std::size_t j = i + 1; j < boxes.size(); ++j) lifted = clear_of(boxes[j]) || lifted;
            for (const DamageTextBox& plate : obstacles) {
                // Works on a copy with the lift zeroed, so a plate is taken at its own top and the
                // caller's span stays untouched.
                DamageTextBox still = plate;
                still.lift = 0.0f;
                lifted = clear_of(still) || lifted;
            }
            if (!lifted) break;
        }
    }
}

void spawn_damage_text(engine::Commands& commands, engine::Entity root, const DamageFeedbackEntry& entry,
                       yeln_dfm_client::skin::atlas_cache::DfmAtlasCache* atlas,
                       const yeln_archive::catalog::LpqCatalog* catalog, engine::Assets<engine::Image>* images) {
    const DamageKindPresentation look = damage_kind_presentation(entry.kind);
    const std::vector<std::uint8_t> digits = damage_digits(entry.amount);
    const auto count = static_cast<std::uint32_t>(digits.size());
    CombatDamageText text;
    text.digit_count = count;
    text.world_position = entry.anchor;
    text.screen_offset = entry.screen_offset;
    // The delay is added on top of the lifetime. A heal delayed by 0.3 s starts at 1.8 and stays
    // hidden in the tick until remaining falls to 1.5, so no second timer is needed.
    text.remaining = std::max(entry.delay, 0.0f) + look.lifetime;
    text.lifetime = look.lifetime;
    text.motion = look.motion;
    // Spawned hidden at the origin, since the screen position is not known until the tick has
    // projected the anchor.
    const engine::Entity number =
        commands
            .spawn(text, hud_nodes::absolute_px(0.0f, 0.0f, static_cast<float>(count) * DIGIT_WIDTH, DIGIT_HEIGHT),
                   engine::Visibility::Hidden, engine::Pickable::ignore(), engine::ChildOf{root}, SceneTransient{})
            .id();
    bool any = false;
    // Without the atlas, the catalog or the image store no glyph can be cut, and the number falls
    // through to the text below.
    if (atlas && catalog && images) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto glyph = atlas->load_hurt_digit_glyph(look.glyph_row, digits[i], *catalog, *images,
                                                            static_cast<std::uint32_t>(DIGIT_WIDTH),
                                                            static_cast<std::uint32_t>(DIGIT_HEIGHT));
            if (!glyph) continue;
            any = true;
            commands.spawn(HurtDigitGlyph{}, engine::ImageNode(*glyph),
                           hud_nodes::absolute_px(static_cast<float>(i) * DIGIT_WIDTH, 0.0f, DIGIT_WIDTH, DIGIT_HEIGHT),
                           engine::Pickable::ignore(), engine::ChildOf{number});
        }
    }
    // A single loaded glyph is enough to suppress the fallback text.
    if (any) return;
    engine::Text fallback(std::to_string(std::max(entry.amount, 0)));
    fallback.font_size = 22.0f;
    fallback.weight = 400;
    fallback.color = look.fallback;
    fallback.align = engine::text::TextAlign::Center;
    fallback.line_break = engine::text::LineBreak::None;
    commands.spawn(HurtDigitGlyph{}, std::move(fallback), hud_nodes::absolute_px(0.0f, 0.0f, 96.0f, 28.0f),
                   engine::Pickable::ignore(), engine::ChildOf{number});
}

void tick_combat_feedback(engine::Commands commands, engine::Res<engine::Time<>> time,
                          engine::ResMut<CombatFeedbackUiState> state, engine::ResMut<PendingCombatFeedback> pending,
                          CombatTextCamera camera, CombatTextSources sources, CombatCastSources casts,
                          engine::MessageWriter<scene_audio::PlaySfxEvent> sounds, CombatTextNodes nodes) {
    // A negative time step counts as zero, so a number cannot grow younger or sink.
    const float dt = std::max(time->delta_secs(), 0.0f);
    // Creating the root or filling the effect cache is bookkeeping and does not mark the state as
    // changed.
    auto& ui = state.bypass_change_detection();
    if (!ui.root)
        ui.root = commands
                      .spawn(CombatDamageTextRoot{},
                             hud_nodes::absolute(engine::px(0), engine::px(0), engine::percent(100), engine::percent(100)),
                             engine::ZIndex{DAMAGE_TEXT_ROOT_Z}, engine::Pickable::ignore())
                      .id();

    if (!pending->delayed_impacts.empty() || !pending->skill_casts.empty() || !pending->generic_projectiles.empty() ||
        !pending->buff_pulses.empty())
        play_due_casts(commands, dt, pending.write(), ui.effects, casts, sounds);

    if (!pending->damage.empty()) {
        const yeln_archive::catalog::LpqCatalog* catalog =
            casts.catalog && casts.catalog->archives ? casts.catalog->archives.get() : nullptr;
        auto* atlas = sources.atlas ? &sources.atlas.write() : nullptr;
        auto* images = casts.stores.images ? &casts.stores.images.write() : nullptr;
        for (const DamageFeedbackEntry& entry : pending->damage)
            spawn_damage_text(commands, *ui.root, entry, atlas, catalog, images);
        // Cleared once the entries are spawned, or they would appear again next frame. The
        // enclosing test keeps an empty queue from being marked changed.
        pending.write().damage.clear();
    }

    // Numbers age whatever the camera does; only their placement needs it.
    const engine::Projection* projection = nullptr;
    const engine::GlobalTransform* view = nullptr;
    std::size_t camera_count = 0;
    // The pointers keep the last camera seen. The count lets placeable turn down zero or several
    // cameras, so they are dereferenced only when set.
    for (auto [p, g] : camera.cameras) {
        projection = &p;
        view = &g;
        ++camera_count;
    }
    std::optional<glm::vec2> viewport;
    for (const engine::Window& w : camera.windows) viewport = glm::vec2{w.width(), w.height()};
    const bool placeable = camera_count == 1 && viewport;

    // First where each shown number goes, then apart from the ones shown
    // with it, then onto the nodes.
    struct Shown {
        engine::Entity entity;
        DamageTextLayout layout;
    };
    std::vector<Shown> shown;
    std::vector<DamageTextBox> boxes;
    for (auto [e, text, node, visibility, children] : nodes.numbers) {
        // A number without children is passed over before it ages.
        if (!children) continue;
        text.write().remaining -= dt;
        const auto hide = [&] { visibility.set_if_neq(engine::Visibility::Hidden); };
        if (text->remaining > text->lifetime) {
            hide();
            continue;
        }
        if (text->remaining <= 0.0f) {
            commands.entity(e).try_despawn();
            continue;
        }
        if (!placeable) {
            hide();
            continue;
        }
        const glm::vec3 eye = view->translation();
        const glm::vec3 to = text->world_position - eye;
        const float length = glm::length(to);
        // A point behind the camera could still project onto the screen, so it is ruled out first.
        // The length test comes before the division and also catches an anchor exactly at the eye.
        if (!(length > 0.0f) || glm::dot(to / length, view->forward()) <= 0.0f) {
            hide();
            continue;
        }
        const auto projected = engine::world_to_viewport(*projection, *view, *viewport, text->world_position);
        if (!projected) {
            hide();
            continue;
        }
        // Reached only by numbers that can be placed: one that is delayed or out of view does not
        // rise meanwhile.
        text.write().rise += damage_text_rise_speed(text->motion, text->remaining) * dt;
        const DamageTextLayout layout = damage_text_layout(*text, *projected);
        // shown and boxes are filled together and share an index, which the write-back loop
        // depends on.
        shown.push_back({e, layout});
        boxes.push_back({layout.left, layout.top, layout.width, layout.height, text->lift});
    }
    std::vector<DamageTextBox> plates;
    for (auto [plate, plate_node, plate_visibility] : sources.plates)
        if (plate_visibility == engine::Visibility::Visible)
            plates.push_back({plate_node.left.value, plate_node.top.value, plate.width, plate.height, 0.0f});
    separate_damage_texts(boxes, plates);

    for (std::size_t k = 0; k < shown.size(); ++k) {
        auto number = nodes.numbers.get(shown[k].entity);
        if (!number) continue;
        auto& [e, text, node, visibility, children] = *number;
        // Kept for the next frame, so a number does not fall back when the one that pushed it
        // disappears.
        if (boxes[k].lift != text->lift) text.write().lift = boxes[k].lift;
        const DamageTextLayout& layout = shown[k].layout;
        engine::Node next = *node;
        next.left = engine::px(layout.left);
        next.top = engine::px(layout.top - boxes[k].lift);
        next.width = engine::px(layout.width);
        next.height = engine::px(layout.height);
        node.set_if_neq(next);
        // Under a panel the number would show through it: it waits out of sight.
        const bool covered = sources.covers && sources.covers->meets({layout.left, layout.top - boxes[k].lift},
                                                                     {layout.width, layout.height});
        visibility.set_if_neq(covered ? engine::Visibility::Hidden : engine::Visibility::Visible);
        const engine::gpu::Color colour{text->tint.r, text->tint.g, text->tint.b, layout.alpha};
        std::size_t i = 0;
        for (const engine::Entity child : *children) {
            auto glyph = nodes.glyphs.get(child);
            // Children without an image, such as the fallback text, are skipped and use up no
            // digit place.
            if (!glyph) continue;
            auto& [image, glyph_node] = *glyph;
            if (image->color != colour) image.write().color = colour;
            engine::Node place = *glyph_node;
            place.left = engine::px(static_cast<float>(i) * layout.glyph_width);
            place.top = engine::px(0.0f);
            place.width = engine::px(layout.glyph_width);
            place.height = engine::px(2.0f * layout.glyph_width);
            glyph_node.set_if_neq(place);
            ++i;
        }
    }
}

}  // namespace yeln_client::combat_feedback
