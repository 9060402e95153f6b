/*
 * Tests the picture story in two layers. The first tests call advance_prologue directly on a bare
 * PrologueState, one call per frame, and look at the returned action and the changed page. The
 * later ones run the plugin in a small app: PrologueApp registers the resources and messages,
 * enters Intro, and each test then presses a key or writes a network message and steps frames. A
 * state change asked for in one frame is seen in the next, so several checks need two frames, and
 * their order matters.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "../support/message_log.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"
#include "session/prologue.hpp"

using namespace yeln_client;
using namespace yeln_client::prologue;
using client_state::ClientState;

// The page number is padded to four digits: 1 gives 0001, 5 gives 0005.
TEST(Prologue, PicturePaths) {
    EXPECT_EQ(background_path(1), "INTERFACE\\GCGENERAL\\INTRO0001.DDS");
    EXPECT_EQ(word_path(5), "INTERFACE\\GCGENERAL\\INTROWORD0005.DDS");
}

TEST(Prologue, KeysPageOnOrFinish) {
    // Advance turns pages 1 to 4 and finishes on 5, leaving the page at 5 instead of going to 6.
    // With both keys down skip wins: page 2 finishes and stays 2.
    const struct {
        std::uint32_t page;
        PrologueKeys keys;
        PrologueAction action;
        std::uint32_t page_after;
    } cases[] = {
        {1, {.skip = true}, PrologueAction::Finish, 1},
        {1, {.advance = true}, PrologueAction::NextPage, 2},
        {4, {.advance = true}, PrologueAction::NextPage, 5},
        {5, {.advance = true}, PrologueAction::Finish, 5},
        {2, {.skip = true, .advance = true}, PrologueAction::Finish, 2},
        {3, {}, PrologueAction::None, 3},
    };
    for (const auto& c : cases) {
        PrologueState state;
        state.page = c.page;
        EXPECT_EQ(advance_prologue(state, c.keys, 0.016f, true).action, c.action) << c.page;
        EXPECT_EQ(state.page, c.page_after) << c.page;
    }
    // While a connection is awaited even skip gives None, so a second key press cannot finish the
    // story again.
    PrologueState waiting;
    waiting.page = 2;
    waiting.awaiting_connection = true;
    EXPECT_EQ(advance_prologue(waiting, {.skip = true}, 0.016f, true).action, PrologueAction::None);
}

TEST(Prologue, TheLastPageEndsOnceAfterItsTextHasRisen) {
    const float step = 1.0f / 60.0f;
    PrologueState state;
    state.page = 5;
    std::optional<float> ended;
    int finishes = 0;
    // 720 steps are 12 s. The end is due after about 6.67 s, so the remaining 5 s or so would
    // expose a Finish that repeats.
    for (int i = 0; i < 60 * 12; ++i) {
        const auto s = advance_prologue(state, {}, step, true);
        // The text keeps a position in every step, also after the finish, and must stop at
        // WORD_MIN_TOP instead of rising past it.
        ASSERT_TRUE(s.word_top);
        EXPECT_GE(*s.word_top, WORD_MIN_TOP);
        if (s.action == PrologueAction::Finish) {
            ++finishes;
            if (!ended) ended = state.word_time;
        }
    }
    ASSERT_TRUE(ended);
    // 62 / 9.3 is about 6.67 s. Time grows in whole steps, so the finish may land slightly off;
    // two steps allow about 0.033 s.
    EXPECT_NEAR(*ended, 62.0f / 9.3f, 2 * step);
    EXPECT_EQ(finishes, 1);

    // Pages 1 to 4 never end by themselves; nor does the last without its text.
    PrologueState early;
    early.page = 4;
    PrologueState no_text;
    no_text.page = 5;
    for (int i = 0; i < 60 * 12; ++i) {
        EXPECT_EQ(advance_prologue(early, {}, step, true).action, PrologueAction::None);
        EXPECT_EQ(advance_prologue(no_text, {}, step, false).action, PrologueAction::None);
    }
}

namespace {

using test_support::Seen;

// Every character gets the same scene, which is the loading target the connect case expects.
yeln_protocol::character::CharacterDto character(std::string id, std::string name) {
    yeln_protocol::character::CharacterDto c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.scene_path = "MAP\\10300.SCE";
    c.scene_id = 10300;
    return c;
}

constexpr std::string_view ID_A = "00000000-0000-4000-8000-00000000000a";
constexpr std::string_view ID_B = "00000000-0000-4000-8000-00000000000b";

struct PrologueApp {
    engine::App app;
    PrologueApp() {
        app.insert_resource(engine::Time<>{});
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<engine::ButtonInput<engine::KeyCode>>();
        app.init_resource<engine::ButtonInput<engine::MouseButton>>();
        app.init_resource<scene_state::PendingSceneLoad>();
        app.init_resource<loading_screen::GameplayEntryLoading>();
        app.init_resource<yeln_dfm_client::controller::screen_state::DfmCurrentScreen>();
        app.init_resource<net::character_flow::CharacterSelectUiState>();
        app.init_resource<yeln_net_client::SelectedCharacterSession>();
        app.add_message<yeln_net_client::WorldConnectRequested>();
        app.add_message<yeln_net_client::WorldConnected>();
        app.add_message<yeln_net_client::NetworkErrorEvent>();
        app.init_resource<Seen<yeln_net_client::WorldConnectRequested>>();
        // Recording in Last comes after Update, so a request written there is counted in the same
        // frame.
        app.add_systems(engine::Last, test_support::record<yeln_net_client::WorldConnectRequested>);
        app.init_state<ClientState>();
        app.add_plugins(plugin);
        frame();  // the first frame enters the start state; requests count from the next
        go(ClientState::Intro);
    }
    engine::World& world() { return app.world(); }
    void frame() {
        world().get_resource_mut<engine::Time<>>()->advance_by(std::chrono::milliseconds(16));
        // A fatal assertion returns only from this function, not from the test that called it.
        ASSERT_TRUE(app.update());
        // Cleared after the update, so that a press does not count as new again in the next frame.
        world().get_resource_mut<engine::ButtonInput<engine::KeyCode>>()->clear();
    }
    void go(ClientState s) {
        world().get_resource_mut<engine::NextState<ClientState>>()->set(s);
        frame();
    }
    ClientState state() { return world().get_resource<engine::State<ClientState>>()->get(); }
    void press(engine::KeyCode key) {
        world().get_resource_mut<engine::ButtonInput<engine::KeyCode>>()->press(key);
        frame();
    }
    PrologueState& prologue() { return *world().get_resource_mut<PrologueState>(); }
    const auto& connects() { return world().get_resource<Seen<yeln_net_client::WorldConnectRequested>>()->all; }
    void characters(std::vector<yeln_protocol::character::CharacterDto> list, std::size_t selected,
                    std::optional<std::string_view> session) {
        world().get_resource_mut<net::character_flow::CharacterSelectUiState>()->characters = std::move(list);
        world().get_resource_mut<net::character_flow::CharacterSelectUiState>()->selected = selected;
        // Without a session the id is emptied, not left at an earlier value.
        world().get_resource_mut<yeln_net_client::SelectedCharacterSession>()->character_id =
            session ? yeln_types::CharacterId::parse(*session) : std::nullopt;
    }
};

}  // namespace

TEST(Prologue, FinishNeedsACharacterAndItsId) {
    const struct {
        const char* what;
        std::vector<yeln_protocol::character::CharacterDto> list;
        std::size_t selected;
        std::optional<std::string_view> session;
        bool connects;
    } cases[] = {
        {"empty list", {}, 0, ID_A, false},
        {"no session id", {character(std::string(ID_A), "Ann")}, 0, std::nullopt, false},
        {"id not listed: the selected slot, the session's id", {character(std::string(ID_B), "Bo")}, 0, ID_A, true},
    };
    for (const auto& c : cases) {
        // A new app for each case, so requests and the wait flag start from nothing.
        PrologueApp t;
        t.characters(c.list, c.selected, c.session);
        ASSERT_EQ(t.prologue().page, 1u) << c.what;
        t.press(engine::KeyCode::Escape);
        // Must be read before the next frame, which leaves Intro and resets the flag.
        EXPECT_EQ(t.prologue().awaiting_connection, c.connects) << c.what;
        t.frame();  // the requested state takes effect; leaving the story clears the wait
        EXPECT_EQ(t.connects().size(), c.connects ? 1u : 0u) << c.what;
        if (c.connects) {
            EXPECT_EQ(t.connects()[0].character_id.to_string(), ID_A) << c.what;
            EXPECT_EQ(t.world().get_resource<loading_screen::GameplayEntryLoading>()->target, "MAP\\10300.SCE");
            EXPECT_EQ(t.state(), ClientState::InGame) << c.what;
        } else {
            EXPECT_EQ(t.state(), ClientState::Intro) << c.what;
        }
    }
}

TEST(Prologue, ConnectOutcomeWhileStillInTheStory) {
    // Success wins over an error in the same frame.
    {
        PrologueApp t;
        // Set by hand, so the outcome is tested without a character, a key press or a connect
        // request.
        t.prologue().awaiting_connection = true;
        t.world().get_resource_mut<engine::Messages<yeln_net_client::WorldConnected>>()->write({});
        t.world().get_resource_mut<engine::Messages<yeln_net_client::NetworkErrorEvent>>()->write({"refused"});
        // The first frame reads the messages and asks for the new state; the second enters it.
        t.frame();
        t.frame();
        EXPECT_EQ(t.state(), ClientState::InGame);
    }
    // An error goes back to character select and takes the entry screen down.
    {
        PrologueApp t;
        // Gives the entry screen a target first; otherwise the check that it is gone would prove
        // nothing.
        t.world().get_resource_mut<loading_screen::GameplayEntryLoading>()->begin("MAP\\10300.SCE", 0.0f);
        t.prologue().awaiting_connection = true;
        t.world().get_resource_mut<engine::Messages<yeln_net_client::NetworkErrorEvent>>()->write({"refused"});
        t.frame();
        t.frame();
        EXPECT_EQ(t.state(), ClientState::CharacterSelect);
        EXPECT_FALSE(t.world().get_resource<loading_screen::GameplayEntryLoading>()->target);
        EXPECT_FALSE(t.prologue().root);
    }
}

TEST(Prologue, SpaceShowsTheNextPageAndResetsTheSlide) {
    PrologueApp t;
    // 30 frames of 16 ms are 0.48 s, far beyond the 0.05 s allowed after the page turn.
    for (int i = 0; i < 30; ++i) t.frame();
    // A copy, because the page turn puts another root in the state, and the old entity must then
    // be dead so pages do not pile up.
    const auto first_root = t.prologue().root;
    ASSERT_TRUE(first_root);
    t.press(engine::KeyCode::Space);
    EXPECT_EQ(t.prologue().page, 2u);
    EXPECT_LT(t.prologue().word_time, 0.05f);
    EXPECT_FALSE(t.world().is_alive(*first_root));
    t.go(ClientState::CharacterSelect);
    EXPECT_FALSE(t.prologue().root);
}
