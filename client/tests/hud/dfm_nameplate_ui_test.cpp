// Nameplate rules: the lines and names, colour classes, plate widths, the
// ranges, the lift and the arrow pulse.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "core/client_panel.hpp"
#include "hud/dfm_nameplate_ui.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace {

namespace plates = yeln_client::dfm_nameplate_ui;
using yeln_protocol::guild::PlayerOrganizationDto;

// The order is fixed: kingdom, then guild or legion, then title, and the name last. Colours are
// later chosen from the line's text, so the bracketed prefixes matter.
TEST(NameplateLines, OrganisationLinesThenTheName) {
    struct Case {
        PlayerOrganizationDto org;
        std::vector<std::string> lines;
    };
    // The second player has every field set, yet the legion is not listed beside the guild; the
    // third shows it when it stands alone. In the fourth an empty guild name still makes a line,
    // because being set is what counts, not having text.
    const std::vector<Case> cases{
        {{}, {"Ann"}},
        {{.title = "Hero", .guild_name = "Oaks", .legion_name = "Blue", .kingdom_name = "North"},
         {"[Kingdom] North", "[Guild]Oaks", "Hero", "Ann"}},
        {{.legion_name = "Blue"}, {"[Legion]Blue", "Ann"}},
        {{.guild_name = ""}, {"[Guild]", "Ann"}},
    };
    for (const auto& c : cases) EXPECT_EQ(plates::player_nameplate_lines("Ann", c.org), c.lines);
    EXPECT_EQ(plates::organization_nameplate_line_color("[Guild]Oaks"), (engine::gpu::Color{0, 1, 0, 1}));
    // Only the beginning of the line is compared, so any text that starts with the guild prefix
    // gets the guild's green.
    EXPECT_EQ(plates::organization_nameplate_line_color("[Guild] of thieves"), (engine::gpu::Color{0, 1, 0, 1}))
        << "a title that begins like a guild line";
    EXPECT_EQ(plates::organization_nameplate_line_color("[Kingdom] North").b, 0.48);

    const std::string prefixed = "LocalPlayer_Ann", bare = "LocalPlayer_";
    // A missing name gives the fallback "Player", but a name that is only the prefix gives an
    // empty string and not the fallback.
    EXPECT_EQ(plates::local_player_name(nullptr), "Player");
    EXPECT_EQ(plates::local_player_name(&prefixed), "Ann");
    EXPECT_EQ(plates::local_player_name(&bare), "");
}

// A class number is worked out first, from realm and sin, and the colour is looked up from it
// afterwards.
TEST(NameplateColours, RealmSinAndGuild) {
    EXPECT_EQ(plates::sin_colour_class(0), 0);
    // 50 and 51 are the two sides of a limit: up to 50 a small sin gives class 3, and from 51 it
    // gives class 2.
    EXPECT_EQ(plates::sin_colour_class(50), 3);
    EXPECT_EQ(plates::sin_colour_class(51), 2);
    // The first argument is the local player's realm and the second the other player's. When they
    // differ the class is 1, and the sin of 80 is not considered.
    EXPECT_EQ(plates::player_colour_class(2, 3, 80), 1) << "another realm whatever the sin";
    EXPECT_EQ(plates::player_colour_class(std::nullopt, 3, 0), 0) << "no local realm: nobody is foreign";
    EXPECT_EQ(plates::player_colour_class(3, 3, 10), 3);
    // The flag turns class 0 green. It does not override the foreign class, which stays magenta
    // two lines below.
    EXPECT_EQ(plates::name_colour(0, true), (engine::gpu::Color{0, 1, 0, 1}));
    EXPECT_EQ(plates::name_colour(0, false).r, 0.996078);
    EXPECT_EQ(plates::name_colour(1, true), (engine::gpu::Color{1, 0, 1, 1}));
    EXPECT_EQ(plates::name_colour(4, false).g, 0.98);
}

TEST(NameplateSizes, WidthsFromCharacterCounts) {
    const std::string thirty(30, 'a');
    // 4 px plus 7 for each character: 4 + 30 x 7 = 214.
    EXPECT_EQ(plates::text_width(thirty), 214.0f);
    // Three bytes but one character, counted as two columns: 4 + 2 x 7 = 18. Counting bytes would
    // give 25.
    EXPECT_EQ(plates::text_width("\xe5\x8c\x97"), 18.0f) << "one wide character";
    struct Case {
        std::vector<std::string> lines;
        bool selected, icon;
        plates::PlateSize size;
    };
    // The four numbers are the name line's width, that width with the icon, the widest part, and
    // the height at 16 per line. A line is kept between 26 and 170; selection adds 38 for the
    // arrows, with a limit of 230. So an empty selected name with an icon gives 26 + 38 = 64 and
    // then 64 + 26 = 90. In the last case "Bo" is 18, raised to 26, while the guild line of 263 is
    // cut to 170.
    const std::vector<Case> cases{
        {{thirty}, false, false, {170, 170, 170, 16}},
        {{thirty}, true, false, {230, 230, 230, 16}},
        {{""}, false, false, {26, 26, 26, 16}},
        {{""}, true, true, {64, 90, 90, 16}},
        {{"[Guild]" + thirty, "Bo"}, false, true, {26, 52, 170, 32}},
    };
    for (const auto& c : cases) EXPECT_EQ(plates::plate_size(c.lines, c.selected, c.icon), c.size) << c.lines.back();
}

