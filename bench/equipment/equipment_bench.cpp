// A frame of the open equipment window: about 300 controls of
// "FORMEQUIP.DFM" (slot panels, page panels and buttons, the property
// tables, title buttons, the outfit controls), a worn item in every slot, a
// cosmetic in every cosmetic slot and the state unchanged. The window's chain
// of eight systems refills every caption from the state each frame, so this
// is its steady cost. Bound on an optimised build: 0.5 ms per frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/game_dir.hpp>

#include "core/client_state.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/input/input.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "forms/dfm_loader.hpp"
#include "inventory/dfm_equip_slots.hpp"
#include "inventory/dfm_equip_ui.hpp"
#include "inventory/plugin.hpp"
#include "yeln_archive/catalog.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/controller/equipment.hpp"
#include "yeln_net_client/events.hpp"
#include "yeln_net_client/plugin.hpp"

namespace {

using namespace yeln_client;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
namespace widget = yeln_dfm_client::widget;

// The archive entry and the icon paths in both worn states use this one constant; they must agree
// for the icon to be found.
constexpr const char* ICON = "ICONS\\ITEM\\ONE.DDS";

yeln_fixture::TempGameDir icon_dir() {
    yeln_fixture::GameDirBuilder builder;
    builder.file("interface.bhl", ICON, yeln_fixture::RgbaCanvas(40, 40, {200, 40, 40, 255}).dds());
    return builder.build();
}

// A headless app holding the open form. The constructor sets up resources, messages and state,
// adds the inventory plugin, builds the control tree and runs the first frames, so a finished
// Window is ready for timing.
struct Window {
    // Declared before the app, so it is destroyed after it: the catalog in the app was loaded from
    // this directory.
    yeln_fixture::TempGameDir dir = icon_dir();
    engine::App app;
    std::size_t controls = 0;

    // Spawns one control and counts it. The parent gives its place in the tree, while the owner is
    // the form's root even for nested controls. The label marker is added only on request; button
    // and combo box markers are inserted by the caller.
    engine::Entity add(engine::Entity parent, engine::Entity root, widget::DfmControl control, bool label = false) {
        ++controls;
        auto e = app.world().spawn(std::move(control), widget::DfmControlOwner{root}, engine::Node{},
                                   engine::ComputedNode{}, engine::UiGlobalTransform{}, engine::ChildOf{parent});
        if (label) app.world().insert(e, widget::DfmLabel{});
        return e;
    }

    Window() {
        app.add_plugins(engine::InputPlugin{});
        app.insert_resource(engine::Time<>{});
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache>();
        app.init_resource<lifecycle::DfmFormRegistry>();
        app.init_resource<dfm_loader::DfmFormRequests>();
        app.init_resource<yeln_dfm_client::controller::dialog::DfmDialogState>();
        app.init_resource<yeln_dfm_client::controller::dialog::DfmBackpackState>();
        app.init_resource<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>();
        app.init_resource<yeln_dfm_client::controller::equipment::DfmEquipState>();
        app.add_message<yeln_net_client::SendWorldMessage>();
        app.add_message<yeln_net_client::WorldDisconnected>();
        app.add_message<lifecycle::DfmFormToggled>();
        app.add_message<lifecycle::DfmControlActivated>();
        app.init_state<client_state::ClientState>();
        auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "bench");
        app.insert_resource(scene_state::DurizIrirCatalog{
            dir.path(), std::make_shared<const yeln_archive::catalog::LpqCatalog>(std::move(*catalog))});
        yeln_dfm_client::form::DfmSharedResources shared;
        // Fill the bundle before the next statement moves it into the app.
        shared.bundle.sections["uiequip"][358] = "Lv. %d";
        app.insert_resource(std::move(shared));
        app.add_plugins(inventory::plugin);

