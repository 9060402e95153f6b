// The backpack through the real network path: the loopback server's
// synthetic inventory and wallet fill the pages, a drag to another slot
// moves the item on the server, a drag into the world and a "yes" delete it,
// and a right click uses an item, whose result line shows in the
// system-message panel. Item icons come from the sample game directory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support/client_process.hpp"
#include "../support/world_session_client.hpp"
#include "backpack_fixture.hpp"
#include "engine/render/material.hpp"
#include "engine/transform/transform.hpp"
#include "scene/scene_markers.hpp"
#include "social/dfm_system_message_ui.hpp"

using namespace yeln_client;
using backpack_fixture::DfmBackpackState;

namespace {

constexpr const char* EMAIL = "packer@example.test";
constexpr const char* PASSWORD = "correct horse";
constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000000c";
// The loopback server's first item, in slot 0.
constexpr const char* POTION = "item-red-potion";

struct Client : test_support::WorldSessionClient {
    explicit Client(const std::filesystem::path& game_dir)
        : WorldSessionClient({}, {EMAIL, PASSWORD, CHARACTER_ID, "Packer"}, &game_dir, [this](engine::App& app) {
              forms.add_form(backpack_fixture::main_page(), "FORMBACKPACK.DFM");
              forms.add_form(backpack_fixture::message_box(), "FORMMESSAGEBOX.DFM");
              app.init_resource<engine::Assets<engine::StandardMaterial>>();
              app.add_plugins(engine::TransformPlugin{}, inventory::plugin);
              app.add_systems(engine::Update, dfm_system_message_ui::tick_system_message_ui);
          }) {}
    // Frames until the condition holds (the network's answers come in real time).
    bool until(const std::function<bool()>& done) {
        return frames_until(done);
    }
    const DfmBackpackState& backpack() { return *world().get_resource<DfmBackpackState>(); }
    std::string item_at(std::uint32_t slot) {
        const auto it = backpack().items.find(slot);
        return it == backpack().items.end() ? "" : it->second.instance_id;
    }
    engine::Entity control(std::string_view form, std::string_view name) { return *forms.control(form, name); }
    bool shown_line(std::string_view text) {
        for (auto [line, t] : engine::query<const dfm_system_message_ui::SystemMessageLine&, const engine::Text&>(world()))
            if (t.text == text) return true;
        return false;
    }
};

TEST(BackpackEndToEnd, ItemsAndMoneyShowAndMovesUsesAndDeletesReachTheServer) {
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
    Client c(game.path);
    c.log_in_and_play();
    if (HasFatalFailure()) return;
    c.world().spawn(MainCamera{});

    ASSERT_TRUE(c.until([&] { return !c.backpack().items.empty() && c.backpack().crowns > 0; }))
        << "no inventory or wallet from the server";
    EXPECT_EQ(c.backpack().crowns, 1'234'567u);
    EXPECT_EQ(c.item_at(0), POTION);
    c.forms.toggle("FORMBACKPACK.DFM");
    ASSERT_TRUE(c.until([&] { return c.forms.control("FORMBACKPACK.DFM", 102, 0).has_value(); }));
    const engine::Entity slot0 = *c.forms.control("FORMBACKPACK.DFM", 102, 0);
    ASSERT_TRUE(c.until([&] {
        const auto* children = c.world().get<engine::Children>(slot0);
        return children && std::ranges::any_of(*children, [&](engine::Entity e) {
                   return c.world().get<dfm_backpack_ui::DfmBackpackItemIcon>(e) != nullptr;
               });
    })) << "the potion's icon never showed";

    // Slot 0 onto slot 5: the server moves it and sends the new inventory.
    c.drag(c.centre(slot0), c.centre(*c.forms.control("FORMBACKPACK.DFM", 102, 5)));
    ASSERT_TRUE(c.until([&] { return c.item_at(5) == POTION; })) << "the move never came back";
    EXPECT_EQ(c.item_at(0), "");

    // The sword into the world, then "yes".
    c.drag(c.centre(*c.forms.control("FORMBACKPACK.DFM", 102, 1)), {1250, 700});
    ASSERT_TRUE(c.until([&] {
        const auto root = c.forms.instance("FORMMESSAGEBOX.DFM");
        const auto yes = c.forms.control("FORMMESSAGEBOX.DFM", "button1");
        return root && yes && c.forms.node(*root).display != engine::Display::None && c.centre(*yes) != glm::vec2{};
    })) << "no delete prompt";
    c.click(c.centre(c.control("FORMMESSAGEBOX.DFM", "button1")));
    ASSERT_TRUE(c.until([&] { return c.item_at(1).empty(); })) << "the sword was not deleted";

    // A right click on the potion uses it; the line shows at the bottom right.
    for (int i = 0; i < 3; ++i) c.frame();
    c.click(c.centre(*c.forms.control("FORMBACKPACK.DFM", 102, 5)), engine::MouseButton::Right);
    ASSERT_TRUE(c.until([&] { return c.shown_line("System: You use the Red Potion."); }))
        << "no item-use line in the panel";
    EXPECT_TRUE(c.until([&] {
        const auto potion = c.backpack().items.find(5);
        return potion != c.backpack().items.end() && potion->second.quantity == 4;
    })) << "the used potion's stack did not shrink";
}

}  // namespace
