/*
 * Converts between scene numbers and paths such as MAP\12.SCE, and reconciles the two when a
 * caller has either or both. The number is what counts: the path handed back is formatted from it.
 */
#include "yeln_content/scenes.hpp"

#include <fmt/format.h>

#include "engine/core/text.hpp"

namespace yeln_content::scenes {

std::string format_scene_path(std::uint32_t scene_id) { return fmt::format("MAP\\{}.SCE", scene_id); }

std::optional<std::uint32_t> get_scene_id_from_scene_path(std::string_view path) {
    path = engine::text::trim(path);
    if (path.empty()) return std::nullopt;
    // Directories are ignored and both slash kinds count, so maps/x\12.sce leaves 12.sce, which is
    // upper-cased below to match the suffix.
    const auto slash = path.find_last_of("/\\");
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (file.empty()) return std::nullopt;
    const std::string folded = engine::text::ascii_upper(file);
    constexpr std::string_view suffix = ".SCE";
    if (!folded.ends_with(suffix)) return std::nullopt;
    auto id = engine::text::parse_int_exact<std::uint32_t>(std::string_view(folded).substr(0, folded.size() - suffix.size()));
    if (!id) return std::nullopt;
    return *id;
}

// A path that yields no number counts as absent: beside an ID it raises no mismatch, and without
// one it leads to the error. ID 7 with b/7.sce gives MAP\7.SCE.
std::expected<SceneIdentity, ContentError> normalize_scene_identity(std::optional<std::uint32_t> scene_id,
                                                                    std::optional<std::string_view> scene_path) {
    std::optional<std::uint32_t> implied;
    if (scene_path) implied = get_scene_id_from_scene_path(*scene_path);
    std::uint32_t id = 0;
    if (scene_id) {
        if (implied && *implied != *scene_id) {
            return std::unexpected(ContentError::invalid_value(
                fmt::format("Scene ID mismatch: ID was {}, but path implied {}", *scene_id, *implied)));
        }
        id = *scene_id;
    } else if (implied) {
        id = *implied;
    } else {
        return std::unexpected(ContentError::invalid_value("Neither Scene ID nor valid Scene Path was provided"));
    }
    return SceneIdentity{format_scene_path(id), id};
}

}  // namespace yeln_content::scenes
