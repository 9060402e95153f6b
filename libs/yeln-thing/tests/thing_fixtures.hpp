/*
 * Turns short argument lists into fixture-kit model parts, so a test spells out only what it
 * varies. A submesh is built from the inside out: tokens become material records, the records
 * follow a footer prefix to form the region bytes, and the region joins a name and a default box.
 */
#pragma once
// Small model builders shared by the thing tests.

#include <cstdint>
#include <string>
#include <vector>

#include <yeln_fixture/thing.hpp>

namespace thing_test {

// Takes the first buffer by value, so a temporary can be moved in and the caller's own vector
// stays unchanged.
inline std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Footer prefix followed by one material record per token.
inline std::vector<std::uint8_t> thing_region(std::uint32_t version, const std::vector<std::string>& tokens,
                                              std::uint32_t material_count = 1) {
    std::vector<yeln_fixture::MaterialRecordSpec> records;
    for (const auto& t : tokens) records.push_back(yeln_fixture::material_record(t));
    yeln_fixture::ThingFooterSpec footer;
    // Comes from the argument, not from tokens.size(): three tokens with the default still give a
    // count of 1.
    footer.material_count = material_count;
    return concat(yeln_fixture::thing_footer_prefix(version, footer), yeln_fixture::material_region({}, records));
}

inline yeln_fixture::ThingSubmesh thing_submesh(std::string name, std::uint32_t version = 4,
                                                std::vector<std::string> tokens = {"m_wood"}) {
    yeln_fixture::ThingSubmesh s;
    s.name = std::move(name);
    s.geometry = yeln_fixture::box_geometry({0, 0, 0}, {1, 1, 1});
    s.region = thing_region(version, tokens);
    return s;
}

inline yeln_fixture::AtmSection atm_section(std::string name, yeln_fixture::MeshGeometry geometry =
                                                                  yeln_fixture::box_geometry({0, 0, 0}, {1, 1, 1})) {
    yeln_fixture::AtmSection s;
    s.name = std::move(name);
    s.geometry = std::move(geometry);
    return s;
}

}  // namespace thing_test
