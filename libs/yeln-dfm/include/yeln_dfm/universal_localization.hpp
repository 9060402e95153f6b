#pragma once
// The universal localization table: texts built into the program that fill
// the gaps the language files leave in a resource bundle.

#include <cstddef>
#include <optional>
#include <string_view>

#include "yeln_dfm/resource.hpp"

namespace yeln_dfm {
inline namespace universal_localization {

// Adds every text of the built-in table that the bundle lacks.
void apply_universal_localization(DfmResourceBundle& bundle);

// The same with the given table text; returns how many texts were added, or
// nothing when the table is malformed (the bundle is then unchanged).
std::optional<std::size_t> apply_universal_localization_text(DfmResourceBundle& bundle, std::string_view table_json);

}  // namespace universal_localization
}  // namespace yeln_dfm
