// The NPC editor's rules (labels, stepping, the update it sends, the name)
// and the editor in a headless app with stub body builders: the preview
// follows the draft and shows again only the NPC it hid.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../support/buffered_requests.hpp"
#include "engine/log/log.hpp"
#include "control/gm_npc_right_click.hpp"
#include "gm/gm_npc_editor.hpp"

using namespace yeln_client;
using namespace yeln_client::gm_npc_editor;
namespace c2s = yeln_protocol::client_to_server;

namespace {
// Puts a draft into an otherwise default state, so the label rules can be checked as plain calls
// with no app or panel behind them. The draft is moved in, so later changes have to go through
// s.draft; the caller's own d no longer counts.
GmNpcEditorState with_draft(GmNpcDraft d) {
    GmNpcEditorState s;
    s.draft = std::move(d);
    return s;
}
}  // namespace

// The second argument of label_text picks the label: 1 is the name field, 4 the body texture, 7
// the hair colour, 19 the weapon, 22 the mount body, 23 the yaw and 24 the delete button. One
// state runs through the whole test, so a later check rests on what earlier lines have set.
TEST(NpcEditorLabels, TextsFollowTheDraft) {
    GmNpcDraft d;
    d.display_name = "Guard";
    d.placement_id = "P1";
    auto s = with_draft(d);
    EXPECT_EQ(label_text(s, 0), "Guard (P1)");
    s.name_editing = true;
    EXPECT_EQ(label_text(s, 1), "Guard|");
    EXPECT_EQ(label_text(s, 24), "Delete");
    s.delete_armed = true;
    EXPECT_EQ(label_text(s, 24), "Confirm Delete");

    struct Yaw {
        float yaw;
        const char* text;
    };
    // Degrees are cut toward zero, not rounded: 359.9 shows 359, -90.7 shows -90, and -0.5 shows 0
    // without a minus sign. The last two rows matter because converting a float that is NaN or too
    // large straight to int is undefined in C++; they must come out as 0 and as the largest 32-bit
    // int.
    const Yaw yaws[] = {{359.9f, "359°"}, {-0.5f, "0°"}, {-90.7f, "-90°"}, {1e10f, "2147483647°"},
                        {std::numeric_limits<float>::quiet_NaN(), "0°"}};
    for (const auto& c : yaws) {
        s.draft->yaw_degrees = c.yaw;
        EXPECT_EQ(label_text(s, 23), c.text) << c.yaw;
    }
    struct Texture {
        std::optional<std::size_t> index;
        const char* text;
    };
    // The index counts from 0 and the label from 1, in two digits: 0 shows "01" and 98 shows "99".
    // An unset body texture reads like the first one, unlike an unset hair colour, which shows
    // dashes.
    for (const auto& c : {Texture{0, "01"}, Texture{98, "99"}, Texture{std::nullopt, "01"}}) {
        s.draft->body_texture_index = c.index;
        EXPECT_EQ(label_text(s, 4), c.text);
    }
    EXPECT_EQ(label_text(s, 7), "------") << "no hair colour";
    s.draft->hair_color_index = 0;
    EXPECT_EQ(label_text(s, 7), "10");
    // The index may be held while the mount is off; the label then shows dashes, and the same
    // index 3 appears as MOUNT_BODY020 as soon as mount_enabled is set.
    s.draft->mount_body_index = 3;
    EXPECT_EQ(label_text(s, 22), "------") << "the mount is off";
    EXPECT_EQ(label_text(s, LABEL_MOUNT_TOGGLE), "none");
    EXPECT_EQ(label_text(s, LABEL_WEAPON_TOGGLE), "hidden");
    s.draft->mount_enabled = true;
    s.draft->show_weapon = true;
    EXPECT_EQ(label_text(s, 22), "MOUNT_BODY020");
    EXPECT_EQ(label_text(s, LABEL_MOUNT_TOGGLE), "mounted");
    EXPECT_EQ(label_text(s, LABEL_WEAPON_TOGGLE), "visible");
    // The weapon list has 424 stems, so 423 is its last index and 424 the first one past it. An
    // index out of range must give dashes, not a read beyond the list.
    s.draft->weapon_index = 424;
    EXPECT_EQ(label_text(s, 19), "------") << "past the list";
}

