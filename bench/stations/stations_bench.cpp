// The crafting and forging windows open side by side. A quiet frame, with a
// recipe chosen, materials listed and an item in the forge and nothing
// changing, must stay under 0.2 ms on an optimised build; a rebuild of the
// crafting detail panel for 6 requirements with 20 matching stacks each
// (120 material rows with their plus and minus buttons) under 3 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/game_dir.hpp>

#include "core/client_state.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/input/input.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "forms/dfm_loader.hpp"
#include "inventory/dfm_crafting_ui.hpp"
#include "inventory/dfm_forging_window.hpp"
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

// Used both as a file in the skin directory and as the items' icon_path, so the two stay in step.
constexpr const char* ICON = "ICONS\\ITEM\\ONE.DDS";
// Their product is the 120 material stacks put in the backpack. The label of the rebuild benchmark
// spells these numbers out as text and has to be changed with them.
constexpr std::uint32_t REQUIREMENTS = 6, STACKS = 20;

// Writes the pictures used by the two windows into a temporary game directory. The returned object
// owns that directory, so it has to be kept for as long as the files are needed.
yeln_fixture::TempGameDir skin_dir() {
    yeln_fixture::GameDirBuilder builder;
    // The pictures share one plain colour. Only the path and the size differ between them.
    const auto add = [&](std::string path, std::uint32_t w, std::uint32_t h) {
        builder.file("interface.bhl", path, yeln_fixture::RgbaCanvas(w, h, {200, 140, 40, 255}).dds());
    };
    add(ICON, 40, 40);
    for (const char* coin : {"gcGold01.dds", "gcGold02.dds", "gcGold03.dds"})
        add(std::string("INTERFACE\\GCGENERAL\\") + coin, 16, 16);
    add("INTERFACE\\GCGENERAL\\GCLVUP.DDS", 16, 48);
    add("INTERFACE\\GCGENERAL\\GCLVDOWN.DDS", 16, 48);
    add("INTERFACE\\GCGENERAL\\GCFORMBTN01.DDS", 138, 32);
    for (const char* frame : {"701", "201", "401", "501"})
        add(std::string("INTERFACE\\GCGENERAL\\RESEFF_") + frame + ".DDS", 40, 40);
    add("ICONS\\EQUIP\\01AA01.DDS", 40, 40);
    add("INTERFACE\\GCGENERAL\\GCTIPGEM002.DDS", 18, 18);
    return builder.build();
}

// Spawns one control under a form root. The root is recorded twice, as the owner of the control
// and as its parent in the entity tree. The id and tag are optional: the crafting controls below
// carry both, the forge controls neither.
engine::Entity add_control(engine::World& w, engine::Entity root, std::string name, std::optional<std::uint32_t> id,
                           std::optional<std::uint32_t> tag) {
    return w
        .spawn(widget::DfmControl{.class_name = "GUIPANEL", .name = std::move(name), .component_id = id, .tag = tag},
               widget::DfmControlOwner{root}, engine::Node{}, engine::ComputedNode{}, engine::UiGlobalTransform{},
               engine::ChildOf{root});
}

// A running app with both windows open and filled, shared by the two benchmarks. Members are
// destroyed in reverse order, so the app goes away before the directory its catalog was loaded
// from; keep dir declared first. The constructor also needs dir.path(), which the same order makes
// available.
struct Stations {
    yeln_fixture::TempGameDir dir = skin_dir();
    engine::App app;

    // Works in a fixed order: engine and form resources, the backpack, the inventory plugin, the
    // two hand-made forms, the station data, then a few frames to settle. Later steps look up
    // resources that earlier ones put in the world.
    Stations() {
        app.add_plugins(engine::InputPlugin{});
        app.init_resource<engine::Time<>>();
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache>();
        app.init_resource<lifecycle::DfmFormRegistry>();
        app.init_resource<dfm_loader::DfmFormRequests>();
        app.init_resource<yeln_dfm_client::controller::dialog::DfmDialogState>();
        app.add_message<lifecycle::DfmFormToggled>();
        app.add_message<lifecycle::DfmControlActivated>();
        app.init_state<client_state::ClientState>();
        auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "bench");
        // The catalog is moved into a shared pointer to const, so holders of the resource can
        // share it but not change it.
        app.insert_resource(scene_state::DurizIrirCatalog{
            dir.path(), std::make_shared<const yeln_archive::catalog::LpqCatalog>(std::move(*catalog))});
        app.insert_resource(yeln_dfm_client::form::DfmSharedResources{});
        DfmBackpackState backpack;
        backpack.soul_crowns = 5'000'000;
        std::uint32_t slot = 0;
        // slot keeps counting across both loops, giving the stacks slots 0 to 119 with no gaps.
        for (std::uint32_t r = 0; r < REQUIREMENTS; ++r)
            for (std::uint32_t s = 0; s < STACKS; ++s, ++slot) {
                DfmBackpackItem item;
                item.instance_id = "stack-" + std::to_string(slot);
                // The name carries the requirement number and a level that cycles from 1 to 5.
                // With r = 2 and s = 7 the slot is 47 and the name "Material2 Lv. 3". Each level
                // turns up in four of the 20 stacks.
                item.display_name = "Material" + std::to_string(r) + " Lv. " + std::to_string(s % 5 + 1);
                item.icon_path = ICON;
                item.item_kind = "material";
                item.quantity = 10;
                backpack.items[slot] = std::move(item);
            }
        // slot is 120 after the loops, so the blade goes there and the shards into 121, clear of
        // the material stacks.
        DfmBackpackItem blade;
        blade.instance_id = "blade";
        blade.icon_path = ICON;
        blade.equipment.emplace();
        blade.equipment->star_level = 4;
        blade.equipment->required_level = 30;
        backpack.items[slot] = blade;
        DfmBackpackItem shards;
        shards.instance_id = "shards";
        shards.template_id = "forge_mithril_shard";
        // Enough to cover the 4 shards chosen in the forging state further down.
        shards.quantity = 40;
        backpack.items[slot + 1] = shards;
        // The backpack is moved from here and must not be read afterwards; use the resource
        // instead.
        app.insert_resource(std::move(backpack));
        // The crafting and forging UI states fetched below are not inserted by this constructor,
        // so the plugin has to be added before they are dereferenced.
        app.add_plugins(inventory::plugin);

