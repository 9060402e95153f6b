/*
 * Plays time-driven animation on scene and effect materials and on card transforms. Each system
 * advances a clock or offset kept on its visible entities, samples a colour, texture transform or
 * pose from it, and stores that in the shared material, a frame registry or the entity's own
 * transform. Hidden entities stand still and resume where they stopped. Since several entities may
 * share a material, a record of the materials already seen in the run normally lets one entity
 * write while the others only keep time. Outside the registry path, a result that has not moved is
 * not written again.
 */
#include "scene/scrolling_uv.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include <engine/core/env.hpp>
#include <engine/core/text.hpp>
#include <yeln_thing/thing_animation_sampler.hpp>

#include "core/srgb_color.hpp"
#include "core/system_probe.hpp"

namespace yeln_client::scrolling_uv {

namespace sampler = yeln_thing::thing_animation_sampler;

namespace {

constexpr float UV_TOLERANCE = 1e-5f;
constexpr float COLOR_TOLERANCE = 1e-4f;
// A squared length: 1e-10 is a distance of 1e-5, the same size as UV_TOLERANCE.
constexpr float ROW_TOLERANCE_SQ = 1e-10f;

float frac(float x) {
    return x - std::floor(x);
}

bool near(float a, float b, float tolerance) {
    // False when either side is NaN, so a NaN counts as a difference and does not suppress a
    // write.
    return std::abs(a - b) <= tolerance;
}

bool all_near(glm::vec4 a, glm::vec4 b, float tolerance) {
    return near(a.r, b.r, tolerance) && near(a.g, b.g, tolerance) && near(a.b, b.b, tolerance) &&
           near(a.a, b.a, tolerance);
}

float delta_of(const engine::Time<>& time) {
    return time.delta_secs();
}

}  // namespace

// ---- rules ---------------------------------------------------------------------------

float wrap_unit(float x) {
    // The result stays in [0, 1), also for negative input: -0.25 gives 0.75. One frac is not
    // enough, because for a tiny negative such as -1e-9 the float result rounds up to exactly 1;
    // adding 1 and taking frac again turns that into 0.
    return frac(frac(x) + 1.0f);
}

float advance_elapsed(float elapsed, float delta, bool first_run, const LoopingMaterialAnimation* looping) {
    // The frame in which an animation is added contributes no time, so it is first shown at its
    // stored start rather than one delta later.
    float t = elapsed + (first_run ? 0.0f : delta);
    // A missing, zero, negative or non-finite period leaves the time growing without a wrap. With
    // a period of 2, a time of 1.9 plus a delta of 0.2 comes out as 0.1, so the overshoot is kept.
    if (looping && std::isfinite(looping->period) && looping->period > 0.0f)
        t = std::fmod(t, looping->period);
    return t;
}

float pulse_scale(const PulsingUv& pulse) {
    const float phase = wrap_unit(pulse.elapsed * pulse.frequency);
    // A sawtooth, not a swing: the scale falls evenly from 1 towards min_scale and then jumps back
    // to 1. With min_scale 0.8 and frequency 0.5, one second gives phase 0.5 and scale 0.9.
    return 1.0f - (1.0f - pulse.min_scale) * phase;
}

glm::mat3 pulse_uv_transform(float s) {
    glm::mat3 m(1.0f);
    m[0][0] = s;
    m[1][1] = s;
    // glm stores columns, so m[2] is the translation. This offset keeps the texture centre fixed:
    // for s = 0.8 it is 0.1, and u = 0.5 maps to 0.4 + 0.1 = 0.5, while 0 and 1 map to 0.1 and
    // 0.9.
    m[2] = {(1.0f - s) / 2.0f, (1.0f - s) / 2.0f, 1.0f};
    return m;
}

glm::vec2 advance_scroll(glm::vec2 offset, glm::vec2 rate, float delta) {
    const glm::vec2 next = offset + rate * delta;
    // Wrapping keeps the offset small however long the scroll runs, so float precision does not
    // wear away. From 0.95, a step of 0.1 gives 0.05; a negative rate wraps the other way.
    return {wrap_unit(next.x), wrap_unit(next.y)};
}

glm::vec4 animated_color(const MaterialColorAnimation& animation, bool plain) {
    const float ticks = animation.elapsed * TICKS_PER_SECOND;
    const auto c = plain ? sampler::sample_material_track_4d(animation.track, ticks)
                         : sampler::sample_material_track_4d_clamped(animation.track, ticks);
    // A NaN alpha falls back to the minimum. The minimum is applied before the scale, so a scale
    // below 1 can still bring the final alpha under it: 0.1 raised to 0.2 and scaled by 0.5 gives
    // 0.1.
    const float raised = std::isnan(c[3]) ? animation.min_alpha : std::max(animation.min_alpha, c[3]);
    const float alpha = std::min(raised * animation.alpha_scale, 1.0f);
    const float k = animation.color_scale;
    // Only alpha is capped at 1; the colour channels may go above it after scaling.
    return {c[0] * k, c[1] * k, c[2] * k, alpha};
}

UvRows texture_animation_rows(const MaterialTextureAnimation& animation, bool plain) {
    const float ticks = animation.elapsed * TICKS_PER_SECOND;
    const auto m = plain ? sampler::compute_d3d_texture_transform(animation.animation, ticks)
                         : sampler::compute_d3d_texture_transform_clamped(animation.animation, ticks);
    // The first six values are two rows of three, each giving one output coordinate as row.x * u +
    // row.y * v + row.z.
    return {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}};
}