// The rows' view holds only whole 26-pixel rows of the room the header and
// the panel's 8-pixel padding and 1-pixel border leave; none when nothing is left.
TEST(NpcEditorPanel, TheRowsViewHoldsWholeRows) {
    struct Case {
        float room, header, view;
    };
    // Padding and border take 2 * 8 + 2 * 1 = 18 pixels. In the first case 458 - 112 - 18 = 328
    // leaves room for 12 rows, 312 pixels, since a 13th would need 338. The next two stand on
    // either side of a limit: exactly three rows fit, then 25 pixels hold none. A header taller
    // than the room, or a room that is NaN, must give 0 and not a negative or NaN height.
    for (const Case c : {Case{458, 112, 312}, Case{130 + 18 + 26 * 3, 130, 78}, Case{130 + 18 + 25, 130, 0},
                         Case{100, 130, 0}, Case{std::numeric_limits<float>::quiet_NaN(), 100, 0}}) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(rows_view_height(c.room, c.header), c.view);
    }
}

// An unset index becomes 0 at the first step in either direction. Once set, it stops at both ends
// of its list and does not wrap round.
TEST(NpcEditorSteps, OptionalIndicesTogglesAndRotation) {
    GmNpcDraft d;
    apply_step(d, 9);  // Head "<" of nothing
    EXPECT_EQ(d.head_index, 0u);
    apply_step(d, 9);
    EXPECT_EQ(d.head_index, 0u) << "stays at 0";
    apply_step(d, 12);  // Hair ">" of nothing
    EXPECT_EQ(d.hair_index, 0u);
    // Ten shields make 9 the last index, just as 85 is the last of the 86 NPC bodies further down.
    d.shield_index = 9;
    apply_step(d, 42);
    EXPECT_EQ(d.shield_index, 9u) << "stays at the maximum";
    apply_step(d, 3);
    EXPECT_EQ(d.npc_body_index, 0u);
    d.npc_body_index = 85;
    apply_step(d, 4);
    EXPECT_EQ(d.npc_body_index, 85u);

    // Unlike the head and hair arrows, a mount arrow does not turn an empty index into 0. The
    // mount toggle supplies that first index, and a later switch-off leaves it in place, so the
    // choice is still there when the mount comes back.
    apply_step(d, 45);
    EXPECT_FALSE(d.mount_body_index) << "the mount arrows wait for an index";
    apply_step(d, CODE_MOUNT_TOGGLE);
    EXPECT_TRUE(d.mount_enabled);
    EXPECT_EQ(d.mount_body_index, 0u);
    apply_step(d, CODE_MOUNT_TOGGLE);
    EXPECT_FALSE(d.mount_enabled);
    EXPECT_EQ(d.mount_body_index, 0u) << "turning it off keeps the index";

    struct Turn {
        float from, to;
    };
    // One press adds a quarter turn and brings the result back below 360: 270 + 90 gives 0, and
    // -90 + 90 gives 0. It does not snap to multiples of 90, so 45 becomes 135.
    for (const auto& c : {Turn{270, 0}, Turn{45, 135}, Turn{-90, 0}}) {
        d.yaw_degrees = c.from;
        apply_step(d, CODE_ROTATION);
        EXPECT_FLOAT_EQ(d.yaw_degrees, c.to) << c.from;
    }
}

