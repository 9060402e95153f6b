// The character flow: the list and creation answers, the clicks of the
// select and create screens, and the delete confirmation on the shared
// message box.

#include <gtest/gtest.h>

#include "engine/input/input.hpp"
#include "core/pregame_screen_state.hpp"
#include "hud/character_name.hpp"
#include "../support/character_screens_fixture.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/hud.hpp"

using namespace yeln_client;
using namespace yeln_client::net::character_flow;
using client_state::ClientState;
using test_support::character;
using test_support::CharacterScreensApp;
using yeln_dfm_client::controller::dialog::DfmDialogState;

namespace {

// The three ids are well-formed UUIDs that differ only in their last hex digit, so a comparison
// that ignored the tail would take one character for another.
const std::string ID_A = "0a1b2c3d-0000-4000-8000-00000000000a";
const std::string ID_B = "0a1b2c3d-0000-4000-8000-00000000000b";
const std::string ID_C = "0a1b2c3d-0000-4000-8000-00000000000c";

// Dereferences the parse result without a check, so the text must be a valid id. The malformed
// "not-a-uuid" further down is therefore given to the character record as text and never passes
// through here.
yeln_types::CharacterId id_of(const std::string& text) { return *yeln_types::CharacterId::parse(text); }

}  // namespace

// Each row applies one arrow press to a starting state and compares the whole struct, so a press
// that also touches an unrelated field fails. An empty brace is the default state with its indices
// at 0. Stepping class back from 0 gives 2, style2 back from 0 gives 13, and region forward from 6
// gives 0, which fixes those ranges at 3, 14 and 7 values. The 2113 row moves gender from 0 to 1
// and clears hair, style and style2, but keeps hair colour 4.
TEST(CharacterFlowRules, ArrowsCycleWithWrapAndGenderResetsTheLooks) {
    const struct {
        std::uint32_t component;
        int step;
        CharacterCreateState before;
        CharacterCreateState after;
    } cases[] = {
        {2163, -1, {}, {{.class_index = 2}}},
        {2153, -1, {}, {{.style2_index = 13}}},
        {2153, 1, {{.style2_index = 13}}, {}},
        {2173, 1, {{.region_index = 6}}, {}},
        // A stored value past the range still lands inside it.
        {2123, 1, {{.hair_index = 4'000'000'000u}}, {{.hair_index = (4'000'000'001u) % 11}}},
        {2113, 1, {{.hair_index = 3, .hair_color_index = 4, .style_index = 5, .style2_index = 6}},
         {{.gender_index = 1, .hair_color_index = 4}}},
    };
    for (const auto& c : cases) {
        // cycle_choice edits its argument in place, so it gets a copy and the table row stays as
        // written.
        auto state = c.before;
        EXPECT_TRUE(cycle_choice(state, c.component, c.step)) << c.component;
        EXPECT_EQ(state, c.after) << c.component;
    }
    // A component that is not an arrow must return false and also leave the state alone; checking
    // only one of the two would miss a change made before the refusal.
    CharacterCreateState untouched;
    EXPECT_FALSE(cycle_choice(untouched, 2114, 1));
    EXPECT_EQ(untouched, CharacterCreateState{});
}