glm::mat3 uv_matrix(const UvRows& rows) {
    glm::mat3 m(1.0f);
    // Transposes the rows into glm's columns, so that the matrix times (u, v, 1) gives the same
    // two sums as the rows do.
    m[0] = {rows.row0.x, rows.row1.x, 0.0f};
    m[1] = {rows.row0.y, rows.row1.y, 0.0f};
    m[2] = {rows.row0.z, rows.row1.z, 1.0f};
    return m;
}

CardPose card_scalar_pose(const CardMaterialAnimation& card, bool plain) {
    const float ticks = card.elapsed * TICKS_PER_SECOND;
    CardPose pose;
    float angle = 0.0f;
    // Without a rotation track the angle stays 0, and without a scale track the pose keeps its
    // default scale.
    if (card.rotation_track)
        angle = plain ? sampler::sample_material_track_1d(*card.rotation_track, ticks, 0.0f)
                      : sampler::sample_material_track_1d_clamped(*card.rotation_track, ticks, 0.0f);
    if (card.scale_track) {
        const auto s =
            plain ? sampler::sample_material_track_2d(*card.scale_track, ticks, {1.0f, 1.0f})
                  : sampler::sample_material_track_2d_clamped(*card.scale_track, ticks, {1.0f, 1.0f});
        // The card grows as the sampled texture scale shrinks: a sample of 2 gives 0.575. The
        // floor of 0.0001 prevents a division by zero and limits the factor to 11500. The second
        // sample goes to z, since the card turns about y and keeps its y scale.
        pose.scale = {1.15f / std::max(s[0], 0.0001f), 1.0f, 1.15f / std::max(s[1], 0.0001f)};
    }
    pose.rotation = glm::angleAxis(angle, glm::vec3(0.0f, 1.0f, 0.0f));
    return pose;
}

namespace {

// The shortest turn taking unit vector `from` onto unit vector `to`.
glm::quat rotation_arc(glm::vec3 from, glm::vec3 to) {
    // Both vectors must have unit length, or the dot product is not the cosine of the angle
    // between them.
    const float cosine = glm::dot(from, to);
    if (cosine < -0.999999f) {
        // For opposite vectors the cross product vanishes and leaves no axis, so a half turn about
        // some perpendicular is used instead. The x axis supplies it unless `from` lies along x,
        // where that product is near zero too and y takes over.
        glm::vec3 ortho = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), from);
        if (glm::dot(ortho, ortho) < 1e-6f) ortho = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), from);
        return glm::angleAxis(glm::pi<float>(), glm::normalize(ortho));
    }
    const glm::vec3 c = glm::cross(from, to);
    // Normalising (1 + cosine, cross) yields the half-angle quaternion without any trigonometry.
    // For a right angle it is (1, c) divided by the square root of 2, which is a 90 degree turn
    // about c.
    return glm::normalize(glm::quat(1.0f + cosine, c.x, c.y, c.z));
}

}  // namespace

