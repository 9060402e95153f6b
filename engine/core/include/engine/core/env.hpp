#pragma once
// Environment variables, read as raw bytes: a value that is not valid UTF-8
// counts as unset.

#include <optional>
#include <string>
#include <string_view>

namespace engine::env {

std::optional<std::string> var(std::string_view name);

// On for "1", "on", "yes", "true" after trimming white space (ASCII case is
// folded only when `accept_upper_case`).
bool is_switch_on(std::string_view value, bool accept_upper_case = false);
bool switch_on(std::string_view name, bool accept_upper_case = false);

// Numbers: trimmed, the whole text must parse, floats must be finite.
std::optional<double> number_f64(std::string_view name);
std::optional<long long> number_i64(std::string_view name);

}  // namespace engine::env
