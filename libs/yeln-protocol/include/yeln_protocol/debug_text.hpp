#pragma once

// Records printed for logs and diagnostics under their member names:
// `MobDespawnedEvent {mob_id: "m1", scene_id: 7, scene_path: "S"}`.

#include <string>
#include <string_view>

#include "engine/json/record.hpp"

namespace yeln_protocol {

// The member name of a wire key: lower snake case ("sceneId" → "scene_id",
// "rotationXDegrees" → "rotation_x_degrees"); the key "self" is held as
// `self_player`.
std::string member_name(std::string_view key);

// Compact JSON as written by the record writers, with every key turned into
// its member name and left unquoted.
std::string diagnostic_from_json(std::string_view compact_json);

template <engine::json::Record R>
std::string debug_text(const R& record) {
    std::string out(json_record_desc(static_cast<const R*>(nullptr)).name);
    out += ' ';
    out += diagnostic_from_json(engine::json::to_text(record));
    return out;
}

}  // namespace yeln_protocol