CardPose authored_card_pose(const AuthoredEffectCardAnimation& card, bool plain, glm::vec3 local_translation,
                            const std::optional<glm::vec3>& camera_in_parent) {
    const float ticks = card.elapsed * TICKS_PER_SECOND;
    float half = 0.0f;
    if (card.rotation_track)
        half = 0.5f * (plain ? sampler::sample_material_track_1d(*card.rotation_track, ticks, 0.0f)
                             : sampler::sample_material_track_1d_clamped(*card.rotation_track, ticks, 0.0f));
    float s = 1.0f;
    if (card.scale_track) {
        const auto uv =
            plain ? sampler::sample_material_track_2d(*card.scale_track, ticks, {1.0f, 1.0f})
                  : sampler::sample_material_track_2d_clamped(*card.scale_track, ticks, {1.0f, 1.0f});
        // One uniform factor is made from the two sampled scales, so samples of 1 and 3 enlarge
        // the card by 2 in every direction, on top of its rest scale.
        s = 0.5f * (uv[0] + uv[1]);
    }
    CardPose pose;
    pose.scale = card.rest_scale * s;
    const float length = glm::length(card.axis);
    // A zero or non-finite axis cannot be normalised; z is used in its place, which keeps NaN out
    // of the rotation.
    const glm::vec3 axis =
        std::isfinite(length) && length > 0.0f ? card.axis / length : glm::vec3(0.0f, 0.0f, 1.0f);
    // Doubling undoes the halving above, so the card turns by the full sampled angle.
    const glm::quat spin = glm::angleAxis(2.0f * half, axis);
    pose.rotation = spin;
    if (card.face_camera && camera_in_parent) {
        const glm::vec3 d = *camera_in_parent - local_translation;
        // The right-hand factor acts first: the card spins about its own axis, then that axis is
        // turned to the camera. Swapping the two would spin about the old axis direction after the
        // turn. A camera within 0.001 of the card gives no usable direction, and the spin alone
        // remains.
        if (glm::dot(d, d) > 0.000001f) pose.rotation = rotation_arc(axis, glm::normalize(d)) * spin;
    }
    return pose;
}

bool dedupe_from_switch(std::optional<std::string_view> value) {
    if (!value) return true;
    // Matched exactly after trimming. Unset, empty or any other text leaves the deduplication on.
    static constexpr std::string_view OFF[] = {"0", "no", "NO", "off", "OFF", "false", "FALSE"};
    const std::string_view v = engine::text::trim(*value);
    return std::find(std::begin(OFF), std::end(OFF), v) == std::end(OFF);
}

bool dedupe_material_animation_enabled() {
    // Read on the first call and kept for the life of the process, so a later change of the
    // variable has no effect.
    static const bool enabled = [] {
        const auto v = engine::env::var("YELN_DEDUP_MATERIAL_ANIM");
        return dedupe_from_switch(v ? std::optional<std::string_view>(*v) : std::nullopt);
    }();
    return enabled;
}

// ---- standard-material systems ------------------------------------------------------------

void tick_pulsing_uvs(engine::Res<engine::Time<>> time,
                      engine::Query<const engine::InheritedVisibility&, engine::Mut<PulsingUv>,
                                    const MaterialOf<engine::StandardMaterial>&>
                          entities,
                      engine::ResMut<StandardStore> materials, engine::Local<MaterialsSeen> seen) {
    system_probe::profile("pulsing_uv", [&] {
        const float dt = delta_of(*time);
        seen->begin(dedupe_material_animation_enabled());
        for (auto [visible, pulse, material] : entities) {
            if (!visible.visible) continue;
            // Every visible entity keeps time here, whether or not it gets to write the material
            // below.
            pulse.bypass_change_detection().elapsed += dt;
            const float s = pulse_scale(*pulse);
            const auto* current = materials->get(material.handle.id());
            // One element is enough to compare, since the whole pulse matrix follows from the
            // scale. Testing this before asking `seen` means that an entity with nothing to change
            // does not use up the material's turn.
            if (!current || near(current->uv_transform[0][0], s, UV_TOLERANCE)) continue;
            if (!seen->first(material.handle.id())) continue;
            materials.bypass_change_detection().get_mut(material.handle.id())->uv_transform =
                pulse_uv_transform(s);
        }
    });
}

