#pragma once
// Environment switches of the animation runtime. Each is read once per
// process by its owner; these helpers only interpret a value.

#include <array>
#include <span>
#include <optional>
#include <string>
#include <string_view>

namespace yeln_client::anim_switches {

// The variable's value, or none when it is unset.
std::optional<std::string> env_value(const char* name);

// Default on: off only when the trimmed value is exactly one of `off_words`.
bool default_on(const std::optional<std::string>& value, std::span<const std::string_view> off_words);
// Default off: on only for the trimmed values "1", "on", "yes", "true".
bool default_off(const std::optional<std::string>& value);

// The two spellings of "off" the runtime uses.
inline constexpr std::array<std::string_view, 4> OFF_LOWER = {"0", "no", "off", "false"};
inline constexpr std::array<std::string_view, 7> OFF_ANY_CASE = {"0",  "no",    "NO",   "off",
                                                                         "OFF", "false", "FALSE"};

}  // namespace yeln_client::anim_switches
