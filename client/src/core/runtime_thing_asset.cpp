/*
 * Matches an animation's tracks to a model's nodes by name and picks the time span to play.
 * bind_animation stores the index table and the prepared tracks in the asset, and
 * prepared_tracks_of hands the latter out while the track counts agree.
 */
#include "core/runtime_thing_asset.hpp"

#include <string_view>
#include <unordered_map>

namespace yeln_client::runtime_thing_asset {

std::vector<std::optional<std::size_t>> build_animation_binding_indices(
    std::span<const RuntimePoseNode> nodes, const DecodedActAnimation& animation) {
    std::unordered_map<std::string_view, std::size_t> first_by_name;
    first_by_name.reserve(animation.nodes.size());
    // try_emplace leaves an existing key alone, so among tracks of the same name the lowest index
    // wins. The keys are views into the animation's own strings, so no name is copied.
    for (std::size_t i = 0; i < animation.nodes.size(); ++i)
        first_by_name.try_emplace(animation.nodes[i].name, i);

    std::vector<std::optional<std::size_t>> out;
    out.reserve(nodes.size());
    for (const RuntimePoseNode& node : nodes) {
        const auto it = first_by_name.find(node.name);
        out.push_back(it == first_by_name.end() ? std::nullopt : std::optional<std::size_t>(it->second));
    }
    return out;
}

void bind_animation(RuntimeAnimatedThingAsset& asset) {
    asset.binding_indices = build_animation_binding_indices(asset.nodes, asset.animation);
    asset.prepared_tracks = yeln_thing::thing_animation_sampler::prepare_clip(asset.animation.nodes);
}

const yeln_thing::thing_animation_sampler::PreparedClip* prepared_tracks_of(const RuntimeAnimatedThingAsset& asset) {
    // Only the counts are compared, so bind_animation has to run again whenever the animation is
    // replaced.
    return asset.prepared_tracks.nodes.size() == asset.animation.nodes.size() ? &asset.prepared_tracks : nullptr;
}

ClipRange clip_window_range(const DecodedActAnimation& animation, std::optional<std::size_t> window) {
    const auto& windows = animation.action_windows;
    if (window && *window < windows.size()) return {windows[*window].start_time, windows[*window].end_time};
    if (!windows.empty()) return {windows.front().start_time, windows.front().end_time};
    return {0.0f, animation.duration};
}

}  // namespace yeln_client::runtime_thing_asset
