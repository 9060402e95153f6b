#pragma once
// The drawn segments of a single legacy thing, and the texture, colour and
// alpha rules that its carriers reuse: textures are resolved next to the
// model, decoded once per (path, U code, V code) within one spawn call, and
// each segment gets a legacy effect, animated scene or standard material
// with the material animation its tracks call for.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <glm/glm.hpp>

#include <engine/render/material.hpp>

#include "world_objects/animated_segment_entries.hpp"
#include "world_objects/single_thing_context.hpp"

namespace yeln_client::animated_thing_spawner {

inline constexpr float SINGLE_THING_CUTOFF = 0.02f;

// The decoded model's material value as an explicit blend index (0 means none).
std::optional<std::uint32_t> explicit_blend_index(std::optional<std::uint32_t> material_value);
// The animation's own legacy address codes (stored in its last two record words).
std::pair<std::uint32_t, std::uint32_t> stored_address_codes(const DecodedThingMaterialAnimation& animation);
// (U, V): wrap without an animation; the stored codes without UV tracks; else
// wrap or clamp by the repeat bits.
std::pair<std::uint32_t, std::uint32_t> segment_address_codes(const std::optional<DecodedThingMaterialAnimation>& a);

// The image of `path` with those codes from the call's cache, decoding it on a miss.
std::optional<engine::Handle<engine::Image>> single_thing_texture(SingleThingContext& ctx, const std::string& path,
                                                                  std::uint32_t u, std::uint32_t v);
// The resolved texture path of a name next to the model; none when no candidate exists.
std::optional<std::string> single_thing_texture_path(const SingleThingContext& ctx,
                                                     const std::optional<std::string>& texture_name);
// "Some(\"path\")" or "None", as the warnings print a path.
std::string optional_path_text(const std::optional<std::string>& path);

// The linear base colour: white without an animation, else the colour track
// at time 0 or the default colour (linear for effects, sRGB otherwise).
glm::vec4 single_thing_base_color(const std::optional<DecodedThingMaterialAnimation>& animation, bool effect);
// The explicit blend index below 5 decides; otherwise additive when `animated`, else masked.
engine::AlphaMode single_thing_alpha_mode(std::optional<std::uint32_t> blend, bool animated);

// The unlit standard material of a segment, carrier or particle layer (no face
// culling, mask cutoff 0.02, the legacy depth bias).
engine::StandardMaterial single_thing_standard_material(glm::vec4 linear_color, engine::Handle<engine::Image> texture,
                                                        engine::AlphaMode alpha, bool fog, float depth_bias);
// The legacy effect material of a segment or carrier (colour linear).
legacy_effect_material::LegacyEffectMaterial single_thing_effect_material(engine::Handle<engine::Image> texture,
                                                                          glm::vec4 linear_color,
                                                                          engine::AlphaMode alpha,
                                                                          std::optional<std::uint32_t> blend);

// Spawns every drawable segment; returns how many were spawned.
std::size_t spawn_single_thing_segments(SingleThingContext& ctx, std::span<const SegmentEntry> entries);

}  // namespace yeln_client::animated_thing_spawner
