// The forge played like a player would: the station opens the window in the
// same frame, a backpack drag puts an item in, the shard button cycles, the
// forge button sends the lowest-slot stack, a success plays the effect, the
// lucky stone counts only for this character, and the backpack shows a lock.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/log/log.hpp"
#include "inventory/load_backoff.hpp"
#include "station_fixture.hpp"

using namespace yeln_client;
using namespace station_fixture;
using dfm_backpack_ui::DfmBackpackForgeLock;
using dfm_forging_ui::ForgeEquipmentIcon;
using dfm_forging_ui::ForgeStarIcon;
using dfm_forging_ui::ForgeSuccessEffectIcon;

namespace {

// The two ids differ in their first group only. LOCAL is the character the fixture logs in as, and
// OTHER stands for a different player in the lucky stone test.
constexpr const char* LOCAL = "11111111-2222-3333-4444-555555555555";
constexpr const char* OTHER = "99999999-2222-3333-4444-555555555555";

// Bonus and remaining time default to zero, so a test that opens the station plainly starts
// without luck. The placement id "forge-1" must come back unchanged in the forge request.
yeln_protocol::forging::EquipmentForgeStationOpenedEvent forge_master(std::uint32_t bonus = 0,
                                                                      std::uint32_t seconds = 0) {
    return {.npc_placement_id = "forge-1", .station_name = "Forge Master", .scene_id = 1,
            .lucky_bonus_percent = bonus, .lucky_bonus_remaining_seconds = seconds};
}

// Each test gets its own app with a logged-in character and a filled backpack; the station stays
// closed until the test calls open_station.
struct Forge : ::testing::Test {
    StationApp app;
    void SetUp() override {
        app.world().insert_resource(
            yeln_net_client::SelectedCharacterSession{yeln_types::CharacterId::parse(LOCAL)});
        // The shard stacks hold 3, 4 and 5 in slots 1, 2 and 7. A forge with 4 shards must
        // therefore pass over slot 1 and take slot 2 before slot 7, which tells the lowest
        // sufficient slot from both the first stack and the largest.
        app.backpack().items[0] = forgeable("blade", 0);
        app.backpack().items[1] = stack("shards-3", "Mithril Shard", 3, "forge_mithril_shard");
        app.backpack().items[7] = stack("shards-5", "Mithril Shard", 5, "forge_mithril_shard");
        app.backpack().items[2] = stack("shards-4", "Mithril Shard", 4, "forge_mithril_shard");
        app.backpack().soul_crowns = 1'000'000;
        app.frame();
    }
    // The event is only queued by server(); the frame that follows delivers it, and one frame has
    // to be enough for the window to open.
    void open_station(yeln_protocol::forging::EquipmentForgeStationOpenedEvent e = forge_master()) {
        app.server(e);
        app.frame();
    }
    // A missing caption reads as "?", so a comparison fails with readable text instead of
    // dereferencing an empty optional.
    std::string rate() { return app.caption_on("FORMFORGE.DFM", "Label_2").value_or("?"); }
    // Writes the activation message directly, with no pointer involved. The form's root stands in
    // for the control, so the handler has only component_id to tell the buttons apart. The form
    // must already exist, because its instance is dereferenced unchecked.
    void press(std::uint32_t component_id) {
        const auto root = *app.instance("FORMFORGE.DFM");
        app.world().get_resource_mut<engine::Messages<yeln_dfm_client::form::lifecycle::DfmControlActivated>>()->write(
            {.form_name = "FORMFORGE", .component_id = component_id, .owner = root, .control = root});
        app.frame();
    }
};

}  // namespace

