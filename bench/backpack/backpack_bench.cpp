// A quiet frame of the backpack: the three pages open with 120 filled
// slots, the money panels drawn, nothing changing. The pages' chain and the
// money panels must then cost next to nothing. Bound on an optimised build:
// 0.3 ms per frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/game_dir.hpp>

#include "core/client_state.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/node.hpp"
#include "forms/dfm_loader.hpp"
#include "inventory/dfm_backpack_actions.hpp"
#include "inventory/dfm_backpack_currency.hpp"
#include "inventory/plugin.hpp"
#include "yeln_archive/catalog.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_net_client/events.hpp"
#include "yeln_net_client/plugin.hpp"

namespace {

using namespace yeln_client;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
namespace widget = yeln_dfm_client::widget;
using yeln_dfm_client::controller::dialog::DfmBackpackItem;
using yeln_dfm_client::controller::dialog::DfmBackpackState;

// Times app.update() on a fully set up backpack that no longer changes, and on a nearly empty app
// for comparison. Pages writes the icons to a temporary directory, registers resources and
// messages, fills the backpack state, adds the inventory plugin and spawns the form controls. It
// then runs a few frames, so loading and first drawing are over before timing starts. Counters
// taken after the loop show what was still on screen.
constexpr const char* ICON = "ICONS\\ITEM\\ONE.DDS";

// Supplies the slot icon and the three coin pictures, each a plain coloured square, so the pages
// load real image files.
yeln_fixture::TempGameDir icon_dir() {
    yeln_fixture::GameDirBuilder builder;
    builder.file("interface.bhl", ICON, yeln_fixture::RgbaCanvas(40, 40, {200, 40, 40, 255}).dds());
    for (const char* coin : {"gcGold01.dds", "gcGold02.dds", "gcGold03.dds"})
        builder.file("interface.bhl", std::string("INTERFACE\\GCGENERAL\\") + coin,
                     yeln_fixture::RgbaCanvas(16, 16, {230, 190, 60, 255}).dds());
    return builder.build();
}

// The root is given twice: DfmControlOwner ties the control to its form, and ChildOf places it
// under the root in the entity tree.
void add_control(engine::World& w, engine::Entity root, widget::DfmControl control) {
    w.spawn(std::move(control), widget::DfmControlOwner{root}, engine::Node{}, engine::ComputedNode{},
            engine::UiGlobalTransform{}, engine::ChildOf{root});
}

struct Pages {
    // Declared before app, so it is built first and destroyed last; the directory object outlives
    // the app that reads from it.
    yeln_fixture::TempGameDir dir = icon_dir();
    engine::App app;

    Pages() {
        app.add_plugins(engine::InputPlugin{});
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache>();
        app.init_resource<lifecycle::DfmFormRegistry>();
        app.init_resource<dfm_loader::DfmFormRequests>();
        app.init_resource<yeln_dfm_client::controller::dialog::DfmDialogState>();
        app.add_message<yeln_net_client::SendWorldMessage>();
        app.add_message<yeln_net_client::WorldDisconnected>();
        app.add_message<lifecycle::DfmFormToggled>();
        app.init_state<client_state::ClientState>();
        auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "bench");
        // The catalog is moved into shared ownership, so the resource keeps it alive once this
        // constructor returns.
        app.insert_resource(scene_state::DurizIrirCatalog{
            dir.path(), std::make_shared<const yeln_archive::catalog::LpqCatalog>(std::move(*catalog))});
        yeln_dfm_client::form::DfmSharedResources shared;
        shared.bundle.sections["UIGENERAL"][38] = "Crown";
        app.insert_resource(std::move(shared));
        DfmBackpackState backpack;
        // Both amounts are non-zero, giving the money panels something to show.
        backpack.crowns = 1'234'567;
        backpack.soul_crowns = 89;
        for (std::uint32_t slot = 0; slot < 120; ++slot) {
            DfmBackpackItem item;
            item.instance_id = "item-" + std::to_string(slot);
            // All 120 items point at the same picture, so the load is in the number of slots and
            // not in the number of files.
            item.icon_path = ICON;
            // Every third slot holds the other kind, which makes 40 of the 120.
            item.item_kind = slot % 3 == 0 ? "charged_restorative" : "consumable";
            // Slots divisible by four hold a single item; the rest hold a four-digit stack, such
            // as 1,005 in slot 5. This mixes single items with stacks.
            item.quantity = slot % 4 == 0 ? 1 : 1'000 + slot;
            backpack.items[slot] = std::move(item);
        }
        app.insert_resource(std::move(backpack));
        // Added after the resources, messages and backpack state above, so all of them exist when
        // the plugin sets itself up.
        app.add_plugins(inventory::plugin);

        auto& w = app.world();
        for (const char* form : {"FORMBACKPACK.DFM", "FORMBACKPACKEX.DFM", "FORMBACKPACKEX2.DFM"}) {
            const engine::Entity root = w.spawn(lifecycle::DfmFormRoot{.form_name = form}, engine::Node{});
            // Tags restart at 0 on each form while the state's slots run from 0 to 119, so three
            // forms of 40 controls match the number of filled slots.
            for (std::uint32_t tag = 0; tag < 40; ++tag)
                add_control(w, root, widget::DfmControl{.class_name = "GUIPANEL", .name = "Slot", .component_id = 102, .tag = tag});
            // The money panels go on the first form alone. Wrapping the name in a string_view
            // compares the text; two plain char pointers would compare addresses.
            if (std::string_view(form) == "FORMBACKPACK.DFM")
                for (const char* panel : {"PanelMoney", "PanelElfMoney", "PanelCrystal", "PanelArmyMoney"})
                    add_control(w, root, widget::DfmControl{.class_name = "GUIPANEL", .name = panel});
        }
        // The first frames load the icons and draw everything once.
        for (int i = 0; i < 3; ++i) app.update();
    }
};

void BM_QuietBackpackFrame(benchmark::State& state) {
    Pages pages;
    for (auto _ : state) pages.app.update();
    state.SetLabel("3 pages, 120 filled slots, nothing changing");
    // What the quiet frames kept on screen: every slot's icon and the two shown money rows.
    auto& w = pages.app.world();
    // Counted after the loop, so the queries are not timed. The counts guard against a frame that
    // looks cheap only because nothing was drawn.
    double icons = 0, rows = 0;
    for ([[maybe_unused]] const auto& icon : engine::query<const dfm_backpack_ui::DfmBackpackItemIcon&>(w)) ++icons;
    for ([[maybe_unused]] const engine::Entity row :
         engine::query<engine::Entity, engine::With<dfm_backpack_currency::DfmBackpackCurrencyRow>>(w))
        ++rows;
    state.counters["icons"] = icons;
    state.counters["money_rows"] = rows;
}
BENCHMARK(BM_QuietBackpackFrame)->Unit(benchmark::kMicrosecond);

// The same app without the backpack's plugin: what a frame costs anyway.
void BM_EmptyFrame(benchmark::State& state) {
    engine::App app;
    app.add_plugins(engine::InputPlugin{});
    // One frame before timing, so first-run work is left out here as well.
    app.update();
    for (auto _ : state) app.update();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
