#pragma once
// The base scene materials' GLSL modules (terrain, water, scene mesh),
// compiled into the program from assets/shaders/ and looked up by file name.
// The point-light module is the registry's own file, so every scene material
// lights by one function.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yeln_client::base_scene_shaders {

inline constexpr std::string_view POINT_LIGHT_MODULE = "yeln::scene_point_light";
inline constexpr std::string_view FOG_MODULE = "yeln::scene_fog";
inline constexpr std::string_view LIGHTING_MODULE = "yeln::scene_material_lighting";
inline constexpr std::string_view COLOR_TEXTURE_MODULE = "yeln::scene_color_texture";
// The legacy effect colour the effect and animated scene materials share.
inline constexpr std::string_view LEGACY_EFFECT_COLOR_MODULE = "yeln::legacy_effect_color";

// The text of an embedded shader file; stops the program when it is missing
// (the files are fixed at build time).
std::string shader_source(std::string_view file);

// The shared modules every scene material brings with its own, as
// (module name, source) pairs.
std::vector<std::pair<std::string, std::string>> shared_modules();
// The shared modules followed by the material's own.
std::vector<std::pair<std::string, std::string>> scene_modules(std::string_view own_module, std::string_view own_file);

}  // namespace yeln_client::base_scene_shaders