TEST_F(Forge, AStationOpensTheFormInTheSameFrameAndADragSelectsTheItem) {
    app.open("FORMBACKPACK.DFM");
    open_station();
    ASSERT_TRUE(app.shown("FORMFORGE.DFM")) << "the station's frame opens and draws the form";
    EXPECT_EQ(app.forging().mithril_shards, 4u);
    EXPECT_EQ(rate(), "Success rate of 0%");
    EXPECT_EQ(app.caption_on("FORMFORGE.DFM", "Label_3"), "Forging No. --");

    // Component 102 with tag 0 is the backpack slot that holds the blade, so the backpack form has
    // to be open before the drag begins.
    const engine::Entity blade_slot = *app.control("FORMBACKPACK.DFM", 102, 0);
    const engine::Entity panel = *app.control("FORMFORGE.DFM", "PanelItem");
    app.drag_item(blade_slot, app.centre_of(panel));
    EXPECT_EQ(app.forging().selected_instance_id, "blade");
    ASSERT_EQ(app.all<ForgeEquipmentIcon>().size(), 1u);
    // The caption names the coming attempt, which is the star level plus one: 0 stars gives 1
    // here, and 6 stars gives 7 in a later test.
    EXPECT_EQ(app.caption_on("FORMFORGE.DFM", "Label_3"), "Forging No. 1th");
    EXPECT_EQ(app.caption_on("FORMFORGE.DFM", "BtnBaseValue"), "4");
    // The cost row under "Label_4" stands 3 px left of the label's box.
    const auto cost_rows = app.all<dfm_forging_ui::ForgeCurrencyRow>();
    ASSERT_EQ(cost_rows.size(), 1u);
    EXPECT_EQ(app.world().get<engine::ChildOf>(cost_rows[0])->parent, *app.control("FORMFORGE.DFM", "Label_4"));
    EXPECT_EQ(app.node(cost_rows[0]).left, engine::px(-3.0f));
    // The backpack's icon of the item in the forge carries the lock.
    ASSERT_EQ(app.all<DfmBackpackForgeLock>().size(), 1u);
    const auto* parent = app.world().get<engine::ChildOf>(app.all<DfmBackpackForgeLock>()[0]);
    ASSERT_TRUE(parent);
    EXPECT_EQ(app.world().get<dfm_backpack_ui::DfmBackpackItemIcon>(parent->parent)->instance_id, "blade");
    // Hidden forge: no lock.
    app.toggle("FORMFORGE.DFM");
    app.frames(2);
    EXPECT_TRUE(app.all<DfmBackpackForgeLock>().empty());
}

TEST_F(Forge, ShardButtonCyclesAndForgeSendsTheLowestSlotStackOnce) {
    open_station();
    // Selecting through the state skips the drag, so this test can leave the backpack form closed.
    // The call reports whether the item was accepted.
    ASSERT_TRUE(dfm_forging_ui::select_equipment_instance(
        *app.world().get_resource_mut<dfm_forging_ui::ForgingUiState>(), app.backpack(), "blade"));
    app.frame();
    std::vector<std::string> shown;
    // The count starts at 4, so the first press wraps to 1 and the fourth brings it back to 4. The
    // request below relies on ending there.
    for (int i = 0; i < 4; ++i) {
        press(dfm_forging_ui::SHARD_BUTTON_ID);
        shown.push_back(app.caption_on("FORMFORGE.DFM", "BtnBaseValue").value_or("?"));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "2", "3", "4"}));

    // No server reply is played between the two presses, so the first request is still pending
    // when the second press arrives.
    press(dfm_forging_ui::FORGE_BUTTON_ID);
    press(dfm_forging_ui::FORGE_BUTTON_ID);  // pending: dropped
    const auto sent = app.sent<c2s::ForgeEquipmentRequest>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].npc_placement_id, "forge-1");
    EXPECT_EQ(sent[0].equipment_instance_id, "blade");
    EXPECT_EQ(sent[0].mithril_instance_id, "shards-4") << "slot 1 holds too few; slot 2 is the lowest of the rest";
    EXPECT_EQ(sent[0].mithril_shards, 4u);

    // A refusal clears the pending flag and shows the server's words; no effect.
    app.server(yeln_protocol::forging::ForgeEquipmentResultEvent{.attempted = false, .message = "Too far away"});
    app.frame();
    EXPECT_FALSE(app.forging().request_pending);
    EXPECT_EQ(app.lines().back(), "Too far away");
    EXPECT_FALSE(app.forging().success_effect_active);

    // Without a big enough stack: a line, no request.
    app.backpack().items.erase(2);
    app.backpack().items.erase(7);
    app.frame();
    press(dfm_forging_ui::FORGE_BUTTON_ID);
    // The record keeps the earlier request, so a count of 1 means that this press sent nothing
    // new.
    EXPECT_EQ(app.sent<c2s::ForgeEquipmentRequest>().size(), 1u);
    EXPECT_EQ(app.lines().back(), "You do not have enough Mithril Shards.");
}

