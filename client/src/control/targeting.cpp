/*
 * Works out what the local player has selected or points at. Tab sorts nearby mobs and players by
 * distance, while the pickers test a cursor ray against a simple volume around each body and keep
 * the nearest hit through NearestPick. The skill rules read the target kinds in a skill's
 * definition, and the mining functions turn two positions into a walk goal for click_to_move.
 * Nothing is kept between calls: results are returned or written to the state passed in. The GM
 * right click at the end runs pick_npc_target and opens the editor only for the NPC already
 * selected.
 */
#include "control/targeting.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "control/click_to_move.hpp"
#include "control/gm_npc_right_click.hpp"
#include "core/skill_readiness.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "gm/gm_mesh_editor.hpp"
#include "maps_pvp/map_data.hpp"

namespace yeln_client::net::combat_sync {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::net::combat_sync";

// Drops the height, so mining reach is measured on the ground plane: an ore 3 units above the
// player's own x and z is at distance 0.
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// The kinds a skill's `Target` lists, trimmed and lower-cased.
std::vector<std::string> target_kinds(std::uint32_t skill, const yeln_dfm_client::skill_data::DfmSkillDataBundle& data) {
    // Stays empty for an unknown skill or one without a target, and lists_any then answers false
    // whatever is wanted.
    std::vector<std::string> kinds;
    const auto* def = skill_definition(data, skill);
    if (!def || !def->target) return kinds;
    std::string_view rest = *def->target;
    // The last piece has no semicolon after it, so the end test comes after the push: "Enemy;
    // Ally" gives "enemy", then "ally".
    while (true) {
        const std::size_t semicolon = rest.find(';');
        kinds.push_back(engine::text::ascii_lower(engine::text::trim(rest.substr(0, semicolon))));
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return kinds;
}

bool lists_any(const std::vector<std::string>& kinds, std::initializer_list<std::string_view> wanted) {
    return std::any_of(kinds.begin(), kinds.end(), [&](const std::string& kind) {
        return std::find(wanted.begin(), wanted.end(), kind) != wanted.end();
    });
}

// Keeps the candidate with the smallest positive ray depth; a later one
// replaces it only when strictly nearer.
struct NearestPick {
    // An owned copy, so the result does not depend on the view it was offered from.
    std::optional<std::string> id;
    // Has a meaning only once id is set.
    float depth = 0.0f;
    void offer(std::string_view candidate, float t) {
        // Written as a negation so that a NaN depth is refused along with zero and negative ones.
        if (!(t > 0.0f)) return;
        // Offered depths 5, 5 and 3, the first 5 is kept over the second, and 3 then replaces it.
        if (id && !(t < depth)) return;
        id = std::string(candidate);
        depth = t;
    }
};

}  // namespace

bool is_summon_id(std::string_view id) { return id.size() >= SUMMON_PREFIX.size() && id.starts_with(SUMMON_PREFIX); }

bool is_mining_node(std::string_view body_stem) { return engine::text::ascii_iequals(body_stem, MINING_NODE_STEM); }

std::optional<TabTarget> next_tab_target(glm::vec3 player, const SelectedTarget& selected,
                                         std::span<const MobView> mobs, std::span<const PlayerView> players) {
    std::vector<TabTarget> candidates;
    for (const MobView& mob : mobs) {
        // Either sign of death is enough to leave a mob out, health below 1 or the "dead" state in
        // any letter case.
        if (is_summon_id(mob.id) || mob.current_hp < 1 || engine::text::ascii_iequals(mob.state, "dead")) continue;
        const float d = glm::distance(player, mob.position);
        // The range is inclusive. A NaN distance fails this test, which keeps it out of the sort,
        // where it would break the ordering.
        if (d <= TAB_TARGET_RANGE)
            candidates.push_back({TabTargetKind::Mob, d, std::string(mob.id), std::string(mob.display_name)});
    }
    for (const PlayerView& other : players) {
        if (other.current_hp <= 0 || other.taxi_passenger) continue;
        const float d = glm::distance(player, other.position);
        if (d <= TAB_TARGET_RANGE)
            candidates.push_back({TabTargetKind::Player, d, std::string(other.character_id), std::string(other.name)});
    }
    // The id settles equal distances, so the order does not depend on how the spans were filled
    // and repeated presses step through ties steadily.
    std::stable_sort(candidates.begin(), candidates.end(), [](const TabTarget& a, const TabTarget& b) {
        if (a.distance < b.distance) return true;
        if (b.distance < a.distance) return false;
        return a.id < b.id;  // equal or unordered distances
    });
    if (candidates.empty()) return std::nullopt;
    // Finds the current selection in the fresh order. A selected mob outranks a selected player,
    // whose id is compared only while mob_id is empty.
    const auto found = std::find_if(candidates.begin(), candidates.end(), [&](const TabTarget& c) {
        if (c.kind == TabTargetKind::Mob) return selected.mob_id && *selected.mob_id == c.id;
        return !selected.mob_id && selected.player_id && *selected.player_id == c.id;
    });
    // Wraps to the nearest when the selection is last, gone or out of range. With A at 3, B at 7
    // and C at 12, B leads to C, C leads to A, and no selection gives A. A lone candidate is
    // returned again.
    if (found == candidates.end() || std::next(found) == candidates.end()) return candidates.front();
    return *std::next(found);
}

void apply_tab_target(SelectedTarget& selected, const TabTarget& target) {
    const bool player = target.kind == TabTargetKind::Player;
    // Resets every field first, so an old mob id cannot stay beside a new player id;
    // next_tab_target would then go by the mob.
    selected = SelectedTarget{};
    (player ? selected.player_id : selected.mob_id) = target.id;
    engine::log::info(LOG_TARGET, "Tab Targeting: selected nearby {} {} (ID: {}) at {:.2f} units",
                      player ? "player" : "monster", target.name, target.id, target.distance);
}

// Solves for the closest points of the two infinite lines, then limits u to the segment and s to
// the forward half of the ray. From the origin along +z to a segment from (1,-1,5) to (1,1,5): den
// is 4, u is 2/4 = 0.5, p is (1,0,5), s is 5 and the distance is 1.
float ray_distance_to_segment(glm::vec3 origin, glm::vec3 direction, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 e = b - a, w = origin - a;
    const float da = glm::dot(direction, direction);
    const float db = glm::dot(e, direction);
    const float dc = glm::dot(e, e);
    const float den = dc * da - db * db;
    // The denominator vanishes when the ray runs parallel to the segment or the segment has no
    // length; endpoint a then stands for the whole segment.
    float u = std::fabs(den) < 0.000001f ? 0.0f : (da * glm::dot(e, w) - db * glm::dot(direction, w)) / den;
    // std::clamp would pass a NaN through, so it is tested first.
    u = std::isnan(u) ? 0.0f : std::clamp(u, 0.0f, 1.0f);
    const glm::vec3 p = a + e * u;
    // A zero direction would divide by zero, so s stays 0 and the distance is taken from the
    // origin.
    const float s = da > 0.0f ? std::max(glm::dot(p - origin, direction), 0.0f) / da : 0.0f;
    return glm::distance(origin + direction * s, p);
}

std::optional<engine::Ray3d> picking_ray(const engine::Window& window, const engine::Projection& projection,
                                         const engine::GlobalTransform& camera) {
    const auto cursor = window.cursor_position();
    if (!cursor) return std::nullopt;
    const float scale = window.scale_factor();
    // Scales the cursor so that it can be compared with the physical window size: at scale 1.5, x
    // = 800 becomes 1200, which is outside a window 1200 pixels wide.
    const float px = cursor->x * scale, py = cursor->y * scale;
    // The left and top edges count as inside, the right and bottom ones do not, and the negation
    // also turns away NaN.
    if (!(px >= 0.0f && py >= 0.0f && px < static_cast<float>(window.physical_width()) &&
          py < static_cast<float>(window.physical_height())))
        return std::nullopt;
    return click_to_move::cursor_ray(window, projection, camera);
}

std::optional<std::string> pick_remote_player_target(const engine::Ray3d& ray, std::span<const PlayerView> players) {
    NearestPick pick;
    for (const PlayerView& p : players) {
        if (p.current_hp <= 0 || p.taxi_passenger) continue;
        // The body is an upright capsule: a segment 1.8 tall from the feet, with a radius of 0.5.
        if (ray_distance_to_segment(ray.origin, ray.direction, p.position, p.position + glm::vec3(0, 1.8f, 0)) > 0.5f)
            continue;
        // Depth is taken at the feet. A NaN position slips past the comparison above, but its
        // depth is NaN too and offer refuses it.
        pick.offer(p.character_id, glm::dot(p.position - ray.origin, ray.direction));
    }
    return pick.id;
}

std::optional<std::string> pick_mob_target(const engine::Ray3d& ray, std::span<const MobView> mobs) {
    NearestPick pick;
    for (const MobView& mob : mobs) {
        if (mob.id.starts_with(SUMMON_PREFIX)) continue;
        // A mob is a ball of radius 1 centred 0.5 above its position. Health and state are not
        // looked at, so unlike Tab this can pick a dead mob.
        const glm::vec3 aim = mob.position + glm::vec3(0, 0.5f, 0);
        // Projects the centre onto the ray, which gives the nearest point only for a unit
        // direction. A negative t can still pass the radius test; offer then drops it.
        const float t = glm::dot(aim - ray.origin, ray.direction);
        if (glm::distance(ray.origin + ray.direction * t, aim) > 1.0f) continue;
        pick.offer(mob.id, t);
    }
    return pick.id;
}

std::optional<std::string> pick_npc_target(const engine::Ray3d& ray, std::span<const NpcView> npcs) {
    NearestPick pick;
    for (const NpcView& npc : npcs) {
        const bool dundory = click_to_move::is_dundory_npc(npc.display_name, npc.id);
        // The dundory test comes first, so such an NPC is 6.0 tall whether mounted or not.
        const float height = dundory ? 6.0f : npc.mounted ? 4.5f : 2.4f;
        const float radius = npc.mounted || dundory ? 1.35f : 0.85f;
        const glm::vec3 top = npc.position + glm::vec3(0, height, 0);
        if (ray_distance_to_segment(ray.origin, ray.direction, npc.position, top) > radius) continue;
        // Ranks by the middle of the body, so the height chosen above also shifts the depth.
        pick.offer(npc.id, glm::dot((npc.position + top) * 0.5f - ray.origin, ray.direction));
    }
    return pick.id;
}

std::optional<glm::vec3> local_target_position(const SkillTargetRequest& target, const TargetPositions& positions) {
    using T = SkillTargetRequest;
    return std::visit(
        [&](const auto& kind) -> std::optional<glm::vec3> {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, T::SelfTarget>) {
                return positions.local_player;
            } else if constexpr (std::is_same_v<K, T::Mob>) {
                // The target may have left the views since it was chosen, so callers must expect
                // no position even for a mob or player target.
                for (const MobView& mob : positions.mobs)
                    if (mob.id == kind.mob_id) return mob.position;
                return std::nullopt;
            } else if constexpr (std::is_same_v<K, T::Player>) {
                for (const PlayerView& p : positions.players)
                    if (p.character_id == kind.character_id) return p.position;
                return std::nullopt;
            } else {
                return std::nullopt;
            }
        },
        target.value);
}

