// The quest runtime in a headless app: quest messages fill the state and
// open the guild dialog, the dialogue window answers through its rows, the
// quest log corrects its selection and rebuilds by revision, markers follow
// the quest state with a stub spawner, and a lost session clears it all.

#include <gtest/gtest.h>

#include <yeln_fixture/canvas.hpp>

#include "../catalog_fixture.hpp"
#include "../forms/screen_test_kit.hpp"
#include "../support/entities_with.hpp"
#include "quest_fixture.hpp"
#include "forms/dfm_scrollbar.hpp"
#include "quests/quest_dialogue.hpp"
#include "quests/quest_log.hpp"
#include "core/panel_cover.hpp"
#include "quests/quest_markers.hpp"
#include "quests/quest_runtime.hpp"
#include "engine/ui/text.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_markers.hpp"
#include "yeln_protocol/client_message.hpp"

using namespace yeln_client;
using namespace yeln_client::quest_runtime;
using test_support::entities_with;
namespace quest = yeln_protocol::quest;
namespace c2s = yeln_protocol::client_to_server;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;

namespace {

// Fields not set here keep their defaults, so a quest from this helper has no objectives unless
// the test adds them afterwards, as the link test does.
quest::CharacterQuestDto quest_named(std::string id, std::string name) {
    quest::CharacterQuestDto q;
    q.id = std::move(id);
    q.name = std::move(name);
    q.level = 4;
    q.description = "Short.";
    return q;
}

// Builds the app once in its constructor. After that a test queues server events, runs frames and
// reads back the state or the entities. Nothing reacts until frames() runs, so an expectation
// placed straight after send() would still see the old state.
struct QuestApp {
    screen_test_kit::ScreenApp app;
    // One entry per call of the stub spawner, in call order. The kind stored with it is a fixed
    // value, so tests tell markers apart by the asset path.
    std::vector<std::pair<std::string, quest::QuestNpcMarkerKind>> spawned;
    // The archives resource aliases this pointer: it points at the inner catalog but shares
    // ownership of the whole TestCatalog. Resetting this member therefore does not free the
    // catalog while the resource still holds it.
    std::shared_ptr<yeln_client_test::TestCatalog> catalog;

