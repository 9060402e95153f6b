#pragma once
// What bodies of one model share: the runtime asset (skeleton, clip, mesh
// groups), the segment meshes and their textures. These never change once
// built; a body keeps only its own transform, pose, animation player and
// materials (a material carries its body's pose palette). Without sharing,
// every monster of a crowd decoded its files and its textures again.

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "characters/npc_spawner/body_segments.hpp"
#include "core/runtime_thing_asset.hpp"

namespace yeln_client::npc_spawner {

// One built body, ready to be spawned any number of times.
struct PreparedBody {
    runtime_thing_asset::RuntimeAssetHandle asset;
    std::string label;
    std::size_t joint_count = 0;
    std::optional<float> combat_anchor_height;
    std::optional<glm::vec3> nameplate_offset;
    std::vector<PreparedSegment> segments;
};

// Server records name models and textures freely, so the cache is bounded:
// past this many variants the least recently used one is let go (bodies
// already spawned keep their own handles to its assets).
inline constexpr std::size_t MAX_SHARED_BODIES = 64;

// Resource (its members are built with the archetype bodies). Keys are the model's resolved path with what else shapes the
// built body (texture, clip window, hidden parts, ghost).
class BodyAssetCache {
public:
    const PreparedBody* find(const std::string& key);
    const PreparedBody& keep(const std::string& key, PreparedBody body);
    std::size_t size() const { return bodies_.size(); }
    // Bodies built from the archives, not counting those found here.
    std::uint64_t builds() const { return builds_; }
    void clear();

private:
    using Order = std::list<std::string>;
    struct Entry {
        PreparedBody body;
        Order::iterator used;
    };
    std::unordered_map<std::string, Entry> bodies_;
    Order order_;  // most recently used first
    std::uint64_t builds_ = 0;
};

}  // namespace yeln_client::npc_spawner
