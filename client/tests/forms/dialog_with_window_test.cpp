// The shared message box and input box go with the window they were opened
// from: however the window closes (its key, its close button, the close of
// the page it hangs on), the box closes with it as a "no": nothing is sent,
// the box is free for the next question, and reopening the window does not
// bring it back.

#include <gtest/gtest.h>

#include <functional>

#include "../inventory/backpack_fixture.hpp"
#include "../maps_pvp/pet_fixture.hpp"
#include "../social/msn_fixture.hpp"
#include "core/party_ui_state.hpp"
#include "form_controllers/dfm_hotkeys.hpp"
#include "maps_pvp/dfm_pet_ui.hpp"
#include "social/dfm_msn_ui.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace {

using namespace yeln_client;
using backpack_fixture::BackpackApp;
using backpack_fixture::item;
using yeln_client::client_state::ClientState;

constexpr const char* OWN_ID = "0a1b2c3d-0000-4000-8000-0000000000aa";

// Beside the backpack and its bag's page: the messenger, the pet window and
// the input box, with the letter hotkeys, in the world.
void add_other_windows(BackpackApp& a) {
    a.add_form(msn_fixture::messenger_form(), "FORMMSN.DFM");
    a.add_form(pet_fixture::pet_form(), "FORMPET.DFM");
    a.add_form(pet_fixture::input_form(), "FORMINPUT.DFM");
    a.app()
        .add_message<yeln_net_client::SocialSnapshotLoaded>()
        .add_message<yeln_net_client::ServerWorldEvent>()
        .add_message<yeln_net_client::SocialRelationByNameRequested>()
        .add_message<yeln_net_client::SocialRelationRemovedRequested>();
    a.app().insert_resource(yeln_net_client::SelectedCharacterSession{yeln_types::CharacterId::parse(OWN_ID)});
    a.app().insert_resource(party_ui::PartyUiState{});
    a.app().insert_state(ClientState::InGame);
    a.app().init_resource<dfm_buff_status_ui::DfmBuffStatusState>();
    a.app().add_plugins(dfm_msn_ui::plugin, dfm_pet_ui::plugin);
    dfm_hotkeys::add_systems(a.app());
    a.record<yeln_net_client::SocialRelationByNameRequested>();
}

struct Windows : BackpackApp {
    Windows() : BackpackApp(true, add_other_windows) {
        auto& bundle = world().get_resource_mut<yeln_dfm_client::form::DfmSharedResources>()->bundle;
        bundle.sections["UIMSN"][1] = "stand-in";
        bundle.sections["FORMPET"][42] = "Ride";
        backpack().items = {{0, item("potion", "Red Potion", 3)},
                            {40, item("draught", "Draught")},
                            {251, item("bag", "Bag", 1, "additional_backpack")}};
        auto& pets = *world().get_resource_mut<yeln_dfm_client::controller::pet::DfmPetState>();
        pets.mounts = {{.instance_id = "m1", .name = "Chestnut"}};
        pets.tab = 2;  // the ride page, with its rename button
        frames(2);
    }
    // A letter typed as its key: the window's hotkey.
    void letter(char c) {
        key_down(screen_test_kit::key_code_for(static_cast<unsigned char>(c)), std::string(1, c));
        frame();
        key_up(screen_test_kit::key_code_for(static_cast<unsigned char>(c)));
        frames(3);
    }
    bool shown(std::string_view form) {
        const auto root = instance(form);
        return root && node(*root).display != engine::Display::None;
    }
    void click_control(std::string_view form, std::string_view name) {
        click(*control(form, name));
        frames(2);
    }
    // What a player's answer would have sent: any world request or a
    // friend's name.
    std::size_t requests() {
        return recorded<yeln_net_client::SendWorldMessage>().size() +
               recorded<yeln_net_client::SocialRelationByNameRequested>().size();
    }
};

void drop_into_the_world(Windows& w, std::string_view page, std::uint32_t tag) {
    w.drag_item(w.slot_control(tag, page), {1200, 700});
    w.frames(3);
}

// The window's button opens the input box and a name is typed into it;
// then a click elsewhere on the window, so that the text box lets go of the
// keys, as a player's must before a letter closes the window.
void ask_for_a_name(Windows& w, std::string_view window, std::string_view button, std::string_view elsewhere) {
    w.click_control(window, button);
    ASSERT_TRUE(w.shown("FORMINPUT.DFM"));
    w.type("Rowan");
    w.click_control(window, elsewhere);
}

}  // namespace