TEST(NameplatePlacement, RangesFacingAndLift) {
    // The camera looks along negative z from the origin and the player stands 10 in front of it,
    // so each owner has two distances: 90 from the camera is 80 from the player.
    const glm::vec3 camera{0, 0, 0}, forward{0, 0, -1};
    const glm::vec3 player{0, 0, -10};
    using K = plates::OwnerKind;
    EXPECT_TRUE(plates::in_view({0, 0, -90}, K::Monster, camera, forward, player)) << "80 from the player";
    EXPECT_FALSE(plates::in_view({0, 0, -91}, K::Monster, camera, forward, player)) << "81 from the player";
    // The same spot that is too far for a monster is accepted for a player, so the range from the
    // local player depends on the kind of owner.
    EXPECT_TRUE(plates::in_view({0, 0, -91}, K::Player, camera, forward, player));
    // An NPC has a shorter range than a monster: 51 from the player is already too far.
    EXPECT_FALSE(plates::in_view({0, 0, -61}, K::Npc, camera, forward, player));
    // Without a local player the per-kind range cannot be measured and is left out, so a monster
    // at 150 still shows.
    EXPECT_TRUE(plates::in_view({0, 0, -150}, K::Monster, camera, forward, std::nullopt)) << "only the camera range";
    EXPECT_FALSE(plates::in_view({0, 0, -161}, K::Player, camera, forward, player));
    EXPECT_FALSE(plates::in_view({0, 0, 5}, K::Player, camera, forward, player)) << "behind the camera";
    // The point is the bottom centre of the plate, apart from a small gap: 100.5 - 61 / 2 = 70,
    // and 50 - 32 - 2 = 16.
    EXPECT_EQ(plates::plate_corner({100.5f, 50}, 61, 32), glm::vec2(70, 16));

    yeln_client::net::server_event_apply::RemoteNpc npc;
    // Whether an NPC's plate is lifted is decided from its id text alone.
    npc.id = "npc-DUNDORY-2";
    EXPECT_TRUE(plates::lifted_npc(npc));
    npc.id = "npc-2";
    EXPECT_FALSE(plates::lifted_npc(npc));
    // The pulse starts at 0.625, halfway between its limits of 0.25 and 1.
    EXPECT_NEAR(plates::arrow_alpha(0.0), 0.625f, 1e-6);
    // Samples two seconds in steps of 0.05 to see that the pulse never leaves its limits, so an
    // arrow is never fully invisible.
    for (double t = 0; t < 2; t += 0.05) {
        EXPECT_GE(plates::arrow_alpha(t), 0.25f);
        EXPECT_LE(plates::arrow_alpha(t), 1.0f);
    }
}

}  // namespace