    // The height is handed to the form's list panel and decides how many quest rows fit before a
    // scrollbar is needed. The default of 180 is roomy, and the scrolling test passes 60.
    explicit QuestApp(int list_height = 180) {
        app.add_form(quest_fixture::quest_form(list_height), "FORMQUEST.DFM");
        // The recorders are set up before the first frame, so decisions() and the toggle count
        // cover everything since the app was built.
        app.record<yeln_net_client::SendWorldMessage>();
        app.record<DfmFormToggled>();
        catalog = std::make_shared<yeln_client_test::TestCatalog>(
            yeln_client_test::catalog_of({{"EFFECT\\EFM\\QUEST_ANNOUNCE.OBJ", {1}}}));
        app.app().init_resource<engine::Assets<engine::Mesh>>();
        app.app().init_resource<engine::Assets<engine::StandardMaterial>>();
        app.app().add_plugins(plugin);
        // The lambda captures this, so a QuestApp has to stay where it was constructed: copying or
        // moving it would leave the spawner writing to the old object. The resource goes in after
        // the plugin, so that the stub is the one in place at start-up.
        app.app().insert_resource(QuestMarkerSpawner{
            [this](engine::Commands& commands, animated_thing_spawner::SingleThingStores,
                   const yeln_archive::catalog::LpqCatalog&,
                   const animated_thing_spawner::SingleThingRequest& r) -> std::optional<engine::Entity> {
                spawned.emplace_back(std::string(r.asset_path), quest::QuestNpcMarkerKind::Announce);
                // A bare entity with transforms and visibility stands in for the model. That is
                // enough for the tests to check a marker's position, count and hiding without
                // loading a mesh.
                return commands.spawn(engine::Transform{}, engine::GlobalTransform{}, engine::Visibility::Inherited).id();
            }});
        app.start();
        // After the start-up, which opens the (absent) game directory.
        app.world().insert_resource(scene_state::DurizIrirCatalog{
            .archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(catalog, &catalog->catalog)});
        // The window size is relied on later: the sign test expects the marker at x = 640, half of
        // 1280, and gives its camera the same aspect ratio.
        app.resize(1280.0f, 720.0f);
        app.frames(1);
    }
    engine::World& world() { return app.world(); }
    // Reads the live resource on each call, so the values are those of the last frame run. Copy a
    // value, as the selection test does with the revision, to compare across frames.
    const QuestUiState& state() { return *world().get_resource<QuestUiState>(); }
    // Only queues the message. Several sends before one frames() call are all waiting for that
    // same frame, in the order they were sent.
    void send(yeln_protocol::server_to_client::ServerPayload payload) {
        world().get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
            {yeln_protocol::server_to_client::ServerToClient{std::move(payload)}});
    }
    // A state event carries the full lists, so quests and markers left out of a call are gone
    // after the next frame. Leaving out the markers argument therefore clears the markers.
    void quest_state(std::vector<quest::CharacterQuestDto> quests, std::vector<quest::QuestNpcMarkerDto> markers = {}) {
        send(quest::QuestStateEvent{std::move(quests), std::move(markers)});
    }
    // An empty quest id makes a dialogue that belongs to no quest. The decision flag asks for an
    // answer: with it the tests find a Cancel row, and the plain dialogue without it has a Close
    // row.
    void dialogue(std::optional<std::string> quest_id, bool decision = false) {
        quest::QuestDialogueEvent d;
        d.quest_id = std::move(quest_id);
        d.speaker = "Keeper";
        d.text = "Will you help?";
        d.decision = decision;
        send(d);
    }
    // Picks the quest decisions out of every world message recorded so far. The list is not
    // emptied between steps, so a count that stays the same means no new decision was sent.
    std::vector<c2s::QuestDecision> decisions() {
        std::vector<c2s::QuestDecision> out;
        for (const auto& m : app.recorded<yeln_net_client::SendWorldMessage>())
            if (const auto* d = std::get_if<c2s::QuestDecision>(&m.message.payload)) out.push_back(*d);
        return out;
    }
    std::optional<engine::Entity> row(std::string_view label) { return quest_fixture::dialogue_row(world(), label); }
    // Searches afresh on each call, since the log rebuilds its rows when the revision changes and
    // an entity kept from before may be stale. An id with no row gives nullopt.
    std::optional<engine::Entity> entry(std::string_view id) {
        for (const engine::Entity e : entities_with<QuestLogEntry>(world()))
            if (world().get<QuestLogEntry>(e)->quest_id == id) return e;
        return std::nullopt;
    }
    // Sets the local and the global transform to the same place, so the NPC stands where it should
    // from the first frame without waiting for one to be derived from the other.
    engine::Entity npc(std::string id, glm::vec3 at) {
        net::server_event_apply::RemoteNpc record;
        record.id = std::move(id);
        record.display_name = "Keeper";
        return world().spawn(record, engine::Transform::from_translation(at),
                             engine::GlobalTransform::from(engine::Transform::from_translation(at)));
    }
    // Every test that expects a marker entity calls this before sending the quest state.
    void terrain() {
        scene_loader::SceneTerrain t;
        t.scene_path = "MAP\\10300.SCE";
        t.extent = {1.0f, 0.0f, 256.0f, 256.0f};
        world().insert_resource(std::move(t));
    }
};

}  // namespace

