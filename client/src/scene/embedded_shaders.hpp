#pragma once
// The program's GLSL shader modules, compiled into the executable and handed
// to the materials by module name; nothing is read from disk.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <engine/app/app.hpp>

namespace yeln_client::embedded_assets {

struct EmbeddedShader {
    std::string_view file_name;    // the asset's name, also its embedded file name
    std::string_view module_name;  // what materials #import or name
};

// In registration order.
std::span<const EmbeddedShader> shader_table();

// Every registered module as (name, GLSL source), for a material's modules.
struct EmbeddedShaderModules {
    std::vector<std::pair<std::string, std::string>> modules;
};

// Inserts the modules once; a second call keeps the first registration.
void register_shaders(engine::App& app);

// The point-light grid function every scene material imports.
// Stops the program when register_shaders has not run.
std::string_view scene_point_light_module();
// The source of a registered module; stops the program before registration.
const std::string& shader_source(std::string_view module_name);

}  // namespace yeln_client::embedded_assets
