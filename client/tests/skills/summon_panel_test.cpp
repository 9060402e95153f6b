// The summon panel: opens and closes with the local character's summons,
// shows the first five by id with portraits and health bars, holds the
// current mode's button down, and sends commands to the summon shown first.
#include <gtest/gtest.h>

#include <yeln_fixture/canvas.hpp>

#include "../forms/screen_test_kit.hpp"
#include "skills/dfm_summon_ui.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_protocol/client_message.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_summon_ui;
using screen_test_kit::DfmObject;
namespace widget = yeln_dfm_client::widget;
namespace c2s = yeln_protocol::client_to_server;

namespace {

// The session resource starts out naming this id and summon() uses it as the default owner, so a
// summon counts as the local character's unless a test passes OTHER_ID.
constexpr const char* OWN_ID = "0a1b2c3d-0000-4000-8000-000000000001";
constexpr const char* OTHER_ID = "0a1b2c3d-0000-4000-8000-000000000002";

// The component number and tag are what the tests look a control up by: bar(2), for example, asks
// for component 50 with tag 2.
DfmObject placed(std::string name, std::string cls, int left, int top, int width, int height, int component, int tag) {
    return DfmObject(std::move(name), std::move(cls))
        .num("Left", left)
        .num("Top", top)
        .num("Width", width)
        .num("Height", height)
        .num("ComponentId", component)
        .num("Tag", tag);
}

// Five rows of portrait (component 20) and health bar (component 50), with five command buttons
// (component 30) in a line below them. The tag is the row number for the first two and the command
// number for the buttons. Row 2, for example, has its portrait at top 84.
DfmObject summon_form() {
    DfmObject f = DfmObject("FormSPCtrl", "TFORM").num("Width", 300).num("Height", 260);
    for (int n = 0; n < 5; ++n) {
        const std::string i = std::to_string(n);
        f.child(placed("Portrait" + i, "GUIPANEL", 4, 4 + 40 * n, 32, 32, 20, n));
        f.child(placed("Bar" + i, "GUIPROGRESSBAR", 40, 4 + 40 * n, 100, 10, 50, n));
        f.child(placed("Command" + i, "GUIPANEL", 150 + 34 * n, 220, 32, 32, 30, n));
    }
    return f;
}

// Sets up a running panel for one test and reads its state back. The form, textures, resources and
// message type are in place before add_systems and start, so the first frames already find them.
struct PanelApp {
    screen_test_kit::ScreenApp app;
    PanelApp() {
        app.add_form(summon_form(), "FORMSPCTRL.DFM");
        // The bytes are copied by iterator range, not as a C string, because DDS data contains
        // zero bytes that would cut the text short.
        const auto icon = [&](const std::string& path, std::uint32_t w) {
            const auto bytes = yeln_fixture::RgbaCanvas(w, 40, {200, 60, 60, 255}).dds();
            app.add_file(path, std::string(bytes.begin(), bytes.end()));
        };
        // These five files cover the command buttons, but the file number is not the command
        // number: command 0 uses DPACT4 and command 4 uses DPACT5.
        for (int i = 1; i <= 5; ++i) icon("ICONS\\SKILLS\\DPACT" + std::to_string(i) + ".DDS", 40);
        // 3213 is the skill id that the stem mob_08007000 maps to, so summons with that stem find
        // a portrait texture.
        icon("ICONS\\SKILLS\\3213.DDS", 80);
        app.app().insert_resource(yeln_net_client::SelectedCharacterSession{yeln_types::CharacterId::parse(OWN_ID)});
        app.app().init_resource<net::combat_sync::SelectedTarget>();
        app.app().add_message<yeln_net_client::SendWorldMessage>();
        // Recording must be switched on before any click, since sent() reads only what was
        // recorded.
        app.record<yeln_net_client::SendWorldMessage>();
        add_systems(app.app());
        app.start();
        app.frames(2);
    }
    engine::World& world() { return app.world(); }
    // Only spawns the mob. The panel reacts when its systems next run, so callers advance some
    // frames before they check anything. An empty mode means that no mode is known yet.
    engine::Entity summon(std::string id, std::string stem, std::int32_t hp, std::int32_t max_hp,
                          std::optional<std::string> mode = std::nullopt, const char* owner = OWN_ID) {
        Mob m;
        m.id = std::move(id);
        m.mob_body_stem = std::move(stem);
        m.summon_owner_character_id = owner;
        m.summon_mode = std::move(mode);
        m.current_hp = hp;
        m.max_hp = max_hp;
        return world().spawn(std::move(m));
    }
    // A form that has no instance yet counts as closed, just like one whose root is hidden.
    bool open() {
        const auto root = app.instance("FORMSPCTRL.DFM");
        return root && app.node(*root).display != engine::Display::None;
    }
    // Both lookups are dereferenced unchecked, so call this only once the form has an instance.
    double bar(int tag) { return world().get<widget::DfmProgressBar>(*app.control("FORMSPCTRL.DFM", 50, tag))->value; }
    // Needs the SummonCommandButton marker as well as the tag, because portraits and bars use the
    // same tags 0 to 4.
    std::optional<engine::Entity> button(std::uint32_t tag) {
        for (auto [e, b, c] : engine::query<engine::Entity, const SummonCommandButton&, const widget::DfmControl&>(world()))
            if (c.tag == tag) return e;
        return std::nullopt;
    }
    // Tags are walked in ascending order, so a test can compare the whole list and thereby also
    // prove that no other button is down. A button that is not found is left out.
    std::vector<std::uint32_t> down_buttons() {
        std::vector<std::uint32_t> out;
        for (std::uint32_t t = 0; t < 5; ++t)
            if (const auto b = button(t); b && world().get<widget::DfmButton>(*b)->down) out.push_back(t);
        return out;
    }
    std::size_t count_borders() {
        return engine::query<engine::Entity, const SummonCommandActiveBorder&>(world()).count();
    }
    std::vector<SummonPortraitIcon> portraits() {
        std::vector<SummonPortraitIcon> out;
        for (auto [e, p] : engine::query<engine::Entity, const SummonPortraitIcon&>(world())) out.push_back(p);
        return out;
    }
    // Keeps the recorded order and drops other payloads, so the n-th entry belongs to the n-th
    // click that sent a command.
    std::vector<c2s::SummonCommandRequest> sent() {
        std::vector<c2s::SummonCommandRequest> out;
        for (const auto& m : app.recorded<yeln_net_client::SendWorldMessage>())
            if (const auto* r = std::get_if<c2s::SummonCommandRequest>(&m.message.payload)) out.push_back(*r);
        return out;
    }
};

}  // namespace

