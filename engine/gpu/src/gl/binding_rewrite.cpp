/*
 * Scans shader text for uses of `BINDING(group, binding)` and copies everything else through
 * unchanged. Both arguments are resolved to integers, through the shader defs when they are names,
 * and a callback supplies the replacement text for the pair. rewrite_bindings takes a callback
 * that gives a number and wraps it, so both entry points share one scanner. The first use that
 * cannot be parsed, resolved or matched ends the rewrite with an error, and no partial text is
 * returned.
 */
#include "gl/binding_rewrite.hpp"

#include "engine/core/text.hpp"

#include <fmt/format.h>

namespace engine::gpu::gl {

namespace {
constexpr std::string_view MACRO = "BINDING";

bool is_ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::optional<std::uint32_t> resolve(std::string_view arg, const std::map<std::string, std::string>& defs,
                                     int depth = 0) {
    arg = text::trim_ascii(arg);
    // A literal is tried before the defs are searched, so a chain such as A -> B -> 3 ends here
    // with 3.
    if (auto n = text::parse_int<std::uint32_t>(arg)) return n;
    if (depth > 8) return std::nullopt;  // defs naming defs: bounded
    auto it = defs.find(std::string(arg));
    if (it == defs.end() || it->second.empty()) return std::nullopt;
    return resolve(it->second, defs, depth + 1);
}
}  // namespace

std::expected<std::string, std::string> rewrite_bindings(std::string_view text,
                                                         const std::map<std::string, std::string>& defs,
                                                         const BindingLookup& lookup) {
    return rewrite_binding_macros(text, defs, [&lookup](std::uint32_t group, std::uint32_t binding) {
        const auto unit = lookup(group, binding);
        return unit ? std::optional<std::string>(std::to_string(*unit)) : std::nullopt;
    });
}

std::expected<std::string, std::string> rewrite_binding_macros(std::string_view text,
                                                               const std::map<std::string, std::string>& defs,
                                                               const BindingFormat& format) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        std::size_t at = text.find(MACRO, pos);
        if (at == std::string_view::npos) break;
        const std::size_t after = at + MACRO.size();
        const bool word_start = at == 0 || !is_ident_char(text[at - 1]);
        std::size_t open = after;
        while (open < text.size() && (text[open] == ' ' || text[open] == '\t')) ++open;
        // Only a whole word followed by `(` counts: `MY_BINDING(0, 1)` and `BINDINGS(0, 1)` are
        // copied as they are, and the search goes on just after the match.
        if (!word_start || open >= text.size() || text[open] != '(') {
            out.append(text.substr(pos, after - pos));
            pos = after;
            continue;
        }
        const std::size_t close = text.find(')', open);
        const std::size_t comma = text.find(',', open);
        // The comma must come before the first `)`, so a one-argument use is refused even if a
        // comma follows later in the text. An argument cannot itself contain parentheses.
        if (close == std::string_view::npos || comma == std::string_view::npos || comma > close)
            return std::unexpected(std::string("`BINDING(` needs two arguments and a closing parenthesis"));
        const std::string_view group_arg = text.substr(open + 1, comma - open - 1);
        const std::string_view binding_arg = text.substr(comma + 1, close - comma - 1);
        const auto group = resolve(group_arg, defs);
        const auto binding = resolve(binding_arg, defs);
        if (!group || !binding)
            return std::unexpected(fmt::format("`BINDING({},{})` needs integers or shader defs with integer values",
                                               group_arg, binding_arg));
        const auto unit = format(*group, *binding);
        if (!unit)
            return std::unexpected(fmt::format(
                "binding ({}, {}) is not a buffer or texture entry of the pipeline's bind-group layouts", *group,
                *binding));
        out.append(text.substr(pos, at - pos));
        out += *unit;
        pos = close + 1;
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace engine::gpu::gl