TEST(CharacterFlowRules, SelectionSlotsRegionsAndExperience) {
    // An index past the end falls back to the last entry: 5 in a list of 2 becomes 1. An empty
    // list has no last entry, and the answer is then 0 and not 0 - 1 wrapped round to a huge
    // unsigned number.
    EXPECT_EQ(clamp_selection(5, 2), 1u);
    EXPECT_EQ(clamp_selection(3, 0), 0u);
    EXPECT_EQ(clamp_selection(1, 3), 1u);

    // The slot is the position of the tag in this list, not something computed from the tag's
    // value: 203 stands second, so it gives 1.
    const std::vector<std::uint32_t> tags{201, 203, 205};
    EXPECT_EQ(slot_index_of_tag(tags, 203), 1u);
    EXPECT_EQ(slot_index_of_tag(tags, 1), 1u);  // not a slot tag: the tag itself

    // Regions 0 to 6 map to 200 plus the index. 7 is the first index out of range and falls back
    // to region 0's id instead of running on to 207.
    EXPECT_EQ(region_res_id(0), 200u);
    EXPECT_EQ(region_res_id(6), 206u);
    EXPECT_EQ(region_res_id(7), 200u);

    auto c = character(ID_A, "Tarin");
    // Experience 50 lies below the level's start of 80. The bar then reads 0 of 1: no negative
    // progress, and a maximum that is not zero.
    c.experience = 50;
    c.experience_for_level = 80;
    EXPECT_EQ(experience_bar(c), (yeln_dfm_client::controller::hud::DfmExpState{0.0, 1.0}));
    // Both numbers are counted from the start of the level: 130 - 80 = 50 gained, out of 180 - 80
    // = 100 needed.
    c.experience = 130;
    c.experience_for_next_level = 180;
    EXPECT_EQ(experience_bar(c), (yeln_dfm_client::controller::hud::DfmExpState{50.0, 100.0}));

    CharacterSelectUiState select;
    select.characters = {character(ID_A, "Tarin")};
    // The same id as ID_A, in capitals and without hyphens. The name is still found, because
    // parsed ids are compared and not their spelling.
    select.pending_delete = id_of("0A1B2C3D00004000800000000000000A");
    EXPECT_EQ(delete_confirmation_text(select), "Permanently delete Tarin? This cannot be undone.");
    // An id that is no longer in the list must still give a usable question, so the text falls
    // back to "this character".
    select.pending_delete = id_of(ID_B);
    EXPECT_EQ(delete_confirmation_text(select), "Permanently delete this character? This cannot be undone.");
}

TEST(CharacterFlow, ListsClampTheSelectionAndCreationsJoinTheList) {
    CharacterScreensApp t;
    t.list({character(ID_A, "Ari"), character(ID_B, "Bo"), character(ID_C, "Cy")});
    // Selects the last of three. The next list has only two entries, so index 2 would point past
    // its end and is pulled back to 1.
    t.select().selected = 2;
    // Set by hand to show that an arriving list also ends the wait for a creation.
    t.create_ui().create_pending = true;
    t.list({character(ID_A, "Ari"), character(ID_B, "Bo")});
    EXPECT_EQ(t.select().selected, 1u);
    EXPECT_FALSE(t.create_ui().create_pending);
    t.list({});
    EXPECT_EQ(t.select().selected, 0u);
    // Two lists in one frame: the second wins.
    auto& lists = *t.world().get_resource_mut<engine::Messages<yeln_net_client::CharacterListLoaded>>();
    // Both lists are written before a single frame runs, so one pass has to read them in order and
    // leave only the later one standing, without merging them.
    lists.write({{character(ID_A, "Ari")}});
    lists.write({{character(ID_B, "Bo"), character(ID_C, "Cy")}});
    t.screen.frame();
    ASSERT_EQ(t.select().characters.size(), 2u);
    EXPECT_EQ(t.select().characters[0].name, "Bo");

    // A created character already in the list is selected, not added again;
    // the create screen is reset and the select screen comes back.
    t.state(ClientState::CharacterCreate);
    t.choices().region_index = 4;
    // Every field is given a value other than its default, because otherwise the comparison with a
    // default view state below would hold even if nothing had been reset.
    t.world().insert_resource(auth_scene::AuthCreateViewState{.distance_factor = 2.0f, .yaw_offset = 1.0f, .active = true});
    t.create_ui() = {std::string("old error"), true};
    t.world().get_resource_mut<engine::Messages<yeln_net_client::CharacterCreated>>()->write({character(ID_C, "Cy")});
    t.screen.frames(2);
    EXPECT_EQ(t.select().characters.size(), 2u);
    EXPECT_EQ(t.select().selected, 1u);
    EXPECT_EQ(t.choices(), CharacterCreateState{});
    EXPECT_EQ(t.create_ui(), CharacterCreateUiState{});
    EXPECT_EQ(*t.world().get_resource<auth_scene::AuthCreateViewState>(), auth_scene::AuthCreateViewState{});
    EXPECT_EQ(t.current_state(), ClientState::CharacterSelect);
    // The list now holds only Bo and Cy, so this id is new: it is appended, the count goes from 2
    // to 3, and the selection moves to its index, 2.
    t.world().get_resource_mut<engine::Messages<yeln_net_client::CharacterCreated>>()->write({character(ID_A, "Ari")});
    t.screen.frame();
    EXPECT_EQ(t.select().characters.size(), 3u);
    EXPECT_EQ(t.select().selected, 2u);
}