TEST(SummonPanel, Tables) {
    // Case does not matter: the panel tests get the same 3213 from the lower-case stem. The whole
    // stem has to match, so a trailing "_x" finds nothing.
    EXPECT_EQ(summon_portrait_skill_id("MOB_08007000"), 3213u);
    EXPECT_EQ(summon_portrait_skill_id("effect_496"), 22110u);
    EXPECT_EQ(summon_portrait_skill_id("mob_08007000_x"), std::nullopt);
    EXPECT_EQ(summon_command_icon_path(0), "ICONS\\SKILLS\\DPACT4.DDS");
    EXPECT_EQ(summon_command_icon_path(4), "ICONS\\SKILLS\\DPACT5.DDS");
    EXPECT_EQ(summon_command_word(3), "attack");
    EXPECT_EQ(summon_command_word(5), std::nullopt);
    struct Bar {
        std::int32_t hp, max;
        double percent;
    };
    // The result stays within 0 and 100: -5 of 100 gives 0 and 300 of 100 gives 100. A maximum of
    // zero or below gives 0 instead of a division.
    for (const Bar& b : {Bar{50, 200, 25.0}, Bar{0, 100, 0.0}, Bar{-5, 100, 0.0}, Bar{10, 0, 0.0}, Bar{300, 100, 100.0},
                         Bar{1, -1, 0.0}})
        EXPECT_DOUBLE_EQ(summon_health_percent(b.hp, b.max), b.percent) << b.hp << "/" << b.max;
}

