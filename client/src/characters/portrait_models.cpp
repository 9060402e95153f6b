/*
 * Keeps the off-screen models behind the portrait cameras in step with the game state. On each run
 * a tick function works out what its picture should show, despawns marked models that no longer
 * fit, and builds a new one through the callbacks in PortraitSpawners, doing nothing while that
 * resource is absent. The hero, target, equipment and observe pictures take two runs: the first
 * spawns a root and records it as pending, the next sets its layers and lighting and aims the
 * camera, since those steps walk a model tree that the queued spawn must first have created. The
 * tooltip picture has no pending step. Memory resources carry what was last shown or tried from
 * one run to the next, and marker components tie the models to their picture.
 */
#include "characters/portrait_models.hpp"

#include <algorithm>
#include <variant>
#include <vector>

#include <engine/log/log.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_dfm_client/controller/option_plus.hpp>
#include <yeln_dfm_client/form/lifecycle.hpp>

#include "characters/character_preview.hpp"
#include "characters/equipment_tooltip_preview.hpp"
#include "characters/npc_activation.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "characters/player_animation.hpp"
#include "characters/portrait_cameras.hpp"
#include "characters/portrait_redraw.hpp"
#include "core/equipment_tooltip_request.hpp"
#include "core/local_body_status.hpp"
#include "core/party_ui_state.hpp"
#include "core/remote_mob.hpp"
#include "core/remote_npc.hpp"
#include "core/remote_player.hpp"
#include "core/render_layers.hpp"
#include "scene/scene_markers.hpp"
#include "yeln_protocol/stems.hpp"