TEST(NpcEditorApply, UpdateMessagesForBothModes) {
    GmNpcDraft d;
    d.placement_id = "npc-hut-keeper";
    d.scene_id = 10300;
    // The name ends in an ordinary space followed by U+2003, a three-byte em space, so trimming
    // has to know Unicode white space and not just ASCII blanks.
    d.display_name = "  Keeper \xE2\x80\x83";
    d.npc_body_index = 1;
    d.player_body_index = 2;
    d.body_texture_index = 0;
    d.hair_index = 12;
    d.hair_color_index = 2;
    d.foot_index = 48;
    d.foot_texture_index = 0;
    d.yaw_degrees = 90.0f;
    // placement_update changes the draft it is given: the trimmed name is written back, so the
    // panel and the message agree. The call therefore has to come before the check on
    // d.display_name.
    auto archetype = placement_update(d);
    EXPECT_EQ(d.display_name, "Keeper") << "trimmed in the draft too";
    // The whole text is compared, so field names, their order and the choice between null and an
    // empty string are all fixed here. Player body index 2 is set, yet playerBodyStem goes out as
    // null because the mode is npc_archetype. Unset parts are null, while a mount that is off is
    // sent as two empty strings. Foot 48 with texture 0 shows how a texture name is made:
    // M_FOOTA23004 loses its A and gains 01.
    EXPECT_EQ(c2s::encode_client_message(c2s::ClientToServer{archetype}),
              R"({"type":"npcPlacementUpdate","placementId":"npc-hut-keeper","sceneId":10300,)"
              R"("bodyMode":"npc_archetype","npcBodyStem":"NPC_01000021","npcBodyTexture":null,)"
              R"("playerBodyStem":null,"playerBodyTexture":null,"playerHeadStem":null,"playerHeadTexture":null,)"
              R"("playerHairStem":"M_HAIR20002","playerHairTexture":"M_HAIR2000203","playerHandStem":null,)"
              R"("playerHandTexture":null,"playerFootStem":"M_FOOTA23004","playerFootTexture":"M_FOOT2300401",)"
              R"("playerPantsStem":null,"playerPantsTexture":null,"playerCloakStem":null,"playerCloakTexture":null,)"
              R"("playerShoulderStem":null,"playerShoulderTexture":null,"playerHelmetStem":null,)"
              R"("playerHelmetTexture":null,"playerWeaponStem":null,"playerBackStem":null,"playerShieldStem":null,)"
              R"("mountBodyStem":"","mountArmorStem":"","mountAnimationOverride":null,)"
              R"("playerFramePrefixOverride":null,"hiddenMeshNames":[],"yawDegrees":90.0,"showWeapon":false,)"
              R"("displayName":"Keeper"})");
    // The same draft now goes out in the other mode: the NPC body stem drops out, and the player
    // body index and texture index that were held back before are used.
    d.player_body_mode = true;
    d.mount_enabled = true;
    // One index names two stems: 21 gives MOUNT_BODY401 and, with the same number, MOUNT_ARMOR401.
    d.mount_body_index = 21;  // MOUNT_BODY401
    const auto player = placement_update(d);
    EXPECT_EQ(player.body_mode, "player_body");
    EXPECT_FALSE(player.stems.npc_body_stem);
    EXPECT_EQ(player.stems.player_body_stem, "M_BODY11002");
    EXPECT_EQ(player.stems.player_body_texture, "M_BODY1100201");
    EXPECT_EQ(player.stems.player_hair_stem, "M_HAIR20002") << "part stems go in both modes";
    EXPECT_EQ(player.stems.mount_body_stem, "MOUNT_BODY401");
    EXPECT_EQ(player.stems.mount_armor_stem, "MOUNT_ARMOR401");
}

// The limit of 48 counts characters, not bytes. With 47 held, the first two-byte \xC3\xA9 still
// fits, which makes 48 characters in 49 bytes, and the second is refused whole. Erasing takes both
// bytes of that character away; removing just one would leave broken UTF-8 in the name.
TEST(NpcEditorName, FortyEightCharactersWithoutControlCharacters) {
    std::string name(46, 'a');
    append_to_name(name, "b\x01");
    EXPECT_EQ(name.size(), 47u) << "the control character is dropped";
    append_to_name(name, "\xC3\xA9\xC3\xA9");  // two characters when 47 are held: only the first fits
    EXPECT_EQ(name, std::string(46, 'a') + "b\xC3\xA9");
    append_to_name(name, "z");
    EXPECT_EQ(name, std::string(46, 'a') + "b\xC3\xA9");
    erase_last_character(name);
    EXPECT_EQ(name, std::string(46, 'a') + "b");
    append_to_name(name, "z");
    EXPECT_EQ(name.back(), 'z');
}

TEST(NpcEditorDraft, TakenFromTheNpc) {
    RemoteNpc npc;
    npc.id = "P7";
    npc.display_name = "Smith";
    // The mode is compared exactly, while stems are looked up ignoring case, as the hair stem
    // below shows. Any spelling other than the exact one falls back to the archetype.
    npc.body_mode = "Player_Body";  // letter case differs: an archetype
    npc.player_hair_stem = "m_hair20006";
    npc.player_hair_texture = "M_HAIR2000603";
    npc.player_foot_stem = "M_FOOTA21003";
    npc.player_foot_texture = "M_FOOT2100305";
    npc.mount_body_stem = "MOUNT_BODY080";
    npc.record.yaw_degrees = -90.0f;
    const auto d = draft_from_npc(npc, 10300);
    EXPECT_FALSE(d.player_body_mode);
    EXPECT_EQ(d.hair_index, 16u) << "found ignoring case";
    EXPECT_EQ(d.hair_color_index, 2u);
    // Texture numbers count from 1, so the ending 05 is index 4. The hair colour does not follow
    // that rule, though its ending 03 happens to give 2.
    EXPECT_EQ(d.foot_texture_index, 4u);
    EXPECT_EQ(d.body_texture_index, 0u) << "always present";
    // No flag on the NPC is set for this; having a mount body stem is enough to switch the mount
    // on in the draft.
    EXPECT_TRUE(d.mount_enabled);
    EXPECT_EQ(d.yaw_degrees, -90.0f);
    EXPECT_FALSE(d.head_index);
}

