/*
 * Builds a headless party screen that tests can drive without a server. The form builders describe
 * the windows as data, and PartyScreen writes them with a few plain textures into an app, adds the
 * party plugin and starts it as a character already in the game. Tests then either set the party
 * state directly or send server events, run frames and look at the resulting entities through the
 * small query methods. Ids come from small numbers, with 1 as the player's own character
 * throughout.
 */
#pragma once
// A small party HUD for the party screens' tests: seven member slots (panel,
// name, portrait frame, two status rows), the own faceplate, the message box,
// the trade and watch windows, the ring and leader textures and a headless
// app with the party plugin, in the world as a selected character.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <yeln_fixture/canvas.hpp>

#include "../forms/screen_test_kit.hpp"
#include "msn_fixture.hpp"
#include "core/client_state.hpp"
#include "core/ui_press.hpp"
#include "hud/panel_covers.hpp"
#include "social/dfm_party_ui.hpp"
#include "social/party_context_menu.hpp"
#include "social/party_invites.hpp"

namespace party_fixture {

using screen_test_kit::DfmObject;
namespace party = yeln_client::dfm_party_ui;

// Pads the number to the twelve digits of the last group, so uuid(7) ends in 000000000007. Equal
// numbers give equal ids, which lets tests name a member by number. A negative number would not
// give a valid id.
inline std::string uuid(int n) { return fmt::format("00000000-0000-0000-0000-{:012}", n); }
// Must stay the id of number 1: set_party takes 1 as its default leader, so the player leads
// unless a test says otherwise.
inline const std::string OWN = uuid(1);

using msn_fixture::box;
inline DfmObject ids(DfmObject o, int id, int tag) { return msn_fixture::with_ids(std::move(o), id, tag); }

// Seven slots whose controls share their component ids and differ only in Tag, which is the slot
// number. A control is therefore found by the pair of id and tag, for example 102 and 3 for the
// fourth portrait.
inline DfmObject party_form() {
    DfmObject f("FormParty", "TFORM");
    f.num("Left", 0).num("Top", 100).num("Width", 240).num("Height", 600);
    for (int slot = 0; slot < 7; ++slot) {
        // The seven panels are given the same position, so the form's own coordinates cannot tell
        // the slots apart. The two status rows reach x 240, past the panel's width of 200 and
        // level with the form's.
        DfmObject panel = ids(box("PanelMember" + std::to_string(slot), "GUIPANEL", 0, 500, 200, 80), 100, slot);
        panel.child(ids(box("Portrait" + std::to_string(slot), "GUIPANEL", 0, 0, 64, 64), 102, slot))
            .child(ids(box("Name" + std::to_string(slot), "GUILABEL", 0, 64, 64, 16), 101, slot))
            .child(ids(box("Buffs" + std::to_string(slot), "GUIPANEL", 70, 0, 170, 20), 110, slot))
            .child(ids(box("Debuffs" + std::to_string(slot), "GUIPANEL", 70, 22, 170, 20), 111, slot));
        f.child(panel);
    }
    return f;
}

// Placed at x 900, well clear of the party form, which ends at x 240, so a press on one cannot
// land on the other. The picture's file is written by PartyScreen only when skins are on.
inline DfmObject hero_form() {
    return DfmObject("FormHero", "TFORM")
        .num("Left", 900)
        .num("Top", 0)
        .num("Width", 200)
        .num("Height", 120)
        // The faceplate's picture: a press is the form's only where it draws.
        .child(box("panelhpmp", "GUIPANEL", 8, 8, 112, 112)
                   .command("BkImage", yeln_fixture::dfm_quoted("GCGENERAL/GCTIP.DDS") + ", 0, 0, 32, 32"));
}

// The controls have names but no ids, so tests look them up by name; button1 is the one that
// accepts.
inline DfmObject message_box_form() {
    return DfmObject("FormMessageBox", "TFORM")
        .num("Left", 400)
        .num("Top", 300)
        .num("Width", 300)
        .num("Height", 120)
        .child(box("Info1", "GUILABEL", 10, 10, 280, 60))
        .child(box("button1", "GUIBUTTON", 20, 80, 100, 24))
        .child(box("button2", "GUIBUTTON", 180, 80, 100, 24));
}

inline DfmObject trade_form() {
    DfmObject f("FormP2P", "TFORM");
    f.num("Left", 300).num("Top", 100).num("Width", 300).num("Height", 200);
    // The three labels lie on top of each other, which does no harm as long as tests read their
    // text and do not press them.
    for (const char* name : {"LabelCaption", "LabelPlayerName1", "LabelPlayerName2"})
        f.child(box(name, "GUILABEL", 10, 10, 100, 18));
    int left = 10;
    // exchange hands out the old position and moves on by 70, so the buttons start at 10, 80 and
    // 150 with a gap of 10 between them.
    for (const char* name : {"GoldBtn", "ConfirmBtn", "CancelBtn"}) f.child(box(name, "GUIBUTTON", std::exchange(left, left + 70), 150, 60, 20));
    return f;
}

inline DfmObject watch_form() {
    DfmObject f("FormWatchPlayer", "TFORM");
    f.num("Left", 300).num("Top", 100).num("Width", 400).num("Height", 400);
    f.child(box("label1", "GUILABEL", 10, 10, 100, 18)).child(box("label2", "GUILABEL", 10, 30, 100, 18));
    // The tags run from 2 to 5 and also set the position: tops of 70, 90, 110 and 130, below the
    // two plain labels.
    for (int tag = 2; tag <= 5; ++tag) f.child(ids(box("Mount" + std::to_string(tag), "GUILABEL", 10, 30 + 20 * tag, 100, 18), 10, tag));
    return f.child(ids(box("PreviewHost", "GUIPANEL", 0, 0, 400, 400), 30, 0));
}

// A member who is online and at half health and mana by default, so a bar drawn full or empty
// shows up as wrong. The leader flag here is separate from the leader id in set_party; a caller
// who wants a consistent party sets both.
inline yeln_protocol::party::WorldPartyMemberDto member(int id, std::string name, std::int32_t hp = 500,
                                                        std::int32_t max_hp = 1000, bool leader = false) {
    yeln_protocol::party::WorldPartyMemberDto m;
    m.character.id = uuid(id);
    m.character.name = std::move(name);
    m.character.class_id = 3;
    m.character.level = 20;
    m.character.stats.current_hp = hp;
    m.character.stats.max_hp = max_hp;
    m.character.stats.current_mp = 50;
    m.character.stats.max_mp = 100;
    m.leader = leader;
    m.online = true;
    return m;
}

// Owns the app and brings it up in a fixed order: files and forms, state and messages, plugins,
// recorders, the test's own additions, then the start. Things added after the start would miss the
// startup.
struct PartyScreen {
    screen_test_kit::ScreenApp app;

