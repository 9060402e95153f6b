/*
 * Turns the rows of the archmage level table into function definitions.
 */
#include "yeln_domain/combat/archmage.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::archmage {

YELN_ARCHMAGE_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::archmage