TEST(QuestRuntime, QuestStatesNoticesAndAuthorisations) {
    QuestApp q;
    q.quest_state({quest_named("a", "First")});
    // Sent before any frame has run, so both states are handled in the same one. The second must
    // win completely: "a" disappears instead of being merged with "b" and "c".
    q.quest_state({quest_named("b", "Second"), quest_named("c", "Third")}, {{"npc-1", quest::QuestNpcMarkerKind::Finish}});
    q.send(quest::QuestNoticeEvent{"Quest accepted: Second"});
    // A notice of nothing but blanks adds no line, which is why the message list below holds one
    // entry after two notices.
    q.send(quest::QuestNoticeEvent{"   "});
    q.app.frames(1);
    // The revision goes up once per state event, not once per frame: two events in one frame give
    // 2.
    EXPECT_EQ(q.state().revision, 2u);
    ASSERT_EQ(q.state().quests.size(), 2u);
    EXPECT_EQ(q.state().quests[0].id, "b");
    EXPECT_EQ(q.state().npc_markers.size(), 1u);
    const auto& lines = q.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines.back(), "Quest accepted: Second");

    // An ordinary dialogue shows; an authorisation arriving after it opens
    // the guild name dialog and leaves the dialogue on screen.
    q.dialogue("quest-1");
    q.app.frames(1);
    // The quest id carries a command here. What follows the "guild:establish-authorized:" prefix
    // is the placement id of the NPC, so this one yields "npc-registrar". The event is used up by
    // the guild dialog, and the dialogue from "quest-1" must not be overwritten by it.
    q.dialogue("guild:establish-authorized:npc-registrar");
    q.app.frames(1);
    ASSERT_TRUE(q.state().dialogue);
    EXPECT_EQ(q.state().dialogue->quest_id, "quest-1");
    const auto& creation = *q.world().get_resource<dfm_guild_ui::GuildCreationDialogState>();
    EXPECT_EQ(creation.npc_placement_id, "npc-registrar");
    EXPECT_EQ(creation.kind, dfm_guild_ui::GuildCreationKind::Guild);
    const auto& toggles = q.app.recorded<DfmFormToggled>();
    // Counted over all toggles since the start, so a second toggle, which could close the form
    // again, would fail here.
    EXPECT_EQ(std::ranges::count(toggles, std::string("FORMINPUT.DFM"), &DfmFormToggled::form_name), 1);
}

TEST(QuestRuntime, DialogueRowsAnswerAndClose) {
    QuestApp q;
    q.dialogue("quest-1", true);
    q.app.frames(2);
    ASSERT_EQ(entities_with<QuestDialogueRoot>(q.world()).size(), 1u);
    const auto root = entities_with<QuestDialogueRoot>(q.world()).front();
    // The size comes from the layout, so it is only known once frames have run with the window
    // present.
    EXPECT_EQ(q.app.size_of(root), glm::vec2(360.0f, 390.0f));
    ASSERT_TRUE(q.row("Cancel"));
    q.app.hover(*q.row("Cancel"));
    q.app.frames(1);
    // The highlight is applied to the label, the row's first child, and not to the row itself. The
    // row is looked up again after the frame in case it was rebuilt.
    const auto lit = *q.world().get<engine::Text>((*q.world().get<engine::Children>(*q.row("Cancel")))[0]);
    EXPECT_EQ(lit.color, (engine::gpu::Color{0.35, 1.0, 0.25, 1.0}));
    // One click has three effects within a single frame: a decision with accepted set to false
    // goes out, the dialogue leaves the state, and the window's root entity is removed.
    q.app.click(*q.row("Cancel"));
    q.app.frames(1);
    ASSERT_EQ(q.decisions().size(), 1u);
    EXPECT_EQ(q.decisions()[0].quest_id, "quest-1");
    EXPECT_FALSE(q.decisions()[0].accepted);
    EXPECT_FALSE(q.state().dialogue);
    EXPECT_TRUE(entities_with<QuestDialogueRoot>(q.world()).empty());

    // A plain dialogue without a quest only closes.
    q.dialogue(std::nullopt);
    q.app.frames(2);
    ASSERT_TRUE(q.row("Close"));
    q.app.click(*q.row("Close"));
    q.app.frames(1);
    // Still the one decision from the Cancel click above. Close without a quest id must send
    // nothing, as there is no quest to answer for.
    EXPECT_EQ(q.decisions().size(), 1u);
    EXPECT_TRUE(entities_with<QuestDialogueRoot>(q.world()).empty());
}

