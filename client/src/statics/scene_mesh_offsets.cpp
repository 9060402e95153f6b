/*
 * Looks up fixed three-float offsets for a few meshes in constant tables. Each query first reduces
 * the mesh name to an 8-byte upper-case key with table_key, then scans one table from top to
 * bottom and returns the first match. Two tables are searched by that key alone, the third also by
 * scene and ordinal. An empty result means "no entry", which the caller can tell apart from a
 * stored offset.
 */
#include "statics/scene_mesh_offsets.hpp"

#include <string>

#include "engine/core/text.hpp"

namespace yeln_client::scene_mesh_offsets {
namespace {

struct Entry {
    std::string_view key;
    Offset offset;
};

struct InstanceEntry {
    std::string_view key;
    std::string_view scene_id;
    std::uint32_t ordinal;
    Offset offset;
};

constexpr Entry MESH_OFFSETS[] = {
    {"M_HAB005", {-2.0f, -5.0f, 2.0f}}, {"M_HAB006", {0.0f, 0.3f, 0.0f}},   {"M_HAB007", {5.0f, 0.0f, -1.0f}},
    {"M_HAL023", {10.0f, 1.0f, -7.0f}}, {"M_HAL033", {72.0f, 0.0f, -65.0f}}, {"M_HAL045", {4.5f, 0.1f, 0.0f}},
    {"M_HAL059", {-7.0f, 1.0f, -10.0f}}, {"M_HAZ022", {0.0f, 17.7f, 0.0f}}, {"M_HAZ023", {0.0f, 17.7f, 0.0f}},
    {"M_HBD037", {0.0f, 0.0f, -5.0f}},
};

constexpr Entry PLACEMENT_OFFSETS[] = {
    {"M_HAB007", {-0.1f, 0.1f, 0.7f}},
    {"M_HAL043", {0.0f, 0.0f, 0.4f}},
    {"M_HAL045", {0.0f, 0.0f, 0.4f}},
    {"M_HAL059", {0.1f, 0.02f, 0.0f}},
};

constexpr InstanceEntry INSTANCE_OFFSETS[] = {
    {"M_HAS026", "100", 6, {0.0f, 0.0f, -1.1f}},
    {"M_HAT023", "10100", 13, {0.0f, 1.35f, 0.0f}},
    {"M_HAT023", "10100", 2, {0.0f, -0.2f, 0.0f}},
};

// Upper-cased file stem without ".OBJ" suffixes; nothing unless it is 8 bytes.
std::optional<std::string> table_key(std::string_view mesh) {
    // Upper-casing comes before the suffix loop, so ".obj" is stripped too: "
    // mesh\building\m_hab007.obj " gives "M_HAB007".
    std::string name = engine::text::ascii_upper(engine::text::trim(mesh));
    if (const auto slash = name.find_last_of("\\/"); slash != std::string::npos) name.erase(0, slash + 1);
    while (name.ends_with(".OBJ")) name.resize(name.size() - 4);
    // The table keys are 8 bytes long, so a name of another length could not match.
    if (name.size() != 8) return std::nullopt;
    return name;
}

template <std::size_t N>
std::optional<Offset> look_up(const Entry (&table)[N], std::string_view mesh) {
    const auto key = table_key(mesh);
    if (!key) return std::nullopt;
    for (const auto& e : table) {
        if (e.key == *key) return e.offset;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Offset> scene_mesh_offset(std::string_view mesh) { return look_up(MESH_OFFSETS, mesh); }

std::optional<Offset> scene_mesh_placement_offset(std::string_view mesh) { return look_up(PLACEMENT_OFFSETS, mesh); }

std::optional<Offset> scene_mesh_instance_offset(std::string_view mesh, std::string_view scene_id,
                                                 std::uint32_t instance_ordinal) {
    const auto key = table_key(mesh);
    if (!key) return std::nullopt;
    for (const auto& e : INSTANCE_OFFSETS) {
        // The ordinal must match as well: M_HAT023 has two entries in scene 10100, raised by 1.35
        // at ordinal 13 and lowered by 0.2 at ordinal 2.
        if (e.key == *key && e.scene_id == scene_id && e.ordinal == instance_ordinal) return e.offset;
    }
    return std::nullopt;
}

}  // namespace yeln_client::scene_mesh_offsets
