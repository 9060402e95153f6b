/*
 * Reads settings from environment variables: var fetches and checks the text, and the switch and
 * number readers build on it, so a value that is not UTF-8 counts as unset for them too.
 */
#include "engine/core/env.hpp"

#include <cmath>
#include <cstdlib>

#include "engine/core/text.hpp"

namespace engine::env {

std::optional<std::string> var(std::string_view name) {
    const std::string key(name);
    const char* raw = std::getenv(key.c_str());
    if (raw == nullptr) return std::nullopt;
    std::string value(raw);
    if (!text::is_valid_utf8(value)) return std::nullopt;
    return value;
}

bool is_switch_on(std::string_view value, bool accept_upper_case) {
    std::string v(text::trim(value));
    if (accept_upper_case) v = text::ascii_lower(v);
    return v == "1" || v == "on" || v == "yes" || v == "true";
}

bool switch_on(std::string_view name, bool accept_upper_case) {
    auto v = var(name);
    return v && is_switch_on(*v, accept_upper_case);
}

std::optional<double> number_f64(std::string_view name) {
    auto v = var(name);
    if (!v) return std::nullopt;
    auto parsed = text::parse_f64(text::trim(*v));
    // parse_f64 can yield infinity, for example for 1e999; the finite check turns that into no
    // value.
    if (!parsed || !std::isfinite(*parsed)) return std::nullopt;
    return parsed;
}

std::optional<long long> number_i64(std::string_view name) {
    auto v = var(name);
    if (!v) return std::nullopt;
    return text::parse_int<long long>(text::trim(*v));
}

}  // namespace engine::env
