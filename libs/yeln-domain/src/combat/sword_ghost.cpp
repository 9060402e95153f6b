/*
 * Expands the sword ghost level-number list with the shared defining macro, inside this namespace.
 */
#include "yeln_domain/combat/sword_ghost.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::sword_ghost {

YELN_SWORD_GHOST_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::sword_ghost
