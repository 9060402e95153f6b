/*
 * Decides from a model name, and for one model from its texture too, whether the correction
 * applies, comparing normalized names.
 */
#include "characters/mob_appearance.hpp"

#include <algorithm>
#include <array>

#include <engine/core/text.hpp>

namespace yeln_client::mob_appearance {

std::string normalized_model_id(std::string_view text) {
    std::string id = engine::text::ascii_upper(engine::text::trim(text));
    if (id.size() > 3 && id.starts_with("MOB_")) id.erase(0, 4);
    return id;
}

bool correction_for_mob(std::string_view model_name, std::optional<std::string_view> texture_stem) {
    const std::string model = normalized_model_id(model_name);
    if (model == "02000006") return true;
    if (model != "03002001") return false;
    // For 03002001 a missing texture name counts as a match, while a given one must be listed:
    // "mob_0300200101" becomes "0300200101" and matches.
    if (!texture_stem) return true;
    static constexpr std::array<std::string_view, 4> TEXTURES = {"03002001", "0300200100", "0300200101",
                                                                 "0300200102"};
    return std::ranges::find(TEXTURES, normalized_model_id(*texture_stem)) != TEXTURES.end();
}

}  // namespace yeln_client::mob_appearance