TEST(QuestLog, SelectionFallsToTheFirstQuestAndRowsSelect) {
    QuestApp q;
    q.app.open("FORMQUEST.DFM");
    q.app.frames(1);
    // Nothing yet: the empty text and no selection.
    EXPECT_TRUE(entities_with<QuestLogEntry>(q.world()).empty());
    // With nothing selected beforehand, the first quest in the list becomes the selection, here
    // "a".
    q.quest_state({quest_named("a", "First"), quest_named("b", "Second")});
    q.app.frames(2);
    EXPECT_EQ(q.state().selected_quest_id, "a");
    ASSERT_TRUE(q.entry("b"));
    // Taken after the automatic selection has settled, so the comparison below measures the click
    // alone, whatever the earlier events added.
    const auto before = q.state().revision;
    q.app.click(*q.entry("b"));
    q.app.frames(2);
    EXPECT_EQ(q.state().selected_quest_id, "b");
    EXPECT_EQ(q.state().revision, before + 1);
    // The row is fetched again because the click raised the revision, and with that the list is
    // rebuilt. The selected look must be on the new row.
    EXPECT_EQ(q.world().get<engine::BackgroundColor>(*q.entry("b"))->color,
              (engine::gpu::Color{0.36, 0.39, 0.40, 0.86}));
    // The server drops the selected quest: the first remains selected.
    q.quest_state({quest_named("a", "First")});
    q.app.frames(2);
    EXPECT_EQ(q.state().selected_quest_id, "a");
    // With no quest left to fall back on, the selection has to become empty and not keep pointing
    // at "a".
    q.quest_state({});
    q.app.frames(2);
    EXPECT_FALSE(q.state().selected_quest_id);
}

// The details read as the sentence does: the blank between the text and the
// NPC link stays, so the row is as wide as the words set as one line.
TEST(QuestLog, TheLinkKeepsTheBlankBeforeIt) {
    QuestApp q;
    q.app.open("FORMQUEST.DFM");
    auto with_link = quest_named("a", "Register");
    // The description ends in the same words as the objective's destination label below. That
    // match is what splits the sentence into plain text and a clickable link.
    with_link.description = "Speak with the Guild Registrar";
    quest::QuestObjectiveDto talk;
    talk.text = "Talk";
    // The placement id gives the link its target, and the label says which words of the
    // description become the link.
    talk.destination_npc_placement_id = "npc-registrar";
    talk.destination_label = "Guild Registrar";
    with_link.objectives = {talk};
    q.quest_state({with_link});
    q.app.frames(3);
    const auto links = entities_with<QuestLogNavigate>(q.world());
    ASSERT_EQ(links.size(), 1u);
    const engine::Entity link = links[0];
    const engine::Entity row = q.world().get<engine::ChildOf>(link)->parent;
    // Adds up the widths of the row's children. The computed sizes are multiplied by the inverse
    // scale factor to bring them to logical units, and the reference sentence is converted the
    // same way.
    float words = 0.0f;
    for (const engine::Entity e : *q.world().get<engine::Children>(row)) {
        const auto* computed = q.world().get<engine::ComputedNode>(e);
        ASSERT_TRUE(computed);
        words += computed->size.x * computed->inverse_scale_factor;
    }
    // Copies the link's text component so that the reference has the same font settings, then
    // swaps in the full sentence. Any difference in width then comes from the split and not from
    // the style.
    engine::Text whole = *q.world().get<engine::Text>(link);
    whole.text = with_link.description;
    // Absolute placement keeps the reference sentence out of the flow of the other nodes, so it is
    // measured as one line and does not shift the row.
    const engine::Entity sentence = q.world().spawn(
        whole, engine::Node{.position_type = engine::PositionType::Absolute, .left = engine::px(0), .top = engine::px(0)});
    q.app.frames(2);
    const auto& one_line = *q.world().get<engine::ComputedNode>(sentence);
    // If the blank before the link were trimmed, the parts would fall short of the whole sentence
    // by the width of one blank.
    EXPECT_NEAR(words, one_line.size.x * one_line.inverse_scale_factor, 1.0f);
    // Guards the comparison above, which would also pass if both widths were zero.
    EXPECT_GT(one_line.size.x, 0.0f);
}

