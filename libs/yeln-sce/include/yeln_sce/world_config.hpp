/*
 * Declares the lookup that picks a scene's world frame from its path and raw bytes, returning a
 * message instead of a frame when it fails.
 */
#pragma once
// Which world frame a scene uses.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::world_config {

inline constexpr std::string_view WIDE_SCENE_STEM = "90060";

std::expected<SceneWorldConfig, std::string> resolve_scene_world_config(std::string_view scene_path,
                                                                        std::span<const std::uint8_t> sce);

}  // namespace yeln_sce::world_config
