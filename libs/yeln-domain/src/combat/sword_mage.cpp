/*
 * Expands the sword mage level-number list with the shared defining macro, inside this namespace.
 */
#include "yeln_domain/combat/sword_mage.hpp"

#include "yeln_domain/combat/level_numbers.hpp"

namespace yeln_domain::combat::sword_mage {

YELN_SWORD_MAGE_LEVEL_NUMBERS(YELN_DEFINE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::sword_mage
