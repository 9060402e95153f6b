#pragma once
// The backdrop of a camera (sky domes): a material whose properties carry
// this shader def is drawn after the camera's opaque items and before its
// transparent ones, at the far plane and without writing depth, so the pixels
// the scene covers are never shaded for it. Backdrop items keep their own
// order: opaque ones first, then the blended ones far to near.

#include <string_view>

namespace engine {

inline constexpr std::string_view BACKDROP_SHADER_DEF = "BACKDROP";

}  // namespace engine
