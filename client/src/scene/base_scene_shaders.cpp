/*
 * Turns GLSL files embedded in the program into named source modules for the scene materials. The
 * module lists are built on each call and get their text through shader_source(), so one absent
 * file stops the program before a list is returned.
 */
#include "scene/base_scene_shaders.hpp"

#include "platform/panic.hpp"
#include "scene/embedded_files.hpp"

namespace yeln_client::base_scene_shaders {

std::string shader_source(std::string_view file) {
    const auto bytes = embedded_files::embedded_file(file);
    if (!bytes) panic::panic("embedded shader is missing from the build");
    // The size is passed explicitly because the embedded bytes are a span with no promised
    // terminating zero.
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

std::vector<std::pair<std::string, std::string>> shared_modules() {
    return {
        {std::string(POINT_LIGHT_MODULE), shader_source("scene_point_light.glsl")},
        {std::string(FOG_MODULE), shader_source("scene_fog.glsl")},
        {std::string(LIGHTING_MODULE), shader_source("scene_material_lighting.glsl")},
        {std::string(COLOR_TEXTURE_MODULE), shader_source("scene_color_texture.glsl")},
    };
}

std::vector<std::pair<std::string, std::string>> scene_modules(std::string_view own_module, std::string_view own_file) {
    auto modules = shared_modules();
    modules.emplace_back(std::string(own_module), shader_source(own_file));
    return modules;
}

}  // namespace yeln_client::base_scene_shaders
