/*
 * Builds two starting tree files that differ in their tree_file arguments.
 */
#include <cstdint>
#include <vector>

#include "tree_fixtures.hpp"

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    return {tree_fixtures::tree_file(2.0f), tree_fixtures::tree_file(1.0f, "a_leaf.tga", false)};
}
