/*
 * Three per-frame systems and the spawn-time helpers that prepare data for them. The two distance
 * systems take a throttle tick, look up the single main camera and compare a squared distance per
 * entity; the card system does the same without a throttle or distance check. At spawn time
 * ProxyBuilder::eligible judges a segment, merge gathers accepted ones into a batch per material
 * key, and spawn_proxy turns the batches into hidden meshes plus the controller that
 * update_animated_thing_lods reads.
 */
#include "world_objects/animated_thing_lods.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtx/quaternion.hpp>

#include <engine/core/text.hpp>
#include <engine/render/camera.hpp>

#include "core/system_probe.hpp"
#include "world_objects/animated_thing_spawner.hpp"

namespace yeln_client::animated_thing_spawner {

namespace {

// The one main camera's world position; none without exactly one.
std::optional<glm::vec3> camera_position(
    const engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>>& cameras) {
    const auto one = cameras.single();
    if (!one) return std::nullopt;
    return (*one)->translation();
}

float squared(glm::vec3 v) { return glm::dot(v, v); }

}  // namespace

// Hides and shows at different limits, so a camera hovering near one distance does not make the
// effect flicker. An empty result tells the caller to write nothing.
std::optional<bool> next_effect_hidden(const AnimatedThingEffectLod& lod, float d2) {
    bool hide = false;
    // The negated test also sends a NaN range here, to a hard switch at `distance`, and keeps zero
    // out of the division below.
    if (!(lod.fade_range > 0.0f)) {
        hide = d2 >= lod.distance * lod.distance;
    } else {
        const float f = std::clamp((std::sqrt(d2) - lod.distance) / lod.fade_range, 0.0f, 1.0f);
        // With distance 100, range 50, hide 0.6 and show 0.52, a visible effect hides from 130
        // units on (30 / 50 = 0.6), and a hidden one returns only below 126.
        const float threshold = lod.hidden ? lod.show_threshold : lod.hide_threshold;
        hide = threshold <= f;
    }
    if (hide == lod.hidden) return std::nullopt;
    return hide;
}

// Camera and card position must be in the same space, that of the card's parent. lock_vertical
// drops the height difference, so the card aims at a level direction there.
std::optional<glm::quat> card_rotation(const AnimatedCardBillboard& card, glm::vec3 c, glm::vec3 t) {
    const glm::vec3 d(c.x - t.x, card.lock_vertical ? 0.0f : c.y - t.y, c.z - t.z);
    // Closer than about 0.001 units there is no usable direction and normalising could give NaN; a
    // NaN distance ends here too.
    if (!(squared(d) > 0.000001f)) return std::nullopt;
    const float l = glm::length(card.facing_axis);
    const glm::vec3 a = std::isfinite(l) && l > 0.0f ? card.facing_axis / l : glm::vec3(0.0f, 1.0f, 0.0f);
    // The shortest turn from the facing axis to the camera direction; glm::rotation needs both as
    // unit vectors, hence the division and fallback axis above.
    return glm::rotation(a, glm::normalize(d));
}

// The Without filters keep the two queries that write Visibility from reaching the same entity.
void update_animated_thing_lods(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&, const engine::Children&, engine::Mut<AnimatedThingLodController>>
        controllers,
    engine::Query<engine::Mut<engine::Visibility>, engine::With<AnimatedThingFullLod>,
                  engine::Without<AnimatedThingProxyLod>>
        fulls,
    engine::Query<engine::Mut<engine::Visibility>, engine::With<AnimatedThingProxyLod>,
                  engine::Without<AnimatedThingFullLod>>
        proxies,
    engine::Local<FrameThrottle> throttle) {
    system_probe::profile("animated_proxy_lod", [&] {
        if (!throttle->tick()) return;
        const auto camera = camera_position(cameras);
        if (!camera) return;
        for (auto [global, children, controller] : controllers) {
            // The switch distance itself counts as far.
            const bool far = squared(global.translation() - *camera) >= controller->switch_distance_squared;
            controller.write().proxy_active = far;
            // Only direct children are switched, so both detail roots must hang right below the
            // placement. The shown one gets Inherited rather than Visible, which lets a hidden
            // ancestor still hide it.
            for (const engine::Entity child : children) {
                if (auto v = fulls.get(child))
                    v->set_if_neq(far ? engine::Visibility::Hidden : engine::Visibility::Inherited);
                if (auto v = proxies.get(child))
                    v->set_if_neq(far ? engine::Visibility::Inherited : engine::Visibility::Hidden);
            }
        }
    });
}

void update_animated_effect_lods(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&, engine::Mut<AnimatedThingEffectLod>, engine::Mut<engine::Visibility>>
        effects,
    engine::Local<FrameThrottle> throttle) {
    system_probe::profile("animated_effect_lod", [&] {
        if (!throttle->tick()) return;
        const auto camera = camera_position(cameras);
        if (!camera) return;
        for (auto [global, lod, visibility] : effects) {
            const auto next = next_effect_hidden(*lod, squared(global.translation() - *camera));
            if (!next) continue;
            // Flag and visibility change together, because next_effect_hidden judges by the flag
            // alone and stays silent once it agrees.
            lod.write().hidden = *next;
            visibility.write() = *next ? engine::Visibility::Hidden : engine::Visibility::Inherited;
        }
    });
}

void update_animated_card_billboards(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&> globals,
    engine::Query<const engine::ChildOf&, engine::Mut<engine::Transform>, const AnimatedCardBillboard&> cards) {
    system_probe::profile("animated_card_billboards", [&] {
        const auto camera = camera_position(cameras);
        if (!camera) return;
        for (auto [parent, transform, card] : cards) {
            const auto p = globals.get(parent.parent);
            if (!p) continue;
            // The rotation written below is relative to the parent, so the camera is first brought
            // into the parent's space.
            const glm::vec3 c = glm::vec3(glm::inverse((*p)->matrix) * glm::vec4(*camera, 1.0f));
            const auto rotation = card_rotation(card, c, transform->translation);
            if (rotation && *rotation != transform->rotation) transform.write().rotation = *rotation;
        }
    });
}

std::vector<glm::vec3> collect_mirrored_positions(std::span<const float> values, std::size_t stride,
                                                  std::size_t limit) {
    // Besides preventing a division by zero, this keeps the three reads per vertex in bounds. Ten
    // values with stride 4 give two vertices, read from 0 and 4; the rest is ignored.
    stride = std::max<std::size_t>(stride, 3);
    const std::size_t n = std::min(limit, values.size() / stride);
    std::vector<glm::vec3> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.emplace_back(-values[i * stride], values[i * stride + 1], values[i * stride + 2]);
    return out;
}

// A set list replaces the default instead of adding to it, so STAGE.OBJ must then be listed as
// well.
bool effect_lod_asset_qualifies(const std::optional<std::string>& list, std::string_view asset_name) {
    if (list) return asset_list_matches(*list, asset_name);
    return asset_name.size() == 9 && engine::text::ascii_upper(asset_name) == "STAGE.OBJ";
}

EffectThresholds effect_thresholds(std::string_view asset_name, std::string_view segment_name,
                                   std::uint64_t occurrence, std::size_t vertex_count) {
    // Simple segments get a low base and vanish early in the fade: 4 vertices start at 0.2, 20
    // vertices at 0.7.
    const float base = vertex_count < 5 ? 0.2f : vertex_count < 9 ? 0.35f : vertex_count < 17 ? 0.55f : 0.7f;
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto fold = [&](unsigned char byte) {
        // Folding case gives names that differ only in ASCII case the same thresholds.
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
        h ^= byte;
        h *= 0x100000001b3ull;
    };
    for (const char c : asset_name) fold(static_cast<unsigned char>(c));
    for (const char c : segment_name) fold(static_cast<unsigned char>(c));
    // Shifting out the bytes, lowest first, makes the hash independent of the machine's byte
    // order.
    for (int i = 0; i < 8; ++i) fold(static_cast<unsigned char>((occurrence >> (8 * i)) & 0xffu));
    const float r = static_cast<float>(static_cast<double>(h >> 32) / 4294967296.0);
    EffectThresholds t;
    // For 4 vertices and r = 0.5, hide is 0.35 and show 0.27. Since hide never exceeds 1, the
    // fade's end always reaches it.
    t.hide = std::min(base + 0.3f * r, 1.0f);
    t.show = std::max(t.hide - 0.08f, 0.0f);
    return t;
}

// A batch has fixed vertices and one shared material, so a segment that blends, scrolls or
// animates its material cannot join.
bool ProxyBuilder::eligible(const SegmentClass& c, const SegmentEntry& entry, bool water) {
    constexpr float TINY = 1.1920929e-7f;  // 2^-23
    const bool opaque =
        c.kind == SegmentMaterialKind::OpaqueTextured || c.kind == SegmentMaterialKind::OpaqueUntextured;
    const auto still = [&](float v) { return std::abs(v) <= TINY; };  // NaN is not still
    return opaque && !water && !c.texture_animation && !c.color_animation && still(entry.stream_scroll.x) &&
           still(entry.stream_scroll.y);
}

// One refused segment leaves merged_segments below spawned_segments if the caller counted it as
// spawned, and gets_proxy then denies the whole proxy.
bool ProxyBuilder::merge(const SegmentMaterialKey& key, engine::Handle<engine::StandardMaterial> material,
                         const SegmentEntry& entry, const glm::mat4& node) {
    auto it = batches.find(key);
    // The first segment's material serves the whole batch; a handle passed later under the same
    // key is ignored.
    if (it == batches.end()) it = batches.emplace(key, std::pair{material, AnimatedMeshBatch{}}).first;
    AnimatedMeshBatch& b = it->second.second;
    const auto& d = entry.mesh_data;
    const std::uint64_t base = b.positions.size();
    // Checked in 64 bits before anything is appended, so a refusal leaves the batch's vertices
    // untouched.
    if (base + d.positions.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
    const glm::mat3 m3(node);
    const float det = glm::determinant(m3);
    // Normals by the inverse transpose, without renormalising; a flat matrix leaves them as they are.
    const glm::mat3 normal_matrix = std::isfinite(det) && det != 0.0f ? glm::transpose(glm::inverse(m3)) : glm::mat3(1.0f);
    for (const auto& p : d.positions) b.positions.push_back(glm::vec3(node * glm::vec4(p, 1.0f)));
    for (const auto& n : d.normals) b.normals.push_back(normal_matrix * n);
    // Attribute lists of one length keep the merged mesh drawable.
    b.normals.resize(b.positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
    b.uvs.insert(b.uvs.end(), d.uvs.begin(), d.uvs.end());
    // Padding or cutting to the vertex count makes the next segment's uvs start at its own base.
    b.uvs.resize(b.positions.size(), glm::vec2(0.0f));
    // Indices move past the vertices already there: with 100 in the batch, index 2 becomes 102.
    for (const auto i : d.indices) b.indices.push_back(static_cast<std::uint32_t>(base + i));
    ++merged_segments;
    return true;
}

std::uint64_t spawn_proxy(engine::Commands& commands, engine::Assets<engine::Mesh>& meshes,
                          engine::EntityCommands& placement, const ProxyBuilder& proxy, float switch_distance) {
    // Starts as not far, matching the hidden proxy root below; the distance is stored squared, as
    // the system compares it.
    placement.insert(AnimatedThingLodController{false, switch_distance * switch_distance});
    const engine::Entity root =
        commands
            .spawn(AnimatedThingProxyLod{}, engine::Transform{}, engine::Visibility::Hidden, engine::NotShadowCaster{},
                   engine::NotShadowReceiver{}, engine::ChildOf{placement.id()})
            .id();
    std::uint64_t spawned = 0;
    for (const auto& [key, batch] : proxy.batches) {
        const auto& [material, b] = batch;
        engine::Mesh mesh;
        mesh.insert_positions(b.positions);
        mesh.insert_normals(b.normals);
        mesh.insert_uvs(b.uvs);
        mesh.set_indices(b.indices);
        // Inherited visibility lets the system show or hide all batches through the root alone.
        commands.spawn(engine::Mesh3d{meshes.add(std::move(mesh))}, engine::MeshMaterial3d<engine::StandardMaterial>{material},
                       engine::Transform{}, engine::Visibility::Inherited, engine::NotShadowCaster{},
                       engine::NotShadowReceiver{}, engine::ChildOf{root});
        ++spawned;
    }
    return spawned;
}

}  // namespace yeln_client::animated_thing_spawner
