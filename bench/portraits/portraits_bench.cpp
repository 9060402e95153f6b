// A steady frame of the portraits: the hero, a selected monster and seven
// party members, each a ready model of 24 segments with a weapon, the
// faceplates of the hero, the target and the seven party rows showing them;
// the window previews closed. Placeholder models (no archives), so what is
// measured is the portrait systems' own upkeep. Bound on an optimised
// build: 0.1 ms of client CPU per frame.

#include <benchmark/benchmark.h>

#include <string>

#include "characters/faceplate_portrait.hpp"
#include "characters/party_portraits.hpp"
#include "characters/portrait_models.hpp"
#include "core/party_ui_state.hpp"
#include "core/remote_mob.hpp"
#include "core/selected_target.hpp"
#include "engine/render/material.hpp"
#include "scene/scene_markers.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::portrait_capture;
using yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial;
using yeln_client::scene_mesh_material::SceneMeshMaterial;
// Body parts per model. With the weapon, each model has 25 children under its root.
constexpr int SEGMENTS = 24;

// Stands in for the real model spawners and always returns a root. Each segment gets a new
// material of its own, so a model adds 24 body materials and one weapon material to the world's
// assets. Both asset resources must already be in the world, as the pointers are dereferenced
// unchecked.
std::optional<engine::Entity> model(engine::World& world, engine::Commands& commands) {
    auto& bodies = *world.get_resource_mut<engine::Assets<GpuAnimatedThingMaterial>>();
    auto& weapons = *world.get_resource_mut<engine::Assets<SceneMeshMaterial>>();
    // The root's id is available at once, so the parts can name it as their parent within the same
    // batch of commands. Root and parts all start on layer 0.
    const engine::Entity root = commands.spawn(engine::Transform{}, engine::RenderLayers::layer(0)).id();
    for (int i = 0; i < SEGMENTS; ++i)
        commands.spawn(engine::RenderLayers::layer(0),
                       engine::MeshMaterial3d<GpuAnimatedThingMaterial>{bodies.add(GpuAnimatedThingMaterial{})},
                       engine::ChildOf{root});
    commands.spawn(engine::RenderLayers::layer(0), engine::MeshMaterial3d<SceneMeshMaterial>{weapons.add(SceneMeshMaterial{})},
                   engine::ChildOf{root});
    return root;
}