    // `more` adds forms and plugins of its own before the app starts.
    explicit PartyScreen(bool with_skins = true, const std::function<void(screen_test_kit::ScreenApp&)>& more = {}) {
        // Writes a texture of one colour. The picture's bytes are copied into a string because
        // add_file takes its contents in that form.
        const auto layer = [&](std::string path, std::uint32_t w, std::uint32_t h, yeln_fixture::Rgba colour) {
            const auto bytes = yeln_fixture::RgbaCanvas(w, h, colour).dds();
            app.add_file(std::move(path), std::string(bytes.begin(), bytes.end()));
        };
        if (with_skins) {
            // The cover is fully transparent and the mask fully opaque white, so neither hides
            // what is drawn with it.
            layer("INTERFACE\\GCGENERAL\\GCHPCOVER.DDS", 64, 64, {0, 0, 0, 0});
            layer("INTERFACE\\GCGENERAL\\GCHPMASK.DDS", 64, 64, {255, 255, 255, 255});
            layer("INTERFACE\\GCGENERAL\\TITLE0801.DDS", 32, 32, {250, 200, 40, 255});
            layer("INTERFACE\\GCGENERAL\\GCTIP.DDS", 32, 32, {60, 50, 30, 255});
            for (const int skill : {101, 102, 103}) layer(fmt::format("ICONS\\SKILLS\\{}.DDS", skill), 40, 40, {9, 9, 9, 255});
        }
        app.add_form(party_form(), "FORMPARTY.DFM");
        app.add_form(hero_form(), "FORMHERO.DFM");
        app.add_form(message_box_form(), "FORMMESSAGEBOX.DFM");
        app.add_form(trade_form(), "FORMP2P.DFM");
        app.add_form(watch_form(), "FORMWATCHPLAYER.DFM");
        auto& a = app.app();
        // Set before the plugins are added, so the app starts in the game and needs no login.
        a.insert_state(yeln_client::client_state::ClientState::InGame);
        a.add_message<yeln_net_client::ServerWorldEvent>();
        a.add_message<yeln_net_client::SendWorldMessage>();
        a.add_message<yeln_net_client::SocialRelationRequested>();
        a.add_message<yeln_net_client::SocialRelationRemovedRequested>();
        a.insert_resource(yeln_net_client::SelectedCharacterSession{yeln_types::CharacterId::parse(OWN)});
        a.init_resource<yeln_client::dfm_hud_composite::DfmHudTextureCache>();
        a.init_resource<yeln_client::dfm_buff_status_ui::DfmBuffStatusState>();
        a.add_plugins(party::plugin);
        a.add_plugins(yeln_client::panel_covers::plugin);
        // Recording starts before the first frame, so messages sent during startup are kept as
        // well. A test that counts messages has to allow for those.
        app.record<yeln_net_client::SendWorldMessage>();
        app.record<yeln_net_client::SocialRelationRequested>();
        app.record<yeln_dfm_client::form::lifecycle::DfmFormToggled>();
        // An empty function counts as false, so the default adds nothing. The call comes after the
        // party plugin, whose resources it may rely on, and before the start.
        if (more) more(app);
        app.start();
        app.resize(1280, 720);
        app.frames(2);
        // A form that already has an instance after the first frames is left alone and not opened
        // twice.
        for (const char* form : {"FORMPARTY.DFM", "FORMHERO.DFM"})
            if (!app.instance(form)) app.open(form);
    }