namespace {

// Runs the editor plugin in an app with no real window, graphics or network. A test changes the
// state or writes an Interaction, a message or the clock, then runs frames and reads back what the
// editor did. The spawners capture this, so the fixture has to stay where it was built; a copy or
// a moved object would leave them counting into the old one.
struct NpcEditorApp {
    engine::App app;
    int spawned = 0;
    std::string last_preview;  // which body the latest preview was built as
    bool bodies_build = true;  // false: the archives lack every body, the spawners return none
    engine::Entity keeper, smith, smith_visual;
    NpcEditorApp() {
        app.insert_resource(engine::Time<>{});
        app.insert_state(client_state::ClientState::InGame);
        app.insert_resource(GameMasterState{true, false});
        app.init_resource<yeln_dfm_client::focus::DfmFocusTarget>();
        app.init_resource<yeln_dfm_client::focus::DfmKeyboardCaptured>();
        app.init_resource<engine::ButtonInput<engine::MouseButton>>();
        app.init_resource<net::combat_sync::SelectedTarget>();
        app.init_resource<engine::Assets<engine::Mesh>>();
        app.init_resource<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>>();
        app.init_resource<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>>();
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<engine::Assets<scene_mesh_material::SceneMeshMaterial>>();
        app.insert_resource(scene_state::DurizIrirCatalog{});
        // The count goes up before bodies_build is looked at, so spawned counts attempts to build
        // a preview, failed ones included.
        const auto stub = [this](engine::Commands& commands) -> std::optional<engine::Entity> {
            ++spawned;
            if (!bodies_build) return std::nullopt;
            return commands.spawn(engine::Transform{}).id();
        };
        // The order matters: the player body's spawner comes first, the archetype's second. Both
        // note their mode before calling the stub, so last_preview names the latest attempt even
        // when no body came of it.
        app.insert_resource(GmNpcPreviewSpawners{
            [this, stub](engine::Commands& c, const auto&, const auto*, const auto&) {
                last_preview = "player_body";
                return stub(c);
            },
            [this, stub](engine::Commands& c, const auto&, const auto*, const auto&) {
                last_preview = "npc_archetype";
                return stub(c);
            }});
        app.add_message<yeln_net_client::SendWorldMessage>();
        app.add_message<yeln_net_client::WorldDisconnected>();
        app.add_message<engine::KeyboardInput>();
        app.add_message<engine::PointerPress>();  // the interface's presses, none here
        app.add_message<yeln_net_client::ServerWorldEvent>();
        app.add_plugins(plugin);
        app.add_systems(engine::Update, handle_gm_npc_right_click);
        RemoteNpc k;
        k.id = "keeper";
        keeper = world().spawn(k, engine::Transform::from_xyz(1, 0, 1), engine::Visibility::Inherited);
        RemoteNpc s;
        s.id = "smith";
        smith_visual = world().spawn(engine::Visibility::Inherited);
        // The smith starts Hidden, as if something other than the editor had hidden him, while the
        // keeper starts Inherited. He stands 10 units down the camera's axis, under the cursor at
        // the window's centre, and the keeper stands off that axis.
        smith = world().spawn(s, engine::Transform::from_xyz(0, 0, -10), engine::Visibility::Hidden,
                              npc_activation::ActiveNpcVisual{smith_visual});
        engine::Window w;
        w.set_physical_cursor_position(glm::vec2{640, 360});
        world().spawn(std::move(w));
        world().spawn(engine::Projection{}, engine::GlobalTransform{}, MainCamera{});
        frame();
    }
    engine::World& world() { return app.world(); }
    // The flush applies commands still queued after the update, so that a query made right after a
    // frame sees the entities it spawned and no longer those it removed.
    void frame() {
        app.update();
        world().flush();
    }
    GmNpcEditorState& state() { return *world().get_resource_mut<GmNpcEditorState>(); }
    // A right click at the window's centre: pressed in one frame, let go in the next.
    void right_click() {
        world().get_resource_mut_untracked<engine::ButtonInput<engine::MouseButton>>()->press(
            engine::MouseButton::Right);
        frame();
        auto* mouse = world().get_resource_mut_untracked<engine::ButtonInput<engine::MouseButton>>();
        mouse->release(engine::MouseButton::Right);
        // The press and release edges are cleared by hand. Left in place, the press could be taken
        // for a new click in the next frame.
        mouse->clear();
        frame();
    }
    // Holds the button for one frame and lets go for another, so a second press of the same code
    // is again a change from None to Pressed. The return must follow at once: the frames may add
    // or remove entities, and the query's loop should not go on after that. A code without a
    // button fails the test but does not stop it.
    void press(std::uint8_t code) {
        for (auto [e, b] : engine::query<engine::Entity, const GmNpcButton&>(world()))
            if (b.code == code) {
                world().get_mut<engine::Interaction>(e).write() = engine::Interaction::Pressed;
                frame();
                world().get_mut<engine::Interaction>(e).write() = engine::Interaction::None;
                frame();
                return;
            }
        ADD_FAILURE() << "no button " << int(code);
    }
    // The keeper's draft open in the panel.
    void press_close() {
        for (engine::Entity e : engine::query<engine::Entity, engine::With<GmNpcEditorClose>>(world())) {
            world().get_mut<engine::Interaction>(e).write() = engine::Interaction::Pressed;
            frame();
            world().get_mut<engine::Interaction>(e).write() = engine::Interaction::None;
            frame();
            return;
        }
        ADD_FAILURE() << "no close button";
    }
    // Opens the panel directly, without the right click, on a new draft that replaces the old one.
    // The draft has no display name; tests that check a text with the name in it set one
    // afterwards.
    void edit_keeper() {
        GmNpcDraft d;
        d.placement_id = "keeper";
        state().draft = d;
        state().open = true;
        // Writing a draft does not by itself build a preview; this flag asks for it, and the next
        // frame does the work.
        state().preview_dirty = true;
        frame();
    }
    std::size_t previews() { return engine::query<engine::Entity, engine::With<NpcPreviewMarker>>(world()).count(); }
    engine::Visibility visibility(engine::Entity e) { return *world().get<engine::Visibility>(e); }
    template <class T>
    std::size_t sent() {
        return test_support::buffered_requests<T>(world()).size();
    }
    // Only queues the event. The editor sees it in the next frame(), so a test has to run one
    // before it checks the outcome. The same goes for advance().
    void receive(yeln_protocol::server_to_client::ServerToClient message) {
        world().get_resource_mut_untracked<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
            {std::move(message)});
    }
    void advance(double seconds) {
        world().get_resource_mut<engine::Time<>>()->advance_by(engine::duration_from_secs(seconds));
    }
    // A missing label returns a text of its own, because an empty string is a valid answer that
    // some tests expect.
    std::string label(std::uint8_t kind) {
        for (auto [text, l] : engine::query<const engine::Text&, const GmNpcLabel&>(world()))
            if (l.kind == kind) return text.text;
        return "no label";
    }
    const std::deque<std::string>& system_lines() {
        return world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
    }
};

}  // namespace