TEST_F(Forge, TheRateCountsOnlyThisCharactersUnexpiredLuckyStone) {
    open_station();
    ASSERT_TRUE(dfm_forging_ui::select_equipment_instance(
        *app.world().get_resource_mut<dfm_forging_ui::ForgingUiState>(), app.backpack(), "blade"));
    press(dfm_forging_ui::SHARD_BUTTON_ID);  // 4 -> 1
    press(dfm_forging_ui::SHARD_BUTTON_ID);  // 1 -> 2
    EXPECT_EQ(rate(), "Success rate of 84%");
    // The cast wraps modulo 2^32, so -7065 travels as 4294960231 in the unsigned field.
    yeln_protocol::combat::BuffAppliedEvent stone{.caster_character_id = OTHER, .target_character_id = OTHER,
                                                  .skill_id = static_cast<std::uint32_t>(-7065),
                                                  .action_name = "advanced lucky stone", .duration_seconds = 30};
    app.server(stone);
    app.frame();
    EXPECT_EQ(rate(), "Success rate of 84%") << "another player's stone";
    // Only the target changes; the caster is still the other player. The bonus thus follows
    // whoever receives the stone, and 84 plus 10 gives 94.
    stone.target_character_id = LOCAL;
    app.server(stone);
    app.frame();
    EXPECT_EQ(rate(), "Success rate of 94%");
    // One second beyond the stone's 30, so the bonus must have run out.
    app.advance_time(31);
    app.frame();
    EXPECT_EQ(rate(), "Success rate of 84%") << "expired";
    // The stored percentage is still 10 after expiry. The rate falls back because the time has
    // passed, not because this field is cleared.
    EXPECT_EQ(app.forging().lucky_bonus_percent, 10u);
}

TEST_F(Forge, ASuccessPlaysTheEffectForFortyFramesOverTheItem) {
    open_station();
    ASSERT_TRUE(dfm_forging_ui::select_equipment_instance(
        *app.world().get_resource_mut<dfm_forging_ui::ForgingUiState>(), app.backpack(), "blade"));
    app.frame();
    app.server(yeln_protocol::forging::ForgeEquipmentResultEvent{.attempted = true, .success = true,
                                                                 .message = "Forging succeeded"});
    app.frame();
    const auto layers = app.all<ForgeSuccessEffectIcon>();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(app.node(layers[0]).left, engine::px(-52.0f));
    int frames = 0;
    std::uint32_t shown = 0;
    // Each step advances 0.05 s, so 40 pictures last 40 × 0.05 = 2 s. The limit of 100 ends the
    // loop if the effect never stops.
    for (; app.forging().success_effect_active && frames < 100; ++frames) {
        app.advance_time(0.05);
        app.frame();
        // Once the effect ends its layers are gone, so reading the component below would
        // dereference null. Leaving here also skips the increment, so the step that ends the
        // effect isn't counted.
        if (!app.forging().success_effect_active) break;
        const std::uint32_t now = app.world().get<ForgeSuccessEffectIcon>(layers[1])->frame;
        // Equal values are allowed because two steps may land on the same picture, but the
        // sequence must never run backwards.
        EXPECT_GE(now, shown);
        shown = now;
    }
    // Picture indices run from 0 to 39, so the last one was really reached before the layers went
    // away.
    EXPECT_EQ(shown, 39u);
    EXPECT_NEAR(frames, 40, 1) << "two seconds at twenty frames a second";
    EXPECT_TRUE(app.all<ForgeSuccessEffectIcon>().empty());
}

TEST_F(Forge, ItemsLeavingEligibilityLeaveTheSlotAndStarsFollowTheLevel) {
    open_station();
    app.backpack().items[0] = forgeable("blade", 6);
    app.frame();
    ASSERT_TRUE(dfm_forging_ui::select_equipment_instance(
        *app.world().get_resource_mut<dfm_forging_ui::ForgingUiState>(), app.backpack(), "blade"));
    app.frame();
    EXPECT_EQ(app.all<ForgeStarIcon>().size(), 6u);
    EXPECT_EQ(app.caption_on("FORMFORGE.DFM", "Label_3"), "Forging No. 7th");
    // The item keeps its id and slot and only its stars change. The selection must therefore be
    // dropped because 12 stars no longer qualify, not because the item is missing.
    app.backpack().items[0] = forgeable("blade", 12);
    app.frame();
    EXPECT_FALSE(app.forging().selected_instance_id);
    EXPECT_TRUE(app.all<ForgeStarIcon>().empty());
    EXPECT_TRUE(app.all<ForgeEquipmentIcon>().empty());
}