bool skill_allows_friendly_player_target(std::uint32_t skill,
                                         const yeln_dfm_client::skill_data::DfmSkillDataBundle& data) {
    return lists_any(target_kinds(skill, data), {"neuter", "ally", "all"});
}

bool offensive_skill_targets_party_member(std::uint32_t skill, const SkillTargetRequest& target,
                                          const yeln_dfm_client::skill_data::DfmSkillDataBundle& data,
                                          const party_ui::PartyUiState& party) {
    const auto* player = std::get_if<SkillTargetRequest::Player>(&target.value);
    // "all" also appears in the friendly list, so a skill with that kind can satisfy both rules.
    if (!player || !lists_any(target_kinds(skill, data), {"enemycorpse", "enemy", "all"})) return false;
    // A buff-like skill never counts as offensive here, even when its kinds include "all".
    if (is_buff_like_skill(skill, data) || !party.party) return false;
    const auto& members = party.party->members;
    return std::any_of(members.begin(), members.end(),
                       [&](const auto& m) { return m.character.id == player->character_id; });
}

std::optional<glm::vec3> mining_approach_goal(glm::vec3 player, glm::vec3 ore) {
    const glm::vec3 offset = flat(player - ore);
    const float d = glm::length(offset);
    // The standoff of 1.55 lies inside the reach of 1.8, so a player who arrives at the goal has
    // 0.25 to spare. Returning here also keeps d above zero for the division.
    if (d <= MINING_REACH) return std::nullopt;
    const glm::vec3 direction = offset / d;
    // Infinite or NaN positions leave no usable direction, so the goal falls back to the +x side
    // of the ore.
    if (!std::isfinite(direction.x) || !std::isfinite(direction.z)) return ore + glm::vec3(MINING_STANDOFF, 0, 0);
    // The offset points from the ore to the player, so the goal is on the near side: a player at
    // (10,0,0) and an ore at the origin give (1.55,0,0).
    return ore + direction * MINING_STANDOFF;
}

