// The equipment window through the real network path: the loopback server
// dresses the character and sends its figures, a drag from the backpack onto
// "PanelHandR" equips the sword, a right click takes the ring off, and clicks
// on a plus button spend attribute points that come back in the character.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support/client_process.hpp"
#include "../support/world_session_client.hpp"
#include "backpack_fixture.hpp"
#include "engine/render/material.hpp"
#include "engine/transform/transform.hpp"
#include "inventory/dfm_equip_slots.hpp"
#include "scene/scene_markers.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using backpack_fixture::placed;

namespace {

constexpr const char* EMAIL = "dresser@example.test";
constexpr const char* PASSWORD = "correct horse";
constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-0000000000e7";
constexpr const char* SWORD = "item-long-sword";  // the loopback backpack's slot 1
constexpr const char* RING = "item-silver-ring";   // worn on arrival

// A small stand-alone form with only the controls this test touches. The tests find them by these
// names, so a renamed panel is no longer found.
screen_test_kit::DfmObject equipment_form() {
    screen_test_kit::DfmObject f = placed("FormEquip", "TFORM", 40, 340, 400, 200);
    const char* panels[] = {"PanelHandR", "PanelArmor", "PanelRingR"};
    // The panels are 50 wide and start 60 apart, at 10, 70 and 130, so a drop on the centre of one
    // cannot hit its neighbour.
    for (int i = 0; i < 3; ++i) f.child(placed(panels[i], "GUIPANEL", 10 + 60 * i, 10, 50, 50));
    f.child(placed("StrengthPlus", "GUIBUTTON", 10, 80, 24, 24).num("ComponentId", 1212).num("Tag", 1));
    return f;
}

// A logged-in client with the backpack and equipment forms and the inventory plugin added. Its
// helpers only read state, so the test can poll them while it waits for the server.
struct Client : test_support::WorldSessionClient {
    explicit Client(const std::filesystem::path& game_dir)
        : WorldSessionClient({}, {EMAIL, PASSWORD, CHARACTER_ID, "Dresser"}, &game_dir, [this](engine::App& app) {
              forms.add_form(backpack_fixture::main_page(), "FORMBACKPACK.DFM");
              forms.add_form(equipment_form(), "FORMEQUIP.DFM");
              app.init_resource<engine::Assets<engine::StandardMaterial>>();
              app.add_plugins(engine::TransformPlugin{}, inventory::plugin);
          }) {}
    const dfm_equip_ui::EquippedItemsState& worn() { return *world().get_resource<dfm_equip_ui::EquippedItemsState>(); }
    // An empty slot gives an empty string, which is how the test later sees that the ring has come
    // off.
    std::string worn_in(const std::string& slot) {
        const auto it = worn().items.find(slot);
        return it == worn().items.end() ? "" : it->second.instance_id;
    }
    const yeln_dfm_client::controller::player_profile::DfmPlayerProfile& profile() {
        return *world().get_resource<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>();
    }
    // Looks only at the panel's direct children. A missing panel, a panel with no children and a
    // panel without an item icon all give nothing.
    std::optional<engine::Entity> icon_in(std::string_view panel) {
        const auto p = forms.control("FORMEQUIP.DFM", panel);
        if (!p) return std::nullopt;
        if (const auto* children = world().get<engine::Children>(*p))
            for (const engine::Entity c : *children)
                if (world().get<dfm_equip_ui::DfmEquippedItemIcon>(c)) return c;
        return std::nullopt;
    }
};

TEST(EquipmentEndToEnd, WornItemsAndFiguresArriveAndEquipUnequipAndSpendsReachTheServer) {
    // Declared before the client, so the game directory outlives it: the client is handed the
    // address of this object's path.
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
    Client c(game.path);
    c.log_in_and_play();
    // A failed ASSERT inside the login ends only that function, so the test has to check for it
    // and stop itself.
    if (HasFatalFailure()) return;
    c.world().spawn(MainCamera{});

    // Answers come over the network after an unknown number of frames, so the test polls. Items,
    // figures and cosmetics are separate pieces of state, and all three must be there before it
    // goes on.
    ASSERT_TRUE(c.frames_until([&] {
        return c.worn_in("ring_right") == RING && c.profile().remaining_attribute_points == 3 &&
               c.world().get_resource<dfm_equip_ui::EquippedCosmeticsState>()->items.contains("body");
    })) << "no equipment snapshot, cosmetics or figures from the server";
    // Read only once the figures have arrived; an earlier value would make the final comparison
    // meaningless.
    const std::int32_t strength = c.profile().strength;

    c.forms.toggle("FORMBACKPACK.DFM");
    c.forms.toggle("FORMEQUIP.DFM");
    // A centre at the zero point is taken as not laid out yet. Dragging from there would miss the
    // slot, so the test waits for real positions and for a filled backpack.
    ASSERT_TRUE(c.frames_until([&] {
        const auto ring = c.icon_in("PanelRingR");
        const auto slot = c.forms.control("FORMBACKPACK.DFM", 102, 1);
        return ring && c.centre(*ring) != glm::vec2{} && slot && c.centre(*slot) != glm::vec2{} &&
               !c.world().get_resource<backpack_fixture::DfmBackpackState>()->items.empty();
    })) << "the worn ring's icon or the backpack never showed";

    // The sword from the backpack onto the weapon hand.
    c.drag(c.centre(*c.forms.control("FORMBACKPACK.DFM", 102, 1)),
           c.centre(*c.forms.control("FORMEQUIP.DFM", "PanelHandR")));
    // Waits for both the worn state and the icon in the panel, since the state can be right before
    // the form shows it.
    ASSERT_TRUE(c.frames_until([&] { return c.worn_in("weapon") == SWORD && c.icon_in("PanelHandR"); }))
        << "the sword was not equipped";

    // A right click on the ring takes it off.
    c.click(c.centre(*c.icon_in("PanelRingR")), engine::MouseButton::Right);
    ASSERT_TRUE(c.frames_until([&] { return c.worn_in("ring_right").empty() && !c.icon_in("PanelRingR"); }))
        << "the ring stayed on";

    // Two points into strength.
    const glm::vec2 plus = c.centre(*c.forms.control("FORMEQUIP.DFM", "StrengthPlus"));
    // Both clicks go out without waiting for an answer in between, so each must be counted on its
    // own: 3 points left become 1.
    c.click(plus);
    c.click(plus);
    ASSERT_TRUE(c.frames_until([&] { return c.profile().remaining_attribute_points == 1; }))
        << "the spends never came back";
    // Measured against the value on arrival, so the test does not depend on the strength the
    // server starts with.
    EXPECT_EQ(c.profile().strength, strength + 2);
}

}  // namespace
