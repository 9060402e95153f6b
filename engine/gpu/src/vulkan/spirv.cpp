/*
 * Turns composed GLSL into SPIR-V words for Vulkan 1.2. The source is first rewritten to Vulkan's
 * binding syntax and vertex index name, then compiled by one shared shaderc compiler, and the
 * cache in front keeps successful results by stage and text. Errors from any step come back as
 * shader compile errors, with log positions mapped to the source modules.
 */
#include "vulkan/spirv.hpp"

#include "gl/binding_rewrite.hpp"

#include <fmt/format.h>
#include <shaderc/shaderc.h>

#include <cstring>
#include <memory>

namespace engine::gpu::vulkan {

namespace {
bool is_ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Renames whole identifiers only (`gl_VertexIDs` stays).
std::string rename_identifier(std::string text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        const std::size_t end = pos + from.size();
        // Both neighbours must be non-identifier characters or the ends of the text. In
        // `gl_VertexIDs` the `s` after the match makes it part of a longer name, so it is left
        // alone.
        const bool whole = (pos == 0 || !is_ident_char(text[pos - 1])) && (end >= text.size() || !is_ident_char(text[end]));
        if (whole) {
            text.replace(pos, from.size(), to);
            // Continues after the inserted text, so a replacement is never searched again.
            pos += to.size();
        } else {
            pos = end;
        }
    }
    return text;
}

// This and the next two deleters hand shaderc's C objects to unique_ptr, so every early return in
// the compile step releases them.
struct CompilerDeleter {
    void operator()(shaderc_compiler* c) const { shaderc_compiler_release(c); }
};
struct OptionsDeleter {
    void operator()(shaderc_compile_options* o) const { shaderc_compile_options_release(o); }
};
struct ResultDeleter {
    void operator()(shaderc_compilation_result* r) const { shaderc_result_release(r); }
};

// One compiler for the process: making one costs more than a small shader.
shaderc_compiler* compiler() {
    static std::unique_ptr<shaderc_compiler, CompilerDeleter> instance(shaderc_compiler_initialize());
    return instance.get();
}
}  // namespace

std::expected<std::string, std::string> vulkan_glsl(const ComposedShader& source) {
    // `layout(binding = BINDING(g, b))` reads `layout(binding = b, set = g)`.
    auto text = gl::rewrite_binding_macros(source.text, source.defs, [](std::uint32_t group, std::uint32_t binding) {
        // The returned text stands in for the macro inside the existing `binding =`, so BINDING(1,
        // 3) becomes `3, set = 1`.
        return std::optional<std::string>(fmt::format("{}, set = {}", binding, group));
    });
    if (!text) return text;
    // Same meaning: both count from the draw's first vertex and base vertex.
    return rename_identifier(std::move(*text), "gl_VertexID", "gl_VertexIndex");
}

GpuResult<Spirv> compile_spirv(ShaderStage stage, const ComposedShader& source, std::string_view label) {
    auto text = vulkan_glsl(source);
    if (!text) return std::unexpected(GpuError{GpuErrorKind::ShaderCompile, fmt::format("shader `{}`: {}", label, text.error())});
    shaderc_compiler* c = compiler();
    std::unique_ptr<shaderc_compile_options, OptionsDeleter> options(shaderc_compile_options_initialize());
    if (!c || !options) return std::unexpected(GpuError{GpuErrorKind::ShaderCompile, "the SPIR-V compiler cannot start"});
    shaderc_compile_options_set_target_env(options.get(), shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_2);
    shaderc_compile_options_set_source_language(options.get(), shaderc_source_language_glsl);
    shaderc_compile_options_set_optimization_level(options.get(), shaderc_optimization_level_performance);
    // Every stage other than Vertex compiles as a fragment shader; the cache key splits the stages
    // the same way.
    const shaderc_shader_kind kind =
        stage == ShaderStage::Vertex ? shaderc_glsl_vertex_shader : shaderc_glsl_fragment_shader;
    // shaderc wants a null-terminated name, which a string_view does not promise, hence the copy.
    const std::string name(label.empty() ? std::string_view("shader") : label);
    std::unique_ptr<shaderc_compilation_result, ResultDeleter> result(
        shaderc_compile_into_spv(c, text->data(), text->size(), kind, name.c_str(), "main", options.get()));
    if (!result) return std::unexpected(GpuError{GpuErrorKind::ShaderCompile, fmt::format("shader `{}` does not compile", label)});
    if (shaderc_result_get_compilation_status(result.get()) != shaderc_compilation_status_success) {
        // `#line` markers give source-string numbers, which the log names
        // as "N:line:"; map them to modules as the GL log is mapped.
        const std::string log = map_compiler_log(shaderc_result_get_error_message(result.get()), source.modules);
        return std::unexpected(
            GpuError{GpuErrorKind::ShaderCompile, fmt::format("shader `{}` does not compile:\n{}", label, log)});
    }
    const std::size_t bytes = shaderc_result_get_length(result.get());
    // The length is in bytes while SPIR-V is a stream of 32-bit words, so 1024 bytes give 256
    // words. They are copied out because the result object frees its bytes on return.
    Spirv words(bytes / sizeof(std::uint32_t));
    std::memcpy(words.data(), shaderc_result_get_bytes(result.get()), words.size() * sizeof(std::uint32_t));
    return words;
}

// The label is not part of the key: it serves only error messages, so equal sources under
// different labels share one module.
GpuResult<std::shared_ptr<const Spirv>> SpirvCache::get(ShaderStage stage, const ComposedShader& source,
                                                        std::string_view label) {
    std::string key;
    // The two extra characters are the stage letter and the newline, which keep a vertex and a
    // fragment shader with the same text apart.
    key.reserve(source.text.size() + 2);
    key += stage == ShaderStage::Vertex ? 'v' : 'f';
    key += '\n';
    key += source.text;
    if (auto it = modules_.find(key); it != modules_.end()) return it->second;
    auto words = compile_spirv(stage, source, label);
    // Failures are not stored, so asking again compiles again and reports under the label of that
    // call.
    if (!words) return std::unexpected(words.error());
    // Counts successful compiles only; cache hits have already returned above.
    ++compiled_;
    auto shared = std::make_shared<const Spirv>(std::move(*words));
    // The map and the caller share ownership of the words. The key is moved here, so it must not
    // be read afterwards.
    modules_.emplace(std::move(key), shared);
    return shared;
}

}  // namespace engine::gpu::vulkan
