#pragma once
// The environment switches of the loaders, spawners and probes, read in one
// place. Each switch keeps its own accepted words, as each was documented.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace yeln_client::env_switch {

// On only for "1", "on", "yes" or "true" (lower case) after trimming.
bool switch_on(std::string_view name);

// On when `value` is one of `words`, compared exactly; `trim` first removes
// Unicode white space at both ends. Unset (or not valid UTF-8) is off.
bool switch_in(const std::optional<std::string>& value, bool trim, std::initializer_list<std::string_view> words);

// An on/off switch: "1", "on", "ON", "yes", "YES", "true", "TRUE" and the
// matching offs ("0", "no", "NO", "off", "OFF", "false", "FALSE"), after
// trimming; anything else, and unset (none), is the default.
bool flag_value(std::optional<std::string_view> value, bool default_value);
// The same, read from the environment variable `name`.
bool flag(std::string_view name, bool default_value);

}  // namespace yeln_client::env_switch
