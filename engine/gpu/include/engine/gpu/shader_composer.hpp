#pragma once
// Composes GLSL 4.50 shaders from named modules: `#import name` pulls a module
// in once, `#define`, `#undef`, `#ifdef`, `#ifndef`, `#else` and `#endif` are
// evaluated over the shader defs. The output carries `#line` markers whose
// source numbers index `ComposedShader::modules`, so compiler messages can
// be mapped back to a module and line.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine::gpu {

enum class ComposeErrorKind { InvalidName, MissingModule, ImportCycle, ImportTooDeep, BadDirective, UnbalancedConditional };

struct ComposeError {
    ComposeErrorKind kind;
    std::string module;
    std::uint32_t line = 0;  // 1-based; 0 when no line applies
    std::string detail;
    // "module:line: detail" (or "module: detail" without a line).
    std::string message() const;
};

// A def without a value only answers `#ifdef`; a def with a value is also
// emitted as `#define NAME value` for the GLSL compiler.
struct ShaderDef {
    std::string name;
    std::string value;
};

struct ComposedShader {
    std::string text;
    std::vector<std::string> modules;             // source-string number -> module name
    std::map<std::string, std::string> defs;      // defs in force at the end of composition
};

inline constexpr std::uint32_t MAX_IMPORT_DEPTH = 64;

class ShaderComposer {
public:
    // Adds or replaces a module. Names are identifiers joined by "::".
    std::expected<void, ComposeError> add_module(std::string_view name, std::string source);
    bool has_module(std::string_view name) const;

    std::expected<ComposedShader, ComposeError> compose(std::string_view entry,
                                                        const std::vector<ShaderDef>& defs = {}) const;

private:
    std::map<std::string, std::string, std::less<>> modules_;
};

bool is_valid_module_name(std::string_view name);

// Rewrites "S:L(C): ..." prefixes of a GLSL info log into "module:L(C): ...".
std::string map_compiler_log(std::string_view log, const std::vector<std::string>& modules);

}  // namespace engine::gpu
