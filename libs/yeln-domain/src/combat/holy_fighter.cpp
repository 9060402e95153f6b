/*
 * Expands the holy fighter level-number list with the shared defining macro, inside this
 * namespace.
 */
#include "yeln_domain/combat/holy_fighter.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::holy_fighter {

YELN_HOLY_FIGHTER_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::holy_fighter
