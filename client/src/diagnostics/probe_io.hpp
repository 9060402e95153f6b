#pragma once
// What the developer probes share: their environment switches, each with its
// own list of accepted words, and whole-line output to standard error.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace yeln_client::probe_io {

// On when `value` is one of `words`, compared exactly; `trim` first removes
// Unicode white space at both ends. Unset (or not valid UTF-8) is off.
bool switch_in(const std::optional<std::string>& value, bool trim, std::initializer_list<std::string_view> words);

// One whole line (a line break is added), written in one call so lines of
// different probes do not interleave.
void write_line(std::string_view line);

}  // namespace yeln_client::probe_io