namespace yeln_client::portrait_capture {

namespace {

using engine::Entity;
using engine::World;
using net::server_event_apply::RemoteMob;
using net::server_event_apply::RemoteNpc;
using net::server_event_apply::RemotePlayer;

using Deferred = DeferredCommands;

// Copies the matches into a vector, so the query is over before a caller starts changing or
// despawning the entities it found.
template <class T>
std::vector<Entity> entities_with(World& world) {
    std::vector<Entity> out;
    for (auto [e, c] : engine::query<Entity, const T&>(world)) out.push_back(e);
    return out;
}

// The one camera with the marker; none when there are none or several.
template <class Marker>
std::optional<Entity> single_camera(World& world) {
    auto cameras = engine::query<Entity, engine::With<Marker>, engine::With<engine::Camera>>(world);
    auto only = cameras.single();
    if (!only) return std::nullopt;
    return *only;
}

// Reads the flag first and calls write() only when it differs, so the ticks can ask for the same
// state on each run without touching the camera component again. An empty camera is ignored.
void switch_camera(World& world, std::optional<Entity> camera, bool on) {
    if (!camera) return;
    if (auto c = world.get_mut<engine::Camera>(*camera); c && c->is_active != on) c.write().is_active = on;
}

// Looks the camera up by its marker on each call; with no such camera, or more than one, nothing
// is switched.
template <class Marker>
void switch_camera(World& world, bool on) {
    switch_camera(world, single_camera<Marker>(world), on);
}

// Works on copies of both components and writes back only what changed, so calling it on each run
// for a standing portrait is cheap. A camera that lacks a Transform or a Projection is left as it
// is and is not switched on either.
void place_from_profile(World& world, Entity camera, const PortraitProfile& profile) {
    auto transform = world.get_mut<engine::Transform>(camera);
    auto projection = world.get_mut<engine::Projection>(camera);
    if (!transform || !projection) return;
    engine::Transform t = *transform;
    engine::Projection p = *projection;
    apply_portrait_camera_from_profile(t, p, profile);
    transform.set_if_neq(t);
    const auto* before = std::get_if<engine::PerspectiveProjection>(&projection->kind);
    const auto* after = std::get_if<engine::PerspectiveProjection>(&p.kind);
    // Only the field of view is compared, because that is the one thing a profile sets on a
    // projection. A projection that is not perspective is never written.
    if (before && after && before->fov != after->fov) projection.write() = p;
    switch_camera(world, camera, true);
}

// Aims straight along -z with +y up, by looking at a point one unit ahead: from (0, 0, 5) that
// point is (0, 0, 4). The previews use this fixed view, while the hero and target portraits are
// framed by a profile.
void place_fixed(World& world, Entity camera, glm::vec3 at) {
    if (auto transform = world.get_mut<engine::Transform>(camera))
        transform.set_if_neq(
            engine::Transform::from_translation(at).looking_at(at + glm::vec3(0, 0, -1), {0.0f, 1.0f, 0.0f}));
    switch_camera(world, camera, true);
}

engine::RenderLayers layer(std::uint32_t n) { return engine::RenderLayers::layer(n); }

// Layer, optionally the frozen pose, studio lighting, and the builder's
// preview and animation components taken off the root.
void ready_model(Deferred& d, Entity root, std::uint32_t layer_number, bool freeze) {
    set_layers_recursive(d.commands, d.world, root, layer(layer_number));
    if (freeze) freeze_portrait_model_pose(d.world, root);
    apply_preview_studio_lighting_recursive(d.world, root);
    d.commands.entity(root).try_remove<player_animation::PlayerAnimationSet, character_preview::CharacterPreview>();
}

// Repeated on each run for a model that is already up, so that parts which joined its tree after
// ready_model get the layer and the lighting as well. It leaves the pose and the animation
// components alone.
void keep_on_layer(Deferred& d, Entity root, std::uint32_t layer_number) {
    set_layers_recursive(d.commands, d.world, root, layer(layer_number));
    apply_preview_studio_lighting_recursive(d.world, root);
}

template <class T>
void despawn_all(Deferred& d) {
    for (Entity e : entities_with<T>(d.world)) despawn_recursive(d.commands, d.world, e);
}

// Null until the resource exists; plugin() inserts it, and each tick returns at once without it.
const PortraitSpawners* spawners_of(World& world) { return world.get_resource<PortraitSpawners>(); }

// The marker is how later runs find the model again, so each root that goes through the pending
// step must pass through here. Only the preview component is taken off now; the animation set
// stays until ready_model removes it in the next run.
template <class Marker>
void mark_spawned(Deferred& d, Entity root, Marker marker) {
    d.commands.entity(root).try_insert(std::move(marker));
    d.commands.entity(root).try_remove<character_preview::CharacterPreview>();
}

// Whether the local player stands in the world as a stand-in, its body unbuildable.
bool local_body_stands_in(World& world) {
    return !engine::query<Entity, engine::With<local_body_status::LocalBodyStandIn>>(world).is_empty();
}

// The two Without filters keep the hero portrait and the equipment preview from being counted as
// the player, since a second match would make single() come back empty. The recipe is returned as
// a copy, and there is none when no player, or more than one, matches.
std::optional<CharacterAppearanceRecipe> local_player_recipe(World& world) {
    auto players = engine::query<const PlayerAppearanceRecipe&, engine::With<PlayerCharacter>,
                                 engine::Without<HeroPortraitModel>, engine::Without<EquipPreviewModel>>(world);
    auto only = players.single();
    if (!only) return std::nullopt;
    return (*only)->recipe;
}

// Holds its own copies of the id and the recipe, so the list stays usable after the query ends and
// PortraitPlayer can point into it.
struct RemotePlayerView {
    Entity entity;
    std::string character_id;
    CharacterAppearanceRecipe recipe;
};

// Lists only remote players that already have an appearance recipe. One without it is missing
// here, and so counts as absent for the target portrait and the observe preview.
std::vector<RemotePlayerView> remote_players(World& world) {
    std::vector<RemotePlayerView> out;
    for (auto [e, player, recipe] : engine::query<Entity, const RemotePlayer&, const PlayerAppearanceRecipe&,
                                                  engine::Without<PlayerCharacter>>(world))
        out.push_back({e, player.character_id, recipe.recipe});
    return out;
}

// Remote players are drawn in the world and in the water's reflection.
void remote_players_to_world(Deferred& d) {
    const auto world_layers = engine::RenderLayers::of({render_layers::WORLD, render_layers::WATER_REFLECTION});
    for (Entity e : entities_with<RemotePlayer>(d.world)) set_layers_recursive(d.commands, d.world, e, world_layers);
}

// The entries borrow: each holds a view of the id and a pointer to the recipe inside `players`, so
// that vector must outlive the result and must not grow meanwhile.
std::vector<PortraitPlayer> portrait_players(const std::vector<RemotePlayerView>& players) {
    std::vector<PortraitPlayer> out;
    for (const auto& p : players) out.push_back({p.character_id, &p.recipe});
    return out;
}

// The views point into the strings of the component, so the result is good only while that NPC's
// component stays in place and unchanged.
PortraitNpc portrait_npc(const RemoteNpc& npc) {
    const auto view = [](const std::optional<std::string>& s) -> std::optional<std::string_view> {
        if (!s) return std::nullopt;
        return std::string_view(*s);
    };
    return {npc.id, npc.body_mode, view(npc.player_head_stem), view(npc.player_body_stem), view(npc.npc_body_texture),
            view(npc.npc_body_stem)};
}

// Gathers what the framing rules read of players, NPCs and mobs into local vectors that live just
// long enough for the call, which takes them as spans. Without a framing table an empty one is
// passed, and the fixed default profiles have to answer.
PortraitProfile profile_for_target(World& world, const std::string& key,
                                   const std::vector<RemotePlayerView>& players) {
    const PortraitSetConfig* config = world.get_resource<PortraitSetConfig>();
    static const PortraitSetConfig empty;
    std::vector<PortraitNpc> npcs;
    for (const RemoteNpc& npc : engine::query<const RemoteNpc&>(world)) npcs.push_back(portrait_npc(npc));
    std::vector<PortraitMob> mobs;
    for (const RemoteMob& mob : engine::query<const RemoteMob&>(world))
        mobs.push_back(PortraitMob{mob.id, std::optional<std::string_view>(mob.mob_body_stem)});
    const auto listed = portrait_players(players);
    return target_portrait_profile(config ? *config : empty, key, {listed, npcs, mobs});
}

// The caller has already checked that the NPC has a player body stem, so the empty string fallback
// is not reached from spawn_target. An NPC that says nothing about its weapon shows it.
npc_spawner::PlayerBodyRequest npc_player_body_request(const RemoteNpc& npc) {
    npc_spawner::PlayerBodyRequest r;
    r.body_stem = npc.player_body_stem.value_or("");
    r.body_texture = npc.player_body_texture;
    r.head_stem = npc.player_head_stem;
    r.head_texture = npc.player_head_texture;
    r.hair_stem = npc.player_hair_stem;
    r.hair_texture = npc.player_hair_texture;
    r.hand_stem = npc.player_hand_stem;
    r.hand_texture = npc.player_hand_texture;
    r.foot_stem = npc.player_foot_stem;
    r.foot_texture = npc.player_foot_texture;
    r.pants_stem = npc.player_pants_stem;
    r.pants_texture = npc.player_pants_texture;
    r.cloak_stem = npc.player_cloak_stem;
    r.cloak_texture = npc.player_cloak_texture;
    r.shoulder_stem = npc.player_shoulder_stem;
    r.shoulder_texture = npc.player_shoulder_texture;
    r.helmet_stem = npc.player_helmet_stem;
    r.helmet_texture = npc.player_helmet_texture;
    r.weapon_stem = npc.player_weapon_stem;
    r.back_stem = npc.player_back_stem;
    r.shield_stem = npc.player_shield_stem;
    r.show_weapon = npc.show_weapon.value_or(true);
    r.position = HERO_STAGE;
    r.yaw = 0.0f;
    return r;
}

// The model of the target behind `key`; none when it is not there or cannot be built.
std::optional<Entity> spawn_target(World& world, engine::Commands& commands, const PortraitSpawners& spawners,
                                   const std::string& key, const std::vector<RemotePlayerView>& players,
                                   bool& found) {
    found = false;
    // The target stands on the same stage as the hero model. Their different render layers,
    // HERO_PORTRAIT and TARGET_PORTRAIT, are what keep the two apart.
    const auto placement = character_preview::PreviewPlacement{HERO_STAGE, PI, PORTRAIT_MODEL_SCALE, 0.0f};
    if (key.starts_with("player:")) {
        // Drops the seven characters of "player:", so "player:ab12" leaves "ab12". The keys come
        // from target_key, and the prefixes there and here must stay the same.
        const std::string_view id = std::string_view(key).substr(7);
        for (const auto& p : players)
            if (p.character_id == id) {
                found = true;
                return spawners.character ? spawners.character(commands, p.recipe, placement) : std::nullopt;
            }
    } else if (key.starts_with("npc:")) {
        const std::string_view id = std::string_view(key).substr(4);
        for (const RemoteNpc& npc : engine::query<const RemoteNpc&>(world)) {
            if (npc.id != id) continue;
            found = true;
            // An NPC in this mode is put together from player parts; any other is built as an
            // archetype named by its own body stem. In both cases a missing stem or callback gives
            // no model although the target was found.
            if (npc.body_mode == "player_body") {
                if (!npc.player_body_stem || !spawners.player_body) return std::nullopt;
                return spawners.player_body(commands, npc_player_body_request(npc));
            }
            if (!npc.npc_body_stem || !spawners.archetype) return std::nullopt;
            npc_spawner::ArchetypeRequest request;
            request.name = *npc.npc_body_stem;
            if (npc.npc_body_texture) request.texture_stem = *npc.npc_body_texture;
            // Passed on as an optional, so the archetype builder can still see that the NPC did
            // not say, unlike the player body request, which has already turned that into true.
            request.show_weapons = npc.show_weapon;
            request.position = HERO_STAGE;
            request.kind = "NPC";
            return spawners.archetype(commands, request);
        }
    } else if (key.starts_with("mob:")) {
        const std::string_view id = std::string_view(key).substr(4);
        for (const RemoteMob& mob : engine::query<const RemoteMob&>(world)) {
            if (mob.id != id) continue;
            found = true;
            if (!spawners.mob) return std::nullopt;
            std::optional<std::string_view> texture;
            if (mob.mob_body_texture) texture = *mob.mob_body_texture;
            return spawners.mob(commands, mob.mob_body_stem, texture, HERO_STAGE);
        }
    }
    return std::nullopt;
}

// A target the game data cannot draw is shown in the world by a stand-in:
// an NPC by its placeholder's colour, anyone else by the grey figure.
std::optional<glm::vec4> stand_in_colour(World& world, std::string_view key) {
    if (!key.starts_with("npc:")) return std::nullopt;
    for (const RemoteNpc& npc : engine::query<const RemoteNpc&>(world))
        if (npc.id == key.substr(4)) return npc_activation::placeholder_for(npc).colour;
    return std::nullopt;
}

// Asked before anything is built or kept, so a portrait is cleared as soon as its target leaves
// the world. A key with none of the three prefixes counts as absent.
bool target_exists(World& world, const std::string& key, const std::vector<RemotePlayerView>& players) {
    if (key.starts_with("player:"))
        return std::ranges::any_of(players, [&](const auto& p) { return p.character_id == key.substr(7); });
    if (key.starts_with("npc:")) {
        for (const RemoteNpc& npc : engine::query<const RemoteNpc&>(world))
            if (npc.id == key.substr(4)) return true;
        return false;
    }
    if (key.starts_with("mob:")) {
        for (const RemoteMob& mob : engine::query<const RemoteMob&>(world))
            if (mob.id == key.substr(4)) return true;
    }
    return false;
}

bool form_open(World& world, std::string_view name) {
    return portrait_cameras::form_open(engine::query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&>(world), name);
}

// Creates the resource with its defaults on first use, which is why plugin() does not have to set
// up the memories of the ticks.
template <class T>
T& resource(World& world) {
    if (!world.contains_resource<T>()) world.insert_resource(T{});
    return *world.get_resource_mut_untracked<T>();
}

// The empty table is static so that the returned reference stays valid. With it
// resolve_profile_key finds no row and ends at the player default.
const PortraitSetConfig& portrait_config(World& world) {
    static const PortraitSetConfig empty;
    const auto* config = world.get_resource<PortraitSetConfig>();
    return config ? *config : empty;
}

}  // namespace

// A player id wins over an NPC id, and that over a mob id, if more than one is set. NPC id "12"
// gives "npc:12", the form that target_exists and spawn_target take apart again.
std::optional<std::string> target_key(const net::combat_sync::SelectedTarget& target) {
    if (target.player_id) return "player:" + *target.player_id;
    if (target.npc_id) return "npc:" + *target.npc_id;
    if (target.mob_id) return "mob:" + *target.mob_id;
    return std::nullopt;
}

// Rebuilds the hero model when the local player's recipe changes. memory.recipe is the recipe last
// acted on, not proof that its model exists, so a failed build does not look like a new change on
// the next run. Recipe changes are handled first, then a pending root, and only then is a new
// model considered.
void tick_hero_portrait_model(World& world) {
    const PortraitSpawners* spawners = spawners_of(world);
    if (!spawners) return;
    Deferred d(world);
    auto& memory = resource<HeroPortraitMemory>(world);
    auto& pending = resource<PendingPortraitEntity>(world);
    const std::optional<CharacterAppearanceRecipe> recipe = local_player_recipe(world);
    if (recipe && memory.recipe != recipe) {
        engine::log::info(LOG_TARGET,
                          "[PORTRAIT] Player recipe changed or initialized, despawning old portrait model to "
                          "trigger recreation.");
        despawn_all<HeroPortraitModel>(d);
        // The pending root was marked when it was spawned, so despawn_all covers it, and only the
        // record of it is left to drop. Keeping the record would have the step below prepare an
        // entity that is going away.
        pending.entity.reset();
        memory.recipe = recipe;
        // Clears the waiting left by failures of the previous recipe, so the new one is not held
        // back by them.
        memory.retry.succeeded();
        memory.stand_in = false;
    } else if (!recipe && memory.recipe) {
        engine::log::info(LOG_TARGET, "[PORTRAIT] Local player no longer exists, clearing portrait.");
        despawn_all<HeroPortraitModel>(d);
        pending.entity.reset();
        memory.recipe.reset();
    }
    // Without a body the hero stands in the world as a stand-in, and so in the portrait.
    const bool stands_in = !recipe && local_body_stands_in(world);
    if (memory.stand_in && !stands_in && !recipe) {
        despawn_all<HeroPortraitModel>(d);
        pending.entity.reset();
        memory.stand_in = false;
    }
    const std::vector<Entity> models = entities_with<HeroPortraitModel>(world);
    for (Entity e : models) keep_on_layer(d, e, render_layers::HERO_PORTRAIT);

    // The exchange takes the entity and empties the record in one step, so each spawned root is
    // made ready once.
    if (const std::optional<Entity> entity = std::exchange(pending.entity, std::nullopt)) {
        std::size_t count = 0;
        count_children(world, *entity, count);
        engine::log::info(LOG_TARGET, "[PORTRAIT] Phase 2: entity {} has {} children", entity->to_string(), count);
        // The pose is frozen here and for the target portrait; the equipment and observe previews
        // pass false.
        ready_model(d, *entity, render_layers::HERO_PORTRAIT, true);
        const PortraitProfile profile =
            resolve_profile_key(portrait_config(world), recipe ? player_recipe_profile_key(*recipe) : "ph1");
        if (const auto camera = single_camera<HeroPortraitCamera>(world)) {
            place_from_profile(world, *camera, profile);
            const auto* t = world.get<engine::Transform>(*camera);
            engine::log::info(LOG_TARGET,
                              "[PORTRAIT] Camera applied: translation=({}, {}, {}), rotation=({}, {}, {}, {}), "
                              "eye=({}, {}, {}), target=({}, {}, {}), fov={}",
                              t->translation.x, t->translation.y, t->translation.z, t->rotation.x, t->rotation.y,
                              t->rotation.z, t->rotation.w, profile.eye.x, profile.eye.y, profile.eye.z,
                              profile.target.x, profile.target.y, profile.target.z, profile.fov);
        }
        engine::log::info(LOG_TARGET, "[PORTRAIT] Portrait model ready: entity {}", entity->to_string());
        return;
    }
    // As long as a hero model is still found, even one whose despawn is queued but not yet carried
    // out, nothing new is spawned. This keeps a second model from standing on the stage beside the
    // old one.
    if (!models.empty()) return;
    if (stands_in && !memory.stand_in && spawners->stand_in) {
        if (const auto root = spawners->stand_in(d.commands, HERO_STAGE, std::nullopt)) {
            mark_spawned(d, *root, HeroPortraitModel{});
            pending.entity = root;
            // Set only after a successful spawn, so a failed one is tried again on the next run.
            memory.stand_in = true;
        }
        return;
    }
    // The retry is asked last, so it is consulted only when there is a recipe and a builder to
    // try.
    if (!recipe || !spawners->character || !memory.retry.due()) return;
    const character_preview::PreviewPlacement placement{HERO_STAGE, PI, PORTRAIT_MODEL_SCALE, 0.0f};
    if (const auto root = spawners->character(d.commands, *recipe, placement)) {
        mark_spawned(d, *root, HeroPortraitModel{});
        pending.entity = root;
        memory.retry.succeeded();
    } else if (memory.retry.failed()) {
        // failed() records the failure and also says whether this one is worth a warning, which
        // keeps repeated failures from writing a line each.
        engine::log::warn(LOG_TARGET, "[PORTRAIT] The hero portrait model could not be built; retrying less often.");
    }
}

// Shows the selected target, rebuilding when the key changes. Each model stores its key, so one
// left from an earlier selection is recognised and removed.
void tick_target_portrait_camera(World& world) {
    const PortraitSpawners* spawners = spawners_of(world);
    if (!spawners) return;
    Deferred d(world);
    auto& memory = resource<TargetPortraitMemory>(world);
    const auto* selected = world.get_resource<net::combat_sync::SelectedTarget>();
    const std::optional<std::string> key = selected ? target_key(*selected) : std::nullopt;
    const std::vector<RemotePlayerView> players = remote_players(world);

    // Used when nothing is selected or the target has left the world. It keeps failed_key and the
    // retry state, so picking the same unbuildable target again carries on with its waiting
    // instead of starting afresh.
    const auto clear = [&] {
        switch_camera<TargetPortraitCamera>(world, false);
        despawn_all<TargetPortraitModel>(d);
        if (memory.pending) despawn_recursive(d.commands, world, memory.pending->entity);
        memory.pending.reset();
        remote_players_to_world(d);
    };
    if (!key || !target_exists(world, *key, players)) return clear();

    remote_players_to_world(d);
    bool model_exists = false;
    for (auto [e, model] : engine::query<Entity, const TargetPortraitModel&>(world)) {
        if (model.key != *key) {
            despawn_recursive(d.commands, world, e);
        } else {
            keep_on_layer(d, e, render_layers::TARGET_PORTRAIT);
            model_exists = true;
        }
    }
    // Must come before the test of model_exists. The new root already carries its marker, so the
    // loop above has counted it as existing, and without this step it would never have its pose
    // frozen.
    if (memory.pending) {
        const PendingTargetPortrait pending = *std::exchange(memory.pending, std::nullopt);
        if (pending.key == *key) {
            ready_model(d, pending.entity, render_layers::TARGET_PORTRAIT, true);
            if (const auto camera = single_camera<TargetPortraitCamera>(world))
                place_from_profile(world, *camera, profile_for_target(world, *key, players));
            return;
        }
        // The selection moved on between the two runs. After dropping the outdated root the code
        // goes on, so the new target can be spawned in this same run.
        despawn_recursive(d.commands, world, pending.entity);
    }
    // The camera is placed again on each run, so a profile that changes while the target stays
    // selected shows without rebuilding the model.
    if (model_exists) {
        if (const auto camera = single_camera<TargetPortraitCamera>(world))
            place_from_profile(world, *camera, profile_for_target(world, *key, players));
        return;
    }
    // The waiting belongs to one target: after "npc:5" has failed, selecting "mob:9" clears it,
    // and going on with "npc:5" does not.
    if (memory.failed_key != *key) memory.retry.succeeded();
    if (memory.retry.due()) {
        bool found = false;
        auto root = spawn_target(world, d.commands, *spawners, *key, players, found);
        // The portrait shows what the world shows, also when the model is missing.
        if (!root && found && spawners->stand_in)
            root = spawners->stand_in(d.commands, HERO_STAGE, stand_in_colour(world, *key));
        if (root) {
            mark_spawned(d, *root, TargetPortraitModel{*key});
            memory.pending = PendingTargetPortrait{*key, *root};
            memory.retry.succeeded();
            return;
        }
        memory.failed_key = *key;
        if (memory.retry.failed())
            engine::log::warn(LOG_TARGET, "[PORTRAIT] No portrait model for target {}; retrying less often.", *key);
    }
    // Nothing was built and no earlier model fits the key, so the camera stays off until a later
    // attempt succeeds.
    switch_camera<TargetPortraitCamera>(world, false);
}

// Merges three sources without touching the world: cosmetics come before equipped items, and the
// recipe's own parts fill what is left. When nothing is worn it returns early with `plain` set,
// and the caller builds the character from the recipe alone, so the request is meaningful only
// when `plain` is false.
EquipPreviewBuild equip_preview_build(const CharacterAppearanceRecipe& recipe,
                                      const dfm_equip_ui::EquippedItemsState& equipped,
                                      const dfm_equip_ui::EquippedCosmeticsState& worn, bool costume_on) {
    // The stem alone decides whether a piece counts; a texture without a stem is treated as
    // nothing worn.
    struct Piece {
        std::optional<std::string> stem, texture;
        bool hides_hair = false;
        explicit operator bool() const { return stem.has_value(); }
    };
    const auto cosmetic = [&](std::string_view slot) -> Piece {
        const auto it = worn.items.find(std::string(slot));
        if (it == worn.items.end()) return {};
        return {yeln_protocol::stems::named_stem(it->second.equipment_stem),
                yeln_protocol::stems::named_stem(it->second.equipment_texture_stem), it->second.hide_hair};
    };
    // An item that has no equipment stem is treated like an empty slot, so the choice passes on to
    // the next source.
    const auto item = [&](std::string_view slot) -> Piece {
        const auto it = equipped.items.find(std::string(slot));
        if (it == equipped.items.end() || !it->second.equipment_stem) return {};
        return {it->second.equipment_stem, it->second.equipment_texture_stem};
    };
    // The order of the list is the order of precedence: with a head cosmetic and a helmet item
    // both worn, the cosmetic is taken.
    const auto first = [](std::initializer_list<Piece> pieces) -> Piece {
        for (const Piece& p : pieces)
            if (p) return p;
        return {};
    };

    // Head, back and gloves cosmetics apply whatever the costume option says. Only the body,
    // weapon and right hand cosmetics depend on costume_on.
    const Piece cosmetic_head = cosmetic("head");
    const Piece helmet = first({cosmetic_head, item("helmet")});
    const Piece costume_body = costume_on ? cosmetic("body") : Piece{};
    // Needs both the option and a body cosmetic with a stem. A costume weapon alone does not start
    // this mode, so the other equipment stays visible with it.
    const bool costume_mode = static_cast<bool>(costume_body);
    const Piece body = first({costume_body, item("armor")});
    const Piece cosmetic_weapon = costume_on ? cosmetic("weapon") : Piece{};
    const Piece costume_weapon = costume_on ? first({cosmetic("right_hand"), cosmetic_weapon}) : Piece{};
    // True only when the shown weapon came from the "weapon" cosmetic slot: with "right_hand"
    // empty and "weapon" filled it is true, with both filled the right hand wins and it is false.
    const bool weapon_from_cosmetic_slot = costume_weapon && !(costume_on && cosmetic("right_hand"));
    const Piece weapon = first({costume_weapon, item("weapon")});
    const Piece back = cosmetic("back");
    // A gloves cosmetic, else gloves worn.
    const Piece gloves = first({cosmetic("gloves"), item("gloves")});
    const Piece boots = item("boots"), belt = item("belt"), cape = item("cape");
    // One shoulder piece stands for all the shoulder slots; the left is preferred, then the right,
    // then the combined slot.
    const Piece shoulders = first({item("shoulder_left"), item("shoulder_right"), item("shoulders")});
    const Piece shield = item("shield");

    EquipPreviewBuild build;
    build.plain = !(helmet || body || weapon || back || gloves || boots || belt || cape || shoulders || shield);
    if (build.plain) return build;

    npc_spawner::PlayerBodyRequest& r = build.request;
    r.body_stem = body ? *body.stem : recipe.body_stem;
    // A worn body brings its own texture even when that is empty. The recipe's texture goes only
    // with the recipe's body, unlike the hands, feet and pants below.
    r.body_texture = body ? body.texture : std::optional<std::string>(recipe.body_texture_stem);
    r.head_stem = recipe.head_stem;
    r.head_texture = recipe.head_texture_stem;
    // The first matching case decides. A body costume uses its own flag, even over a worn helmet.
    // A head cosmetic with no helmet item beneath uses its flag. Otherwise a helmet item covers
    // the hair and its absence does not, so a head cosmetic over a helmet item gives true whatever
    // its own flag says.
    const bool covered = costume_mode                       ? costume_body.hides_hair
                         : (cosmetic_head && !item("helmet")) ? cosmetic_head.hides_hair
                                                              : static_cast<bool>(item("helmet"));
    const auto view = [](const std::optional<std::string>& s) -> std::optional<std::string_view> {
        if (!s) return std::nullopt;
        return std::string_view(*s);
    };
    std::tie(r.hair_stem, r.hair_texture) =
        character_appearance::resolve_retail_covered_hair(view(recipe.hair_stem), view(recipe.hair_texture_stem),
                                                          covered);
    // Stem and texture fall back separately: gloves with stem "g1" and no texture, over a recipe
    // with "h0" and "t0", give "g1" with "t0".
    const auto or_recipe = [](const Piece& p, const std::optional<std::string>& stem,
                              const std::optional<std::string>& texture) {
        return std::pair{p.stem ? p.stem : stem, p.texture ? p.texture : texture};
    };
    std::tie(r.hand_stem, r.hand_texture) = or_recipe(gloves, recipe.hand_stem, recipe.hand_texture_stem);
    std::tie(r.foot_stem, r.foot_texture) = or_recipe(boots, recipe.foot_stem, recipe.foot_texture_stem);
    std::tie(r.pants_stem, r.pants_texture) = or_recipe(belt, recipe.pants_stem, recipe.pants_texture_stem);
    // Under what is worn, the character's own parts, drawn where a worn model
    // is missing, as the world body draws them.
    if (body) r.base_body = npc_spawner::BasePart{recipe.body_stem, recipe.body_texture_stem};
    r.base_hand = npc_spawner::base_part_under(gloves.stem, recipe.hand_stem, recipe.hand_texture_stem);
    r.base_foot = npc_spawner::base_part_under(boots.stem, recipe.foot_stem, recipe.foot_texture_stem);
    r.base_pants = npc_spawner::base_part_under(belt.stem, recipe.pants_stem, recipe.pants_texture_stem);
    r.cloak_stem = cape.stem;
    r.cloak_texture = cape.texture;
    r.shoulder_stem = shoulders.stem;
    r.shoulder_texture = shoulders.texture;
    r.helmet_stem = helmet.stem;
    r.helmet_texture = helmet.texture;
    r.weapon_stem = weapon.stem;
    r.weapon_texture = weapon.texture;
    r.back_stem = back.stem;
    r.back_texture = back.texture;
    r.shield_stem = shield.stem;
    // A body costume stands for the whole outfit, so the separate parts are cleared along with
    // their recipe fallbacks and base parts. Head, hair, weapon and back stay. This has to follow
    // the assignments above, which would otherwise fill the parts in again.
    if (costume_mode) {
        r.helmet_stem.reset(), r.helmet_texture.reset();
        r.hand_stem.reset(), r.hand_texture.reset(), r.base_hand.reset();
        r.foot_stem.reset(), r.foot_texture.reset(), r.base_foot.reset();
        r.pants_stem.reset(), r.pants_texture.reset(), r.base_pants.reset();
        r.cloak_stem.reset(), r.cloak_texture.reset();
        r.shoulder_stem.reset(), r.shoulder_texture.reset();
        r.shield_stem.reset();
    }
    // Uses the body stem chosen above, costume included, so it must come after that choice.
    if (weapon_from_cosmetic_slot) r.frame_prefix_override = npc_spawner::costume_weapon_frame_prefix(r.body_stem, false);
    r.position = EQUIP_STAGE;
    // The body builder and the character builder are given angles half a turn apart: PI here
    // against 0 for the plain character on this stage, and 0 against PI on the hero stage.
    // Changing one alone would turn the model round when equipment is put on or taken off.
    r.yaw = PI;
    return build;
}

// Exists only while the equipment form is open. `last` records all that the current model was
// built from, and a difference in any of it removes the model and builds another.
void tick_equip_preview_model(World& world) {
    const PortraitSpawners* spawners = spawners_of(world);
    if (!spawners) return;
    Deferred d(world);
    auto& last = resource<LastEquipPreviewAppearance>(world);
    auto& pending = resource<PendingEquipPreviewEntity>(world);
    // Clearing `last` as a whole also clears its initialized flag, so the next time there is a
    // body to show it is built afresh, even with the same equipment.
    const auto reset = [&] {
        despawn_all<EquipPreviewModel>(d);
        pending.entity.reset();
        last = LastEquipPreviewAppearance{};
    };
    if (!form_open(world, portrait_cameras::EQUIPMENT_FORM)) {
        // Holds only while there is something left to clear, so the log line and the reset are not
        // repeated on each run with the form closed.
        if (last.recipe || !entities_with<EquipPreviewModel>(world).empty()) {
            engine::log::info(LOG_TARGET, "[PORTRAIT] Equipment screen closed, clearing preview.");
            reset();
        }
        switch_camera<EquipPreviewCamera>(world, false);
        return;
    }
    // Read before anything is despawned in this run; the test ahead of the build below relies on
    // that.
    const std::vector<Entity> models = entities_with<EquipPreviewModel>(world);
    for (Entity e : models) keep_on_layer(d, e, render_layers::EQUIPMENT_PREVIEW);
    if (const auto entity = std::exchange(pending.entity, std::nullopt)) {
        ready_model(d, *entity, render_layers::EQUIPMENT_PREVIEW, false);
        if (const auto camera = single_camera<EquipPreviewCamera>(world)) place_fixed(world, *camera, EQUIP_CAMERA);
        engine::log::info(LOG_TARGET, "[PORTRAIT] Equipment preview model ready: entity {}", entity->to_string());
        return;
    }
    const std::optional<CharacterAppearanceRecipe> recipe = local_player_recipe(world);
    if (!recipe && local_body_stands_in(world)) {
        // The body cannot be built: the window shows the stand-in the world shows.
        if (last.recipe) {
            reset();
            return switch_camera<EquipPreviewCamera>(world, false);
        }
        if (!models.empty()) return switch_camera<EquipPreviewCamera>(world, true);
        if (const auto root = spawners->stand_in ? spawners->stand_in(d.commands, EQUIP_STAGE, std::nullopt)
                                                 : std::nullopt) {
            mark_spawned(d, *root, EquipPreviewModel{});
            pending.entity = root;
        }
        return;
    }
    if (!recipe) {
        if (last.recipe || !models.empty()) reset();
        switch_camera<EquipPreviewCamera>(world, false);
        return;
    }
    // These take the place of missing resources, so the comparison and the build below can treat
    // that case as nothing worn.
    static const dfm_equip_ui::EquippedItemsState no_items;
    static const dfm_equip_ui::EquippedCosmeticsState no_cosmetics;
    const auto* items = world.get_resource<dfm_equip_ui::EquippedItemsState>();
    const auto* cosmetics = world.get_resource<dfm_equip_ui::EquippedCosmeticsState>();
    const auto* options = world.get_resource<yeln_dfm_client::controller::option_plus::DfmOptionPlusState>();
    const dfm_equip_ui::EquippedItemsState& equipped = items ? *items : no_items;
    const dfm_equip_ui::EquippedCosmeticsState& worn = cosmetics ? *cosmetics : no_cosmetics;
    // The counter is compared rather than the costume toggle, so the preview is rebuilt whenever
    // the counter moves, whichever option moved it.
    const std::uint64_t option_value = options ? options->change_counter : 0;
    // Without the options resource the costume counts as switched off.
    const bool costume_on = options && options->settings.others_toggles_2000[0];
    if (!last.initialized || !last.recipe || last.recipe != recipe || last.items != equipped.items ||
        last.cosmetics != worn.items || last.option_value != option_value) {
        engine::log::info(LOG_TARGET, "[PORTRAIT] Equipment preview appearance changed, despawning old model.");
        despawn_all<EquipPreviewModel>(d);
        pending.entity.reset();
        // Recorded before the build, so a build that fails is not taken for a new change on the
        // next run.
        last = LastEquipPreviewAppearance{true, option_value, recipe, equipped.items, worn.items};
    }
    // `models` still lists what the branch above has just despawned, so replacing a model waits
    // for the next run. With an empty stage the build goes ahead in this one.
    if (!models.empty()) return;
    const EquipPreviewBuild build = equip_preview_build(*recipe, equipped, worn, costume_on);
    std::optional<Entity> root;
    if (build.plain) {
        if (spawners->character)
            root = spawners->character(d.commands, *recipe,
                                       character_preview::PreviewPlacement{EQUIP_STAGE, 0.0f, PORTRAIT_MODEL_SCALE, 0.0f});
    } else if (spawners->player_body) {
        root = spawners->player_body(d.commands, build.request);
    }
    // Without a root nothing is recorded, and as the stage stays empty the build is tried again on
    // the next run.
    if (root) {
        mark_spawned(d, *root, EquipPreviewModel{});
        pending.entity = root;
    }
}

// Follows the tooltip request directly: a model is kept only while it matches the request in full.
// A new model gets its layer and lighting from keep_on_layer on the following run, and the camera
// is only switched here, not placed.
void tick_equipment_tooltip_preview(World& world) {
    const PortraitSpawners* spawners = spawners_of(world);
    if (!spawners) return;
    Deferred d(world);
    const auto* state = world.get_resource<dfm_equip_ui::EquipmentTooltipPreviewState>();
    if (!state || !state->request) {
        despawn_all<EquipmentTooltipModel>(d);
        switch_camera<EquipmentTooltipCamera>(world, false);
        return;
    }
    const auto& request = *state->request;
    bool exists = false;
    for (auto [e, model] : engine::query<Entity, const EquipmentTooltipModel&>(world)) {
        // The identity is compared as well as both stems, so a request with a new identity gets a
        // new model even if it looks the same.
        if (model.identity != request.identity || model.model_stem != request.model_stem ||
            model.texture_stem != request.texture_stem) {
            despawn_recursive(d.commands, world, e);
        } else {
            keep_on_layer(d, e, render_layers::SELECTION_PREVIEW);
            exists = true;
        }
    }
    // A model that did not match has left `exists` false, so its replacement is spawned in the
    // same run that removes it.
    if (!exists && spawners->tooltip) {
        auto root = spawners->tooltip(d.commands, request.model_stem, request.texture_stem, TOOLTIP_STAGE);
        // A body part whose model is missing shows the wearer's own part, as the world body does.
        const auto wearer = root ? std::nullopt : local_player_recipe(world);
        // The wearer is looked up only when the first build gave nothing. A stem without a
        // matching base part leaves the tooltip without a model.
        if (wearer)
            if (const auto base = equipment::tooltip_base_part(request.model_stem, *wearer))
                root = spawners->tooltip(d.commands, base->model_stem, base->texture_stem, TOOLTIP_STAGE);
        // The marker keeps the stems that were asked for, not those of the base part. With the
        // latter a replaced model would fail the comparison above on each run and be rebuilt every
        // time.
        if (root)
            d.commands.entity(*root).try_insert(
                EquipmentTooltipModel{request.identity, request.model_stem, request.texture_stem});
    }
    switch_camera<EquipmentTooltipCamera>(world, true);
}

// Shows the party member being observed, using the same two runs as the hero portrait. The marker
// holds both the character id and the recipe, so a change of person or of looks brings a new
// model.
void tick_observe_preview_model(World& world) {
    const PortraitSpawners* spawners = spawners_of(world);
    if (!spawners) return;
    Deferred d(world);
    auto& pending = resource<PendingObservePreviewEntity>(world);
    const auto* party = world.get_resource<party_ui::PartyUiState>();
    std::optional<RemotePlayerView> observed;
    if (form_open(world, portrait_cameras::WATCH_PLAYER_FORM) && party && party->observe_target)
        for (auto& p : remote_players(world))
            if (p.character_id == party->observe_target->first) observed = p;
    // One test covers several cases: the form is closed, no one is observed, the player has left
    // the world, or that player has no recipe yet.
    if (!observed) {
        despawn_all<ObservePreviewModel>(d);
        pending.entity.reset();
        switch_camera<ObservePreviewCamera>(world, false);
        return;
    }
    const auto matches = [&](const ObservePreviewModel& m) {
        return m.character_id == observed->character_id && m.recipe == observed->recipe;
    };
    bool exists = false;
    for (auto [e, model] : engine::query<Entity, const ObservePreviewModel&>(world)) {
        if (matches(model)) {
            keep_on_layer(d, e, render_layers::SECOND_PREVIEW);
            exists = true;
        } else {
            despawn_recursive(d.commands, world, e);
        }
    }
    // Handled before the test of `exists`, because the new root already matches in the loop above
    // and would otherwise never be made ready or have its camera placed.
    if (const auto entity = std::exchange(pending.entity, std::nullopt)) {
        const auto* model = world.get<ObservePreviewModel>(*entity);
        if (model && matches(*model)) {
            ready_model(d, *entity, render_layers::SECOND_PREVIEW, false);
            if (const auto camera = single_camera<ObservePreviewCamera>(world))
                place_fixed(world, *camera, OBSERVE_CAMERA);
            return;
        }
        // The observed player or the recipe changed after the spawn. The code goes on from here,
        // so the right model can be built in this run.
        despawn_recursive(d.commands, world, *entity);
    }
    if (exists) return switch_camera<ObservePreviewCamera>(world, true);
    if (!spawners->character) return;
    const character_preview::PreviewPlacement placement{OBSERVE_STAGE, 0.0f, PORTRAIT_MODEL_SCALE, 0.0f};
    auto root = spawners->character(d.commands, observed->recipe, placement);
    // A player the game data cannot draw shows as the world shows it.
    if (!root && spawners->stand_in) root = spawners->stand_in(d.commands, OBSERVE_STAGE, std::nullopt);
    if (root) {
        mark_spawned(d, *root, ObservePreviewModel{observed->character_id, observed->recipe});
        pending.entity = root;
    }
}

void plugin(engine::App& app) {
    // A set of builders inserted beforehand is kept; the default set is made from the world only
    // when there is none.
    if (!app.world().contains_resource<PortraitSpawners>())
        app.insert_resource(PortraitSpawners::from_world(app.world()));
    app.init_resource<PortraitSetConfig>();
    // The framing table first, so the first ready model is framed by it.
    app.add_systems(engine::Update,
                    engine::chain(portrait_set_config::load_portrait_set_config, tick_hero_portrait_model,
                                  tick_target_portrait_camera, tick_equip_preview_model,
                                  tick_equipment_tooltip_preview, tick_observe_preview_model));
    redraw_plugin(app);
}

}  // namespace yeln_client::portrait_capture
