/*
 * Builds starting inputs for the static spawner's fuzz target by putting a selector byte before
 * each body, 0 for a scene and 1 for a model. Bodies made by the fixture writers sit beside short
 * handwritten ones.
 */
#include <cstdint>
#include <vector>

#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>

using namespace yeln_fixture;

std::vector<std::vector<std::uint8_t>> yeln_fuzz_seeds() {
    const auto with = [](std::uint8_t selector, std::vector<std::uint8_t> body) {
        body.insert(body.begin(), selector);
        return body;
    };
    std::vector<SceObjectPlacementSpec> placed(3);
    for (auto& p : placed) p.definition_id = 1;
    // The negative orientation, x and repeat index, with an explicit transform on one record,
    // start the search at the edges of the signed fields.
    placed[1].orientation = -1;
    placed[1].transform = std::array<float, 17>{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    placed[2].x = -2000000000;
    placed[2].repeat_index = -4;
    const std::vector<SceObjectDefinitionSpec> defs{{1, 2, 0, "m_box"}, {2, 9, 0, ""}};
    const auto scene = SceWriter().zeros(3).placements(defs, placed).take();
    // A plate whose indices run past its vertices.
    AtmSection broken{"m_hd", box_geometry({0, 0, 0}, {1, 1, 1})};
    broken.geometry.indices.push_back(40);
    AtmSection body{"m_body", strip_geometry(2)};
    return {
        with(0, scene),
        with(0, {0x12, 0x01, 0, 0, 1, 0, 0, 0}),
        with(1, atm_file(body, {broken})),
        with(1, {'A', 'T', 'M', 3, 0, 0, 0, 0, 0xFF, 0xFF}),
    };
}