TEST(NpcEditorPreview, FollowsTheDraftAndShowsAgainOnlyWhatItHid) {
    NpcEditorApp t;
    GmNpcDraft d;
    d.placement_id = "keeper";
    d.display_name = "Keeper";
    t.state().draft = d;
    t.state().open = true;
    t.state().preview_dirty = true;
    t.frame();
    EXPECT_EQ(t.spawned, 1);
    EXPECT_EQ(t.previews(), 1u);
    EXPECT_EQ(t.visibility(t.keeper), engine::Visibility::Hidden);
    // Renaming does not rebuild; Apply does, and sends once.
    t.state().draft->display_name = "Keeper II";
    // The name changed but preview_dirty was not set, so the count must stay at 1.
    t.frame();
    EXPECT_EQ(t.spawned, 1);
    // The press lasts two frames, yet it may rebuild the preview once and send one update; acting
    // on every frame the button is held would show up in both counts.
    t.press(CODE_APPLY);
    EXPECT_EQ(t.spawned, 2);
    EXPECT_EQ(t.previews(), 1u) << "the old preview went";
    EXPECT_EQ(t.sent<c2s::NpcPlacementUpdate>(), 1u);
    // Reset ends the preview: the keeper shows again, the smith someone else hid stays hidden.
    t.press(CODE_RESET);
    t.frame();
    EXPECT_EQ(t.previews(), 0u);
    EXPECT_EQ(t.visibility(t.keeper), engine::Visibility::Inherited);
    // Showing every hidden NPC at the end of the preview would pass the check on the keeper and
    // fail here.
    EXPECT_EQ(t.visibility(t.smith), engine::Visibility::Hidden);
    EXPECT_FALSE(t.state().open);
}

