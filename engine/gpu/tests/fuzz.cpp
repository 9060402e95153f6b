// Shader text and back-end settings from arbitrary bytes: modules are
// separated by 0x01; module "m0" is the entry.

#include "engine/gpu/backend.hpp"
#include "engine/gpu/shader_composer.hpp"
#include "gl/binding_rewrite.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A null pointer is paired with length 0, which string_view accepts, so an empty run still
    // reaches the parsers.
    const std::string_view input(reinterpret_cast<const char*>(data), data ? size : 0);
    (void)engine::gpu::parse_backend_list(input);

    engine::gpu::ShaderComposer composer;
    std::size_t index = 0, pos = 0;
    // The bound is inclusive so that empty input still adds an empty "m0" and a trailing separator
    // adds an empty last module. The last piece sets pos to size + 1, which ends the loop.
    while (pos <= input.size()) {
        std::size_t end = input.find('\x01', pos);
        if (end == std::string_view::npos) end = input.size();
        (void)composer.add_module("m" + std::to_string(index++), std::string(input.substr(pos, end - pos)));
        pos = end + 1;
    }
    auto composed = composer.compose("m0", {{"A", ""}, {"GROUP", "1"}});
    if (composed) {
        (void)engine::gpu::map_compiler_log(composed->text, composed->modules);
        (void)engine::gpu::gl::rewrite_bindings(composed->text, composed->defs,
                                                [](std::uint32_t g, std::uint32_t b) -> std::optional<std::uint32_t> {
                                                    // Gives each accepted pair its own slot from 0 to
                                                    // 127: group 1, binding 2 becomes 34. Larger numbers
                                                    // return nullopt, so the rewriter's refusal path
                                                    // runs too.
                                                    if (g < 4 && b < 32) return g * 32 + b;
                                                    return std::nullopt;
                                                });
    }
    return 0;
}
