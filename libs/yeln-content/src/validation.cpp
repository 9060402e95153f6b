/*
 * Accepts a point only when all three components are neither NaN nor infinite; it puts no bound on
 * size.
 */
#include "yeln_content/validation.hpp"

#include <cmath>

namespace yeln_content::validation {

std::expected<void, ContentError> validate_coordinates(float x, float y, float z) {
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) return {};
    return std::unexpected(ContentError::invalid_value("Coordinates must be finite"));
}

}  // namespace yeln_content::validation
