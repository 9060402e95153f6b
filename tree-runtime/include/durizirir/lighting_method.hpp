#pragma once

#include <cstdint>

namespace durizirir {

// How a geometry kind is lit, as files and callers store it (any other value
// is stored and handed back unchanged): the caller lights it from its normals,
// or the runtime bakes colours into it.
using ELightingMethod = std::int32_t;
inline constexpr ELightingMethod LIGHT_DYNAMIC = 0;
inline constexpr ELightingMethod LIGHT_STATIC = 1;
// The style of the baked lighting, kept for the lighting engine.
using EStaticLightingStyle = std::int32_t;

}  // namespace durizirir
