/*
 * Expands the saint level-number list with the shared defining macro, inside this namespace.
 */
#include "yeln_domain/combat/saint.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::saint {

YELN_SAINT_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::saint