TEST(QuestLog, LongListsScroll) {
    QuestApp q(60);  // room for two rows
    // The app still holds the old catalog through its resource, so letting go of it here is
    // harmless. The new one takes its place further down, before the form is opened.
    q.catalog.reset();
    // A real scrollbar sheet so the bar can be built.
    std::vector<std::uint8_t> dds = yeln_fixture::RgbaCanvas(32, 64, {200, 200, 200, 255}).dds();
    q.catalog = std::make_shared<yeln_client_test::TestCatalog>(
        yeln_client_test::catalog_of({{"INTERFACE\\GCGENERAL\\GCSBV.DDS", dds}}));
    q.world().insert_resource(scene_state::DurizIrirCatalog{
        .archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(q.catalog, &q.catalog->catalog)});
    q.app.open("FORMQUEST.DFM");
    std::vector<quest::CharacterQuestDto> many;
    // Six quests, q0 to q5, are well beyond the two rows that fit, so the bar must appear.
    for (int i = 0; i < 6; ++i) many.push_back(quest_named("q" + std::to_string(i), "Quest " + std::to_string(i)));
    q.quest_state(many);
    q.app.frames(2);
    const auto bars = entities_with<dfm_scrollbar::VerticalScrollBar>(q.world());
    ASSERT_EQ(bars.size(), 1u);
    // It drives the list panel, which holds the rows.
    const engine::Entity list = q.world().get<dfm_scrollbar::VerticalScrollBar>(bars[0])->viewport;
    EXPECT_TRUE(q.world().has<QuestLogDynamic>(list));
    // The last quest has a row of its own although it lies out of view: all rows exist and the
    // panel scrolls over them.
    EXPECT_EQ(q.world().get<engine::ChildOf>(*q.entry("q5"))->parent, list);
    // Two rows fit: no bar.
    q.quest_state({quest_named("a", "First"), quest_named("b", "Second")});
    q.app.frames(2);
    EXPECT_TRUE(entities_with<dfm_scrollbar::VerticalScrollBar>(q.world()).empty());
}

TEST(QuestMarkers, FollowTheQuestStateAndSwapOnAKindChange) {
    QuestApp q;
    q.terrain();
    const engine::Entity npc = q.npc("npc-1", {50.0f, 2.0f, 60.0f});
    // The second marker names an NPC that is not in the world. It must be skipped without an
    // effect, so only one entity is expected.
    q.quest_state({}, {{"npc-1", quest::QuestNpcMarkerKind::Announce}, {"npc-elsewhere", quest::QuestNpcMarkerKind::Finish}});
    q.app.frames(2);
    auto markers = entities_with<QuestMarkerEffect>(q.world());
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(q.world().get<QuestMarkerEffect>(markers[0])->npc, npc);
    // The sign floats 0.8 above the NPC's origin: 2.0 + 0.8 = 2.8.
    EXPECT_NEAR(q.world().get<engine::Transform>(markers[0])->translation.y, 2.8f, 1e-4f);
    // Same NPC, another kind: the old effect has to go as the new one comes, or two signs would
    // stand over one NPC.
    q.quest_state({}, {{"npc-1", quest::QuestNpcMarkerKind::Proceed}});
    q.app.frames(2);
    markers = entities_with<QuestMarkerEffect>(q.world());
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(q.world().get<QuestMarkerEffect>(markers[0])->kind, quest::QuestNpcMarkerKind::Proceed);
    // Two spawns over four frames, one per kind. A marker spawned again each frame would raise
    // this count even if the old one were removed in time.
    ASSERT_EQ(q.spawned.size(), 2u);
    EXPECT_EQ(q.spawned[1].first, "EFFECT\\EFM\\QUEST_PROCEED.OBJ");
}

TEST(QuestMarkers, AMissingModelIsNotAskedForEveryFrame) {
    QuestApp q;
    q.terrain();
    q.npc("npc-1", {50.0f, 2.0f, 60.0f});
    int asked = 0;
    // Replaces the fixture's stub with one that counts its calls and fails each time, as for a
    // model that cannot be loaded.
    q.world().insert_resource(QuestMarkerSpawner{
        [&](engine::Commands&, animated_thing_spawner::SingleThingStores, const yeln_archive::catalog::LpqCatalog&,
            const animated_thing_spawner::SingleThingRequest&) -> std::optional<engine::Entity> {
            ++asked;
            return std::nullopt;
        }});
    q.quest_state({}, {{"npc-1", quest::QuestNpcMarkerKind::Announce}});
    q.app.frames(40);
    // Asking every frame would give about 40 calls. With waits that double without limit, calls
    // fall on frames 0, 1, 3, 7, 15 and 31, six in all, and waits held at 8 frames would give
    // eight, so the upper bound admits both.
    EXPECT_GE(asked, 1);
    EXPECT_LE(asked, 8);  // 1, 2, 4, 8 … frames apart
}

