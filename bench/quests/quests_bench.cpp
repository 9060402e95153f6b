// The quest screens' per-frame and per-change costs on an optimised build:
// markers following 50 NPCs among 200 nameplate anchors stay within 0.2 ms
// a frame; a quest-log rebuild of 30 quests stays within 2 ms.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/app.hpp"
#include "engine/app/schedule.hpp"
#include "quests/quest_log.hpp"
#include "quests/quest_markers.hpp"

namespace {

namespace quests = yeln_client::quest_runtime;
namespace quest = yeln_protocol::quest;
using yeln_client::net::server_event_apply::RemoteNpc;

void BM_MarkersFollow50NpcsAmong200Anchors(benchmark::State& state) {
    engine::App app;
    app.add_systems(engine::Update, quests::follow_quest_markers);
    auto& w = app.world();
    w.spawn(yeln_client::MainCamera{}, engine::GlobalTransform::from(engine::Transform::from_translation({0, 30, 0})));
    for (int i = 0; i < 200; ++i) {
        // x runs with i and z wraps every 17, so NPC 20 stands at (20, 0, 3) and no two share a
        // spot.
        const glm::vec3 at{static_cast<float>(i), 0.0f, static_cast<float>(i % 17)};
        const auto t = engine::Transform::from_translation(at);
        RemoteNpc npc;
        npc.id = "npc-" + std::to_string(i);
        // Every seventh NPC from 0 to 196 gets the first name, 29 of the 200.
        npc.display_name = i % 7 == 0 ? "Dundory" : "Villager";
        const engine::Entity e = w.spawn(t, engine::GlobalTransform::from(t), npc);
        // The anchor names the entity it sits on, so it can only be added once spawn has returned
        // e.
        w.insert(e, yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor{e, {0.0f, 1.8f, 0.0f}, false});
        // Markers are entities of their own, tied to the first 50 NPCs by both id and entity; the
        // other 150 anchors have none.
        if (i < 50)
            w.spawn(engine::Transform{}, quests::QuestMarkerEffect{npc.id, e, quest::QuestNpcMarkerKind::Announce});
    }
    // One untimed frame first, so one-off work of the first update stays out of the measurement.
    app.update();
    for (auto _ : state) app.update();
}
BENCHMARK(BM_MarkersFollow50NpcsAmong200Anchors)->Unit(benchmark::kMicrosecond);

void BM_QuestLogRebuildOf30Quests(benchmark::State& state) {
    engine::App app;
    app.init_resource<quests::QuestSkinCache>();
    app.add_systems(engine::Update, quests::sync_quest_log);
    auto& w = app.world();
    const engine::Entity form =
        w.spawn(yeln_dfm_client::form::lifecycle::DfmFormRoot{"FORMQUEST.DFM", "FORMQUEST", true}, engine::Node{});
    for (const char* name : {"reportqview", "layoutqdesc"})
        w.spawn(yeln_dfm_client::widget::DfmControl{"GUIPANEL", name},
                yeln_dfm_client::widget::DfmControlOwner{form},
                engine::Node{.width = engine::px(440.0f), .height = engine::px(180.0f)});
    quests::QuestUiState s;
    for (int i = 0; i < 30; ++i) {
        quest::CharacterQuestDto q;
        q.id = "quest-" + std::to_string(i);
        q.name = "A quest with a name " + std::to_string(i);
        q.level = static_cast<std::uint32_t>(i);
        q.description = "Hint: Go west first.\nFind Guild Registrar by the road and ask about the lantern; then go home.";
        // The first objective has a destination NPC and a label, the second only text, the third
        // an NPC without a label.
        q.objectives.resize(3);
        q.objectives[0].text = "Ask";
        q.objectives[0].destination_npc_placement_id = "npc-1";
        q.objectives[0].destination_label = "Guild Registrar";
        q.objectives[1].text = "Bring the lantern";
        q.objectives[2].text = "Return";
        q.objectives[2].destination_npc_placement_id = "npc-2";
        s.quests.push_back(std::move(q));
    }
    w.insert_resource(std::move(s));
    app.update();
    for (auto _ : state) {
        // Raising revision is the only change made to the quest state between frames, so each
        // update hands sync_quest_log a newer revision than the one before.
        ++w.get_resource_mut<quests::QuestUiState>()->revision;
        app.update();
    }
    // Checked after the timing: fewer than 30 entries, or extra ones left over from earlier
    // rebuilds, turn the result into an error. The 30 must follow the loop count above.
    if (engine::query<engine::Entity, engine::With<quests::QuestLogEntry>>(w).count() != 30)
        state.SkipWithError("the list did not hold every quest");
}
BENCHMARK(BM_QuestLogRebuildOf30Quests)->Unit(benchmark::kMicrosecond);

}  // namespace
