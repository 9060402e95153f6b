// The party screens' steady frame on an optimised build: seven members on
// the party form, their portraits built, a context menu open, nothing
// changing (bound 0.2 ms a frame).

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "core/client_state.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/input/input.hpp"
#include "social/dfm_party_ui.hpp"
#include "social/party_context_menu.hpp"
#include "yeln_dfm_client/controller/chat.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/focus.hpp"

namespace {

using namespace yeln_client;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
namespace widget = yeln_dfm_client::widget;
namespace party = dfm_party_ui;

// Pads the number with zeros to the twelve digits of a UUID's last group, so uuid(5) ends in
// 000000000005. An int has at most ten digits, so a non-negative number always gives the full 36
// characters. The same number gives the same id, which is how the session, snapshot, portraits and
// menu below refer to one member.
std::string uuid(int n) { return fmt::format("00000000-0000-0000-0000-{:012}", n); }

// The constructor sets up a client in the InGame state, adds the plugins, spawns the party form by
// hand, stores a party snapshot, opens a context menu and then runs three frames. The benchmark
// afterwards repeats update() with no new input, so it times upkeep and not building.
struct SteadyParty {
    engine::App app;
    SteadyParty() {
        auto& w = app.world();
        w.init_resource<engine::Time<>>();
        w.init_resource<engine::Assets<engine::Image>>();
        w.spawn(engine::Window{}, engine::PrimaryWindow{});
        app.insert_state(client_state::ClientState::InGame);
        // Both input resources start with nothing pressed and the fixture never changes them, so
        // no frame carries a click or a key.
        w.init_resource<engine::ButtonInput<engine::MouseButton>>();
        w.init_resource<engine::ButtonInput<engine::KeyCode>>();
        w.init_resource<dfm_buff_status_ui::DfmBuffStatusState>();
        w.init_resource<dfm_hud_composite::DfmHudTextureCache>();
        w.init_resource<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache>();
        w.init_resource<yeln_dfm_client::form::DfmResources>();
        w.init_resource<yeln_dfm_client::controller::chat::DfmChatState>();
        w.init_resource<yeln_dfm_client::controller::dialog::DfmMsnState>();
        w.init_resource<yeln_dfm_client::focus::DfmFocusTarget>();
        // The local player is character 1, who is also the party's leader and first member. That
        // leaves members 2 to 8 for the seven rows of the form.
        w.insert_resource(yeln_net_client::SelectedCharacterSession{yeln_types::CharacterId::parse(uuid(1))});
        app.add_message<yeln_net_client::ServerWorldEvent>();
        app.add_message<yeln_net_client::SendWorldMessage>();
        app.add_message<yeln_net_client::SocialRelationRequested>();
        app.add_message<yeln_net_client::SocialRelationRemovedRequested>();
        app.add_message<lifecycle::DfmFormToggled>();
        app.add_message<lifecycle::DfmFormClosed>();
        app.add_message<lifecycle::DfmControlActivated>();
        // The plugins go in after the resources and messages above, and before the party state is
        // fetched further down.
        app.add_plugins(yeln_dfm_client::controller::dialog::plugin, party::plugin);

        const auto root = w.spawn(lifecycle::DfmFormRoot{"FORMPARTY.DFM", "FORMPARTY"}, engine::Node{});
        lifecycle::DfmFormRegistry registry;
        // The root is spawned by hand, so its registry entry is written by hand too. The key must
        // equal the first field of DfmFormRoot for a lookup by form name to reach this root.
        registry.instances["FORMPARTY.DFM"] = root;
        w.insert_resource(std::move(registry));
        yeln_protocol::party::WorldPartySnapshotDto snapshot;
        snapshot.id = "party";
        snapshot.leader_character_id = uuid(1);
        // Eight members, the local player included, each at half health (50 of 100) and half mana
        // (10 of 20).
        for (int i = 1; i <= 8; ++i) {
            // The reference is good only until the next emplace_back, which may move the members,
            // so it is taken anew on each pass.
            auto& m = snapshot.members.emplace_back();
            m.character.id = uuid(i);
            m.character.name = "Member " + std::to_string(i);
            m.character.stats.current_hp = 50;
            m.character.stats.max_hp = 100;
            m.character.stats.current_mp = 10;
            m.character.stats.max_mp = 20;
        }
        // One blank image serves all seven portraits, since only the handle matters to the layout.
        const auto image = w.get_resource_mut<engine::Assets<engine::Image>>()->add(engine::Image{});
        for (std::uint32_t slot = 0; slot < 7; ++slot) {
            // The lambda reads slot from the loop, so the five controls of a row share a tag while
            // their component ids tell them apart. A control is found by the pair, not by its
            // name.
            const auto control = [&](std::uint32_t id, std::string name) {
                return w.spawn(widget::DfmControl{.class_name = "GUIPANEL", .name = name, .component_id = id, .tag = slot},
                               widget::DfmControlOwner{root}, engine::Node{}, engine::ChildOf{root});
            };
            control(party::PANEL_ID, "Panel");
            control(party::NAME_ID, "Name");
            control(party::BUFF_ROW_ID, "Buffs");
            control(party::DEBUFF_ROW_ID, "Debuffs");
            const auto frame = control(party::PORTRAIT_ID, "Portrait");
            // Slot 0 shows member 2 and slot 6 shows member 8; the offset of 2 skips the local
            // player. The portrait is attached ready made with the same image as its node.
            w.insert(frame, engine::ImageNode(image), party::PartyMemberPortrait{uuid(int(slot) + 2), image, 0.5f, 0.5f});
        }
        // Forty controls with no component id or tag set join the 35 of the rows, so searches over
        // the form also pass controls they have no use for.
        for (int i = 0; i < 40; ++i)
            w.spawn(widget::DfmControl{.class_name = "GUILABEL", .name = "Other"}, widget::DfmControlOwner{root},
                    engine::Node{}, engine::ChildOf{root});
        // The pointer is dereferenced unchecked, so the state has to exist by now. The constructor
        // does not insert it itself, which is why the plugins must come first.
        auto& state = *w.get_resource_mut<party_ui::PartyUiState>();
        state.party = std::move(snapshot);
        // The menu is opened on member 5, whose row is slot 3. The snapshot is stored first, so
        // the party already holds that member.
        state.open_player_context_menu(uuid(5), "Member 5", 300, 200);
        for (int i = 0; i < 3; ++i) app.update();
    }
};

void BM_SteadyPartyFrame(benchmark::State& state) {
    // Inside this function party names the fixture and hides the namespace alias of the same name;
    // party_ui is a separate namespace and still resolves.
    SteadyParty party;
    // Checked before the loop, so a missing menu marks the run as failed and no frame is timed,
    // instead of giving a figure for a cheaper screen.
    if (!party.app.world().get_resource<party_ui::PartyUiState>()->context_menu_root)
        state.SkipWithError("no menu is open");
    for (auto _ : state) party.app.update();
}
BENCHMARK(BM_SteadyPartyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, so a program can link only one source that has this line.
BENCHMARK_MAIN();