TEST(SummonPanel, OpensWithTheFirstSummonAndClosesWithTheLast) {
    PanelApp t;
    EXPECT_FALSE(t.open());
    // Another character's summon does not open it.
    const auto foreign = t.summon("m-9", "mob_08007000", 10, 10, std::nullopt, OTHER_ID);
    t.app.frames(3);
    EXPECT_FALSE(t.open());

    const auto wolf = t.summon("m-2", "mob_08007000", 50, 200);
    t.app.frames(4);
    ASSERT_TRUE(t.open());
    EXPECT_DOUBLE_EQ(t.bar(0), 25.0);
    // Row 1 has no summon, and a row without one shows an empty bar.
    EXPECT_DOUBLE_EQ(t.bar(1), 0.0);
    // No mode yet: "attack" is held down and framed.
    EXPECT_EQ(t.down_buttons(), std::vector<std::uint32_t>{3});
    EXPECT_EQ(t.count_borders(), 1u);
    ASSERT_EQ(t.portraits().size(), 1u);
    EXPECT_EQ(t.portraits()[0], (SummonPortraitIcon{"m-2", 3213, 0}));

    // A player who closes it keeps it closed while nothing changes.
    t.app.toggle("FORMSPCTRL.DFM");
    // The summon is still alive during these frames, so having one is not enough to reopen the
    // panel.
    t.app.frames(3);
    EXPECT_FALSE(t.open());

    t.world().despawn(wolf);
    t.world().despawn(foreign);
    // The panel was already closed by hand; what matters here is that the portrait and the button
    // frame go away with the last summon.
    t.app.frames(3);
    EXPECT_FALSE(t.open());
    EXPECT_TRUE(t.portraits().empty());
    EXPECT_EQ(t.count_borders(), 0u);

    // Going from no summons to one opens the panel again, even though the player had closed it
    // earlier. The mode "follow" belongs to button 0.
    t.summon("m-3", "mob_00000000", 5, 10, "follow");
    t.app.frames(4);
    EXPECT_TRUE(t.open());
    EXPECT_TRUE(t.portraits().empty()) << "a stem outside the table has no portrait";
    EXPECT_DOUBLE_EQ(t.bar(0), 50.0);
    EXPECT_EQ(t.down_buttons(), std::vector<std::uint32_t>{0});

    // A character without summons closes it at once.
    t.world().insert_resource(yeln_net_client::SelectedCharacterSession{yeln_types::CharacterId::parse(OTHER_ID)});
    // The mob m-3 still exists and still has its old owner; only the session changed.
    t.app.frames(3);
    EXPECT_FALSE(t.open());
}

// m-b is spawned first, yet m-a must take row 0, so the order comes from the id and not from the
// spawn order.
TEST(SummonPanel, SummonNumberZeroIsTheFirstByIdAndTakesTheCommands) {
    PanelApp t;
    t.summon("m-b", "mob_08007000", 100, 100, "station");
    t.summon("m-a", "mob_08007000", 30, 60, "follow");
    t.app.frames(4);
    ASSERT_TRUE(t.open());
    EXPECT_DOUBLE_EQ(t.bar(0), 50.0);
    EXPECT_DOUBLE_EQ(t.bar(1), 100.0);
    EXPECT_EQ(t.down_buttons(), std::vector<std::uint32_t>{0}) << "the mode of m-a";
    EXPECT_EQ(t.count_borders(), 1u);

    // Attack without a target carries none; with one it carries the monster.
    t.app.click(*t.button(3));
    // The target stays selected for the remaining clicks, which lets the later station command
    // show that it ignores it.
    t.world().get_resource_mut<net::combat_sync::SelectedTarget>()->mob_id = "boar-1";
    t.app.click(*t.button(3));
    t.app.click(*t.button(1));
    const auto sent = t.sent();
    // Must stop the test on a mismatch, because the lines below index three entries.
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& s : sent) EXPECT_EQ(s.summon_id, "m-a");
    EXPECT_EQ(sent[0].command, c2s::SummonCommand::Attack);
    EXPECT_EQ(sent[0].target_mob_id, std::nullopt);
    EXPECT_EQ(sent[1].target_mob_id, "boar-1");
    EXPECT_EQ(sent[2].command, c2s::SummonCommand::Station);
    EXPECT_EQ(sent[2].target_mob_id, std::nullopt) << "only attack names a target";
}