TEST(CharacterFlow, NetworkErrorsReachTheNameFieldOnlyOnTheCreateScreenWhilePending) {
    CharacterScreensApp t;
    // Writes one error and runs one frame, so the expectations after each call see the state with
    // that error already handled.
    auto error = [&](std::string text) {
        t.world().get_resource_mut<engine::Messages<yeln_net_client::NetworkErrorEvent>>()->write({std::move(text)});
        t.screen.frame();
    };
    // The pending flag is set while the select screen is up. An error heard there must neither
    // fill the name field nor clear the flag, or the create screen would lose track of its
    // request.
    t.create_ui().create_pending = true;
    error("409: character_name_duplicate");
    EXPECT_FALSE(t.create_ui().name_error);  // the select screen
    EXPECT_TRUE(t.create_ui().create_pending);

    t.state(ClientState::CharacterCreate);
    // The raw server text is replaced by a fixed sentence for the player, and the refusal ends the
    // wait so that another name can be tried.
    error("HTTP 409: name_taken duplicate");
    EXPECT_EQ(t.create_ui().name_error, "Name already used, please try another.");
    EXPECT_FALSE(t.create_ui().create_pending);
    // Emptied first, so that an error written by the next message could not hide behind the old
    // one.
    t.create_ui().name_error.reset();
    error("HTTP 500: boom");  // nothing pending any more
    EXPECT_FALSE(t.create_ui().name_error);
}

TEST(CharacterActions, SlotClicksBackAndNewCharacter) {
    CharacterScreensApp t;
    t.list({character(ID_A, "Ari"), character(ID_B, "Bo"), character(ID_C, "Cy")});
    // The order matters: the selection starts at 0, and 2, 0, 1 makes each click change it, so a
    // click that did nothing would be noticed.
    const struct {
        std::uint32_t tag;
        std::size_t selected;
    } clicks[] = {{205, 2}, {201, 0}, {203, 1}};
    for (const auto& c : clicks) {
        t.press(1110, c.tag);
        EXPECT_EQ(t.select().selected, c.selected) << c.tag;
    }

    // Leftovers of an earlier visit. Opening the create screen through the New button must start
    // from default choices with no old error.
    t.choices().class_index = 2;
    t.create_ui().name_error = "stale";
    t.activate(t.hero("ButtonNew"));
    t.screen.frame();
    EXPECT_EQ(t.choices(), CharacterCreateState{});
    EXPECT_FALSE(t.create_ui().name_error);
    EXPECT_EQ(t.current_state(), ClientState::CharacterCreate);

    // Arrows in the create panel; cancel keeps the choices.
    t.press(2163, 0);
    // The second argument gives the arrow's direction: 0 steps back, 1 steps forward. Class went
    // from 0 back to 2 on the line before, and the reset that follows a gender change leaves class
    // alone, so both values are expected together.
    t.press(2113, 1);
    EXPECT_EQ(t.choices(), (CharacterCreateState{{.class_index = 2, .gender_index = 1}}));
    // Component 2190 with tag 1 cancels, while tag 0 on the same component sends the creation, as
    // the next test does.
    t.press(2190, 1);
    t.screen.frame();
    EXPECT_EQ(t.current_state(), ClientState::CharacterSelect);
    EXPECT_EQ(t.choices().class_index, 2u);

    // Leaving has to move two things together, the client state and the current form screen; if
    // only one changed, the forms on show would not fit the state.
    t.activate(t.hero("ButtonBack"));
    t.screen.frame();
    EXPECT_EQ(t.current_state(), ClientState::LoginScreen);
    EXPECT_EQ(t.world().get_resource<yeln_dfm_client::controller::screen_state::DfmCurrentScreen>()->screen,
              yeln_dfm_client::controller::screen_state::DfmScreenState::Login);
    // Out of the character screens, clicks do nothing.
    t.press(1110, 205);
    // Still 1 from the click on tag 203 above; the click on 205 would have made it 2.
    EXPECT_EQ(t.select().selected, 1u);
}