TEST(DialogWithWindow, ClosingTheWindowClosesItsBoxAsANo) {
    struct Case {
        const char* name;
        const char* window;  // the window that asks
        char key;            // its hotkey
        const char* box;
        std::function<void(Windows&)> ask;
        std::function<void(Windows&)> close;
    } cases[] = {
        {"backpack, B", "FORMBACKPACK.DFM", 'b', "FORMMESSAGEBOX.DFM",
         [](Windows& w) { drop_into_the_world(w, "FORMBACKPACK.DFM", 0); }, [](Windows& w) { w.letter('b'); }},
        {"backpack, its close button", "FORMBACKPACK.DFM", 'b', "FORMMESSAGEBOX.DFM",
         [](Windows& w) { drop_into_the_world(w, "FORMBACKPACK.DFM", 0); },
         [](Windows& w) { w.click_control("FORMBACKPACK.DFM", "BtnExit"); }},
        // The bag's page hangs on the main page: B closes both, and the
        // question asked from the bag's page with them.
        {"bag's page, B on the backpack", "FORMBACKPACK.DFM", 'b', "FORMMESSAGEBOX.DFM",
         [](Windows& w) {
             w.hover(w.slot_control(251));
             w.click_here(engine::MouseButton::Right);
             w.frames(3);
             ASSERT_TRUE(w.shown("FORMBACKPACKEX.DFM"));
             drop_into_the_world(w, "FORMBACKPACKEX.DFM", 0);
         },
         [](Windows& w) { w.letter('b'); }},
        {"messenger, O", "FORMMSN.DFM", 'o', "FORMINPUT.DFM",
         [](Windows& w) { ask_for_a_name(w, "FORMMSN.DFM", "BtnAddFriend", "Tab0"); },
         [](Windows& w) { w.letter('o'); }},
        {"pet window, N", "FORMPET.DFM", 'n', "FORMINPUT.DFM",
         [](Windows& w) { ask_for_a_name(w, "FORMPET.DFM", "BtnRename", "LabelName"); },
         [](Windows& w) { w.letter('n'); }},
    };
    Windows w;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.letter(c.key);
        ASSERT_TRUE(w.shown(c.window));
        c.ask(w);
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(w.shown(c.box)) << "no question";
        const std::size_t before = w.requests();

        c.close(w);
        // A bag's page closes a frame after its backpack, its box a frame after
        // it, and the box's "no" is read the frame after that.
        w.frames(3);
        EXPECT_FALSE(w.shown(c.window));
        EXPECT_FALSE(w.shown(c.box)) << "the question outlived its window";
        EXPECT_EQ(w.requests(), before) << "a closed box is a no";
        EXPECT_FALSE(w.dialog().message_box_owner) << "the box is free again";
        EXPECT_FALSE(w.dialog().input_box_owner) << "the box is free again";
        EXPECT_FALSE(w.drag_state().pending_delete);

        // Back again, the window asks nothing.
        w.letter(c.key);
        EXPECT_TRUE(w.shown(c.window));
        w.frames(3);
        EXPECT_FALSE(w.shown(c.box));
        EXPECT_EQ(w.requests(), before);
        w.letter(c.key);
        ASSERT_FALSE(w.shown(c.window));
    }
}

// A delete that waits for the box (another screen's question holds it) and
// whose page closes meanwhile is dropped: the box, once free, asks nothing.
TEST(DialogWithWindow, ADeleteWaitingForTheBoxEndsWithItsPage) {
    Windows w;
    w.letter('b');
    yeln_dfm_client::controller::dialog::claim_message_box(w.dialog(), "party invitation");
    drop_into_the_world(w, "FORMBACKPACK.DFM", 0);
    ASSERT_TRUE(w.drag_state().pending_delete);
    w.letter('b');
    ASSERT_FALSE(w.shown("FORMBACKPACK.DFM"));
    yeln_dfm_client::controller::dialog::release_message_box(w.dialog(), "party invitation");
    w.frames(4);
    EXPECT_FALSE(w.shown("FORMMESSAGEBOX.DFM"));
    EXPECT_FALSE(w.drag_state().pending_delete);
    EXPECT_FALSE(w.dialog().message_box_owner);
    EXPECT_EQ(w.requests(), 0u);
}