TEST(NpcEditorPanel, DeleteTwiceSendsOnceAndTheNameHoldsTheKeyboard) {
    NpcEditorApp t;
    t.edit_keeper();
    GmNpcDraft d;
    d.placement_id = "keeper";
    // Delete, another button, Delete: armed again only.
    t.press(CODE_DELETE);
    EXPECT_TRUE(t.state().delete_armed);
    // Any code other than the delete button's serves here; this one is a plain step button.
    t.press(6);
    EXPECT_FALSE(t.state().delete_armed);
    t.press(CODE_DELETE);
    EXPECT_EQ(t.sent<c2s::NpcPlacementDelete>(), 0u);
    // Typing: the field takes the keyboard until Enter.
    const auto field = *engine::query<engine::Entity, engine::With<GmNpcNameField>>(t.world()).single();
    // The field is not put back to None afterwards, and the checks after Enter still expect
    // editing to be over, so a field that merely stays Pressed must not start it again.
    t.world().get_mut<engine::Interaction>(field).write() = engine::Interaction::Pressed;
    t.frame();
    EXPECT_TRUE(t.state().name_editing);
    EXPECT_TRUE(t.world().get_resource<yeln_dfm_client::focus::DfmKeyboardCaptured>()->captured);
    auto* keys = t.world().get_resource_mut_untracked<engine::Messages<engine::KeyboardInput>>();
    // Both keys arrive in the same frame and have to be handled in order: the "w" goes into the
    // empty name before Enter ends the typing and frees the keyboard.
    keys->write({engine::KeyCode::KeyW, {}, engine::ButtonState::Pressed, std::string("w"), false, {}});
    keys->write({engine::KeyCode::Enter, {}, engine::ButtonState::Pressed, std::nullopt, false, {}});
    t.frame();
    EXPECT_EQ(t.state().draft->display_name, "w");
    EXPECT_FALSE(t.state().name_editing);
    EXPECT_FALSE(t.world().get_resource<yeln_dfm_client::focus::DfmKeyboardCaptured>()->captured);
    // Armed (from above) and pressed again: deleted once, closed.
    t.press(CODE_DELETE);
    EXPECT_EQ(t.sent<c2s::NpcPlacementDelete>(), 1u);
    EXPECT_FALSE(t.state().draft);
    // The session ends: any draft goes.
    t.state().draft = d;
    // The draft is put back without asking for the panel to open, and the loss of the connection
    // must clear it all the same.
    t.world().get_resource_mut_untracked<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
    t.frame();
    EXPECT_FALSE(t.state().draft);
}

TEST(NpcEditorPanel, ARightClickOnTheTargetedNpcOpensItsDraft) {
    NpcEditorApp t;
    struct Case {
        const char* name;
        std::optional<std::string> target;
        bool game_master;
        bool opens;
    };
    // The cases share one app and nothing closes the panel between them, so the case that opens it
    // has to stay last.
    const Case cases[] = {
        {"no target", std::nullopt, true, false},
        {"another NPC targeted", "keeper", true, false},
        {"not a game master", "smith", false, false},
        {"the targeted NPC under the cursor", "smith", true, true},
    };
    for (const auto& c : cases) {
        t.world().get_resource_mut<net::combat_sync::SelectedTarget>()->npc_id = c.target;
        t.world().get_resource_mut<GameMasterState>()->game_master = c.game_master;
        t.right_click();
        EXPECT_EQ(t.state().open, c.opens) << c.name;
    }
    ASSERT_TRUE(t.state().draft);
    EXPECT_EQ(t.state().draft->placement_id, "smith");
    // The draft's first preview is either still waiting to be built or has been built exactly
    // once, depending on where in the frame the click was handled.
    EXPECT_TRUE(t.state().preview_dirty || t.spawned == 1);
}

