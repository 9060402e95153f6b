#pragma once
// Replaces `BINDING(group, binding)` in composed GLSL: for GL with the binding
// point a pipeline assigned to that bind-group entry, for Vulkan with the
// descriptor set and binding themselves. The shared form lets one source serve
// both back ends.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine::gpu::gl {

using BindingLookup = std::function<std::optional<std::uint32_t>(std::uint32_t group, std::uint32_t binding)>;
// The text that stands in for one use; none when the pair is not bound.
using BindingFormat = std::function<std::optional<std::string>(std::uint32_t group, std::uint32_t binding)>;

// Arguments are integer literals or defs with integer values. The error
// text names the offending use.
std::expected<std::string, std::string> rewrite_bindings(std::string_view text,
                                                         const std::map<std::string, std::string>& defs,
                                                         const BindingLookup& lookup);

std::expected<std::string, std::string> rewrite_binding_macros(std::string_view text,
                                                               const std::map<std::string, std::string>& defs,
                                                               const BindingFormat& format);

}  // namespace engine::gpu::gl
