#pragma once
// Replaces `BINDING(group, binding)` in composed GLSL with the GL binding
// point a pipeline assigned to that bind-group entry.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine::gpu::gl {

using BindingLookup = std::function<std::optional<std::uint32_t>(std::uint32_t group, std::uint32_t binding)>;

// Arguments are integer literals or defs with integer values. The error
// text names the offending use.
std::expected<std::string, std::string> rewrite_bindings(std::string_view text,
                                                         const std::map<std::string, std::string>& defs,
                                                         const BindingLookup& lookup);

}  // namespace engine::gpu::gl