// The click that targets an NPC may land on his head, or on the rider of a
// mounted one; a right click at that same spot opens his editor. Above him
// (where no click targets him) it does not. The pointer stays at the
// window's centre, on the camera's axis; the smith is lowered so that the
// axis crosses him at the height in question.
TEST(NpcEditorPanel, ARightClickWhereTheTargetingClickLandedOpensTheEditor) {
    struct Case {
        const char* where;
        float height;  // above his feet, where the pointer's ray crosses him
        bool mounted;
        bool opens;
    };
    // The last two rows are nearly the same height, 3.6 and 3.5, so it is the mount that decides:
    // it lifts the rider to where an unmounted NPC has nothing to hit.
    const Case cases[] = {
        {"his feet", 0.1f, false, true},
        {"his chest", 1.0f, false, true},
        {"his head", 1.9f, false, true},
        {"the rider on his mount", 3.6f, true, true},
        {"well above his head", 3.5f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // A new app for each case, since a panel opened by one would make the next look as if it
        // had opened too.
        NpcEditorApp t;
        auto smith = t.world().get_mut<RemoteNpc>(t.smith);
        if (c.mounted) smith.write().mount_body_stem = "mount";
        t.world().get_mut<engine::Transform>(t.smith).write().translation = {0.0f, -c.height, -10.0f};
        t.world().get_resource_mut<net::combat_sync::SelectedTarget>()->npc_id = "smith";
        // A frame passes between the move and the click, so that the click meets the smith in his
        // new place.
        t.frame();
        t.right_click();
        EXPECT_EQ(t.state().open, c.opens);
        if (c.opens) {
            ASSERT_TRUE(t.state().draft);
            EXPECT_EQ(t.state().draft->placement_id, "smith");
        }
    }
}

// The Mode toggle's caption says which body the draft sends, and the preview
// turns into that body, both ways.
TEST(NpcEditorPanel, TheModeCaptionAndThePreviewFollowTheSentMode) {
    NpcEditorApp t;
    t.edit_keeper();
    const auto mode_caption = [&] {
        for (auto [text, label] : engine::query<const engine::Text&, const GmNpcLabel&>(t.world()))
            if (label.kind == LABEL_MODE) return text.text;
        return std::string("no caption");
    };
    EXPECT_EQ(mode_caption(), "npc_archetype");
    EXPECT_EQ(t.last_preview, "npc_archetype");
    // The draft starts as an archetype, so three rounds cross the switch in both directions. The
    // buffer may still hold updates from earlier rounds, which is why the last one is checked.
    for (const char* mode : {"player_body", "npc_archetype", "player_body"}) {
        t.press(CODE_MODE_TOGGLE);
        t.press(CODE_APPLY);
        EXPECT_EQ(mode_caption(), mode);
        EXPECT_EQ(t.last_preview, mode);
        EXPECT_EQ(t.previews(), 1u);
        const auto sent = test_support::buffered_requests<c2s::NpcPlacementUpdate>(t.world());
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().body_mode, mode);
    }
}

// A draft whose body the archives cannot build leaves the NPC as it stands
// and says so once, not at every rebuild.
TEST(NpcEditorPreview, ABodyThatCannotBeBuiltLeavesTheNpcAndSaysSoOnce) {
    NpcEditorApp t;
    t.bodies_build = false;
    // The capture has to exist before edit_keeper, whose frame makes the first attempt and writes
    // the first line.
    engine::log::Capture log;
    t.edit_keeper();
    t.press(CODE_APPLY);
    t.press(CODE_MODE_TOGGLE);
    t.press(CODE_MODE_TOGGLE);
    // One attempt comes from opening the draft, one from Apply and one from each of the two
    // toggles.
    EXPECT_EQ(t.spawned, 4) << "every press tries again";
    EXPECT_EQ(t.previews(), 0u);
    EXPECT_EQ(t.visibility(t.keeper), engine::Visibility::Inherited);
    // The archetype body is tried three times, the last time after the player body came in
    // between, and is still logged once. Remembering just the latest failed body would log it
    // twice.
    EXPECT_EQ(log.count_containing("the body NPC_01000020 cannot be built"), 1u);
    EXPECT_EQ(log.count_containing("the body M_BODY10000 cannot be built"), 1u);
}