namespace {

namespace sea = yeln_client::net::server_event_apply;

// Runs the plate plugin in a headless app with a camera and three bodies in view. The entities are
// kept because the plugin's state is keyed by the owner, not by the plate.
struct Plates : ::testing::Test {
    screen_test_kit::ScreenApp app;
    engine::Entity beast, pup, walker;
    void SetUp() override {
        auto& a = app.app();
        // The selection resource is put in before the plugin, which reads it to decide which plate
        // gets arrows.
        a.init_resource<yeln_client::net::combat_sync::SelectedTarget>();
        a.add_plugins(plates::plugin);
        app.start();
        auto& w = app.world();
        w.spawn(engine::Projection{}, engine::Transform::from_xyz(0, 2, 10), yeln_client::MainCamera{});
        // The bodies get their global transform directly, so their place is known without a
        // transform hierarchy.
        const auto at = [](float z) { return engine::GlobalTransform::from(engine::Transform::from_xyz(0, 0, z)); };
        beast = w.spawn(sea::RemoteMob{.id = "beast", .display_name = "Beast"}, at(-5));
        // The summon owner is the only thing besides its name and id that sets this mob apart from
        // the beast, so it alone must be why no plate is made.
        pup = w.spawn(sea::RemoteMob{.id = "pup", .display_name = "Pup", .summon_owner_character_id = "ann"}, at(-5));
        walker = w.spawn(sea::RemotePlayer{.character_id = "ann", .name = "Ann"}, at(-8));
        app.frames(3);
    }
    const plates::DfmNameplateState& state() { return *app.world().get_resource<plates::DfmNameplateState>(); }
    // Counts arrows over the whole world, so ones left behind by a removed plate would be seen
    // too.
    std::size_t arrows() {
        return engine::query<engine::Entity, engine::With<plates::SelectedNameplateArrow>>(app.world()).count();
    }
};

TEST_F(Plates, SummonsGetNoneAndSelectionRespawnsThePlateWithArrows) {
    // Three bodies but two entries: the beast and the walking player. The pup stands where the
    // beast does, so range cannot be the reason for its absence.
    ASSERT_EQ(state().entries.size(), 2u);
    EXPECT_FALSE(state().entries.contains(pup));
    // The entity is copied here because selecting the beast replaces the plate. Code that keeps a
    // plate's entity over a selection change would hold a dead one; look it up through the owner
    // instead.
    const engine::Entity plate = state().entries.at(beast).plate;
    EXPECT_EQ(*app.world().get<engine::Visibility>(plate), engine::Visibility::Visible);
    EXPECT_EQ(arrows(), 0u);

    // Selection goes by the mob's id text, not by its entity.
    app.world().get_resource_mut<yeln_client::net::combat_sync::SelectedTarget>()->mob_id = "beast";
    app.frames(2);
    const auto& selected = state().entries.at(beast);
    EXPECT_NE(selected.plate, plate);
    EXPECT_TRUE(selected.selected);
    EXPECT_EQ(arrows(), 2u);
    EXPECT_EQ(app.world().get<plates::CharacterNameplate>(selected.plate)->width, 77.0f) << "4 + 5 x 7, then 38 for the arrows";

    // Only the owner is removed. The plugin has to notice this and take down both the entry and
    // the plate with its arrows.
    app.world().despawn(beast);
    app.frames(2);
    EXPECT_FALSE(state().entries.contains(beast));
    EXPECT_EQ(arrows(), 0u) << "the plate went with its owner";
}

TEST_F(Plates, OnlyAnEnabledHeadAnchorMovesThePlate) {
    // Two tall bodies beside the beast, each with a head anchor 6 up on a
    // child entity: the spawners leave theirs off (the plate stays 2.05 over
    // the feet, as the beast's), a stand-in turns its own on.
    auto& w = app.world();
    const auto at = engine::GlobalTransform::from(engine::Transform::from_xyz(1, 0, -5));
    // The anchor is tied to its owner by the anchor field. It is placed at the owner's feet, so
    // any extra height can come only from the offset of 6, and only when it is enabled.
    const auto tall = [&](const char* id, bool enabled) {
        const engine::Entity owner = w.spawn(sea::RemoteMob{.id = id, .display_name = id}, at);
        w.spawn(plates::CharacterNameplateAnchor{.anchor = owner, .offset = {0, 6, 0}, .enabled = enabled}, at);
        return owner;
    };
    const engine::Entity off = tall("off", false), on = tall("on", true);
    app.frames(3);
    // The visibility is checked first, because the position of a hidden plate would prove nothing.
    // Smaller values are higher on the screen.
    const auto top = [&](engine::Entity owner) {
        const engine::Entity plate = state().entries.at(owner).plate;
        EXPECT_EQ(*app.world().get<engine::Visibility>(plate), engine::Visibility::Visible);
        return app.world().get<engine::Node>(plate)->top.value;
    };
    // The two bodies differ only by 1 sideways, at the same depth and height, so their plates must
    // have the same top.
    EXPECT_FLOAT_EQ(top(off), top(beast)) << "a disabled anchor is not followed";
    // The anchor lifts the plate by 6 - 2.05 = 3.95 world units, which at this distance is well
    // over 20 px.
    EXPECT_LT(top(on), top(beast) - 20.0f) << "6 up from the anchor, not 2.05 from the feet";
}

TEST_F(Plates, APlateUnderTheChatLogHidesAndShowsAgainOnceClear) {
    // A see-through panel over a corner of the beast's plate (the chat log's
    // place), then moved away: the plate hides under it and shows beside it.
    auto& w = app.world();
    const engine::Entity beast_plate = state().entries.at(beast).plate;
    const auto* plate = w.get<engine::Node>(beast_plate);
    // Copied as plain numbers, since the component pointer should not be relied on once entities
    // are spawned and frames run.
    const float left = plate->left.value, top = plate->top.value;
    // The log has no background colour. It is the cover marker that makes it hide plates, although
    // nothing in its rectangle is drawn. Starting 10 right and 4 down, it overlaps only a corner
    // of the plate, and that must be enough.
    const engine::Entity log = w.spawn(
        engine::Node{.position_type = engine::PositionType::Absolute, .left = engine::px(left + 10),
                     .top = engine::px(top + 4), .width = engine::px(250), .height = engine::px(185)},
        engine::ZIndex{yeln_dfm_client::form::lifecycle::HUD_FORM_Z_BASE}, plates::NameplateCover{});
    app.frames(3);
    const auto shown = [&](engine::Entity owner) {
        return *app.world().get<engine::Visibility>(state().entries.at(owner).plate) == engine::Visibility::Visible;
    };
    EXPECT_FALSE(shown(beast)) << "a name among the log's lines";
    // The beast's plate is only 4 + 5 x 7 = 39 wide, so 400 to the right leaves no overlap.
    app.world().get_mut<engine::Node>(log).write().left = engine::px(left + 400);
    app.frames(3);
    EXPECT_TRUE(shown(beast));
}

TEST_F(Plates, APlateMeetingWhatAPanelDrawsHides) {
    // Over a corner of the beast's plate: a form's picture, a client panel's
    // fill (the system messages, the NPC dialogue), or only a form's empty
    // root (a HUD form's transparent reach): the plate hides under what is
    // drawn, and shows where nothing is.
    namespace lifecycle = yeln_dfm_client::form::lifecycle;
    // The plate's place is measured once, before any panel is there, and all three cases are laid
    // out from it.
    const engine::Entity beast_plate = state().entries.at(beast).plate;
    const auto* plate = app.world().get<engine::Node>(beast_plate);
    const float left = plate->left.value, top = plate->top.value;
    const auto shown = [&] {
        return *app.world().get<engine::Visibility>(state().entries.at(beast).plate) == engine::Visibility::Visible;
    };
    // Starts inside the plate, 10 right and 4 down, so the panel covers one corner and not the
    // whole plate.
    const auto box = [&](float dx) {
        return engine::Node{.position_type = engine::PositionType::Absolute, .left = engine::px(left + dx),
                            .top = engine::px(top + 4), .width = engine::px(120), .height = engine::px(80)};
    };
    struct Case {
        const char* name;
        bool form, drawn;
    };
    // The first two cases differ in the kind of panel and both draw something; the third is a form
    // root with nothing drawn inside, which must not hide the plate.
    for (const Case c : {Case{"a form's picture", true, true}, Case{"a client panel's fill", false, true},
                         Case{"a form's empty root", true, false}}) {
        SCOPED_TRACE(c.name);
        auto& w = app.world();
        const engine::Entity root =
            c.form ? w.spawn(lifecycle::DfmFormRoot{"FORMTEST.DFM", "FORMTEST", true}, box(10),
                             engine::ZIndex{lifecycle::HUD_FORM_Z_BASE})
                   : w.spawn(yeln_client::client_panel::ClientPanel{}, box(10), engine::ZIndex{230});
        // The child fills the root's box exactly. The root itself has no colour, so what is drawn
        // is found on the children and not just on the root.
        const engine::Entity part = w.spawn(
            engine::Node{.position_type = engine::PositionType::Absolute, .width = engine::px(120), .height = engine::px(80)},
            engine::ChildOf{root});
        // Half transparent on purpose: a see-through fill still counts as drawn.
        if (c.drawn) w.insert(part, engine::BackgroundColor{{0.1, 0.1, 0.1, 0.5}});
        app.frames(3);
        EXPECT_EQ(shown(), !c.drawn);
        // Moving the root carries its child along, so the plate must come back without the panel
        // being closed.
        app.world().get_mut<engine::Node>(root).write().left = engine::px(left + 400);
        app.frames(3);
        EXPECT_TRUE(shown()) << "clear of the panel";
        // Removed before the next case, so that each case has just one panel near the plate.
        app.world().despawn(root);
        app.frames(2);
    }
}

// Compares the final drawing order and not the z values, as the order is what decides which of two
// overlapping nodes is seen.
TEST_F(Plates, PlatesStackUnderTheHudForms) {
    // A HUD form's root over the beast's plate, at the lowest z a HUD form gets.
    const engine::Entity hud = app.world().spawn(
        engine::Node{.position_type = engine::PositionType::Absolute, .width = engine::percent(100), .height = engine::percent(100)},
        engine::ZIndex{yeln_dfm_client::form::lifecycle::HUD_FORM_Z_BASE}, engine::BackgroundColor{{0, 0, 0, 1}});
    // The stack index is worked out during layout, so frames must run after the spawn before it
    // can be read.
    app.frames(2);
    const auto stack = [&](engine::Entity e) { return app.world().get<engine::ComputedNode>(e)->stack_index; };
    // A lower index is drawn earlier and so lies underneath. Using the lowest HUD level makes this
    // hold for forms placed higher as well.
    EXPECT_LT(stack(state().entries.at(beast).plate), stack(hud)) << "a plate never draws over the radar or a faceplate";
}

}  // namespace
