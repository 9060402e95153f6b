/*
 * Turns environment variables into on or off answers: an unset variable gives the default, and a
 * set one is trimmed before it is compared.
 */
#include "world_objects/anim_switches.hpp"

#include <algorithm>
#include <cstdlib>

#include <engine/core/text.hpp>

namespace yeln_client::anim_switches {

// The null test has to come first, because building a std::string from a null pointer is
// undefined.
std::optional<std::string> env_value(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

bool default_on(const std::optional<std::string>& value, std::span<const std::string_view> off_words) {
    if (!value) return true;
    const std::string_view v = engine::text::trim(*value);
    // A set but empty value matches no word in either off list, so it counts as on.
    return std::find(off_words.begin(), off_words.end(), v) == off_words.end();
}

bool default_off(const std::optional<std::string>& value) {
    if (!value) return false;
    const std::string_view v = engine::text::trim(*value);
    return v == "1" || v == "on" || v == "yes" || v == "true";
}

}  // namespace yeln_client::anim_switches
