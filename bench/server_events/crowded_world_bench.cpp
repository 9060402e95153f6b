// The in-world frame of a crowded scene, without a renderer: 200 other
// players and 500 monsters moving, their transform records through the
// intake's gate and the dispatcher, and 700 fixture-kit bodies (skeleton,
// idle clip, box body) built by the character builder and driven by the
// animation systems, with the skinning palettes in the shared buffer as the
// client keeps them by default, and the transform propagation. Each body is
// registered as the other player or the monster its records name, so the
// dispatcher's player and monster arms and their pose interpolation move it.
// What is reported is the client's own CPU per frame; the driver's
// rasterisation is not in it. Bound on an optimised build: 8 ms of CPU per
// frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <variant>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include <engine/app/app.hpp>
#include <engine/transform/transform.hpp>

#include "characters/equipment.hpp"
#include "world_objects/gpu_pose_palette.hpp"
#include "world_objects/thing_animation_system.hpp"
#include "world_objects/thing_gpu_animation_system.hpp"
#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/act.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/game_dir.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>

#include "characters/character_preview.hpp"
#include "core/remote_mob.hpp"
#include "core/remote_player.hpp"
#include "core/runtime_thing_asset.hpp"
#include "world_events/remote_interpolation.hpp"
#include "world_events/resources.hpp"
// The test fixture builds the same app the tests drive.
#include "../../client/tests/support/server_event_fixture.hpp"

namespace {

using namespace yeln_client;
using yeln_protocol::server_to_client::ServerToClient;

constexpr const char* SCENE = "MAP\\10300.SCE";
constexpr int PLAYERS = 200;
constexpr int MONSTERS = 500;
constexpr double BUDGET_MS = 8.0;

double process_cpu_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

constexpr const char* SKELETON = "MESH\\BEING\\PLAYER\\FRAME\\PH1.ATF";
constexpr const char* PREFIX = "PH101";
constexpr int LIMB_BONES = 6;  // five limbs of six bones under Bip01

std::string bone_name(int limb, int bone) { return "Bip01_L" + std::to_string(limb) + "_" + std::to_string(bone); }

// A body of the size the animation systems meet in a crowd: 31 bones, an
// idle clip that turns every one of them, a box body and its texture.
std::map<std::string, std::vector<std::uint8_t>> body_files() {
    using namespace yeln_fixture;
    std::vector<TreeNode> limbs;
    yeln_fixture::ActFile idle;
    idle.nodes.push_back(act_node("Bip01").position_key(0, 0, 0, 0).position_key(4800, 0, 0.1f, 0));
    for (int limb = 0; limb < 5; ++limb) {
        TreeNode node = tree_node(bone_name(limb, LIMB_BONES - 1));
        node.with_words(0.0f, 0.3f, 0.0f);
        for (int bone = LIMB_BONES - 2; bone >= 0; --bone) {
            node = tree_node(bone_name(limb, bone), {node});
            node.with_words(0.1f * static_cast<float>(limb - 2), 0.3f, 0.0f);
        }
        limbs.push_back(node);
        for (int bone = 0; bone < LIMB_BONES; ++bone)
            idle.nodes.push_back(act_node(bone_name(limb, bone))
                                     .rotation_key(0, 0, 0, 0, 1)
                                     .rotation_key(2400, 0, 0, 0.2588f, 0.9659f)
                                     .rotation_key(4800, 0, 0, 0, 1));
    }
    return {{SKELETON, atf_node_tree_file({tree_node("Bip01", limbs)})},
            {std::string("MESH\\BEING\\PLAYER\\FRAME\\") + PREFIX + "IDLE.ACT", act_file(idle)},
            {"MESH\\BEING\\PLAYER\\BODY\\M_BODY1.ATM",
             atm_file(AtmSection{.name = "m_body", .geometry = box_geometry({-0.5f, 0.0f, -0.25f}, {0.5f, 2.0f, 0.25f})},
                      {})},
            {"MESH\\BEING\\TEX\\BODYTEX.DDS", solid_rgba_dds(2, 2, {255, 255, 255, 255})}};
}

character_appearance::CharacterAppearanceRecipe body_recipe() {
    character_appearance::CharacterAppearanceRecipe r;
    r.body_stem = "M_BODY1";
    r.body_texture_stem = "BODYTEX";
    r.frame_path = SKELETON;
    r.frame_prefix = PREFIX;
    return r;
}

struct Mover {
    engine::Entity body;
    std::string id;
    bool monster = false;
};

// One frame's records: every character a step further along its circle.
std::vector<ServerToClient> records(const std::vector<Mover>& movers, int frame) {
    std::vector<ServerToClient> out;
    out.reserve(movers.size());
    for (std::size_t i = 0; i < movers.size(); ++i) {
        const float angle = 0.01f * static_cast<float>(frame) + static_cast<float>(i);
        const float radius = movers[i].monster ? 40.0f : 30.0f;
        const yeln_types::WorldPosition at{100.0f + radius * std::cos(angle), 0.0f, 100.0f + radius * std::sin(angle)};
        if (movers[i].monster) {
            auto e = server_event_fixture::mob_transform(SCENE, movers[i].id);
            std::get<yeln_protocol::snapshot::MobTransformEvent>(e.payload).position = at;
            out.push_back(std::move(e));
        } else {
            auto e = server_event_fixture::player_transform("map/10300.sce", movers[i].id);
            std::get<yeln_protocol::presence::PlayerTransformEvent>(e.payload).position = at;
            out.push_back(std::move(e));
        }
    }
    return out;
}

glm::vec3 position_of(const ServerToClient& record) {
    const auto at = std::visit(
        [](const auto& e) -> yeln_types::WorldPosition {
            if constexpr (requires { e.position; })
                return e.position;
            else
                return {};
        },
        record.payload);
    return {at.x, at.y, at.z};
}

void BM_CrowdedWorldFrame(benchmark::State& state) {
    engine::App app;
    server_event_fixture::build_app(app, client_state::ClientState::InGame, SCENE, std::nullopt);
    app.add_plugins(engine::TransformPlugin{}, engine::VisibilityPlugin{});
    // The skinning palettes as the client keeps them: one shared buffer.
    app.add_plugins(gpu_pose_palette::GpuPosePalettePlugin{});
    // The pose solver's threads, as the client has them.
    app.init_resource<engine::ComputeTaskPool>();
    app.add_systems(engine::Update, thing_animation_system::tick_thing_animations_system,
                    thing_gpu_animation_system::tick_thing_gpu_animations_system);
    app.add_systems(engine::Update, engine::system(equipment::tick_equipment_bone_trackers)
                                        .after(thing_gpu_animation_system::tick_thing_gpu_animations_system));
    if (!app.update()) {
        state.SkipWithError("app did not build");
        return;
    }
    auto& w = app.world();
    const auto dir = yeln_fixture::GameDirBuilder().files("data.bhl", body_files()).build();
    const auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "bench");
    if (!catalog) {
        state.SkipWithError("the fixture archive did not open");
        return;
    }
    const auto recipe = body_recipe();
    std::vector<Mover> movers;
    {
        engine::CommandQueue queue;
        engine::Commands commands(w, queue);
        const character_preview::AssetStores stores{
            *w.get_resource_mut<engine::Assets<engine::Mesh>>(),
            *w.get_resource_mut<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>>(),
            *w.get_resource_mut<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>>(),
            *w.get_resource_mut<engine::Assets<engine::Image>>()};
        for (int i = 0; i < PLAYERS + MONSTERS; ++i) {
            const auto body = character_preview::spawn_character_from_recipe(
                commands, stores, *catalog, recipe,
                {.position = {static_cast<float>(i % 30), 0.0f, static_cast<float>(i / 30)}});
            if (!body) {
                state.SkipWithError("a fixture body was not built");
                return;
            }
            const bool monster = i >= PLAYERS;
            movers.push_back({*body, (monster ? "mob-" : "player-") + std::to_string(i), monster});
        }
        queue.apply(w);
    }
    // The bodies are the players and monsters the records name.
    {
        namespace sea = net::server_event_apply;
        auto& players = *w.get_resource_mut_untracked<sea::RemotePlayerRegistry>();
        auto& monsters = *w.get_resource_mut_untracked<sea::RemoteMobRegistry>();
        for (const auto& m : movers) {
            const glm::vec3 at = w.get<engine::Transform>(m.body)->translation;
            if (m.monster) {
                sea::RemoteMob mob{.id = m.id, .display_name = "Boar", .mob_body_stem = "mob_01000001"};
                mob.push_sample(0.0, at, {}, false);
                w.insert(m.body, std::move(mob));
                monsters.entities[m.id] = m.body;
            } else {
                sea::RemotePlayerInterpolation interpolation;
                interpolation.push_sample(0.0, at, {});
                w.insert(m.body, sea::RemotePlayer{.character_id = m.id}, std::move(interpolation));
                players.entities[m.id] = m.body;
            }
        }
    }
    for (int frame = 0; frame < 3; ++frame) app.update();
    // The clips run: a body's pose is not the one it was built with.
    const auto* built = w.get<runtime_thing_asset::AnimatedThingPose>(movers.front().body);
    const auto first_pose = built ? built->node_world_matrices : std::vector<glm::mat4>{};

