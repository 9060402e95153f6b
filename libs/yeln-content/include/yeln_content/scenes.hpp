#pragma once
// Scene identity: game paths of scenes ("MAP\100.SCE") and their numeric ids.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "yeln_content/error.hpp"

namespace yeln_content::scenes {

std::string format_scene_path(std::uint32_t scene_id);

// The id named by the file part of a scene path ("map/100.sce" gives 100).
std::optional<std::uint32_t> get_scene_id_from_scene_path(std::string_view path);

struct SceneIdentity {
    std::string scene_path;
    std::uint32_t scene_id = 0;
    bool operator==(const SceneIdentity&) const = default;
};

// Reconciles an id and a path given together; the result's path is always canonical.
std::expected<SceneIdentity, ContentError> normalize_scene_identity(std::optional<std::uint32_t> scene_id,
                                                                    std::optional<std::string_view> scene_path);

}  // namespace yeln_content::scenes
