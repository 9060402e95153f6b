// Quests against the loopback server on the sample game directory: the hut
// keeper's dialogue is accepted with the pointer, the quest fills the log and
// the keeper's marker turns to "proceed"; the log's link walks the player to
// the registrar, whose dialogue opens the guild name dialog.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <glm/geometric.hpp>
#include <optional>
#include <string>

#include "../social/msn_fixture.hpp"
#include "../support/character_screens_fixture.hpp"
#include "../support/client_process.hpp"
#include "../support/entities_with.hpp"
#include "../support/world_session_client.hpp"
#include "quest_fixture.hpp"
#include "control/click_to_move.hpp"
#include "quests/quest_details.hpp"
#include "quests/quest_runtime.hpp"
#include "social/dfm_guild_ui.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_test_game/quest_npcs.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using namespace yeln_client::quest_runtime;
using test_support::entities_with;
namespace quest = yeln_protocol::quest;
namespace c2s = yeln_protocol::client_to_server;

namespace {

constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-000000000078";

// A logged-in session client extended with the resources, plugins and forms the quest screens
// need. Its look-ups return nothing while their entity does not exist yet, so a test can poll them
// from frames_until.
struct Client : test_support::WorldSessionClient {
    // The directory is passed on as a pointer, so the caller's object has to outlive the client.
    // The test keeps to this by declaring its SampleGameDir first, which destroys it last.
    explicit Client(const std::filesystem::path& game_dir)
        : WorldSessionClient(yeln_test_game::ServerOptions{.guild_registrar = true},
                             {"seeker@example.test", "pass words", CHARACTER_ID, "Seeker"}, &game_dir,
                             [](engine::App& app) {
                                 app.insert_resource(yeln_dfm_client::form::DfmSharedResources{});
                                 app.init_resource<engine::Assets<engine::Mesh>>();
                                 app.init_resource<engine::Assets<engine::StandardMaterial>>();
                                 app.init_resource<player_movement::ClickToMoveState>();
                                 app.add_plugins(engine::TransformPlugin{}, dfm_guild_ui::plugin, quest_runtime::plugin);
                                 // The walk runs after the system that handles the log's links, so
                                 // a target set by a link can be picked up within the same Update.
                                 // Without this order the result could come a frame later.
                                 app.add_systems(engine::Update,
                                                 engine::system(click_to_move::walk_to_pending_quest_target)
                                                     .after(quest_runtime::handle_quest_log_navigation));
                             },
                             {{"FORMQUEST.DFM", quest_fixture::quest_form()},
                              {"FORMINPUT.DFM", msn_fixture::input_form()},
                              {"FORMMESSAGEBOX.DFM", test_support::message_box_form()}}) {}
    const QuestUiState& quests() { return *world().get_resource<QuestUiState>(); }
    void interact(std::string npc) {
        // What the NPC click of the combat input sends.
        world().get_resource_mut<engine::Messages<yeln_net_client::SendWorldMessage>>()->write(
            {c2s::ClientToServer{c2s::ClientPayload{c2s::QuestInteract{std::move(npc)}}}});
    }
    std::optional<engine::Entity> row(std::string_view label) { return quest_fixture::dialogue_row(world(), label); }
    // Several links can exist at once, so the match is made on the placement id each one carries
    // and not on its text.
    std::optional<engine::Entity> link_to(std::string_view npc) {
        for (const engine::Entity e : entities_with<QuestLogNavigate>(world()))
            if (world().get<QuestLogNavigate>(e)->npc_placement_id == npc) return e;
        return std::nullopt;
    }
    std::optional<glm::vec3> npc_at(std::string_view id) {
        for (auto [t, npc] : engine::query<const engine::Transform&, const net::server_event_apply::RemoteNpc&>(world()))
            if (npc.id == id) return t.translation;
        return std::nullopt;
    }
    // Returns from inside the loop with the first player character found. An empty query falls
    // through to nothing.
    std::optional<glm::vec3> player_at() {
        for (const auto& t : engine::query<const engine::Transform&, engine::With<PlayerCharacter>>(world()))
            return t.translation;
        return std::nullopt;
    }
    // Tells only that at least one marker of this kind exists, not which NPC it hangs over. That
    // is enough while the test has a single marked NPC.
    bool marker_of(quest::QuestNpcMarkerKind kind) {
        for (const engine::Entity e : entities_with<QuestMarkerEffect>(world()))
            if (world().get<QuestMarkerEffect>(e)->kind == kind) return true;
        return false;
    }
    // Presses a node with the pointer once it is laid out.
    void press(const std::function<std::optional<engine::Entity>()>& node) {
        // The node is passed as a function because its entity may not exist yet, or may be
        // replaced between frames, so it is looked up again each time. A centre of exactly zero
        // counts as not laid out.
        ASSERT_TRUE(frames_until([&] { return node() && centre(*node()) != glm::vec2{}; }));
        click(centre(*node()));
    }
};

}  // namespace

