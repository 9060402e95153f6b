#pragma once

#include <expected>

#include "yeln_content/error.hpp"

namespace yeln_content::validation {

// Fails with "Coordinates must be finite" when any of the three is NaN or infinite.
std::expected<void, ContentError> validate_coordinates(float x, float y, float z);

}  // namespace yeln_content::validation
