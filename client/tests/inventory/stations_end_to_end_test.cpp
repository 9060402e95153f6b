// The two NPC stations through the real network path: talking to the sample
// smith opens the category form, a category, a recipe, the backpack's ores
// and logs and the craft button make a sword that the lottery lands on and
// the next inventory holds; the forge master then raises its stars.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support/client_process.hpp"
#include "../support/world_session_client.hpp"
#include "engine/render/material.hpp"
#include "engine/transform/transform.hpp"
#include "scene/scene_markers.hpp"
#include "station_fixture.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;

namespace {

// Plays one session as a player would, and every stage has the same shape: send a message or
// click, then run frames until the client's world shows the result. The Client struct sets up the
// forms and the inventory plugin, and its accessors read the crafting, forging and backpack
// resources afresh on each call, so a waiting predicate sees the current frame. Stages depend on
// each other in order: the ores have to be carried before they can be added, and the crafted sword
// is what the forge takes. Most waits are asserted because the code after them dereferences what
// they waited for.
constexpr const char* EMAIL = "crafter@example.test";
constexpr const char* PASSWORD = "correct horse";
constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-0000000000c8";

// Client has no data members of its own. The setup lambda reaches the inherited forms through the
// captured this, so a member added here must not be used in that lambda without checking when the
// base class runs it.
struct Client : test_support::WorldSessionClient {
    explicit Client(const std::filesystem::path& game_dir)
        : WorldSessionClient(yeln_test_game::ServerOptions{.crafting_stations = true},
                             {EMAIL, PASSWORD, CHARACTER_ID, "Crafter"}, &game_dir, [this](engine::App& app) {
              forms.add_form(backpack_fixture::main_page(), "FORMBACKPACK.DFM");
              forms.add_form(station_fixture::category_form(), "FORMMULTIUSE.DFM");
              forms.add_form(station_fixture::equipment_making_form(), "FORMEQUIPMAKE.DFM");
              forms.add_form(station_fixture::forge_form(), "FORMFORGE.DFM");
              app.init_resource<engine::Assets<engine::StandardMaterial>>();
              app.add_plugins(engine::TransformPlugin{}, inventory::plugin);
          }) {}
    // Dereferences the resource without a check, so it may only be called once the inventory
    // plugin's state is in the world. The two accessors below have the same precondition.
    const dfm_crafting_ui::CraftingUiState& crafting() {
        return *world().get_resource<dfm_crafting_ui::CraftingUiState>();
    }
    const dfm_forging_ui::ForgingUiState& forging() { return *world().get_resource<dfm_forging_ui::ForgingUiState>(); }
    const yeln_dfm_client::controller::dialog::DfmBackpackState& backpack() {
        return *world().get_resource<yeln_dfm_client::controller::dialog::DfmBackpackState>();
    }
    // Matches by prefix because the id of a crafted sword is known only by its beginning. The
    // first match in container order wins, and "item-copper-ore-1" would also match an
    // "item-copper-ore-10". The pointer refers into the backpack's own items, so fetch it again
    // after running frames instead of keeping it; the test copies the sword's id into a string for
    // that reason.
    const yeln_dfm_client::controller::dialog::DfmBackpackItem* carried(std::string_view prefix) {
        for (const auto& [slot, item] : backpack().items)
            if (item.instance_id.starts_with(prefix)) return &item;
        return nullptr;
    }
    void talk_to(std::string npc) {
        world().get_resource_mut<engine::Messages<yeln_net_client::SendWorldMessage>>()->write(
            {{yeln_protocol::client_to_server::QuestInteract{std::move(npc)}}});
    }
    // Finds the first entity with the marker that satisfies the predicate and has a place on
    // screen. A centre of exactly (0, 0) counts as not laid out yet, which keeps a test from
    // clicking the window's corner in place of the control.
    template <class Marker, class Pred>
    std::optional<engine::Entity> laid_out(Pred pred) {
        for (auto [e, m] : engine::query<engine::Entity, const Marker&>(world()))
            if (pred(m) && centre(e) != glm::vec2{}) return e;
        return std::nullopt;
    }
    // Searches all lines currently held, not just the newest, so a start that was already logged
    // earlier matches at once.
    bool has_line(std::string_view start) {
        for (const auto& line : world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines)
            if (line.starts_with(start)) return true;
        return false;
    }
};

TEST(StationsEndToEnd, TheSmithCraftsFromTheBackpackAndTheForgeMasterRaisesTheStars) {
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
    Client c(game.path);
    c.log_in_and_play();
    // A fatal assertion inside a helper returns only from that helper. Without this check the test
    // would carry on with a client that never got into the world.
    if (HasFatalFailure()) return;
    c.world().spawn(MainCamera{});
    ASSERT_TRUE(c.frames_until([&] { return !c.backpack().items.empty(); })) << "no inventory";

    c.talk_to("npc-sample-smith");
    std::optional<engine::Entity> category;
    // Waits for the copper ore as well as for the button, since the steps below add that ore to
    // the recipe. The lookup is repeated each frame, so the entity clicked is the one found in the
    // last frame run.
    ASSERT_TRUE(c.frames_until([&] {
        category = c.laid_out<dfm_crafting_ui::CraftingCategoryButton>([](auto&) { return true; });
        return category && c.carried("item-copper-ore-1");
    })) << "the smith's station did not open";
    c.click(c.centre(*category));
    std::optional<engine::Entity> recipe;
    ASSERT_TRUE(c.frames_until([&] {
        // Rows without a recipe index are passed over, as clicking one would choose no recipe.
        recipe = c.laid_out<dfm_crafting_ui::CraftingRecipeRow>([](auto& r) { return r.recipe_index.has_value(); });
        return recipe.has_value();
    })) << "no recipe row";
    c.click(c.centre(*recipe));

    // Presses the increase button that belongs to one item instance. The button is looked up again
    // for each press, so the test doesn't rely on the entity surviving the previous click. If it
    // is missing, the failure is recorded and the click skipped; the amounts awaited below then
    // don't add up and the test stops there.
    const auto plus = [&](std::string_view instance) {
        std::optional<engine::Entity> b;
        EXPECT_TRUE(c.frames_until([&] {
            b = c.laid_out<dfm_crafting_ui::CraftingAdjustmentButton>(
                [&](auto& a) { return a.increase && a.item_instance_id == instance; });
            return b.has_value();
        })) << instance;
        if (b) c.click(c.centre(*b));
    };
    plus("item-copper-ore-1");
    plus("item-copper-ore-1");
    plus("item-oak-log");
    ASSERT_TRUE(c.frames_until([&] {
        const auto make = c.forms.control("FORMEQUIPMAKE.DFM", 40, 0);
        // Two presses on the ore and one on the log give {2, 1}. The craft button must also be
        // enabled before the click, because the amounts alone don't show that the form has caught
        // up with them.
        return c.crafting().added_amounts == std::vector<std::uint32_t>{2, 1} && make &&
               c.world().get<yeln_dfm_client::widget::DfmControl>(*make)->enabled;
    })) << "the materials were not added";
    c.click(c.centre(*c.forms.control("FORMEQUIPMAKE.DFM", 40, 0)));
    ASSERT_TRUE(c.frames_until([&] {
        // The lottery, the chat line and the new item may arrive in different frames, so all are
        // awaited together. The checks below dereference both the lottery and the carried items.
        return c.crafting().lottery && c.crafting().lottery->finished && c.has_line("Crafting: ") &&
               c.carried("item-crafted-sword-");
    })) << "no crafted sword or lottery";
    EXPECT_EQ(c.crafting().lottery->current_index, 7u);
    EXPECT_EQ(c.carried("item-copper-ore-1")->quantity, 4u);

    // The forge master: the sword goes in and one forging raises it a star.
    const std::string sword = c.carried("item-crafted-sword-")->instance_id;
    c.talk_to("npc-sample-forge-master");
    ASSERT_TRUE(c.frames_until([&] {
        const auto button = c.forms.control("FORMFORGE.DFM", "BtnDoIt");
        // The button is looked up by name here, and its centre must be non-zero because the click
        // further down aims at it.
        return c.forging().station && button && c.centre(*button) != glm::vec2{};
    })) << "the forge did not open";
    // Puts the sword into the forging state directly instead of clicking it in the backpack; a
    // false return means it was not accepted.
    ASSERT_TRUE(dfm_forging_ui::select_equipment_instance(
        *c.world().get_resource_mut<dfm_forging_ui::ForgingUiState>(), c.backpack(), sword));
    // Runs one frame between choosing the sword and pressing the button, so that the form's
    // systems see the choice first.
    c.frame();
    c.click(c.centre(*c.forms.control("FORMFORGE.DFM", "BtnDoIt")));
    ASSERT_TRUE(c.frames_until([&] {
        // Looked up again every frame, this time by the full id: the forged item has to keep its
        // instance id. The null checks cover frames in which it is absent or has no equipment
        // data.
        const auto* s = c.carried(sword);
        return s && s->equipment && s->equipment->star_level == 1 && c.has_line("Forging succeeded");
    })) << "the forging never came back";
    // No input follows the forging, so the success effect has to end by itself as frames pass.
    EXPECT_TRUE(c.frames_until([&] { return !c.forging().success_effect_active; }));
}

}  // namespace
