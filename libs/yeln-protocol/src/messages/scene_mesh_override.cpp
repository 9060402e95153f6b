/*
 * Describes the scene mesh override messages as JSON records and keeps the edits they carry in a
 * map keyed by scene id and mesh id. A full list replaces what is held for its scene, while a
 * change or a delete writes a single entry. find looks an entry up, and apply_override lays it
 * over the authored transform to give the final placement. Messages have to be applied in the
 * order they arrive, since a later one overwrites the entry left by an earlier one.
 */
#include "yeln_protocol/scene_mesh_override.hpp"

namespace yeln_protocol::scene_mesh_override {

using namespace engine::json;

// The pointer only selects the overload and is never read, so callers may pass a typed null. The
// descriptor is static because it is returned by reference.
const RecordDesc& json_record_desc(const SceneMeshOverrideDto*) {
    using T = SceneMeshOverrideDto;
    static constexpr FieldDesc fields[] = {
        required<&T::scene_id>("sceneId"),
        required<&T::mesh_id>("meshId"),
        required<&T::mesh_name>("meshName"),
        required<&T::mesh_kind>("meshKind"),
        required<&T::offset_x>("offsetX"),
        required<&T::offset_y>("offsetY"),
        required<&T::offset_z>("offsetZ"),
        required<&T::rotation_x_degrees>("rotationXDegrees"),
        required<&T::rotation_y_degrees>("rotationYDegrees"),
        required<&T::rotation_z_degrees>("rotationZDegrees"),
        required<&T::is_deleted>("isDeleted"),
    };
    static constexpr RecordDesc desc = record("SceneMeshOverrideDto", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SceneMeshOverridesEvent*) {
    using T = SceneMeshOverridesEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::scene_id>("sceneId"),
        required<&T::overrides>("overrides"),
    };
    static constexpr RecordDesc desc = record("SceneMeshOverridesEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SceneMeshOverrideChangedEvent*) {
    using T = SceneMeshOverrideChangedEvent;
    static constexpr FieldDesc fields[] = {required<&T::override_data>("overrideData")};
    static constexpr RecordDesc desc = record("SceneMeshOverrideChangedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SceneMeshOverrideDeletedEvent*) {
    using T = SceneMeshOverrideDeletedEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::scene_id>("sceneId"),
        required<&T::mesh_id>("meshId"),
    };
    static constexpr RecordDesc desc = record("SceneMeshOverrideDeletedEvent", fields);
    return desc;
}

// Drops the ids, which become the map key, and the mesh name and kind. Angles stay in degrees
// until apply_override converts them.
MeshOverride kept_part(const SceneMeshOverrideDto& dto) {
    return {{dto.offset_x, dto.offset_y, dto.offset_z},
            {dto.rotation_x_degrees, dto.rotation_y_degrees, dto.rotation_z_degrees},
            dto.is_deleted};
}

namespace {
// The factor the editor has always used; kept so placements match it exactly.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
}  // namespace

MeshPlacement apply_override(const MeshTransform& authored, const MeshOverride& o) {
    MeshPlacement out;
    out.transform = authored;
    // A deleted mesh keeps its authored transform; any offset or rotation in the override is
    // ignored.
    if (o.is_deleted) {
        out.hidden = true;
        return out;
    }
    // angleAxis takes radians: 90 degrees becomes about 1.5708.
    const glm::quat rx = glm::angleAxis(o.rotation_degrees.x * DEGREES_TO_RADIANS, glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::quat ry = glm::angleAxis(o.rotation_degrees.y * DEGREES_TO_RADIANS, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::quat rz = glm::angleAxis(o.rotation_degrees.z * DEGREES_TO_RADIANS, glm::vec3(0.0f, 0.0f, 1.0f));
    // The offset is added unrotated: authored (10, 0, 5) with offset (1, 0, 0) gives (11, 0, 5)
    // whatever the mesh's rotation.
    out.transform.position = authored.position + o.offset;
    // Quaternion products do not commute. A vector is turned about Z first, then Y, then X, and
    // last by the authored rotation, so reordering the factors changes every placement with more
    // than one angle.
    out.transform.rotation = authored.rotation * rx * ry * rz;
    return out;
}

void OverrideStore::apply(const SceneMeshOverridesEvent& event) {
    for (auto it = overrides_.begin(); it != overrides_.end();) {
        // erase invalidates the iterator and returns the next one, so the loop must not also
        // advance it.
        it = it->first.first == event.scene_id ? overrides_.erase(it) : std::next(it);
    }
    // With the scene cleared first, edits absent from the new list are gone, and an empty list
    // leaves none. If a mesh is listed twice, the last entry wins.
    for (const auto& dto : event.overrides) overrides_.insert_or_assign(Key{dto.scene_id, dto.mesh_id}, kept_part(dto));
}

void OverrideStore::apply(const SceneMeshOverrideChangedEvent& event) {
    const auto& dto = event.override_data;
    overrides_.insert_or_assign(Key{dto.scene_id, dto.mesh_id}, kept_part(dto));
}

void OverrideStore::apply(const SceneMeshOverrideDeletedEvent& event) {
    // The entry is kept and flagged, not erased: without it find would return null and the
    // authored mesh would count as unedited.
    overrides_.insert_or_assign(Key{event.scene_id, event.mesh_id}, MeshOverride{{}, {}, true});
}

// Null means the mesh has no override. The pointer refers into the map, so do not hold it across a
// full list for the same scene, which erases the entry.
const MeshOverride* OverrideStore::find(std::uint32_t scene_id, std::string_view mesh_id) const {
    const auto it = overrides_.find(std::pair<std::uint32_t, std::string_view>{scene_id, mesh_id});
    return it == overrides_.end() ? nullptr : &it->second;
}

}  // namespace yeln_protocol::scene_mesh_override