// Holds a bare world with no app or schedule: the constructor puts in everything the portrait
// systems look up, and frame() calls those systems one by one. Ids tie the pieces together, so the
// mob, the party members and the faceplates must use the same strings.
struct Stage {
    engine::World w;
    // Kept outside the world, since the fixture uses it only to hand out image handles.
    engine::Assets<engine::Image> images;
    Stage() {
        w.insert_resource(engine::Assets<GpuAnimatedThingMaterial>{});
        w.insert_resource(engine::Assets<SceneMeshMaterial>{});
        w.insert_resource(engine::Assets<faceplate_portrait::FaceplatePortraitMaterial>{});
        PortraitSpawners spawners;
        // Both spawners capture this and are stored inside w, so a Stage must stay where it was
        // built; a copied or moved one would still call into the old object. The recipe and
        // placement are ignored, so each character gets the same placeholder.
        spawners.character = [this](engine::Commands& c, const CharacterAppearanceRecipe&,
                                    const character_preview::PreviewPlacement&) { return model(w, c); };
        spawners.mob = [this](engine::Commands& c, std::string_view, std::optional<std::string_view>, glm::vec3) {
            return model(w, c);
        };
        w.insert_resource(std::move(spawners));
        // Takes the marker as a generic argument, so one lambda spawns each kind of camera. The
        // projection is set to perspective explicitly.
        const auto camera = [&](auto marker) {
            engine::Projection p;
            p.kind = engine::PerspectiveProjection{};
            w.spawn(engine::Camera{}, engine::Transform{}, p, marker);
        };
        camera(HeroPortraitCamera{});
        camera(TargetPortraitCamera{});
        camera(EquipPreviewCamera{});
        camera(ObservePreviewCamera{});
        camera(EquipmentTooltipCamera{});
        // Seven party cameras, told apart by slot, bring the total to twelve with the five above.
        for (std::uint32_t slot = 0; slot < 7; ++slot) camera(PartyPortraitCamera{slot});

        w.spawn(PlayerCharacter{}, PlayerAppearanceRecipe{});
        net::server_event_apply::RemoteMob mob;
        mob.id = "m1";
        mob.mob_body_stem = "MOB_00000001";
        w.spawn(mob);
        // The selection must repeat the id of the mob spawned above, or the target portrait would
        // have no monster to show.
        w.insert_resource(net::combat_sync::SelectedTarget{.mob_id = "m1"});
        yeln_protocol::party::WorldPartySnapshotDto party;
        // The ids run from c-0 to c-6, and the party faceplates at the end of the constructor
        // repeat them slot by slot.
        for (int i = 0; i < 7; ++i) {
            yeln_protocol::party::WorldPartyMemberDto member;
            member.character.id = "c-" + std::to_string(i);
            party.members.push_back(member);
        }
        w.insert_resource(party_ui::PartyUiState{.party = party});

        PortraitRenderTarget target;
        // Each portrait has its own 128 by 128 target. The HUD states below receive the same
        // handles, which links a faceplate to the image its camera draws into.
        target.hero_portrait = images.add(engine::Image::new_target(128, 128));
        target.target_portrait = images.add(engine::Image::new_target(128, 128));
        for (auto& p : target.party_portraits) p = images.add(engine::Image::new_target(128, 128));
        w.insert_resource(target);
        namespace hud = yeln_dfm_client::controller::hud;
        w.insert_resource(hud::DfmHeroHudState{.portrait = target.hero_portrait});
        // The HUD's target id carries the prefix "mob:", while the selection above holds the bare
        // "m1"; both mean the same monster.
        w.insert_resource(hud::DfmTargetHudState{.target_id = "mob:m1", .portrait = target.target_portrait});
        w.insert_resource(faceplate_portrait::FaceplatePortraitAssets{images.add(engine::Image::solid(0, 0, 0))});
        // Each call spawns a form root of its own with a single panel, so the party is seven roots
        // of one form name and not one form with seven rows. The slot is attached only for party
        // rows; the hero and target are known by their form name alone.
        const auto faceplate = [&](std::string form, std::optional<party_ui::PartyMemberPortraitSlot> slot) {
            const auto root = w.spawn(yeln_dfm_client::form::lifecycle::DfmFormRoot{.form_name = form});
            const auto control = w.spawn(yeln_dfm_client::widget::DfmControl{.name = "panelhpmp"},
                                         yeln_dfm_client::widget::DfmControlOwner{root});
            if (slot) w.insert(control, *slot);
        };
        faceplate("FORMHERO.DFM", std::nullopt);
        faceplate("FORMTARGET.DFM", std::nullopt);
        for (std::uint32_t i = 0; i < 7; ++i)
            faceplate("FORMPARTY.DFM", party_ui::PartyMemberPortraitSlot{"c-" + std::to_string(i), i});
    }
    // With no schedule, the order of these calls is the order of the frame. The faceplates come
    // last, so they see what the portrait systems wrote in the same frame. The preview and tooltip
    // systems run as well, so their cost with nothing to show is part of the figure.
    void frame() {
        tick_hero_portrait_model(w);
        tick_target_portrait_camera(w);
        tick_equip_preview_model(w);
        tick_equipment_tooltip_preview(w);
        tick_observe_preview_model(w);
        party::tick_party_portrait_cameras(w);
        faceplate_portrait::tick_faceplate_portrait_layers(w);
    }
};

void BM_SteadyPortraitFrame(benchmark::State& state) {
    // Built anew on each call of the benchmark function, outside the timing, so no run inherits
    // models from an earlier one.
    Stage stage;
    // Spawned, readied, the party captured: from here every frame is steady.
    for (int i = 0; i < 12; ++i) stage.frame();
    for (auto _ : state) stage.frame();
}
BENCHMARK(BM_SteadyPortraitFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
