/*
 * Expands the paladin level-number list with the shared defining macro, inside this namespace.
 */
#include "yeln_domain/combat/paladin.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::paladin {

YELN_PALADIN_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::paladin
