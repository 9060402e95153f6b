/*
 * Turns environment variables and values already read into booleans. Words are compared exactly,
 * so case matters, and `flag` only fetches the variable, leaving the decision to `flag_value`.
 */
#include "core/env_switch.hpp"

#include <algorithm>
#include <array>

#include "engine/core/env.hpp"
#include "engine/core/text.hpp"

namespace yeln_client::env_switch {

bool switch_on(std::string_view name) { return engine::env::switch_on(name, false); }

bool switch_in(const std::optional<std::string>& value, bool trim, std::initializer_list<std::string_view> words) {
    if (!value) return false;
    const std::string_view v = trim ? engine::text::trim(*value) : std::string_view(*value);
    return std::ranges::find(words, v) != words.end();
}

bool flag_value(std::optional<std::string_view> value, bool default_value) {
    if (!value) return default_value;
    const std::string_view v = engine::text::trim(*value);
    // Spellings in neither list, such as "True" or an empty value, fall through to the default,
    // even when that is true.
    static constexpr std::array<std::string_view, 7> on{"1", "on", "ON", "yes", "YES", "true", "TRUE"};
    static constexpr std::array<std::string_view, 7> off{"0", "no", "NO", "off", "OFF", "false", "FALSE"};
    if (std::ranges::find(on, v) != on.end()) return true;
    if (std::ranges::find(off, v) != off.end()) return false;
    return default_value;
}

bool flag(std::string_view name, bool default_value) {
    const auto value = engine::env::var(name);
    // The view points into `value`, which outlives the call; only a bool leaves the function.
    return flag_value(value ? std::optional<std::string_view>(*value) : std::nullopt, default_value);
}

}  // namespace yeln_client::env_switch