TEST(CharacterActions, CreateChecksTheNameAndTheListSize) {
    CharacterScreensApp t;
    t.list({character(ID_A, "Ari"), character(ID_B, "Bobo")});
    t.state(ClientState::CharacterCreate);
    // Region 9 is out of range on purpose, to show below which of the two region values in the
    // request is corrected.
    t.choices() = {{.class_index = 1, .region_index = 9}};
    // A reference to the growing record, so each later size check counts everything sent since the
    // start of the test.
    const auto& sent = t.screen.recorded<yeln_net_client::CharacterCreateRequested>();
    // Two blanks count as empty and not as too short, so the name is trimmed before its length is
    // judged. "bobo" clashes with the listed "Bobo", so the duplicate check ignores letter case.
    const struct {
        const char* typed;
        std::optional<std::string_view> error;
    } refused[] = {
        {"  ", character_name::MSG_EMPTY},
        {"Xy", character_name::MSG_TOO_SHORT},
        {"Gamemasterix", character_name::MSG_FORBIDDEN},
        {"bobo", character_name::MSG_DUPLICATE},
    };
    for (const auto& r : refused) {
        t.type_name(r.typed);
        t.press(2190, 0);
        EXPECT_EQ(t.create_ui().name_error, r.error) << r.typed;
        EXPECT_FALSE(t.create_ui().create_pending);
    }
    // Checked after all the refusals: a name turned down locally must not reach the server at all.
    EXPECT_TRUE(sent.empty());

    // The surrounding blanks are dropped and the first letter is capitalised, so " tarin " goes
    // out as "Tarin".
    t.type_name(" tarin ");
    t.press(2190, 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "Tarin");
    EXPECT_EQ(sent[0].class_index, 1u);
    // The index is sent as stored, 9, while the resource id beside it falls back to 200.
    EXPECT_EQ(sent[0].region_index, 9u);
    EXPECT_EQ(sent[0].region_res_id, 200u);
    EXPECT_TRUE(t.create_ui().create_pending);
    EXPECT_FALSE(t.create_ui().name_error);

    // Three characters: full, and nothing goes out.
    t.list({character(ID_A, "Ari"), character(ID_B, "Bobo"), character(ID_C, "Cy")});
    // A name that is not in the list, so the refusal comes from the number of characters and not
    // from the name.
    t.type_name("Wren");
    t.press(2190, 0);
    EXPECT_EQ(t.create_ui().name_error, std::string(LIST_FULL_MESSAGE));
    EXPECT_EQ(sent.size(), 1u);
}