TEST(QuestRuntime, ALostSessionClearsQuestsMarkersAndTheDialogue) {
    QuestApp q;
    q.terrain();
    q.npc("npc-1", {50.0f, 2.0f, 60.0f});
    q.quest_state({quest_named("a", "First")}, {{"npc-1", quest::QuestNpcMarkerKind::Announce}});
    q.dialogue("quest-1");
    q.app.frames(2);
    // Marker and window must exist before the disconnect, otherwise the checks for emptiness below
    // would pass without showing anything.
    ASSERT_EQ(entities_with<QuestMarkerEffect>(q.world()).size(), 1u);
    ASSERT_EQ(entities_with<QuestDialogueRoot>(q.world()).size(), 1u);
    q.world().get_resource_mut<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
    q.app.frames(2);
    EXPECT_TRUE(q.state().quests.empty());
    EXPECT_TRUE(q.state().npc_markers.empty());
    EXPECT_FALSE(q.state().dialogue);
    EXPECT_TRUE(entities_with<QuestMarkerEffect>(q.world()).empty());
    EXPECT_TRUE(entities_with<QuestDialogueRoot>(q.world()).empty());
}

// The skins are read from the archives once: the scrollbar texture is kept,
// and the panel is composed once per size from the kept source, however
// often the dialogue is rebuilt.
TEST(QuestSkins, ReadOnceAndOnePanelImagePerSize) {
    auto skins = std::make_shared<yeln_client_test::TestCatalog>(yeln_client_test::catalog_of({
        {"EFFECT\\EFM\\QUEST_ANNOUNCE.OBJ", {1}},
        {std::string(SCROLLBAR_SKIN_PATH), yeln_fixture::RgbaCanvas(16, 64, {90, 90, 120, 255}).dds()},
        {std::string(PANEL_SKIN_PATH), yeln_fixture::RgbaCanvas(60, 70, {40, 30, 20, 230}).dds()},
    }));
    const scene_state::DurizIrirCatalog full{
        .archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(skins, &skins->catalog)};
    // Holds no archives at all. Whatever a call returns when given this catalog can only have come
    // from the cache.
    const scene_state::DurizIrirCatalog none{};
    {
        QuestSkinCache cache;
        engine::Assets<engine::Image> images;
        const auto bar = load_original_ui_texture(cache, &full, &images);
        ASSERT_TRUE(bar);
        const auto panel = dialogue_panel_image(cache, &full, &images, 300, 200);
        ASSERT_TRUE(panel);
        // Baseline after one scrollbar and one panel image. Repeated requests must leave it alone,
        // and a new size must add exactly one.
        const std::size_t made = images.len();
        // With the archives gone, what was read is still there: nothing is read again.
        EXPECT_EQ(load_original_ui_texture(cache, &none, &images), bar);
        EXPECT_EQ(dialogue_panel_image(cache, &none, &images, 300, 200), panel);
        EXPECT_EQ(images.len(), made);
        const auto wider = dialogue_panel_image(cache, &none, &images, 320, 200);
        ASSERT_TRUE(wider) << "composed from the kept source";
        EXPECT_NE(wider, panel);
        EXPECT_EQ(images.len(), made + 1);
    }

    // A dialogue rebuilt five times at one size makes no new panel image.
    QuestApp q;
    // Replaces the fixture's catalog, which lacks both skins, before the first dialogue asks for
    // them.
    q.world().insert_resource(full);
    q.dialogue("quest-1");
    q.app.frames(2);
    ASSERT_TRUE(q.state().dialogue);
    const std::size_t after_first = q.world().get_resource<engine::Assets<engine::Image>>()->len();
    EXPECT_EQ(q.world().get_resource<QuestSkinCache>()->panels.size(), 1u);
    for (int i = 0; i < 5; ++i) {
        // The ids alternate starting with "quest-2", so each event differs from the dialogue on
        // screen and the window really has to change each time.
        q.dialogue(i % 2 ? "quest-1" : "quest-2");
        q.app.frames(2);
    }
    EXPECT_EQ(q.world().get_resource<QuestSkinCache>()->panels.size(), 1u);
    // The total image count is compared as well as the panel cache, since images could pile up in
    // the store without being entered in the cache.
    EXPECT_EQ(q.world().get_resource<engine::Assets<engine::Image>>()->len(), after_first);
}

