#pragma once
// Material animations of legacy models: textures that scroll, pulse and
// follow keyed UV transforms, colours and alpha that follow keyed tracks, and
// effect cards that spin and scale. Components carry the animation on an
// entity; nine systems advance them every frame and write the result into
// the entity's material (engine standard material, legacy effect material,
// or the frame of an animated scene material) or into its transform (cards).
//
// Shared rules: only entities visible in the hierarchy advance; keyed tracks
// are sampled in legacy ticks (4800 a second); a LoopingMaterialAnimation
// with a positive finite period wraps the accumulated time; a material is
// written only when the new value differs beyond the system's tolerance, and
// a material shared by several entities follows the first of them in a frame.

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>
#include <engine/ecs/query.hpp>
#include <engine/ecs/system_param.hpp>
#include <engine/render/material.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_thing/types.hpp>

#include "scene/animated_scene_material.hpp"
#include "scene/legacy_effect_material.hpp"
#include "scene/scene_markers.hpp"

namespace yeln_client::scrolling_uv {

using yeln_thing::types::DecodedThingMaterialAnimation;
using yeln_thing::types::MaterialTrack1D;
using yeln_thing::types::MaterialTrack2D;
using yeln_thing::types::MaterialTrack4D;

inline constexpr float TICKS_PER_SECOND = 4800.0f;

// ---- components -----------------------------------------------------------------

struct ScrollingUv {
    glm::vec2 rate{0.0f};    // UV units per second
    glm::vec2 offset{0.0f};  // each component in [0, 1)
};

struct PulsingUv {
    float frequency = 0.0f;  // pulses per second
    float min_scale = 1.0f;
    float elapsed = 0.0f;
};

struct MaterialColorAnimation {
    MaterialTrack4D track;  // red, green, blue, alpha per key
    float min_alpha = 0.0f;
    float alpha_scale = 1.0f;
    float color_scale = 1.0f;
    float elapsed = 0.0f;
};

struct MaterialTextureAnimation {
    DecodedThingMaterialAnimation animation;
    float elapsed = 0.0f;
};

struct CardMaterialAnimation {
    std::optional<MaterialTrack1D> rotation_track;
    std::optional<MaterialTrack2D> scale_track;
    float elapsed = 0.0f;
};

struct AuthoredEffectCardAnimation {
    std::optional<MaterialTrack1D> rotation_track;
    std::optional<MaterialTrack2D> scale_track;
    glm::vec3 axis{0.0f, 0.0f, 1.0f};  // spin axis in the card's local space
    glm::vec3 rest_scale{1.0f};
    float elapsed = 0.0f;
    bool face_camera = false;
};

struct LoopingMaterialAnimation {
    float period = 0.0f;  // seconds
};

// ---- the rules ----------------------------------------------------------------------

// frac(frac(x) + 1): a value in [0, 1), also for negative x.
float wrap_unit(float x);
// The time after one frame: `delta` added (0 on the component's first run),
// then wrapped by a positive finite looping period.
float advance_elapsed(float elapsed, float delta, bool first_run, const LoopingMaterialAnimation* looping);

// The sawtooth UV scale: 1 falling towards `min_scale`, restarting every 1/frequency seconds.
float pulse_scale(const PulsingUv& pulse);
// The texture zoomed by `scale` about its centre.
glm::mat3 pulse_uv_transform(float scale);
// The offset after `delta` seconds, each component wrapped into [0, 1).
glm::vec2 advance_scroll(glm::vec2 offset, glm::vec2 rate, float delta);

// (r, g, b) × colour scale and max(min alpha, a) × alpha scale (at most 1;
// NaN gives the minimum) at `elapsed`; plain (looping) or clamped sampling.
glm::vec4 animated_color(const MaterialColorAnimation& animation, bool plain);
// The keyed UV transform at `elapsed` as rows (m00, m01, m02) and (m10, m11, m12).
struct UvRows {
    glm::vec3 row0{1.0f, 0.0f, 0.0f};
    glm::vec3 row1{0.0f, 1.0f, 0.0f};
};
UvRows texture_animation_rows(const MaterialTextureAnimation& animation, bool plain);
// The standard material's transform of those rows.
glm::mat3 uv_matrix(const UvRows& rows);

struct CardPose {
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};
// A card turning about +y by its rotation track, scaled 1.15 / max(s, 0.0001) across.
CardPose card_scalar_pose(const CardMaterialAnimation& card, bool plain);
// An authored card's spin about its axis and uniform scale; facing the
// camera when `camera_in_parent` (the camera in the card's parent space) is given.
CardPose authored_card_pose(const AuthoredEffectCardAnimation& card, bool plain, glm::vec3 local_translation,
                            const std::optional<glm::vec3>& camera_in_parent);

// YELN_DEDUP_MATERIAL_ANIM, read once: off only for "0", "no", "NO", "off", "OFF", "false", "FALSE"
// (trimmed).
bool dedupe_material_animation_enabled();
bool dedupe_from_switch(std::optional<std::string_view> value);

// The materials already animated this frame, kept by each system: a frame
// stamp per asset slot, so the check allocates nothing once the slots exist.
class MaterialsSeen {
  public:
    // Starts a frame; with `dedupe` off every entity writes in turn.
    void begin(bool dedupe) {
        ++frame_;
        dedupe_ = dedupe;
        others_.clear();
    }
    // True for the first entity of a material this frame (for every one without dedupe).
    template <class T>
    bool first(engine::AssetId<T> id) {
        bool fresh = true;
        if (const auto index = id.index()) {
            if (index->index >= stamps_.size()) stamps_.resize(std::size_t{index->index} + 1, 0);
            fresh = stamps_[index->index] != frame_;
            stamps_[index->index] = frame_;
        } else if (const auto uuid = id.uuid()) {
            fresh = others_.insert({uuid->high, uuid->low}).second;
        }
        return fresh || !dedupe_;
    }

