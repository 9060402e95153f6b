#pragma once
// The framing profiles of the 3D portraits: a small text table in the game
// data (CONFIGUPDATE\PORTRAIT_SET.DAT, else CONFIG\PORTRAIT_SET.DAT) mapping a
// profile key to where the camera stands, what it looks at and its field of
// view, in the character model's own units. Read once; read-only afterwards.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include <engine/ecs/system_param.hpp>
#include <yeln_archive/catalog.hpp>

#include "scene/scene_state.hpp"

namespace yeln_client::portrait_set_config {

struct PortraitProfile {
    glm::vec3 eye{0.0f};
    glm::vec3 target{0.0f};
    float fov = 0.0f;  // vertical, radians
    bool operator==(const PortraitProfile&) const = default;
};

inline constexpr std::string_view PORTRAIT_SET_PATHS[] = {"CONFIGUPDATE\\PORTRAIT_SET.DAT",
                                                          "CONFIG\\PORTRAIT_SET.DAT"};

// Keys are kept lower-cased and looked up the same way. Rows keep the order
// their keys first appeared in, so the fallback to "some row" is always the
// first row of the file rather than whatever a hash order gives.
class PortraitSetConfig {
  public:
    const PortraitProfile* get(std::string_view key) const;
    // Adds a row, or replaces the profile of a key already present (its place stays).
    void insert(std::string_view key, const PortraitProfile& profile);
    // The row "ph1", else "ph2", else the first row, else none.
    std::optional<PortraitProfile> player_profile() const;
    std::optional<PortraitProfile> first_profile() const;
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }

    bool load_attempted = false;

  private:
    std::vector<std::pair<std::string, PortraitProfile>> rows_;
    std::unordered_map<std::string, std::size_t> index_;
};

struct PortraitSetRow {
    std::string key;
    PortraitProfile profile;
    bool operator==(const PortraitSetRow&) const = default;
};

// The used lines of the file, in order. Never fails: malformed lines (too few
// fields, a number that does not parse or is not finite, a field of view of
// zero or less) are skipped, invalid UTF-8 is replaced.
std::vector<PortraitSetRow> parse_portrait_set(std::span<const std::uint8_t> bytes);

// Reads the update file, else the base file, into the table; false when neither reads.
bool load_portrait_set_into(PortraitSetConfig& config, const yeln_archive::catalog::LpqCatalog& catalog);

// Once, as soon as the game data is open; a failed read is not retried.
void load_portrait_set_config(engine::ResMut<PortraitSetConfig> config,
                              engine::ResOpt<scene_state::DurizIrirCatalog> catalog);

}  // namespace yeln_client::portrait_set_config