TEST(CharacterActions, PlayEntersTheWorldOrTheProloguePoint) {
    CharacterScreensApp t;
    // The record of someone who has played before: the prologue flag decides the route, and the
    // experience numbers are there to be copied to the bar on entry.
    auto returning = character(ID_A, "Ari");
    returning.has_seen_prologue = true;
    returning.scene_path = "MAP\\10300.SCE";
    returning.experience = 300;
    returning.experience_for_level = 100;
    returning.experience_for_next_level = 600;
    auto bad = character("not-a-uuid", "Odd");
    t.list({returning, character(ID_B, "Bo"), bad});
    t.world().init_resource<yeln_dfm_client::controller::hud::DfmExpState>();
    const auto& played = t.screen.recorded<CharacterPlayRequested>();
    const auto& connects = t.screen.recorded<yeln_net_client::WorldConnectRequested>();

    // Odd's id does not parse. Play must stop before any message goes out and before the session
    // takes a character, since the world connection is addressed by that id.
    t.select().selected = 2;
    t.activate(t.hero("ButtonPlay"));
    EXPECT_TRUE(played.empty());
    EXPECT_FALSE(t.world().get_resource<yeln_net_client::SelectedCharacterSession>()->character_id);

    // Bo has not seen the prologue: the play message goes out and the state becomes Intro, but no
    // world connection is asked for yet.
    t.select().selected = 1;
    t.activate(t.hero("ButtonPlay"));
    t.screen.frame();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_FALSE(played[0].returning_player);
    EXPECT_TRUE(connects.empty());
    EXPECT_EQ(t.current_state(), ClientState::Intro);

    t.state(ClientState::CharacterSelect);
    t.select().selected = 0;
    t.activate(t.hero("ButtonPlay"));
    t.screen.frame();
    // The record keeps Bo's message from before, so Ari's is the second one, at index 1.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_TRUE(played[1].returning_player);
    EXPECT_EQ(played[1].scene_path, "MAP\\10300.SCE");
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].character_id, id_of(ID_A));
    EXPECT_EQ(t.world().get_resource<yeln_net_client::SelectedCharacterSession>()->character_id, id_of(ID_A));
    // The bar is set on entry from the chosen record: 300 - 100 = 200 gained, out of 600 - 100 =
    // 500.
    EXPECT_EQ(*t.world().get_resource<yeln_dfm_client::controller::hud::DfmExpState>(),
              (yeln_dfm_client::controller::hud::DfmExpState{200.0, 500.0}));
    EXPECT_EQ(t.current_state(), ClientState::InGame);
}

TEST(CharacterDelete, ConfirmDeletesCancelAndClosingDoNot) {
    CharacterScreensApp t;
    t.list({character(ID_A, "Ari"), character(ID_B, "Bo")});
    t.select().selected = 1;
    const auto& deleted = t.screen.recorded<yeln_net_client::CharacterDeleteRequested>();
    const auto info = [&] { return *t.screen.control("FORMMESSAGEBOX.DFM", "Info1"); };
    const auto click_box = [&](std::string_view button) {
        t.screen.click(*t.screen.control("FORMMESSAGEBOX.DFM", button));
        t.screen.frames(2);
    };
    // A form can exist and still be hidden, so the instance alone proves nothing; it must also be
    // laid out with Flex.
    const auto box_shown = [&] {
        const auto root = t.screen.instance("FORMMESSAGEBOX.DFM");
        return root && t.world().get<engine::Node>(*root)->display == engine::Display::Flex;
    };
    // Fetched again on each call and not held across frames, so a check reads the resource as it
    // is at that moment.
    const auto dialog = [&]() -> DfmDialogState& { return *t.world().get_resource_mut<DfmDialogState>(); };

    // Confirm: the box names the character, the answer deletes it once.
    t.activate(t.hero("ButtonDel"));
    t.screen.frames(3);
    ASSERT_TRUE(box_shown());
    EXPECT_EQ(t.select().pending_delete, id_of(ID_B));
    EXPECT_EQ(t.caption_text(info()), "Permanently delete Bo? This cannot be undone.");
    // A second press keeps the box open and the deletion waiting.
    t.activate(t.hero("ButtonDel"));
    t.screen.frames(2);
    EXPECT_TRUE(box_shown());
    click_box("button1");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].character_id, id_of(ID_B));
    // Answering has to undo all that opening set up: the waiting id, the visible box and its
    // owner. An owner left behind would keep other screens from using the box.
    EXPECT_FALSE(t.select().pending_delete);
    EXPECT_FALSE(box_shown());
    EXPECT_FALSE(dialog().message_box_owner);

    // Cancel.
    t.activate(t.hero("ButtonDel"));
    t.screen.frames(3);
    click_box("button2");
    // The record is never emptied, so 1 is still the confirmed deletion of Bo; a deletion after a
    // cancel would make it 2.
    EXPECT_EQ(deleted.size(), 1u);
    EXPECT_FALSE(t.select().pending_delete);
    EXPECT_FALSE(box_shown());

    // A close heard after the frame's filling showed the box again (the
    // answer a close records, with the box still up): a "no", and shut.
    t.activate(t.hero("ButtonDel"));
    t.screen.frames(3);
    ASSERT_TRUE(box_shown());
    dialog().confirm_answer = false;
    t.screen.frames(2);
    EXPECT_FALSE(t.select().pending_delete);
    EXPECT_FALSE(dialog().message_box_owner);
    EXPECT_FALSE(box_shown()) << "left standing, its buttons would answer nobody";
    EXPECT_EQ(deleted.size(), 1u);

    // Closed with Escape: a "no", and a later yes of nobody deletes nothing.
    t.activate(t.hero("ButtonDel"));
    t.screen.frames(3);
    ASSERT_TRUE(box_shown());
    t.screen.tap(engine::KeyCode::Escape);
    t.screen.frames(3);
    EXPECT_FALSE(t.select().pending_delete);
    EXPECT_FALSE(dialog().message_box_owner);
    // Shut it stays: a question left standing with nobody to hear its answer would lie.
    EXPECT_FALSE(box_shown());
    // Opens the box by hand with no owner and no deletion waiting, then presses yes. Had Escape
    // left the id behind, this answer would delete Bo.
    t.screen.toggle("FORMMESSAGEBOX.DFM");
    t.screen.frames(2);
    click_box("button1");
    EXPECT_EQ(deleted.size(), 1u);
}