    auto& messages = *w.get_resource_mut_untracked<engine::Messages<yeln_net_client::ServerWorldEvent>>();
    auto& clock = *w.get_resource_mut_untracked<engine::Time<>>();
    int frame = 0;
    double cpu_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto frame_records = records(movers, frame);
        state.ResumeTiming();
        const double start = process_cpu_ms();
        clock.advance_by(std::chrono::microseconds(16667));
        for (auto& record : frame_records) messages.write(yeln_net_client::ServerWorldEvent{std::move(record)});
        if (!app.update()) state.SkipWithError("frame failed");
        cpu_ms += process_cpu_ms() - start;
        ++frame;
    }
    const auto* pose = w.get<runtime_thing_asset::AnimatedThingPose>(movers.front().body);
    if (!pose || pose->node_world_matrices.size() < 30 || pose->node_world_matrices == first_pose)
        state.SkipWithError("the bodies were not animated");
    // The arms moved the bodies toward their last records.
    if (frame > 0) {
        const auto last = records(movers, frame - 1);
        std::size_t followed = 0;
        for (std::size_t i = 0; i < movers.size(); ++i) {
            const auto* t = w.get<engine::Transform>(movers[i].body);
            followed += t && glm::distance(t->translation, position_of(last[i])) < 5.0f;
        }
        if (followed < movers.size() / 2) state.SkipWithError("the bodies did not follow their records");
    }
    const double per_frame = cpu_ms / static_cast<double>(std::max(frame, 1));
    state.counters["cpu_ms"] = per_frame;
    state.counters["bodies"] = static_cast<double>(movers.size());
#ifdef NDEBUG
    if (per_frame > BUDGET_MS) {
        const std::string error = "the crowded frame took " + std::to_string(per_frame) + " ms of CPU, over 8 ms";
        state.SkipWithError(error.c_str());
    }
#endif
}
BENCHMARK(BM_CrowdedWorldFrame)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