TEST_F(Forge, ALostWorldSessionForgetsTheStationSoTheNextForgeIsNotHeldBack) {
    open_station();
    ASSERT_TRUE(dfm_forging_ui::select_equipment_instance(
        *app.world().get_resource_mut<dfm_forging_ui::ForgingUiState>(), app.backpack(), "blade"));
    press(dfm_forging_ui::FORGE_BUTTON_ID);
    // Proves the flag was set beforehand; otherwise the comparison at the end could pass without
    // the disconnect having cleared anything.
    ASSERT_TRUE(app.forging().request_pending);
    app.world().get_resource_mut<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
    app.frames(2);
    // Comparing with a default-built state covers the station, the selection and the pending flag
    // together, so a leftover in a compared field fails the test.
    EXPECT_EQ(app.forging(), dfm_forging_ui::ForgingUiState{});
}

// A failing load is tried again after 1, 2, 4 ... frames, at most 256 apart,
// and reported only on its first failure; a success starts it afresh.
TEST(LoadBackoff, FailuresWaitLongerEachTimeAndAreReportedOnce) {
    // The object counts frames itself through next_frame, so the loop calls that exactly once per
    // turn to keep its own frame number in step.
    inventory_load_backoff::LoadBackoff backoff;
    std::vector<int> tried;
    int reports = 0;
    for (int frame = 0; frame < 1200; ++frame) {
        if (backoff.may_try("ICONS\\MISSING.DDS")) {
            tried.push_back(frame);
            if (backoff.failed("ICONS\\MISSING.DDS")) ++reports;
        }
        EXPECT_TRUE(backoff.may_try("ICONS\\OTHER.DDS")) << "keys wait apart";
        backoff.next_frame();
    }
    EXPECT_EQ(reports, 1);
    // Attempts fall on 0 to 511 as listed below, then on 767 and 1023. The next would be 1279,
    // beyond the loop, so 12 entries is just enough for index 11.
    ASSERT_GE(tried.size(), 12u);
    const std::vector<int> first(tried.begin(), tried.begin() + 10);
    // Each gap doubles: 0 + 1 = 1, 1 + 2 = 3, 3 + 4 = 7, up to 255 + 256 = 511. From there the gap
    // stays at 256.
    EXPECT_EQ(first, (std::vector<int>{0, 1, 3, 7, 15, 31, 63, 127, 255, 511}));
    EXPECT_EQ(tried[10] - tried[9], 256);
    EXPECT_EQ(tried[11] - tried[10], 256);

    // The loop stops at frame 1200, while the next attempt is due at 1279. The key may be tried
    // now only because the success wiped its wait.
    backoff.succeeded("ICONS\\MISSING.DDS");
    EXPECT_TRUE(backoff.may_try("ICONS\\MISSING.DDS"));
    EXPECT_TRUE(backoff.failed("ICONS\\MISSING.DDS")) << "a key that loaded once reports its next failure";
}

// An icon path from the server names an archive entry: a picture on the disk
// at that path is never opened, and the miss is said once however often the
// window redraws.
TEST_F(Forge, AnIconPathIsLookedUpInTheArchivesOnly) {
    // The process id in the name keeps test runs going on at the same time from sharing one file.
    const auto loose = std::filesystem::temp_directory_path() / fmt::format("yeln-loose-icon-{}.dds", ::getpid());
    {
        const std::string dds = square(40, 40, {10, 200, 10, 255});
        // The temporary stream closes at the end of this statement, so the whole picture is on
        // disk before the window asks for it. It is a valid image, so a missing icon later can't
        // be blamed on bad data.
        std::ofstream(loose, std::ios::binary).write(dds.data(), static_cast<std::streamsize>(dds.size()));
    }
    auto blade = forgeable("blade", 0);
    blade.icon_path = loose.string();
    app.backpack().items[0] = blade;
    // Capturing starts before the station opens, so the very first miss is counted too.
    engine::log::Capture capture;
    open_station();
    ASSERT_TRUE(dfm_forging_ui::select_equipment_instance(
        *app.world().get_resource_mut<dfm_forging_ui::ForgingUiState>(), app.backpack(), "blade"));
    app.frame();
    // Eight presses go twice round the four shard counts, giving many chances for a repeated
    // message.
    for (int i = 0; i < 8; ++i) press(dfm_forging_ui::SHARD_BUTTON_ID);  // a redraw each
    app.frames(20);
    EXPECT_TRUE(app.all<ForgeEquipmentIcon>().empty());
    EXPECT_EQ(capture.count_containing(fmt::format("Forging image {} is not in the game archives", loose.string())), 1u);
    // The error_code overload doesn't throw, so a failed clean-up can't fail the test.
    std::error_code ec;
    std::filesystem::remove(loose, ec);
}