// The sign over an NPC stands under the interface: where any part of it would
// meet a drawn panel it is hidden, and shows again once the panel is clear of
// it (a marker is drawn after the scene, so depth alone cannot put it under).
TEST(QuestMarkers, ASignMeetingAPanelIsHiddenAndShowsOnceClear) {
    QuestApp q;
    q.terrain();
    q.npc("npc-1", {50.0f, 2.0f, 60.0f});
    // Ten units in front of the NPC along z and at the same x, which puts the sign on the vertical
    // centre line of the picture.
    const glm::vec3 eye{50.0f, 3.0f, 70.0f};
    engine::Projection projection;
    projection.kind = engine::PerspectiveProjection{.aspect_ratio = 1280.0f / 720.0f};
    const auto camera = engine::Transform::from_translation(eye).looking_at({50.0f, 2.8f, 60.0f});
    q.world().spawn(camera, engine::GlobalTransform::from(camera), projection, MainCamera{});
    q.quest_state({}, {{"npc-1", quest::QuestNpcMarkerKind::Announce}});
    q.app.frames(2);
    const auto markers = entities_with<QuestMarkerEffect>(q.world());
    ASSERT_EQ(markers.size(), 1u);
    const engine::Entity marker = markers[0];
    // Where the sign floats over the NPC, as the transforms carry it on.
    q.world().get_mut<engine::GlobalTransform>(marker).write() =
        engine::GlobalTransform::from(*q.world().get<engine::Transform>(marker));
    q.app.frames(1);
    // Asks for the box anew on each call, because the component comes and goes: a null result
    // means the sign has no place on the screen.
    const auto box = [&] { return q.world().get<QuestMarkerScreenBox>(marker); };
    const auto shown = [&] { return *q.world().get<engine::Visibility>(marker) != engine::Visibility::Hidden; };
    ASSERT_NE(box(), nullptr) << "the sign in front of the camera has no screen box";
    // The sign stands in the middle of the window.
    EXPECT_NEAR((box()->min.x + box()->max.x) / 2, 640.0f, 2.0f);
    EXPECT_TRUE(shown());

    using panel_covers::PanelCovers;
    using panel_covers::PanelRect;
    // Taken once and used for all cases. Neither the camera nor the NPC moves during the loop, so
    // the rectangles keep their position relative to the sign.
    const glm::vec2 mid = (box()->min + box()->max) * 0.5f;
    struct Case {
        const char* what;
        PanelCovers covers;
        bool shows;
    };
    // Covers come in two lists, and a hit in either must hide the sign. The corner case overlaps
    // by only 3 units, so a test of the sign's centre alone would miss it. The cases that show
    // come last, so the sign has to recover from being hidden.
    const Case cases[] = {
        {"a panel over the whole sign", {{{mid - 100.0f, mid + 100.0f}}, {}}, false},
        {"a name's line over the sign's top corner", {{{box()->min - 4.0f, box()->min + 3.0f}}, {}}, false},
        {"a whole panel box (the chat's margins) over it", {{}, {{mid - 20.0f, mid + 20.0f}}}, false},
        {"panels clear of it", {{{{0.0f, 0.0f}, {200.0f, 200.0f}}}, {{{1000.0f, 500.0f}, {1280.0f, 720.0f}}}}, true},
        {"no panel", {}, true},
    };
    for (const auto& c : cases) {
        q.world().insert_resource(c.covers);
        q.app.frames(1);
        EXPECT_EQ(shown(), c.shows) << c.what;
    }
    // Gone from the screen (the camera turned away), it is no longer boxed.
    q.world().insert_resource(PanelCovers{{{{0.0f, 0.0f}, {1280.0f, 720.0f}}}, {}});
    // The sign lies toward lower z from the eye, so looking toward higher z puts it behind the
    // camera.
    const auto away = engine::Transform::from_translation(eye).looking_at(eye + glm::vec3(0.0f, 0.0f, 10.0f));
    for (const engine::Entity e : entities_with<MainCamera>(q.world())) {
        q.world().get_mut<engine::Transform>(e).write() = away;
        q.world().get_mut<engine::GlobalTransform>(e).write() = engine::GlobalTransform::from(away);
    }
    q.app.frames(1);
    EXPECT_EQ(box(), nullptr);
    // The panel now covers the whole window, so a box left over from the earlier frames would keep
    // the sign hidden. Without a box there is nothing to overlap and it counts as shown.
    EXPECT_TRUE(shown());
}
