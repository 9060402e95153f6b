/*
 * Keeps the party frames' posed models in step with the party, in one pass per update. A pass
 * switches the slot cameras off, lists the wanted portraits, settles the models built in the pass
 * before, runs the captures still counting down, and last builds what is missing. Spawns and
 * despawns go through a command queue applied at the very end, so a new model is first found by
 * the model query one pass later.
 */
#include "characters/party_portraits.hpp"

#include <algorithm>

#include <engine/log/log.hpp>
#include <engine/render/camera.hpp>
#include <engine/transform/transform.hpp>
#include <yeln_net_client/plugin.hpp>

#include "characters/character_preview.hpp"
#include "characters/player_animation.hpp"
#include "characters/portrait_operations.hpp"
#include "core/party_ui_state.hpp"
#include "core/render_layers.hpp"

namespace yeln_client::portrait_capture::party {

namespace {

using engine::Entity;
using engine::World;

// A portrait is the same only when slot, character and recipe all agree. Written as a template
// because the desired, pending and model records are separate types that share these three fields.
template <class A, class B>
bool same(const A& a, const B& b) {
    return a.slot == b.slot && a.character_id == b.character_id && a.recipe == b.recipe;
}

}  // namespace

void tick_party_portrait_cameras(World& world) {
    const auto* spawners = world.get_resource<PortraitSpawners>();
    if (!spawners) return;
    engine::CommandQueue queue;
    engine::Commands commands(world, queue);
    if (!world.contains_resource<PartyPortraitMemory>()) world.insert_resource(PartyPortraitMemory{});
    if (!world.contains_resource<PartyPortraitAssignments>()) world.insert_resource(PartyPortraitAssignments{});
    auto& memory = *world.get_resource_mut_untracked<PartyPortraitMemory>();

    // Each camera starts the pass off and is switched on again below only while its slot's model
    // is being captured. The is_active test avoids writing to a camera that is already off.
    std::vector<std::pair<Entity, std::uint32_t>> cameras;
    for (auto [e, camera] : engine::query<Entity, const PartyPortraitCamera&>(world)) {
        cameras.emplace_back(e, camera.slot);
        if (auto c = world.get_mut<engine::Camera>(e); c && c->is_active) c.write().is_active = false;
    }

    std::optional<std::string> own_id;
    if (const auto* session = world.get_resource<yeln_net_client::SelectedCharacterSession>();
        session && session->character_id)
        own_id = session->character_id->to_string();
    // Without a party this list stays empty, so the loops below despawn each pending or standing
    // model.
    std::vector<DesiredPartyPortrait> desired;
    if (const auto* ui = world.get_resource<party_ui::PartyUiState>(); ui && ui->party)
        desired = desired_party_portraits(party_ui::portrait_members(*ui->party), own_id, PARTY_PORTRAIT_LIMIT, 0);
    const auto wanted = [&](const auto& record) {
        return std::ranges::any_of(desired, [&](const DesiredPartyPortrait& d) { return same(d, record); });
    };

    std::vector<std::optional<std::string>> assigned(PARTY_PORTRAIT_LIMIT);
    // The exchange empties the list first, so each record is settled once; the build step refills
    // it for the next pass. The party may have changed since the build, hence the check against
    // the wanted list.
    for (const PendingPartyPortrait& p : std::exchange(memory.pending, {})) {
        if (!wanted(p)) {
            despawn_recursive(commands, world, p.model);
            continue;
        }
        set_layers_recursive(commands, world, p.model, engine::RenderLayers::layer(render_layers::party_portrait(p.slot)));
        freeze_portrait_model_pose(world, p.model);
        apply_preview_studio_lighting_recursive(world, p.model);
        // The removal is queued, so the freeze above still ran with the clip set in place. Once
        // the set is gone, the movement animation has no clips to switch on this body and the pose
        // holds.
        commands.entity(p.model).try_remove<player_animation::PlayerAnimationSet, character_preview::CharacterPreview>();
    }

    const auto* config = world.get_resource<PortraitSetConfig>();
    static const PortraitSetConfig empty;
    std::vector<DesiredPartyPortrait> kept;
    std::vector<Entity> models;
    // Entities are gathered first, so the loop below can borrow components mutably without walking
    // a live query.
    for (auto [e, m] : engine::query<Entity, const PartyPortraitModel&>(world)) models.push_back(e);
    for (Entity e : models) {
        auto model = world.get_mut<PartyPortraitModel>(e);
        if (!wanted(*model)) {
            despawn_recursive(commands, world, e);
            continue;
        }
        if (model->slot < assigned.size()) assigned[model->slot] = model->character_id;
        kept.push_back({model->character_id, model->recipe, model->slot});
        // A finished model stays in place with its camera off. With frames_left at 2, the camera
        // is on for this pass and the next, then stays off from the third.
        if (model->frames_left == 0) continue;
        const PortraitProfile profile =
            resolve_profile_key(config ? *config : empty, player_recipe_profile_key(model->recipe));
        const auto camera = std::ranges::find(cameras, model->slot, &std::pair<Entity, std::uint32_t>::second);
        if (camera != cameras.end()) {
            auto transform = world.get_mut<engine::Transform>(camera->first);
            auto projection = world.get_mut<engine::Projection>(camera->first);
            if (transform && projection) apply_portrait_camera_from_profile(transform.write(), projection.write(), profile);
            if (auto c = world.get_mut<engine::Camera>(camera->first)) c.write().is_active = true;
        }
        model.write().frames_left -= 1;
    }

    // Compared through the untracked access, and fetched through the tracked one only when the
    // list differs, so an unchanged party does not count as a change.
    auto* assignments = world.get_resource_mut_untracked<PartyPortraitAssignments>();
    if (assignments->character_ids != assigned) world.get_resource_mut<PartyPortraitAssignments>()->character_ids = assigned;

    if (spawners->character && memory.retry.due()) {
        bool failed = false;
        for (const DesiredPartyPortrait& d : desired) {
            // Models built in the last pass already carry their tag and are in kept, so they are
            // not built twice. If A leaves slots A, B, C, then B and C move to slots 0 and 1 and
            // are both rebuilt.
            if (std::ranges::any_of(kept, [&](const DesiredPartyPortrait& k) { return k == d; })) continue;
            const character_preview::PreviewPlacement placement{{0.0f, PORTRAIT_STAGE_HEIGHT, 0.0f}, 3.14159265f,
                                                                PORTRAIT_MODEL_SCALE, 0.0f};
            auto root = spawners->character(commands, d.recipe, placement);
            // A member whose model the game data lacks stands in the world as
            // the grey figure, and so in the party frame.
            if (!root && spawners->stand_in) root = spawners->stand_in(commands, placement.position, std::nullopt);
            if (!root) {
                // One failure does not stop the other members from being built in this pass.
                failed = true;
                continue;
            }
            commands.entity(*root).try_insert(PartyPortraitModel{d.character_id, d.recipe, d.slot, PARTY_CAPTURE_FRAMES});
            commands.entity(*root).try_remove<character_preview::CharacterPreview>();
            memory.pending.push_back({d.character_id, d.recipe, *root, d.slot});
        }
        // A pass with nothing left to build also counts as a success.
        if (!failed) {
            memory.retry.succeeded();
        } else if (memory.retry.failed()) {
            engine::log::warn(LOG_TARGET, "[PORTRAIT] A party portrait model could not be built; retrying less often.");
        }
    }
    queue.apply(world);
}

void plugin(engine::App& app) {
    // Seeded at full length, so readers find an empty entry for each slot before the first pass.
    app.insert_resource(PartyPortraitAssignments{std::vector<std::optional<std::string>>(PARTY_PORTRAIT_LIMIT)});
    app.add_systems(engine::Update, tick_party_portrait_cameras);
}

}  // namespace yeln_client::portrait_capture::party