void request_mining_approach(glm::vec3 player, glm::vec3 ore, const scene_loader::SceneTerrain& terrain,
                             const scene_navigation::SceneNavigation* navigation,
                             player_movement::ClickToMoveState& state) {
    const auto goal = mining_approach_goal(player, ore);
    if (!goal) {
        // Drops any earlier path, which would otherwise carry the player away from the node.
        state.clear();
        return;
    }
    click_to_move::request_path_to(*goal, player, terrain, navigation, state);
}

}  // namespace yeln_client::net::combat_sync

namespace yeln_client::gm_npc_editor {

void handle_gm_npc_right_click(NpcEditorAccess access, engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                               engine::Res<net::combat_sync::SelectedTarget> target,
                               engine::ResOpt<scene_loader::SceneTerrain> terrain,
                               engine::Query<const engine::Window&> windows, CameraQuery cameras, ActiveNpcQuery npcs,
                               engine::ResMut<GmNpcEditorState> state, ui_press::UiPressCover ui) {
    const bool taken_by_ui = ui_press::presses_taken_by_ui(ui).taken(engine::MouseButton::Right);
    if (taken_by_ui || !access.game_master->game_master || access.client_state->get() != client_state::ClientState::InGame ||
        yeln_dfm_client::focus::text_input_has_focus(*access.focus, access.edits) ||
        !mouse->just_pressed(engine::MouseButton::Right) || !target->npc_id)
        return;
    const auto ray = gm_mesh_editor::cursor_ray(windows, cameras);
    if (!ray) return;
    // The NPC counts as hit wherever a click targets him, his head and a
    // rider's mount too: a smaller ball about his feet refused a right click
    // on his upper body, the spot where the click that targeted him landed.
    std::vector<net::combat_sync::NpcView> views;
    // The views borrow the NPCs' strings, so they must not be kept beyond this call.
    for (auto [npc, transform] : npcs)
        views.push_back({npc.id, npc.display_name, npc.mount_body_stem.has_value(), transform.translation});
    const auto hit = net::combat_sync::pick_npc_target(*ray, views);
    // The nearest NPC under the cursor must be the selected one; another standing in front of him
    // stops the click.
    if (!hit || *hit != *target->npc_id) return;
    const RemoteNpc* best = nullptr;
    for (auto [npc, transform] : npcs)
        if (npc.id == *hit) {
            best = &npc;
            break;
        }
    if (!best) return;
    const std::uint32_t scene_id =
        terrain ? dfm_gameplay_map_ui::parse_scene_id(scene_state::scene_id_from_path(terrain->scene_path)).value_or(0)
                : 0;
    // Reached only after the last early return, so a refused click changes nothing in the editor.
    auto& s = state.write();
    s.draft = draft_from_npc(*best, scene_id);
    s.open = true;
    // Disarmed along with the new draft, so a delete armed for one NPC cannot carry over to the
    // next.
    s.delete_armed = false;
    s.name_editing = false;
    s.preview_dirty = true;
}

}  // namespace yeln_client::gm_npc_editor