        auto& w = app.world();
        // The root is spawned directly, not through add, so it is not in the count of controls.
        const engine::Entity root = w.spawn(lifecycle::DfmFormRoot{.form_name = "FORMEQUIP.DFM"}, engine::Node{});
        dfm_equip_ui::EquippedItemsState worn;
        // Each slot gets a panel and a worn item. The state is keyed by slot key, so a repeated
        // key would replace the earlier item.
        for (const auto& slot : dfm_equip_ui::ITEM_SLOT_PANELS) {
            add(root, root, widget::DfmControl{.class_name = "GUIPANEL", .name = std::string(slot.panel)});
            yeln_protocol::items::EquippedItemDto item;
            item.instance_id = std::string(slot.slot_key) + "-item";
            item.slot_key = std::string(slot.slot_key);
            item.icon_path = ICON;
            worn.items[item.slot_key] = item;
        }
        dfm_equip_ui::EquippedCosmeticsState cosmetics;
        for (const auto& slot : dfm_equip_ui::COSMETIC_SLOT_PANELS) {
            // These two names get no panel here, but their cosmetics still go into the state
            // below.
            if (slot.panel != "PanelHandR" && slot.panel != "PanelGlove")
                add(root, root, widget::DfmControl{.class_name = "GUIPANEL", .name = std::string(slot.panel)});
            yeln_protocol::items::CosmeticEquipmentDto c;
            // The suffix keeps this id distinct from that of a worn item with the same slot key.
            c.instance_id = std::string(slot.slot_key) + "-cosmetic";
            c.slot_key = std::string(slot.slot_key);
            c.icon_path = ICON;
            cosmetics.items[c.slot_key] = c;
        }
        app.insert_resource(std::move(worn));
        app.insert_resource(std::move(cosmetics));
        // All twelve get the label class and marker, including those named as buttons or panels.
        for (const char* name : {"LabelName", "LabelClazz", "LabelLevel", "LabelTitleNow", "ButtonEquip", "ButtonProp",
                                 "ButtonCall", "ButtonEQSuit", "ButtonDelTitle", "EQSuitEditHotkeyPanel",
                                 "EQSuitEditIconPanel", "PanelPhoto"})
            add(root, root, widget::DfmControl{.class_name = "GUILABEL", .name = name}, true);
        const engine::Entity combo =
            add(root, root, widget::DfmControl{.class_name = "GUICOMBOBOX", .name = "EQSuitEditComboBox"});
        w.insert(combo, widget::DfmComboBox{});
        // The button and body panel of a page share its number as their tag; component ids 20 and
        // 30 tell the two apart.
        for (std::uint32_t page = 0; page < 4; ++page) {
            const engine::Entity button = add(
                root, root, widget::DfmControl{.class_name = "GUIBUTTON", .name = "Page", .component_id = 20, .tag = page});
            w.insert(button, widget::DfmButton{});
            const engine::Entity panel = add(
                root, root, widget::DfmControl{.class_name = "GUIPANEL", .name = "Body", .component_id = 30, .tag = page});
            // Each page holds its share of the property tables, nested one level down.
            const std::uint32_t components[][2] = {{1110, 1111}, {1210, 1211}, {1310, 1311}, {1410, 1411},
                                                   {510, 511},   {1510, 1511}};
            // Each first id leaves remainder 2 when divided by 4, so page 0 takes tags 2, 6 and
            // 10, and page 2 takes 0, 4 and 8. That is three rows from each of six tables, or 36
            // labels per page and 144 in all.
            for (const auto& pair : components)
                for (std::uint32_t tag = 0; tag < 12; ++tag)
                    if ((pair[0] + tag) % 4 == page) {
                        // The first id of the pair marks the L label and the second the V label;
                        // both carry the same tag, which ties the row together. They hang under
                        // the page panel but are owned by the root.
                        add(panel, root, widget::DfmControl{.class_name = "GUILABEL", .name = "L", .component_id = pair[0], .tag = tag}, true);
                        add(panel, root, widget::DfmControl{.class_name = "GUILABEL", .name = "V", .component_id = pair[1], .tag = tag}, true);
                    }
            // The same remainder rule spreads six buttons unevenly: page 0 gets tag 4, page 1 gets
            // 1 and 5, page 2 gets 2 and 6, and page 3 gets 3.
            for (std::uint32_t tag = 1; tag <= 6; ++tag)
                if (tag % 4 == page)
                    add(panel, root, widget::DfmControl{.class_name = "GUIBUTTON", .name = "Plus", .component_id = 1212, .tag = tag});
        }
        for (int i = 0; i < 3; ++i) {
            const engine::Entity b = add(root, root, widget::DfmControl{.class_name = "GUIBUTTON", .name = "ButtonTitle" + std::to_string(i)});
            w.insert(b, widget::DfmButton{});
        }
        for (int i = 0; i < 13; ++i) {
            const engine::Entity b = add(root, root, widget::DfmControl{.class_name = "GUIBUTTON", .name = "ButtonTitlePage" + std::to_string(i)});
            w.insert(b, widget::DfmButton{});
        }
        for (std::uint32_t i = 0; i < 4; ++i)
            add(root, root, widget::DfmControl{.class_name = "GUILABEL", .name = "Heading", .component_id = 50, .tag = i}, true);
        // 28 panels, which brings the controls outside the two slot loops to 219. The filler below
        // makes up the rest, so changing a group here shifts the share of filler, not the total,
        // while the sum stays under 300.
        for (std::uint32_t tag = 101; tag <= 128; ++tag)
            add(root, root, widget::DfmControl{.class_name = "GUIPANEL", .name = "Slot", .component_id = 100, .tag = tag});
        // Filler: decorations and frames the real form carries, up to about 300 controls.
        while (controls < 300) add(root, root, widget::DfmControl{.class_name = "GUIPANEL", .name = "Deco"});
        // The first frames load the icons and write every caption once.
        for (int i = 0; i < 3; ++i) app.update();
    }
};

// Building the window, with its three warm-up frames, happens before the timed loop, so only
// steady frames are measured.
void BM_OpenEquipmentWindowFrame(benchmark::State& state) {
    Window window;
    for (auto _ : state) window.app.update();
    state.SetLabel("FORMEQUIP.DFM open, every slot filled, nothing changing");
    double icons = 0;
    // Counted after timing and reported beside the controls, so a run in which the icons did not
    // appear can be told from a full one.
    for ([[maybe_unused]] const auto& icon : engine::query<const dfm_equip_ui::DfmEquippedItemIcon&>(window.app.world()))
        ++icons;
    state.counters["controls"] = static_cast<double>(window.controls);
    state.counters["item_icons"] = icons;
}
BENCHMARK(BM_OpenEquipmentWindowFrame)->Unit(benchmark::kMicrosecond);

// The same app with the window closed: what the rest of the frame costs.
void BM_ClosedEquipmentWindowFrame(benchmark::State& state) {
    // Starts from the same full window and removes the form, leaving the plugin, resources and
    // worn state in place. Subtracting this time from the open window's gives roughly the cost of
    // the form itself.
    Window window;
    // Roots are collected first because despawning inside the query loop would change the storage
    // being iterated.
    std::vector<engine::Entity> roots;
    for (auto [e, root] : engine::query<engine::Entity, const lifecycle::DfmFormRoot&>(window.app.world()))
        roots.push_back(e);
    for (const engine::Entity e : roots) window.app.world().despawn(e);
    // One untimed frame lets the systems react to the removal before measuring starts.
    window.app.update();
    for (auto _ : state) window.app.update();
}
BENCHMARK(BM_ClosedEquipmentWindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
