#include <cstdint>
#include <vector>

#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>

using namespace yeln_fixture;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    // Two gloves either side of x = 0, a shadow helper, and a THING item with node translations.
    const auto gloves = atm_file(AtmSection{.name = "m_handa", .geometry = box_geometry({-3, 0, 0}, {-1, 1, 1})},
                                 {AtmSection{.name = "m_shadow", .geometry = box_geometry({1, 0, 0}, {2, 1, 1})}});
    ThingSubmesh blade;
    blade.name = "m_blade";
    blade.geometry = box_geometry({0, 0, 0}, {0.2f, 3.6f, 0.1f});
    blade.region = thing_footer_prefix(4, ThingFooterSpec{});
    const auto item = thing_file(4, {tree_node("m_blade").with_words(1, 2, 3)}, {blade});
    return {gloves, item};
}
