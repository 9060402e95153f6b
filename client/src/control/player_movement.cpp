/*
 * Moves the local player each frame and keeps the body animations in step. The system first leaves
 * early in states that stop the walk, then takes a direction from the held keys or, failing that,
 * from the stored click path, and makes a step of speed times frame time. That step passes the
 * bounds and grid checks, and the height is looked up last, at the resulting x and z. Components
 * are edited as copies and written back only on a difference, because a write marks them changed.
 */
#include "control/player_movement.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "control/movement_animation.hpp"
#include "engine/log/log.hpp"

namespace yeln_client::player_movement {

namespace {

using client_state::ClientState;
using runtime_thing_asset::AnimatedThingInstance;

constexpr std::string_view LOG_TARGET = "yeln_client::player_movement";

glm::vec2 normalized_or_zero(glm::vec2 v) {
    const float length = glm::length(v);
    // The negated test also catches NaN, so zero, NaN and infinite lengths all end as (0, 0),
    // which callers read as no direction.
    if (!(length > 0.0f) || !std::isfinite(length)) return {0.0f, 0.0f};
    return v / length;
}

bool same(const AnimatedThingInstance& a, const AnimatedThingInstance& b) {
    // Decides whether an edited copy is written back: a change in a field not compared here would
    // be lost. The same holds for the two overloads below.
    return a.asset == b.asset && a.mesh_name == b.mesh_name && a.time == b.time && a.speed == b.speed;
}
bool same(const player_animation::PlayerAnimationSet& a, const player_animation::PlayerAnimationSet& b) {
    return a.idle_clip == b.idle_clip && a.bored_clip == b.bored_clip && a.run_clip == b.run_clip &&
           a.action_clip == b.action_clip && a.bored_countdown == b.bored_countdown &&
           a.bored_elapsed == b.bored_elapsed && a.bored_duration == b.bored_duration &&
           a.action_elapsed == b.action_elapsed && a.action_duration == b.action_duration && a.mode == b.mode;
}
bool same(const npc_spawner::MountAnimationSet& a, const npc_spawner::MountAnimationSet& b) {
    return a.idle == b.idle && a.run == b.run && a.running == b.running;
}

// Edits a copy and writes it back only when it changed, so change ticks stay honest.
template <class T, class F>
void edit(const engine::Mut<T>& value, F&& change) {
    T next = *value;
    change(next);
    if (!same(next, *value)) value.write() = std::move(next);
}

// Ticks a body's state machine on copies and writes back what changed.
void tick_body(const engine::Mut<AnimatedThingInstance>& instance,
               const engine::Mut<player_animation::PlayerAnimationSet>& set, bool moving, float delta, float speed) {
    AnimatedThingInstance i = *instance;
    player_animation::PlayerAnimationSet a = *set;
    tick_player_animation_state(i, a, moving, delta, speed);
    if (!same(i, *instance)) instance.write() = std::move(i);
    if (!same(a, *set)) set.write() = std::move(a);
}

// The seat body that shows a mounted player, if any.
template <class Seats>
auto seat_body_of(const Seats& seats, const npc_spawner::MountedPlayer& mounted) {
    for (auto item : seats) {
        if (std::get<0>(item).mount == mounted.mount) return std::optional{item};
    }
    return std::optional<decltype(*seats.begin())>{};
}

}  // namespace

std::optional<glm::vec3> ClickToMoveState::next_delta(float x, float z) {
    // Height is ignored. From (0, 0) a waypoint at x 0.1, z 0.1 is 0.141 away and is skipped,
    // while one at x 3, z 4 gives (3, 0, 4). The offset keeps its full length so the caller can
    // cap its step.
    while (next_waypoint < waypoints.size()) {
        const glm::vec3 w = waypoints[next_waypoint];
        const float dx = w.x - x, dz = w.z - z;
        if (std::sqrt(dx * dx + dz * dz) > WAYPOINT_REACHED) return glm::vec3{dx, 0.0f, dz};
        ++next_waypoint;
    }
    clear();
    return std::nullopt;
}

void ClickToMoveState::clear() {
    // Everything must return to its default, because an idle state is recognised by comparing it
    // with ClickToMoveState{}. A new field has to be reset here too.
    waypoints.clear();
    display_path.clear();
    destination.reset();
    next_waypoint = 0;
}

std::uint32_t local_player_travel_speed(const yeln_dfm_client::controller::pet::DfmPetState& pets, bool mounted) {
    if (!mounted) return FOOT_SPEED;
    if (!pets.active_mount_id) return DEFAULT_MOUNT_SPEED;
    for (const auto& mount : pets.mounts)
        if (mount.instance_id == *pets.active_mount_id) return mount.speed;
    return DEFAULT_MOUNT_SPEED;
}

float movement_speed(std::uint32_t base, std::int32_t modifier) {
    // Summed in 64 bits so that a negative modifier cannot wrap the unsigned base. 350 with +70
    // gives 4.2 units per second; 350 with -400 gives -50, held at 0.
    const std::int64_t raw = std::clamp<std::int64_t>(static_cast<std::int64_t>(base) + modifier, 0,
                                                      std::numeric_limits<std::uint32_t>::max());
    return static_cast<float>(raw) * 0.01f;
}

std::optional<glm::vec3> resolve_walkable_movement(glm::vec3 position, float dx, float dz,
                                                   const scene_navigation::SceneNavigation* navigation, float min,
                                                   float max) {
    // The bounds hold a step in, never pull the player: from a spot off the
    // terrain (a server's spawn outside it) a step may not lead farther out,
    // but it starts where the player stands rather than at the terrain's edge.
    const auto clamp_axis = [&](float from, float to) { return clamp_step(from, to, min, max); };
    const float cx = clamp_axis(position.x, position.x + dx);
    const float cz = clamp_axis(position.z, position.z + dz);
    // For a finite position x0 and z0 are the position itself; only an infinite coordinate is
    // pulled to a bound, and NaN stays NaN.
    const float x0 = clamp_axis(position.x, position.x);
    const float z0 = clamp_axis(position.z, position.z);
    const float y = position.y;
    if (!navigation || navigation->is_walkable(cx, cz, WALK_RADIUS)) return glm::vec3{cx, y, cz};
    if (navigation->is_walkable(cx, z0, WALK_RADIUS)) return glm::vec3{cx, y, z0};
    if (navigation->is_walkable(x0, cz, WALK_RADIUS)) return glm::vec3{x0, y, cz};
    // If the player's own spot is walkable, the refusals above are an ordinary obstacle and the
    // step is dropped. Everything below serves a player whose own spot the grid refuses.
    if (!std::isfinite(x0) || !std::isfinite(z0) || navigation->is_walkable(x0, z0, WALK_RADIUS)) return std::nullopt;
    // Where the player is led back to: the nearest walkable cell, else, off
    // the terrain and farther than the search reaches, the terrain's edge.
    const auto way_back = [&](float x, float z) -> std::optional<glm::vec2> {
        if (const auto ground = navigation->nearest_walkable_world(x, z, OFF_GROUND_SEARCH))
            return glm::vec2{ground->x, ground->z};
        const glm::vec2 edge{std::clamp(x, min, max), std::clamp(z, min, max)};
        if (edge != glm::vec2{x, z}) return edge;
        return std::nullopt;
    };
    // Each spot is measured to its own nearest walkable cell, so a step out of
    // either side of a wall counts, and every step taken shortens the gap.
    const auto gap = [&](float x, float z) -> std::optional<float> {
        const auto back = way_back(x, z);
        if (!back) return std::nullopt;
        return std::hypot(x - back->x, z - back->y);
    };
    const auto back = way_back(x0, z0);
    if (!back) return glm::vec3{cx, y, cz};
    const glm::vec2 way{back->x - x0, back->y - z0};
    // Measured as the candidates are, and only a real step counts: a spot
    // where the player already stands (its x or z held at the terrain's
    // edge) can come out a rounding error nearer, and would hold the player
    // there, running on the spot, for good.
    const float now = std::hypot(way.x, way.y);
    // The straight step comes before the slides, and the first candidate that shortens the gap
    // enough wins, even if a later one would shorten it more.
    for (const auto& [x, z] : {std::pair{cx, cz}, std::pair{cx, z0}, std::pair{x0, cz}}) {
        if (x == x0 && z == z0) continue;
        if (const auto then = gap(x, z); then && *then < now - GAP_PROGRESS) return glm::vec3{x, y, z};
    }
    // No way the keys point leads nearer (along the grid's outer edge, say):
    // the step heads for the nearest walkable cell itself.
    const float length = std::hypot(dx, dz);
    if (!(length > 0.0f) || !(now > 0.0f)) return std::nullopt;
    // Covers at most the remaining gap, so it cannot overshoot. Take bounds 0 to 100, no walkable
    // cell in reach and a player at x = -5 stepping 0.06 towards -x: every candidate is held at
    // the start and skipped, the way back is 5 long, and the player moves to x = -4.94.
    const glm::vec2 to = glm::vec2{x0, z0} + way * (std::min(length, now) / now);
    return glm::vec3{clamp_axis(x0, to.x), y, clamp_axis(z0, to.y)};
}

float clamp_step(float from, float to, float min, float max) {
    // An infinite start would stretch the span without limit, so it gets the plain bounds. With
    // bounds 0 to 100, a start of -5 allows -5 to 100: a step to -7 is held at -5 and one to -3 is
    // kept. From 50, a step to 120 ends at 100.
    if (!std::isfinite(from)) return std::clamp(to, min, max);
    return std::clamp(to, std::min(min, from), std::max(max, from));
}

bool off_walkable_ground(glm::vec3 position, const scene_navigation::SceneNavigation* navigation, float min,
                         float max) {
    // Tests the same held spot that resolve_walkable_movement starts from, so the warning and the
    // way back agree.
    return navigation && !navigation->is_walkable(clamp_step(position.x, position.x, min, max),
                                                  clamp_step(position.z, position.z, min, max), WALK_RADIUS);
}

bool off_terrain(glm::vec3 position, float min, float max) {
    return position.x < min || position.x > max || position.z < min || position.z > max;
}

glm::vec2 keyboard_walk_direction(const engine::Transform& camera, bool w, bool a, bool s, bool d) {
    const glm::vec3 forward = camera.forward();
    const glm::vec3 right = camera.rotation * glm::vec3(1.0f, 0.0f, 0.0f);
    // Height is dropped before normalising, so a tilted camera does not slow the walk. The y of
    // these vectors is world z.
    const glm::vec2 f = normalized_or_zero({forward.x, forward.z});
    const glm::vec2 r = normalized_or_zero({right.x, right.z});
    glm::vec2 v{0.0f, 0.0f};
    if (w) v = f;
    if (s) v -= f;
    if (a) v -= r;
    if (d) v += r;
    // Two keys at right angles sum to a length of about 1.41, which would make diagonals faster
    // than straight walks.
    return normalized_or_zero(v);
}

float player_ground_height(float terrain, std::optional<float> platform, float feet) {
    if (!platform || !std::isfinite(*platform)) return terrain;
    const float p = *platform;
    // With terrain and feet at 0, a plate at 2 is stepped onto and one at 4 is overhead; with the
    // feet already at 4, that second plate carries the player. The limit works upward only, so a
    // plate below the feet but above the terrain is taken at any drop.
    if (p <= terrain || p - feet <= MAX_PLATFORM_STEP) return std::max(terrain, p);
    return terrain;
}

static_thing_placement::TerrainGround terrain_ground(const scene_loader::SceneTerrain& terrain) {
    return {&terrain.terrain.heightmap, terrain.terrain.height_offset, terrain.terrain.world_config};
}

std::pair<float, float> terrain_bounds(const scene_loader::SceneTerrain& terrain) {
    // An unusable pair whose first value is finite gives a span of zero width at that value: 10
    // and 5 become (10, 10).
    const float lo = terrain.extent[1], hi = terrain.extent[2];
    // A reversed or NaN extent would break the clamps; it pins to the origin instead.
    if (!(lo <= hi)) return {std::isfinite(lo) ? lo : 0.0f, std::isfinite(lo) ? lo : 0.0f};
    return {lo, hi};
}

void player_movement_system(engine::Res<engine::Time<>> time, engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
                            engine::Res<engine::State<ClientState>> state,
                            engine::ResOpt<charge::MovementLocked> movement_locked,
                            engine::Res<dfm_resurrection_ui::ResurrectionUiState> resurrection,
                            PlayerMovementReadOnly read, yeln_dfm_client::focus::EditQuery edits,
                            LocalPlayerMoveQuery players, MountBodyQuery mounts, SeatBodyQuery seats,
                            MainCameraQuery cameras, engine::ResMut<ClickToMoveState> click_to_move,
                            engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages,
                            engine::Local<bool> warned_off_ground) {
    // The path is left in place, so a click walk pauses while the picker is open or the keyboard
    // is captured.
    if (read.picker_state->open || read.keyboard_captured->captured) return;
    const bool typing =
        read.npc_editor->name_editing || yeln_dfm_client::focus::text_input_has_focus(*read.focus, edits);
    if (state->get() != ClientState::InGame) return;
    const auto clear_path = [&] {
        if (*click_to_move != ClickToMoveState{}) click_to_move.write().clear();
    };
    if (resurrection->open) return clear_path();
    auto player = players.single();
    if (!player) return;
    auto [transform, instance, anim_set, mounted, passenger, frozen] = *player;
    if (frozen || passenger) return clear_path();

    const float delta = time->delta_secs();
    const double now = time->elapsed_secs_f64();
    const auto tick_seat = [&](bool moving, float speed) {
        if (!mounted) return;
        if (auto seat = seat_body_of(seats, *mounted)) {
            auto [s, seat_instance, seat_set] = *seat;
            tick_body(seat_instance, seat_set, moving, delta, speed);
        }
    };
    const auto tick_own = [&](bool moving, float speed) {
        if (instance && anim_set) tick_body(instance, anim_set, moving, delta, speed);
    };

    // While locked, the bodies still tick as standing, and the stored path survives, unlike in the
    // resurrection and freeze exits.
    if (movement_locked && movement_locked->locked) {
        tick_own(false, 1.0f);
        tick_seat(false, 1.0f);
        return;
    }
    if (read.buff_status->has_active_skill(TRANSFORM_SKILL, now)) return;
    if (!read.terrain) return;
    auto camera_it = cameras.begin();
    if (camera_it == cameras.end()) return;
    const engine::Transform camera = *camera_it;

    // Stops playback on the player, the seat body and the mount, as far as each exists. Returning
    // before the ticks below matters, since those work on the same instances.
    if (read.buff_status->has_active_skill(FREEZE_SKILL, now)) {
        clear_path();
        const auto stop = [](AnimatedThingInstance& i) { i.speed = 0.0f; };
        if (instance) edit(instance, stop);
        if (mounted) {
            if (auto seat = seat_body_of(seats, *mounted)) edit(std::get<1>(*seat), stop);
            if (auto mount = mounts.get(mounted->mount)) edit(std::get<1>(*mount), stop);
        }
        return;
    }

    const bool is_mounted = mounted != nullptr;
    const float speed = movement_speed(local_player_travel_speed(*read.pet_state, is_mounted),
                                       read.buff_status->active_movement_speed_modifier(now));
    // Scales playback so that the default speeds play at 1. A walker at 4.2 units per second gets
    // 1.2.
    const float ratio = is_mounted ? speed / 5.5f : speed / 3.5f;

    glm::vec2 dir{0.0f, 0.0f};
    if (!typing) {
        using engine::KeyCode;
        dir = keyboard_walk_direction(camera, keys->pressed(KeyCode::KeyW), keys->pressed(KeyCode::KeyA),
                                      keys->pressed(KeyCode::KeyS), keys->pressed(KeyCode::KeyD));
    }
    float step = 0.0f;
    ClickToMoveState& path = click_to_move.write();  // marked every frame that gets here
    const glm::vec3 position = transform->translation;
    if (dir != glm::vec2{0.0f, 0.0f}) {
        // Held keys discard the click path, so it does not resume when they are let go.
        path.clear();
        step = speed * delta;
    } else if (auto d = path.next_delta(position.x, position.z)) {
        // next_delta returns only offsets longer than WAYPOINT_REACHED, so this cannot divide by
        // zero. Capping the step at the length keeps a long frame from passing the waypoint.
        const float length = std::sqrt(d->x * d->x + d->z * d->z);
        dir = glm::vec2{d->x, d->z} / length;
        const float m = std::min(speed * delta, length);
        step = std::isnan(m) ? speed * delta : m;
    }

    engine::Transform next = *transform;
    bool moving = false;
    if (dir != glm::vec2{0.0f, 0.0f}) {
        const auto [lo, hi] = terrain_bounds(*read.terrain);
        const auto* navigation = read.navigation ? &read.navigation.get() : nullptr;
        const bool off_ground = off_walkable_ground(position, navigation, lo, hi);
        const bool beyond_edge = off_terrain(position, lo, hi);
        // Short-circuiting raises the flag only when the player really is off the ground. It is
        // lowered on the next move from good ground, so leaving again warns again.
        if ((off_ground || beyond_edge) && !std::exchange(*warned_off_ground, true)) {
            engine::log::warn(LOG_TARGET,
                              "[MOVEMENT] The local player stands off the {} at ({:.2f}, {:.2f}); only "
                              "steps back towards it are taken",
                              beyond_edge ? "terrain" : "walkable ground", position.x, position.z);
            // The player is told once why the keys do not lead where they point.
            if (messages) messages.write().push(beyond_edge ? OFF_TERRAIN_WORDS : OFF_GROUND_WORDS);
        }
        if (!off_ground && !beyond_edge) *warned_off_ground = false;
        if (auto to = resolve_walkable_movement(position, step * dir.x, step * dir.y, navigation, lo, hi)) {
            next.translation.x = to->x;
            next.translation.z = to->z;
            // A quaternion takes half the angle, and the added pi turns local -z towards the walk:
            // dir (0, 1) gives h = pi/2, a half turn that points -z along +z. The facing follows
            // dir even where the step slides.
            const float h = (std::atan2(dir.x, dir.y) + std::numbers::pi_v<float>) * 0.5f;
            next.rotation = glm::quat(std::cos(h), 0.0f, std::sin(h), 0.0f);
            moving = true;
        } else {
            // A refused step ends the click path, so the player does not push against the obstacle
            // frame after frame.
            path.clear();
        }
    }

    const float factor = std::min(std::max(ratio, 0.75f), 1.6f);
    tick_own(moving, factor);
    if (mounted) {
        tick_seat(moving, factor);
        if (auto mount = mounts.get(mounted->mount)) {
            auto [e, mount_instance, mount_set] = *mount;
            AnimatedThingInstance i = *mount_instance;
            npc_spawner::MountAnimationSet m = *mount_set;
            tick_mount_animation_state(i, m, moving, factor);
            if (!same(i, *mount_instance)) mount_instance.write() = std::move(i);
            if (!same(m, *mount_set)) mount_set.write() = std::move(m);
        }
    }

    // Sampled at the new x and z but judged against the feet before the step. This runs for a
    // standing player too.
    const float terrain_height = static_thing_placement::terrain_height_at_world_position(
        terrain_ground(*read.terrain), next.translation.x, next.translation.z);
    // Only plates the player could stand on are sampled, so a roof over a
    // bridge does not hide the bridge.
    const float feet = transform->translation.y;
    const std::optional<float> platform =
        read.collision_platforms
            ? read.collision_platforms->sample_height_below(next.translation.x, next.translation.z,
                                                            std::max(terrain_height, feet + MAX_PLATFORM_STEP))
            : std::nullopt;
    next.translation.y = player_ground_height(terrain_height, platform, feet);
    transform.set_if_neq(next);
}

}  // namespace yeln_client::player_movement