void tick_scrolling_uvs(engine::Res<engine::Time<>> time,
                        engine::Query<const engine::InheritedVisibility&, engine::Mut<ScrollingUv>,
                                      const MaterialOf<engine::StandardMaterial>&>
                            entities,
                        engine::ResMut<StandardStore> materials, engine::Local<MaterialsSeen> seen) {
    system_probe::profile("scrolling_uv", [&] {
        const float dt = delta_of(*time);
        seen->begin(dedupe_material_animation_enabled());
        for (auto [visible, scroll, material] : entities) {
            if (!visible.visible) continue;
            const glm::vec2 next = advance_scroll(scroll->offset, scroll->rate, dt);
            if (near(next.x, scroll->offset.x, UV_TOLERANCE) && near(next.y, scroll->offset.y, UV_TOLERANCE))
                continue;
            // Stored before the material is looked at, so the scroll goes on while the material is
            // missing or another entity has written it.
            scroll.bypass_change_detection().offset = next;
            // The existence test comes first: it protects the dereference below and leaves a
            // missing material unclaimed.
            if (!materials->get(material.handle.id()) || !seen->first(material.handle.id())) continue;
            // Built from the identity, so this replaces the material's whole transform, including
            // any scale or rotation it had.
            glm::mat3 m(1.0f);
            m[2] = {next.x, next.y, 1.0f};
            materials.bypass_change_detection().get_mut(material.handle.id())->uv_transform = m;
        }
    });
}

// One keyed animation per entity over one material type: each visible
// entity advances its time; the first entity of each material (every entity
// when `dedupe` is off) gets `write(animation, current material, plain
// sampling, writable material)`.
template <class Entities, class Store, class Write>
void animate_keyed_materials(float dt, bool dedupe, Entities& entities, engine::ResMut<Store>& materials,
                             MaterialsSeen& seen, Write&& write) {
    // Starts a new round for this run; without it the materials claimed in the last frame would
    // still count as seen.
    seen.begin(dedupe);
    for (auto [visible, anim, material, looping] : entities) {
        if (!visible.visible) continue;
        auto& a = anim.bypass_change_detection();
        // Must stay ahead of the `seen` test. Entities that share a material but do not write it
        // would otherwise stand still and be out of step when their turn to write comes.
        a.elapsed = advance_elapsed(a.elapsed, dt, anim.is_added(), looping);
        const auto id = material.handle.id();
        if (!seen.first(id)) continue;
        const auto* current = materials->get(id);
        if (!current) continue;
        // The writable material is handed over as a function, so mutable access is taken only if
        // the callback finds a difference and calls it. The third argument is true for looping
        // entities; the standard-material callbacks ignore it and sample plainly.
        write(
            a, *current,
            looping != nullptr, [&]() -> auto& { return *materials.bypass_change_detection().get_mut(id); });
    }
}

void tick_material_color_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::InheritedVisibility&, engine::Mut<MaterialColorAnimation>,
                  const MaterialOf<engine::StandardMaterial>&, Looping>
        entities,
    engine::ResMut<StandardStore> materials, engine::Local<MaterialsSeen> seen) {
    system_probe::profile("material_color_anim", [&] {
        animate_keyed_materials(
            delta_of(*time), dedupe_material_animation_enabled(), entities, materials, *seen,
            [](const MaterialColorAnimation& a, const engine::StandardMaterial& current, bool,
               auto&& writable) {
                const glm::vec4 srgb = animated_color(a, true);
                // The track is sampled as sRGB while the material holds linear colour, so the
                // stored value is converted for the comparison and the new one is converted back
                // for the write.
                if (all_near(srgb_color::linear_to_srgb(current.base_color), srgb, COLOR_TOLERANCE)) return;
                writable().base_color = srgb_color::srgb_to_linear(srgb);
            });
    });
}

void tick_material_texture_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::InheritedVisibility&, engine::Mut<MaterialTextureAnimation>,
                  const MaterialOf<engine::StandardMaterial>&, Looping>
        entities,
    engine::ResMut<StandardStore> materials, engine::Local<MaterialsSeen> seen) {
    system_probe::profile("material_uv_anim", [&] {
        animate_keyed_materials(
            delta_of(*time), dedupe_material_animation_enabled(), entities, materials, *seen,
            [](const MaterialTextureAnimation& a, const engine::StandardMaterial& current, bool,
               auto&& writable) {
                const UvRows rows = texture_animation_rows(a, true);
                const glm::mat3& m = current.uv_transform;
                // glm indexes column first, so m[2][0] and m[2][1] are the translations held in
                // the z of the two rows.
                if (near(m[0][0], rows.row0.x, UV_TOLERANCE) && near(m[1][1], rows.row1.y, UV_TOLERANCE) &&
                    near(m[2][0], rows.row0.z, UV_TOLERANCE) && near(m[2][1], rows.row1.z, UV_TOLERANCE))
                    return;
                writable().uv_transform = uv_matrix(rows);
            });
    });
}