TEST(CharacterDelete, TheBoxHasOneOwnerAndAStaleAnswerIsCleared) {
    CharacterScreensApp t;
    t.list({character(ID_A, "Ari")});
    const auto& deleted = t.screen.recorded<yeln_net_client::CharacterDeleteRequested>();
    const auto dialog = [&]() -> DfmDialogState& { return *t.world().get_resource_mut<DfmDialogState>(); };

    // Another screen holds the box: delete does not take it over, and that
    // screen's "yes" deletes nothing.
    dialog().message_box_owner = "guild_leave";
    t.activate(t.hero("ButtonDel"));
    t.screen.frames(2);
    EXPECT_FALSE(t.select().pending_delete);
    EXPECT_EQ(dialog().message_box_owner, "guild_leave");
    t.screen.toggle("FORMMESSAGEBOX.DFM");
    t.screen.frames(2);
    t.screen.click(*t.screen.control("FORMMESSAGEBOX.DFM", "button1"));
    t.screen.frames(2);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(dialog().confirm_answer, true);  // the other screen's to read
    t.screen.toggle("FORMMESSAGEBOX.DFM");
    t.screen.frames(2);

    // Free again, with that answer left behind: opening clears it, so the
    // deletion waits for our own answer.
    dialog().message_box_owner.reset();
    // A yes left from an earlier question. If opening did not clear it, the deletion would be
    // confirmed before the player had answered.
    dialog().confirm_answer = true;
    t.activate(t.hero("ButtonDel"));
    t.screen.frames(3);
    EXPECT_EQ(dialog().message_box_owner, std::string(DELETE_BOX_OWNER));
    // Empty is meant here, not a "no": a stored false is an answer of its own, as the closing case
    // in the test before shows.
    EXPECT_FALSE(dialog().confirm_answer);
    EXPECT_EQ(t.select().pending_delete, id_of(ID_A));
    EXPECT_TRUE(deleted.empty());
}

