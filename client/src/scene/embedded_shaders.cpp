/*
 * Loads the embedded shader table once per process and serves the sources by module name.
 * register_shaders() must come before scene_point_light_module() and shader_source(), which abort
 * while the sources are unset; shader_table() works without it.
 */
#include "scene/embedded_shaders.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "scene/embedded_files.hpp"

namespace yeln_client::embedded_assets {

namespace {

constexpr std::array<EmbeddedShader, 1> SHADERS{{
    {"scene_point_light.glsl", "yeln::scene_point_light"},
}};

std::once_flag registered;
std::optional<EmbeddedShaderModules> modules;  // written once under `registered`

[[noreturn]] void not_registered() {
    std::fputs("embedded_assets::register_shaders() was not called\n", stderr);
    std::abort();
}

}  // namespace

std::span<const EmbeddedShader> shader_table() { return SHADERS; }

void register_shaders(engine::App& app) {
    std::call_once(registered, [] {
        EmbeddedShaderModules out;
        for (const auto& shader : SHADERS) {
            const auto bytes = embedded_files::embedded_file(shader.file_name);
            if (!bytes) {
                std::fputs("embedded shader missing from the build\n", stderr);
                std::abort();
            }
            out.modules.emplace_back(std::string(shader.module_name),
                                     std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        }
        // Assigned only after the whole table has loaded, so a filled optional means every entry
        // is present.
        modules = std::move(out);
    });
    // Stands outside the once block so that a second App also receives the resource, although the
    // files are read just once.
    app.insert_resource(*modules);
}

std::string_view scene_point_light_module() {
    if (!modules) not_registered();
    // Relies on the point-light entry staying first in SHADERS.
    return SHADERS[0].module_name;
}

// The reference points into `modules`, which is not reassigned after registration, so callers may
// keep it.
const std::string& shader_source(std::string_view module_name) {
    if (!modules) not_registered();
    for (const auto& [name, source] : modules->modules)
        if (name == module_name) return source;
    not_registered();
}

}  // namespace yeln_client::embedded_assets