// ---- legacy-effect systems ---------------------------------------------------------------------

using legacy_effect_material::LegacyEffectMaterial;

void tick_legacy_effect_color_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::InheritedVisibility&, engine::Mut<MaterialColorAnimation>,
                  const MaterialOf<LegacyEffectMaterial>&, Looping>
        entities,
    engine::ResMut<EffectStore> materials, engine::Local<MaterialsSeen> seen) {
    system_probe::profile("legacy_effect_color_anim", [&] {
        // Deduplication is fixed on here and in the texture system below; the environment switch
        // reaches only the standard-material systems. The looping state chooses between the plain
        // and the clamped sampler.
        animate_keyed_materials(delta_of(*time), true, entities, materials, *seen,
                                [](const MaterialColorAnimation& a, const LegacyEffectMaterial& current,
                                   bool plain, auto&& writable) {
                                    // The effect's colour is linear as it stands; compared in sRGB like the
                                    // others.
                                    const glm::vec4 linear = animated_color(a, plain);
                                    if (all_near(srgb_color::linear_to_srgb(current.uniform.base_color),
                                                 srgb_color::linear_to_srgb(linear), COLOR_TOLERANCE))
                                        return;
                                    writable().uniform.base_color = linear;
                                });
    });
}

void tick_legacy_effect_texture_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::InheritedVisibility&, engine::Mut<MaterialTextureAnimation>,
                  const MaterialOf<LegacyEffectMaterial>&, Looping>
        entities,
    engine::ResMut<EffectStore> materials, engine::Local<MaterialsSeen> seen) {
    system_probe::profile("legacy_effect_uv_anim", [&] {
        animate_keyed_materials(delta_of(*time), true, entities, materials, *seen,
                                [](const MaterialTextureAnimation& a, const LegacyEffectMaterial& current,
                                   bool plain, auto&& writable) {
                                    const UvRows rows = texture_animation_rows(a, plain);
                                    const glm::vec4 r0 = current.uniform.uv_transform_row0,
                                                    r1 = current.uniform.uv_transform_row1;
                                    bool same = true;
                                    for (int c = 0; c < 3; ++c) {
                                        const glm::vec2 d{rows.row0[c] - r0[c], rows.row1[c] - r1[c]};
                                        // Each column is compared as a two-part vector and must
                                        // have moved by less than 1e-5. A move of 2e-5 gives
                                        // 4e-10, above the limit, and causes a write.
                                        same = same && glm::dot(d, d) < ROW_TOLERANCE_SQ;
                                    }
                                    if (same) return;
                                    auto& u = writable().uniform;
                                    // The fourth component only fills the vec4; it is not part of
                                    // the transform and the comparison above skips it.
                                    u.uv_transform_row0 = {rows.row0, 0.0f};
                                    u.uv_transform_row1 = {rows.row1, 0.0f};
                                });
    });
}

// ---- animated scene materials ---------------------------------------------------------------------

void tick_animated_scene_material_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::InheritedVisibility&, engine::Opt<engine::Mut<MaterialTextureAnimation>>,
                  engine::Opt<engine::Mut<MaterialColorAnimation>>,
                  const MaterialOf<animated_scene_material::AnimatedSceneMaterial>&, Looping>
        entities,
    engine::ResMut<animated_scene_material::AnimatedSceneFrameRegistry> registry,
    engine::Local<MaterialsSeen> seen) {
    system_probe::profile("animated_scene_material_anim", [&] {
        const float dt = delta_of(*time);
        seen->begin(true);
        // Results go into per-material frame slots of the registry, not into the material asset.
        auto& frames = registry.bypass_change_detection();
        for (auto [visible, texture, color, material, looping] : entities) {
            // An entity with neither track is passed over before it can claim the material and
            // keep an animated one from writing.
            if (!visible.visible || (!texture && !color)) continue;
            std::optional<UvRows> rows;
            std::optional<glm::vec4> linear;
            if (texture) {
                auto& t = texture.bypass_change_detection();
                // The texture and colour clocks are separate, and each skips the delta in the
                // frame its own component is added.
                t.elapsed = advance_elapsed(t.elapsed, dt, texture.is_added(), looping);
                rows = texture_animation_rows(t, true);
            }
            if (color) {
                auto& c = color.bypass_change_detection();
                c.elapsed = advance_elapsed(c.elapsed, dt, color.is_added(), looping);
                linear = srgb_color::srgb_to_linear(animated_color(c, true));
            }
            // The first entity to get here supplies the whole frame update. Tracks on later
            // entities with the same material are timed but not stored.
            if (!seen->first(material.handle.id())) continue;
            const auto slot = frames.slot_of(material.handle.id());
            if (!slot) continue;
            auto* frame = frames.frame(*slot);
            if (!frame) continue;
            // A frame part without a track keeps its old value, so a texture-only entity does not
            // reset the colour.
            if (rows) {
                frame->uv_transform_row0 = {rows->row0, 0.0f};
                frame->uv_transform_row1 = {rows->row1, 0.0f};
            }
            if (linear) frame->base_color = *linear;
            // Counted once per updated frame, even when both parts were stored. No comparison
            // precedes it, so a resting animation counts as well.
            frames.count_write();
        }
    });
}

