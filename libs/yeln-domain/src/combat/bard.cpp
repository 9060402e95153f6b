/*
 * Turns the rows of the bard level table into function definitions.
 */
#include "yeln_domain/combat/bard.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::bard {

YELN_BARD_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::bard