    engine::World& world() { return app.world(); }
    party::PartyUiState& state() { return *world().get_resource_mut<party::PartyUiState>(); }
    // Replaces the whole party in the state, bypassing the server events. No frame is run, so the
    // HUD shows the change only after the test runs one.
    void set_party(std::vector<yeln_protocol::party::WorldPartyMemberDto> members, int leader = 1) {
        yeln_protocol::party::WorldPartySnapshotDto s;
        s.id = "party-1";
        s.leader_character_id = uuid(leader);
        s.members = std::move(members);
        state().party = std::move(s);
    }
    // The party form must be open and the pair must exist, since the lookup is dereferenced
    // unchecked.
    engine::Entity control(std::uint32_t id, std::uint32_t tag) { return *app.control("FORMPARTY.DFM", id, tag); }
    template <class C>
    const C* get(engine::Entity e) {
        return world().get<C>(e);
    }
    // For entities known to have a node; get returns a pointer for those that may lack the
    // component.
    const engine::Node& node(engine::Entity e) { return *world().get<engine::Node>(e); }
    // Collects the entities first, so a test can change the world while walking the result.
    template <class C>
    std::vector<engine::Entity> with() {
        std::vector<engine::Entity> out;
        for (auto [e, c] : engine::query<engine::Entity, const C&>(world())) out.push_back(e);
        return out;
    }
    // Looks at direct children only and gives an empty list for a control without children. More
    // than one result means that the leader marker was spawned twice.
    std::vector<engine::Entity> children_with_marker(engine::Entity control) {
        std::vector<engine::Entity> out;
        if (const auto* kids = world().get<engine::Children>(control))
            for (const auto child : *kids)
                if (world().get<party::PartyLeaderMarker>(child)) out.push_back(child);
        return out;
    }
    // The events are written in order before the single frame, so the systems meet them together,
    // as with several messages arriving at once. To see the state between two events, send them in
    // separate calls.
    void send(std::vector<yeln_protocol::server_to_client::ServerToClient> events) {
        auto& messages = *world().get_resource_mut_untracked<engine::Messages<yeln_net_client::ServerWorldEvent>>();
        for (auto& e : events) messages.write(yeln_net_client::ServerWorldEvent{std::move(e)});
        app.frames(1);
    }
};

}  // namespace party_fixture