// ---- cards ------------------------------------------------------------------------------------------

void tick_material_scalar_track_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::InheritedVisibility&, engine::Mut<CardMaterialAnimation>,
                  engine::Mut<engine::Transform>, Looping>
        entities) {
    const float dt = delta_of(*time);
    for (auto [visible, card, transform, looping] : entities) {
        if (!visible.visible) continue;
        auto& c = card.bypass_change_detection();
        c.elapsed = advance_elapsed(c.elapsed, dt, card.is_added(), looping);
        // A card's pose belongs to its own entity, so no material record is needed and each
        // visible card is handled.
        const CardPose pose = card_scalar_pose(c, looping != nullptr);
        // Exact equality is enough: a resting track samples the same numbers again, and the
        // transform is then not opened for writing. Translation is left to others.
        if (transform->rotation == pose.rotation && transform->scale == pose.scale) continue;
        auto& t = transform.write();
        t.rotation = pose.rotation;
        t.scale = pose.scale;
    }
}

void tick_authored_effect_card_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&> parents,
    engine::Query<const engine::InheritedVisibility&, engine::Mut<AuthoredEffectCardAnimation>,
                  engine::Mut<engine::Transform>, engine::Opt<const engine::ChildOf&>, Looping>
        entities) {
    const float dt = delta_of(*time);
    const auto camera = cameras.single();
    for (auto [visible, card, transform, parent, looping] : entities) {
        if (!visible.visible) continue;
        auto& c = card.bypass_change_detection();
        c.elapsed = advance_elapsed(c.elapsed, dt, card.is_added(), looping);
        std::optional<glm::vec3> eye;
        // Without a single main camera the eye stays empty, and the card keeps only its spin.
        if (c.face_camera && camera) {
            glm::mat4 parent_matrix(1.0f);
            if (parent)
                if (auto g = parents.get(parent->parent)) parent_matrix = (**g).matrix;
            // The card's translation is relative to its parent, so the camera must be brought into
            // that space before the two are subtracted. With an unrotated parent at (10, 0, 0), a
            // camera at (10, 0, 5) becomes (0, 0, 5). The w of 1 makes the parent's translation
            // count.
            eye = glm::vec3(glm::inverse(parent_matrix) * glm::vec4(glm::vec3((*camera)->matrix[3]), 1.0f));
        }
        const CardPose pose = authored_card_pose(c, looping != nullptr, transform->translation, eye);
        if (transform->rotation == pose.rotation && transform->scale == pose.scale) continue;
        auto& t = transform.write();
        t.rotation = pose.rotation;
        t.scale = pose.scale;
    }
}

void plugin(engine::App& app) {
    // The material stores and the frame registry are set up along with the systems, which take
    // them as parameters.
    app.init_asset<engine::StandardMaterial>();
    app.init_asset<legacy_effect_material::LegacyEffectMaterial>();
    app.init_asset<animated_scene_material::AnimatedSceneMaterial>();
    app.init_resource<animated_scene_material::AnimatedSceneFrameRegistry>();
    app.add_systems(engine::Update, tick_pulsing_uvs, tick_scrolling_uvs, tick_material_color_animations,
                    tick_material_texture_animations, tick_legacy_effect_color_animations,
                    tick_legacy_effect_texture_animations, tick_animated_scene_material_animations,
                    tick_material_scalar_track_animations, tick_authored_effect_card_animations);
}

}  // namespace yeln_client::scrolling_uv
