#pragma once
// One record per scenery placement a spawner placed: the model name and its
// position relative to the scene centre. The spawners append; the developer
// tools read them.

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace yeln_client::mesh_debug_records {

struct MeshDebugRecord {
    std::string name;
    glm::vec3 position{0.0f};
    bool operator==(const MeshDebugRecord&) const = default;
};

struct MeshDebugRecords {
    std::vector<MeshDebugRecord> records;
};

}  // namespace yeln_client::mesh_debug_records
