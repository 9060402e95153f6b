// The placement form's buttons: confirming before a click, on a taken spot,
// with a footprint too large for the map, and on a free spot; cancelling.

#include <gtest/gtest.h>

#include <algorithm>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>

#include "social/dfm_legion_blueprint_ui.hpp"
#include "yeln_protocol/client_message.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_legion_blueprint_ui;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;
using yeln_dfm_client::form::lifecycle::DfmFormToggled;
namespace c2s = yeln_protocol::client_to_server;

namespace {

// Drives the placement form's button handler in a bare app: a press writes one activation message,
// runs one update and gathers the world messages and form toggles it produced. The test sets the
// placement state by hand between presses, then reads the last system message and the gathered
// counts. State carries over from one press to the next, so the order of the steps matters.
struct PlacementApp {
    engine::App app;
    std::vector<yeln_net_client::SendWorldMessage> sent;
    std::vector<DfmFormToggled> toggles;
    PlacementApp() {
        app.add_message<DfmControlActivated>();
        app.add_message<DfmFormToggled>();
        app.add_message<yeln_net_client::SendWorldMessage>();
        auto& w = app.world();
        w.init_resource<LegionBlueprintPlacementState>();
        w.init_resource<LegionStationBuildingState>();
        w.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
        app.add_systems(engine::Update, handle_placement_actions);
        LegionBlueprintPlacementState::begin(state(), "key-1", "Fn050409");
    }
    LegionBlueprintPlacementState& state() { return *app.world().get_resource_mut<LegionBlueprintPlacementState>(); }
    // A press that writes no line leaves the previous text here, so silent cases are checked
    // through the message counts.
    std::string last_message() {
        const auto& lines = app.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines;
        return lines.empty() ? std::string() : lines.back();
    }
    void press(std::uint32_t tag, std::string form = "FormMBuildingLayout") {
        const engine::Entity e = app.world().spawn();
        app.world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(
            DfmControlActivated{std::move(form), "GUIBUTTON", "Btn", 100u, tag, e, e});
        app.update();
        collect(sent, sent_id);
        collect(toggles, toggle_id);
    }
    // Appends what was written since the last call. `next` is the reader's place in the buffer and
    // lives on between presses; raising it to the oldest id skips messages the buffer has already
    // dropped.
    template <class T>
    void collect(std::vector<T>& out, std::uint64_t& next) {
        const auto* messages = app.world().get_resource<engine::Messages<T>>();
        for (next = std::max(next, messages->oldest_id()); next < messages->next_id(); ++next)
            if (const T* m = messages->at(next)) out.push_back(*m);
    }
    std::uint64_t sent_id = 0, toggle_id = 0;
};

}  // namespace

TEST(LegionPlacement, ConfirmationsAndCancel) {
    PlacementApp p;
    EXPECT_EQ(p.state().map_x, 128);
    p.state().footprint = std::pair<std::uint16_t, std::uint16_t>{8, 8};
    p.press(0);
    EXPECT_EQ(p.last_message(), "Click a location on the Legion map first.");

    // Over the fixed area at (76, 150): refused, and the footprint moves again.
    p.state().map_x = 83;
    // Positions are centres: 8 wide at 83 covers 79 to 87, and the fixed area at 76 covers 72 to
    // 80, so one unit overlaps. At 84 the left edge is 80 and the two only touch.
    p.state().map_y = 150;
    p.state().placed = true;
    p.press(0);
    EXPECT_EQ(p.last_message(), "A Legion building already occupies that area.");
    EXPECT_FALSE(p.state().placed);

    // Touching it is free.
    p.state().map_x = 84;
    p.state().placed = true;
    // The form name matches in capitals and with its ending too, and the toggle repeats it as it
    // was pressed.
    p.press(0, "FORMMBUILDINGLAYOUT.DFM");
    ASSERT_EQ(p.sent.size(), 1u);
    const auto* decision = std::get_if<c2s::QuestDecision>(&p.sent[0].message.payload);
    ASSERT_NE(decision, nullptr);
    EXPECT_EQ(decision->quest_id, "legion:place-blueprint:key-1:Fn050409:84:150");
    EXPECT_TRUE(decision->accepted);
    ASSERT_EQ(p.toggles.size(), 1u);
    EXPECT_EQ(p.toggles[0].form_name, "FORMMBUILDINGLAYOUT.DFM");

    // A footprint wider than the map is refused outright.
    p.state().footprint = std::pair<std::uint16_t, std::uint16_t>{300, 4};
    p.press(0);
    EXPECT_EQ(p.last_message(), "This Legion building does not fit on the Legion map.");
    EXPECT_EQ(p.sent.size(), 1u);

    // Other forms and tags are not ours; cancel empties both texts.
    p.press(0, "FORMSHOP");
    p.press(7);
    EXPECT_EQ(p.sent.size(), 1u);
    p.press(1);
    EXPECT_FALSE(p.state().authorization_key);
    EXPECT_FALSE(p.state().template_id);
    // One toggle from the accepted confirmation and one from the cancel: the refusals and the
    // presses that are not ours toggled nothing.
    EXPECT_EQ(p.toggles.size(), 2u);
    // With nothing authorised a free confirmation sends nothing.
    p.state().footprint.reset();
    // The 300-wide footprint had to go first, or the press would be refused for its size with or
    // without a key.
    p.state().placed = true;
    p.state().map_x = 20;
    p.state().map_y = 20;
    p.press(0);
    EXPECT_EQ(p.sent.size(), 1u);
}