  private:
    std::vector<std::uint64_t> stamps_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> others_;
    std::uint64_t frame_ = 0;
    bool dedupe_ = true;
};

// ---- systems ----------------------------------------------------------------------------

using StandardStore = engine::Assets<engine::StandardMaterial>;
using EffectStore = engine::Assets<legacy_effect_material::LegacyEffectMaterial>;
using AnimatedStore = animated_scene_material::MaterialStore;
template <class M>
using MaterialOf = engine::MeshMaterial3d<M>;
using Looping = engine::Opt<const LoopingMaterialAnimation&>;

void tick_pulsing_uvs(engine::Res<engine::Time<>> time,
                      engine::Query<const engine::InheritedVisibility&, engine::Mut<PulsingUv>,
                                    const MaterialOf<engine::StandardMaterial>&>
                          entities,
                      engine::ResMut<StandardStore> materials, engine::Local<MaterialsSeen> seen);
void tick_scrolling_uvs(engine::Res<engine::Time<>> time,
                        engine::Query<const engine::InheritedVisibility&, engine::Mut<ScrollingUv>,
                                      const MaterialOf<engine::StandardMaterial>&>
                            entities,
                        engine::ResMut<StandardStore> materials, engine::Local<MaterialsSeen> seen);
void tick_material_color_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::InheritedVisibility&, engine::Mut<MaterialColorAnimation>,
                  const MaterialOf<engine::StandardMaterial>&, Looping>
        entities,
    engine::ResMut<StandardStore> materials, engine::Local<MaterialsSeen> seen);
void tick_material_texture_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::InheritedVisibility&, engine::Mut<MaterialTextureAnimation>,
                  const MaterialOf<engine::StandardMaterial>&, Looping>
        entities,
    engine::ResMut<StandardStore> materials, engine::Local<MaterialsSeen> seen);
void tick_legacy_effect_color_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::InheritedVisibility&, engine::Mut<MaterialColorAnimation>,
                  const MaterialOf<legacy_effect_material::LegacyEffectMaterial>&, Looping>
        entities,
    engine::ResMut<EffectStore> materials, engine::Local<MaterialsSeen> seen);
void tick_legacy_effect_texture_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::InheritedVisibility&, engine::Mut<MaterialTextureAnimation>,
                  const MaterialOf<legacy_effect_material::LegacyEffectMaterial>&, Looping>
        entities,
    engine::ResMut<EffectStore> materials, engine::Local<MaterialsSeen> seen);
void tick_animated_scene_material_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::InheritedVisibility&, engine::Opt<engine::Mut<MaterialTextureAnimation>>,
                  engine::Opt<engine::Mut<MaterialColorAnimation>>,
                  const MaterialOf<animated_scene_material::AnimatedSceneMaterial>&, Looping>
        entities,
    engine::ResMut<animated_scene_material::AnimatedSceneFrameRegistry> registry,
    engine::Local<MaterialsSeen> seen);
void tick_material_scalar_track_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::InheritedVisibility&, engine::Mut<CardMaterialAnimation>,
                  engine::Mut<engine::Transform>, Looping>
        entities);
void tick_authored_effect_card_animations(
    engine::Res<engine::Time<>> time,
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&> parents,
    engine::Query<const engine::InheritedVisibility&, engine::Mut<AuthoredEffectCardAnimation>,
                  engine::Mut<engine::Transform>, engine::Opt<const engine::ChildOf&>, Looping>
        entities);

// The nine systems in the update schedule.
void plugin(engine::App& app);

}  // namespace yeln_client::scrolling_uv