// Apply waits for the server's word: the changed NPC means saved, a game
// master message means refused (its words, which the system messages
// already show), and silence past APPLY_ANSWER_SECONDS is said as such.
// Each is said once, and only while the placement it speaks of is edited.
TEST(NpcEditorPanel, ApplyTellsWhatTheServerMadeOfIt) {
    namespace session = yeln_protocol::session;
    using yeln_protocol::server_to_client::ServerToClient;
    const auto changed = [](std::string id) {
        session::NpcAppearanceChangedEvent e;
        e.placement_id = std::move(id);
        return ServerToClient{e};
    };
    const std::string waiting = "Sending the changes to Keeper...";
    const std::string saved = "The server saved the changes to Keeper.";
    const std::string silent = "The server did not answer; the changes to Keeper may not be saved.";
    struct Case {
        const char* what;
        std::vector<ServerToClient> events;
        double wait;  // seconds after Apply
        std::string line;
        std::size_t system_lines;  // pushed by the editor
        std::string later_line;    // long after
        std::size_t later_system_lines;
    };
    // Both system line counts are totals, so 1 followed by 1 means nothing was said again. In the
    // last case the wait ends half a second early, with the editor still waiting; the second
    // advance then passes the limit and brings the one line about silence.
    const Case cases[] = {
        {"saved", {changed("keeper")}, 1.0, saved, 1, saved, 1},
        {"refused", {ServerToClient{session::GameMasterCommandEvent{"refused", "Not your NPC."}}}, 1.0,
         "Not saved: Not your NPC.", 0, "Not saved: Not your NPC.", 0},
        {"silent", {}, APPLY_ANSWER_SECONDS, silent, 1, silent, 1},
        // Another NPC's change and a grant answer nothing.
        {"not ours", {changed("smith"), ServerToClient{session::GameMasterCommandEvent{"granted", ""}}},
         APPLY_ANSWER_SECONDS - 0.5, waiting, 0, silent, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NpcEditorApp t;
        t.edit_keeper();
        t.state().draft->display_name = "Keeper";
        t.press(CODE_APPLY);
        EXPECT_EQ(t.label(LABEL_APPLY_ANSWER), waiting);
        for (const auto& e : c.events) t.receive(e);
        t.advance(c.wait);
        t.frame();
        EXPECT_EQ(t.label(LABEL_APPLY_ANSWER), c.line);
        EXPECT_EQ(t.system_lines().size(), c.system_lines);
        // The limit has now passed in every case. An answer already given must stand and not be
        // replaced by the text about silence.
        t.advance(APPLY_ANSWER_SECONDS);
        t.frame();
        EXPECT_EQ(t.label(LABEL_APPLY_ANSWER), c.later_line);
        EXPECT_EQ(t.system_lines().size(), c.later_system_lines);
        // Another placement's draft does not hear of the keeper.
        GmNpcDraft smith;
        smith.placement_id = "smith";
        // The panel stays open and only the draft changes, so the line has to be tied to the
        // placement, not just to the panel.
        t.state().draft = smith;
        t.frame();
        EXPECT_EQ(t.label(LABEL_APPLY_ANSWER), "");
    }
}

// The answer line belongs to the opening whose Apply it answers: closed by
// its X or by Reset, the panel opens again on the same NPC without it, and
// an answer that comes after the close is not kept for the next opening.
TEST(NpcEditorPanel, AnAnswerEndsWithThePanelsOpening) {
    namespace session = yeln_protocol::session;
    using yeln_protocol::server_to_client::ServerToClient;
    session::NpcAppearanceChangedEvent keeper_changed;
    keeper_changed.placement_id = "keeper";
    for (const bool by_reset : {false, true}) {
        SCOPED_TRACE(by_reset ? "Reset" : "X");
        for (const bool answered_before_close : {true, false}) {
            SCOPED_TRACE(answered_before_close ? "answered, then closed" : "closed, then answered");
            NpcEditorApp t;
            t.edit_keeper();
            t.state().draft->display_name = "Keeper";
            t.press(CODE_APPLY);
            if (answered_before_close) {
                t.receive(ServerToClient{keeper_changed});
                t.frame();
                EXPECT_EQ(t.label(LABEL_APPLY_ANSWER), "The server saved the changes to Keeper.");
            }
            if (by_reset) {
                t.press(CODE_RESET);
            } else {
                t.press_close();
            }
            EXPECT_FALSE(t.state().open);
            // The answer is read in a frame in which the panel is closed, before it opens again on
            // the same NPC.
            if (!answered_before_close) t.receive(ServerToClient{keeper_changed});
            t.frame();
            t.edit_keeper();
            EXPECT_EQ(t.label(LABEL_APPLY_ANSWER), "");
            // Goes past the time limit as well: an Apply still pending from the earlier opening
            // would now report silence in the new one.
            t.advance(APPLY_ANSWER_SECONDS + 1.0);
            t.frame();
            EXPECT_EQ(t.label(LABEL_APPLY_ANSWER), "") << "nothing waits for an answer";
        }
    }
}
