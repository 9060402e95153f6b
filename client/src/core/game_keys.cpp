/*
 * Reduces form names to one comparable spelling; `same_form` compares through `form_stem`, which
 * upper-cases through `form_key`.
 */
#include "core/game_keys.hpp"

#include "engine/core/text.hpp"

namespace yeln_client::game_keys {

std::string form_key(std::string_view name) { return engine::text::ascii_upper(name); }

std::string form_stem(std::string_view name) {
    const auto cut = name.find_last_of("\\/");
    if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
    // Upper-casing first lets the suffix loop test a single spelling: "ui/a.dfm.DFM" ends as "A".
    std::string stem = form_key(name);
    while (stem.ends_with(".DFM")) stem.resize(stem.size() - 4);
    return stem;
}

bool same_form(std::string_view a, std::string_view b) { return form_stem(a) == form_stem(b); }

std::optional<std::string_view> window_name(std::string_view form_key) {
    if (form_key == LEGION_MANAGEMENT_FORM) return LEGION_MANAGEMENT_NAME;
    return std::nullopt;
}

}  // namespace yeln_client::game_keys
