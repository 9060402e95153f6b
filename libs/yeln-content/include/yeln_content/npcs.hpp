#pragma once
// The embedded NPC placement database: its JSON records, and the resolved
// placements per scene that the quest catalog checks its bindings against.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/json/error.hpp"
#include "engine/json/record.hpp"
#include "yeln_protocol/npc.hpp"

namespace yeln_content::npcs {

using yeln_protocol::npc::NpcBodyStems;

enum class NpcBodyMode { NpcArchetype, PlayerBody };
const engine::json::EnumDesc& json_enum_desc(const NpcBodyMode*);

// One element of a scene's "placements" list; unlisted keys are skipped.
struct NpcPlacementDatabaseEntry {
    std::optional<NpcBodyMode> body_mode;
    std::optional<std::string> client_placement_id;
    std::uint32_t icon_id = 0;
    std::optional<std::string> kind;
    std::uint32_t map_x = 0;
    std::uint32_t map_y = 0;
    std::string name;
    std::optional<std::string> name_override;
    NpcBodyStems stems;  // npc_body_stem stays empty: the database names the model by npc_id
    std::optional<std::string> npc_id;
    std::string placement_id;
    std::optional<float> rotation_degrees;
    std::string scene_id;  // decimal text
    std::optional<bool> show_weapon;
    std::vector<std::string> hidden_mesh_names;  // absent gives empty; null is an error
    std::optional<std::string> source_path;
    std::optional<std::string> source_tooltip;
};
const engine::json::RecordDesc& json_record_desc(const NpcPlacementDatabaseEntry*);

struct NpcPlacementDatabaseScene {
    std::vector<NpcPlacementDatabaseEntry> placements;
};
const engine::json::RecordDesc& json_record_desc(const NpcPlacementDatabaseScene*);

struct NpcPlacementDatabaseDocument {
    // Keyed by the scene id as text; a member given twice keeps the later scene.
    std::map<std::string, NpcPlacementDatabaseScene> scenes;
};
const engine::json::RecordDesc& json_record_desc(const NpcPlacementDatabaseDocument*);

// One resolved placement; stems and textures upper case without extension.
struct NpcPlacementDefinition {
    std::string placement_id;
    std::optional<std::string> client_placement_id;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    std::string display_name;
    std::string kind;
    std::uint32_t icon_id = 0;
    std::uint32_t map_x = 0;
    std::uint32_t map_y = 0;
    glm::vec3 position{0.0f};
    std::optional<float> rotation_degrees;
    NpcBodyMode body_mode = NpcBodyMode::NpcArchetype;
    std::optional<bool> show_weapon;
    std::vector<std::string> hidden_mesh_names;
    NpcBodyStems stems;
    std::optional<std::string> source_path;
    std::optional<std::string> source_tooltip;
};

// Every list sorted by map y, map x, icon; scene 30400 is always present.
using NpcPlacements = std::unordered_map<std::uint32_t, std::vector<NpcPlacementDefinition>>;

class NpcPlacementError {
public:
    explicit NpcPlacementError(engine::json::Error json) : json_(std::move(json)) {}
    const engine::json::Error& json() const { return json_; }
    // "failed to parse embedded NPC placement database: " + the reader's message.
    std::string message() const;

private:
    engine::json::Error json_;
};

inline constexpr std::string_view NPC_PLACEMENT_DOCUMENT = "npc_placements.json";
inline constexpr std::uint32_t LEGION_STATION_SCENE = 30400;

// Reads the embedded database; every call parses anew.
std::expected<NpcPlacements, NpcPlacementError> load_npc_placements();
// The same over a given database text.
std::expected<NpcPlacements, NpcPlacementError> parse_npc_placements(std::string_view text);

// Trimmed of Unicode white space; none when nothing is left.
std::optional<std::string> normalize_string(std::optional<std::string> text);
// "MAP\<scene>.SCE".
std::string format_scene_path(std::uint32_t scene_id);
// A built-in archetype NPC of the legion station scene.
NpcPlacementDefinition legion_station_placeholder_npc(std::string_view placement_id, std::string_view display_name,
                                                      std::uint32_t map_x, std::uint32_t map_y, float rotation_degrees,
                                                      std::string_view npc_body_stem);

}  // namespace yeln_content::npcs
