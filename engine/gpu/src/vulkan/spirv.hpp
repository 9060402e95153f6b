#pragma once
// The shared GLSL compiled to SPIR-V for the Vulkan back end. Bind groups map
// to descriptor sets directly: `BINDING(group, binding)` becomes set `group`,
// binding `binding`, so one source serves GL and Vulkan.

#include "engine/gpu/shader_composer.hpp"
#include "engine/gpu/types.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::gpu::vulkan {

using Spirv = std::vector<std::uint32_t>;

// The composed GLSL as Vulkan's GLSL dialect reads it.
std::expected<std::string, std::string> vulkan_glsl(const ComposedShader& source);

// Compiles for Vulkan 1.2. Errors name the shader and map lines back to modules.
GpuResult<Spirv> compile_spirv(ShaderStage stage, const ComposedShader& source, std::string_view label);

// Compiled modules by shader key (the stage and the composed text, which holds
// every module and def in force), so a shader shared by many pipelines is
// compiled once per run.
class SpirvCache {
public:
    GpuResult<std::shared_ptr<const Spirv>> get(ShaderStage stage, const ComposedShader& source,
                                                std::string_view label);
    std::size_t compiled_count() const { return compiled_; }

private:
    std::unordered_map<std::string, std::shared_ptr<const Spirv>> modules_;
    std::size_t compiled_ = 0;
};

}  // namespace engine::gpu::vulkan