        auto& w = app.world();
        auto& registry = *w.get_resource_mut<lifecycle::DfmFormRegistry>();
        // The forms are spawned and registered by hand instead of being loaded from form files.
        // The registry key has to equal the form_name of the root.
        const engine::Entity making = w.spawn(lifecycle::DfmFormRoot{.form_name = "FORMEQUIPMAKE.DFM"}, engine::Node{});
        registry.instances["FORMEQUIPMAKE.DFM"] = making;
        // The two lists share id 30 and differ in tag, 0 against 2, so the id alone does not
        // identify a control.
        add_control(w, making, "ListRecipes", 30, 0);
        add_control(w, making, "ListMaterials", 30, 2);
        add_control(w, making, "Summary", 300, 0);
        add_control(w, making, "Fee", 350, 0);
        add_control(w, making, "Result", 101, 0);
        add_control(w, making, "Make", 40, 0);
        // Four groups whose members repeat the same name and id. The tag, 0 to 3, is what tells
        // them apart.
        for (std::uint32_t i = 0; i < 4; ++i) {
            add_control(w, making, "Section", 100, i);
            add_control(w, making, "Column", 450, i);
            add_control(w, making, "Preview", 150, i);
            add_control(w, making, "Odds", 200, i);
        }
        const engine::Entity forge = w.spawn(lifecycle::DfmFormRoot{.form_name = "FORMFORGE.DFM"}, engine::Node{});
        registry.instances["FORMFORGE.DFM"] = forge;
        // These have neither id nor tag, which leaves the name as the only way to find them. A
        // changed spelling would lose the control.
        for (const char* name : {"PanelItem", "Label_0", "Label_1", "Label_2", "Label_3", "Label_4", "BtnBaseValue",
                                 "LayoutStar", "BtnDoIt"})
            add_control(w, forge, name, std::nullopt, std::nullopt);

        yeln_protocol::crafting::CraftingStationOpenedEvent station;
        station.npc_placement_id = "smith";
        yeln_protocol::crafting::CraftingRecipeDto recipe;
        recipe.recipe_id = "W0101";
        recipe.display_name = "Bench Blade";
        recipe.fee_soul_crowns = 1500;
        recipe.crafting_enabled = true;
        // The names "Material0" to "Material5" are the same text that begins the backpack display
        // names, which is how 20 stacks come to match each requirement. Each asks for 2, and only
        // the first has its last field set to true.
        for (std::uint32_t r = 0; r < REQUIREMENTS; ++r) recipe.materials.push_back({"Material" + std::to_string(r), 2, r == 0});
        // Thirty identical entries, sharing one recipe id, fill the recipe list. Only the first is
        // selected, so the list length does not change the number of material rows.
        for (int i = 0; i < 30; ++i) station.recipes.push_back(recipe);
        auto& crafting = *w.get_resource_mut<dfm_crafting_ui::CraftingUiState>();
        crafting.station = station;
        crafting.selected_recipe = 0;
        auto& forging = *w.get_resource_mut<dfm_forging_ui::ForgingUiState>();
        forging.station = yeln_protocol::forging::EquipmentForgeStationOpenedEvent{.npc_placement_id = "forge"};
        // Has to equal the instance_id of the blade in the backpack.
        forging.selected_instance_id = "blade";
        forging.mithril_shards = 4;
        // The first frames load the skins and draw both windows once.
        for (int i = 0; i < 3; ++i) app.update();
    }
    // Counts the row entities by walking a query. With the stacks above the expected result is 6 *
    // 20 = 120; zero would show that the detail panel was never built and that the timing means
    // little.
    std::size_t material_rows() {
        std::size_t n = 0;
        for ([[maybe_unused]] const engine::Entity e :
             engine::query<engine::Entity, engine::With<dfm_crafting_ui::CraftingMaterialRow>>(app.world()))
            ++n;
        return n;
    }
};

// The fixture is built, and its first frames run, before the timed loop, so only settled frames
// are measured.
void BM_QuietStationsFrame(benchmark::State& state) {
    Stations s;
    for (auto _ : state) s.app.update();
    state.SetLabel("crafting and forging windows open, nothing changing");
    state.counters["material_rows"] = static_cast<double>(s.material_rows());
}
// In this unit the 0.2 ms limit reads as 200.
BENCHMARK(BM_QuietStationsFrame)->Unit(benchmark::kMicrosecond);

void BM_CraftingDetailRebuild(benchmark::State& state) {
    Stations s;
    for (auto _ : state) {
        // Forgetting what the panel was last drawn for makes the next update build it again.
        // Without the reset, each pass would time a quiet frame.
        s.app.world().get_resource_mut<dfm_crafting_ui::CraftingUiState>()->detail_rendered_for.reset();
        s.app.update();
    }
    state.SetLabel("6 requirements x 20 matching stacks");
    // Counted after the last rebuild, so a figure above 120 would point to old rows being left
    // behind.
    state.counters["material_rows"] = static_cast<double>(s.material_rows());
}
// The 3 ms limit reads as 3000 here.
BENCHMARK(BM_CraftingDetailRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
