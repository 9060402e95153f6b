#pragma once
// Monster model identities as the appearance rules compare them.

#include <optional>
#include <string>
#include <string_view>

namespace yeln_client::mob_appearance {

// Trimmed, upper-cased, without a leading "MOB_" when more follows it.
std::string normalized_model_id(std::string_view text);

// Whether the model's equipment groups are hidden by its own correction.
bool correction_for_mob(std::string_view model_name, std::optional<std::string_view> texture_stem);

}  // namespace yeln_client::mob_appearance