// A list that could not be read is said in the message box with the reason;
// Try again asks anew, Back (or a box shut without either) goes to the login
// screen, and nothing on the list is played, deleted or counted meanwhile.
TEST(CharacterListFailure, TheBoxSaysWhyAndOffersTryAgainAndBack) {
    CharacterScreensApp t;
    const auto& asked = t.screen.recorded<yeln_net_client::CharacterListRequested>();
    const auto& played = t.screen.recorded<CharacterPlayRequested>();
    const auto dialog = [&]() -> DfmDialogState& { return *t.world().get_resource_mut<DfmDialogState>(); };
    const auto box_shown = [&] {
        const auto root = t.screen.instance("FORMMESSAGEBOX.DFM");
        return root && t.world().get<engine::Node>(*root)->display == engine::Display::Flex;
    };
    const auto box = [&](std::string_view control) { return t.caption_text(*t.screen.control("FORMMESSAGEBOX.DFM", control)); };
    // Puts both the form screen and the client state back on the select screen first, because the
    // Back cases below end on the login screen and the failure is to be handled from here each
    // time.
    const auto fail = [&] {
        t.world().get_resource_mut<yeln_dfm_client::controller::screen_state::DfmCurrentScreen>()->screen =
            yeln_dfm_client::controller::screen_state::DfmScreenState::CharacterSelect;
        t.state(ClientState::CharacterSelect);
        t.world().get_resource_mut<engine::Messages<yeln_net_client::NetworkErrorEvent>>()->write(
            {"List characters failed: the request timed out (Operation timed out after 15000 milliseconds)"});
        t.screen.frames(3);
    };
    t.list({character(ID_A, "Ari")});

    fail();
    ASSERT_TRUE(box_shown());
    // The player gets a plain sentence for the timeout; the raw text with its milliseconds stays
    // out of the box.
    EXPECT_EQ(box("Info1"), "The character list could not be read: the server did not answer in time.");
    EXPECT_EQ(box("button1"), std::string(TRY_AGAIN_LABEL));
    EXPECT_EQ(box("button2"), std::string(BACK_LABEL));
    EXPECT_EQ(dialog().message_box_owner, std::string(LIST_FAILURE_BOX_OWNER));
    // The list held from before is not on offer.
    t.activate(t.hero("ButtonPlay"));
    t.activate(t.hero("ButtonDel"));
    t.activate(t.hero("ButtonNew"));
    t.screen.frames(2);
    EXPECT_TRUE(played.empty());
    EXPECT_FALSE(t.select().pending_delete);
    EXPECT_EQ(t.current_state(), ClientState::CharacterSelect);
    EXPECT_EQ(dialog().message_box_owner, std::string(LIST_FAILURE_BOX_OWNER));

    // Try again.
    t.screen.click(*t.screen.control("FORMMESSAGEBOX.DFM", "button1"));
    t.screen.frames(2);
    EXPECT_EQ(asked.size(), 1u);
    // Asking again does not count as having a list: the status stays at Waiting until one arrives,
    // and only then is the stored reason emptied.
    EXPECT_EQ(t.select().list_status, CharacterListStatus::Waiting);
    EXPECT_FALSE(box_shown());
    EXPECT_FALSE(dialog().message_box_owner);
    t.list({character(ID_A, "Ari"), character(ID_B, "Bo")});
    EXPECT_EQ(t.select().list_status, CharacterListStatus::Arrived);
    EXPECT_TRUE(t.select().list_failure.empty());

    // Back, from the box's second button and from a box shut with Escape.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "back");
        fail();
        ASSERT_TRUE(box_shown());
        if (escape) t.screen.tap(engine::KeyCode::Escape);
        else t.screen.click(*t.screen.control("FORMMESSAGEBOX.DFM", "button2"));
        t.screen.frames(3);
        EXPECT_EQ(t.current_state(), ClientState::LoginScreen);
        EXPECT_EQ(t.world().get_resource<yeln_dfm_client::controller::screen_state::DfmCurrentScreen>()->screen,
                  yeln_dfm_client::controller::screen_state::DfmScreenState::Login);
        EXPECT_FALSE(box_shown());
        EXPECT_FALSE(dialog().message_box_owner);
        // Still the single request from Try again; neither way back to the login screen may ask
        // for the list once more.
        EXPECT_EQ(asked.size(), 1u);
    }
    // Other errors are not the list's.
    t.state(ClientState::CharacterSelect);
    // The loop ended on a failure, so a list, even an empty one, is needed to bring the status
    // back to Arrived before the unrelated error is tried.
    t.list({});
    t.world().get_resource_mut<engine::Messages<yeln_net_client::NetworkErrorEvent>>()->write({"Create character failed: x"});
    t.screen.frames(2);
    EXPECT_EQ(t.select().list_status, CharacterListStatus::Arrived);
}