TEST(QuestEndToEnd, AcceptAQuestFollowItsLinkAndFoundAGuildAtAnotherNpc) {
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
    Client c(game.path);
    c.log_in_and_play();
    // A failed ASSERT inside a helper returns only from that helper, so the test has to look for a
    // fatal failure itself before it goes on.
    if (HasFatalFailure()) return;
    // The player and the registrar arrive over the network, so both are awaited here. The
    // registrar's position is dereferenced further down without another check.
    ASSERT_TRUE(c.frames_until([&] {
        return c.player_at() && c.npc_at(yeln_test_game::REGISTRAR_PLACEMENT_ID) && c.quests().npc_markers.size() == 1;
    }));
    // The marker's entity is awaited separately, since the marker list in the quest state can be
    // filled before the effect is spawned.
    ASSERT_TRUE(c.frames_until([&] { return c.marker_of(quest::QuestNpcMarkerKind::Announce); }))
        << "the keeper's announce marker";

    // The conversation starts with the message itself, so the test does not depend on hitting the
    // NPC's model with the pointer.
    c.interact(yeln_test_game::QUEST_NPC_PLACEMENT_ID);
    ASSERT_TRUE(c.frames_until([&] { return c.quests().dialogue.has_value(); }));
    c.press([&] { return c.row("Accept"); });
    if (HasFatalFailure()) return;
    // Waiting for exactly one quest also makes the access to element 0 below valid.
    ASSERT_TRUE(c.frames_until([&] { return c.quests().quests.size() == 1; }));
    EXPECT_EQ(c.quests().quests[0].id, yeln_test_game::SAMPLE_QUEST_ID);
    const auto frames = c.server.world_frames();
    // Both pieces of text must occur in the same frame sent to the server. A count of exactly one
    // also catches an answer that is sent twice for a single press.
    EXPECT_EQ(std::ranges::count_if(frames, [](const std::string& f) {
                  return f.find("\"questDecision\"") != std::string::npos &&
                         f.find("\"accepted\":true") != std::string::npos;
              }),
              1);
    // Both halves are needed: the new marker must appear and the old one must go, otherwise two
    // markers over the keeper would pass.
    ASSERT_TRUE(c.frames_until([&] {
        return c.marker_of(quest::QuestNpcMarkerKind::Proceed) && !c.marker_of(quest::QuestNpcMarkerKind::Announce);
    }));

    // The log's link to the registrar plans a walk to just before it.
    c.forms.toggle("FORMQUEST.DFM");
    auto& terrain = *c.world().get_resource_mut<scene_loader::SceneTerrain>();
    // Set before the link is pressed, so that the walk is planned with this extent in place.
    terrain.extent = {1.0f, 0.0f, 256.0f, 256.0f};
    c.press([&] { return c.link_to(yeln_test_game::REGISTRAR_PLACEMENT_ID); });
    if (HasFatalFailure()) return;
    // The press and the planning of the walk may fall in different frames, so the destination is
    // polled and not read at once.
    ASSERT_TRUE(c.frames_until([&] {
        return c.world().get_resource<player_movement::ClickToMoveState>()->destination.has_value();
    }));
    // Copied by value, so the comparison does not depend on the state keeping its destination.
    const glm::vec3 goal = *c.world().get_resource<player_movement::ClickToMoveState>()->destination;
    const glm::vec3 registrar = *c.npc_at(yeln_test_game::REGISTRAR_PLACEMENT_ID);
    // Height is left out by comparing x and z only. The walk should stop 2.2 short of the
    // registrar, and the tolerance accepts 1.9 to 2.5.
    EXPECT_NEAR(glm::distance(glm::vec2(goal.x, goal.z), glm::vec2(registrar.x, registrar.z)), 2.2f, 0.3f);

    // The registrar's dialogue is an authorisation: the name dialog opens.
    c.interact(yeln_test_game::REGISTRAR_PLACEMENT_ID);
    ASSERT_TRUE(c.frames_until([&] { return c.forms.instance("FORMINPUT.DFM").has_value(); }));
    // Read only after the form is open. The state must also remember which NPC gave the
    // permission, as the last check shows.
    const auto& creation = *c.world().get_resource<dfm_guild_ui::GuildCreationDialogState>();
    EXPECT_EQ(creation.kind, dfm_guild_ui::GuildCreationKind::Guild);
    EXPECT_EQ(creation.npc_placement_id, yeln_test_game::REGISTRAR_PLACEMENT_ID);
}
