// A steady frame of the skill screens on an optimised build: the skill tree
// of a class with twenty skills up to date, seven compact rows of ten slots
// laid out and watched by the drag and drop, a tooltip open over the first
// slot (its lines are built every frame) and the windows' docking, when
// nothing changes (bound 0.2 ms a frame).

#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/window/window.hpp"
#include "skills/dfm_hotkey_rows.hpp"
#include "skills/skills_plugin.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_net_client/plugin.hpp"

namespace {

namespace lifecycle = yeln_dfm_client::form::lifecycle;
namespace widget = yeln_dfm_client::widget;

// Builds a world with the skills plugin and hand-made forms, but without a window backend or
// renderer. The resources, messages and skill data go in before the plugin, the forms after it,
// and two updates then settle the whole before a benchmark uses it.
struct SkillScreens {
    engine::App app;
    SkillScreens() {
        auto& w = app.world();
        w.init_resource<engine::Time<>>();
        w.init_resource<engine::Assets<engine::Image>>();
        w.init_resource<engine::ButtonInput<engine::MouseButton>>();
        w.init_resource<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache>();
        w.init_resource<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>();
        w.init_resource<yeln_dfm_client::controller::skill::DfmSkillState>();
        w.init_resource<yeln_dfm_client::controller::hotkey::DfmHotkeyState>();
        app.add_message<lifecycle::DfmControlActivated>();
        app.add_message<yeln_net_client::SendWorldMessage>();
        // A bare window entity marked as primary stands in the world; no window plugin opens a
        // real one.
        w.spawn(engine::Window{}, engine::PrimaryWindow{});
        yeln_dfm_client::skill_data::DfmSkillDataBundle data;
        auto& profile = *w.get_resource_mut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile>();
        profile.class_id = 1;
        profile.level = 40;
        for (std::uint32_t i = 0; i < 20; ++i) {
            const std::uint32_t id = 101 + i;
            // The skills form a grid of four columns and five rows: i = 7 gets id 108 at x = 20 +
            // 50 * 3 = 170 and y = 60 + 100 * 1 = 160. The last one, at 170, 460, still starts
            // inside the 219 by 650 panel made below.
            data.class_layouts[1].push_back({id, 20 + 50 * (i % 4), 60 + 100 * (i / 4)});
            yeln_dfm_client::skill_data::SkillDefinition d;
            d.skill_id = id;
            d.class_id = 1;
            d.level_max = 5;
            data.definitions[id] = d;
            // Every second skill is learned at level 1, that is the ten odd ids 101 to 119, so the
            // tree holds both learned and unlearned entries.
            if (i % 2 == 0) w.get_resource_mut<yeln_dfm_client::controller::skill::DfmSkillState>()->learned_levels[id] = 1;
        }
        // The bundle is moved away here, so every layout and definition must be in it by now.
        w.insert_resource(std::move(data));
        app.add_plugins(yeln_client::skills::plugin);

        const engine::Entity skill_root = w.spawn(lifecycle::DfmFormRoot{"FORMSK2.DFM", "FORMSK2", true},
                                                  engine::Node{.width = engine::px(250), .height = engine::px(745)});
        w.spawn(widget::DfmControl{"GUIPANEL", "PanelSKTree", std::nullopt, std::nullopt, true, true},
                engine::Node{.width = engine::px(219), .height = engine::px(650)}, engine::ChildOf{skill_root});
        // The rows as the row copies leave them: already in step with the hotkey state.
        const engine::Entity bar = w.spawn(lifecycle::DfmFormRoot{"FORMNEWHOTKEY.DFM", "FORMNEWHOTKEY", false},
                                           engine::Node{}, yeln_client::dfm_hotkey_ui::DfmCompactHotkeyUiSynced{7, 0, 1});
        auto& hotkeys = *w.get_resource_mut<yeln_dfm_client::controller::hotkey::DfmHotkeyState>();
        hotkeys.skill_pool();
        // This has to agree with the 7 in the synced marker on the bar and with the loop below;
        // otherwise the rows would no longer count as in step with the hotkey state.
        hotkeys.compact_rows = 7;
        for (std::uint32_t row = 0; row < 7; ++row) {
            const engine::Entity r = w.spawn(yeln_dfm_client::controller::hotkey::DfmCompactHotkeyRow{row},
                                             engine::Node{}, engine::ChildOf{bar});
            // Row 0 is the form's own panel, while rows 1 to 6 carry the clone marker instead of a
            // control.
            if (row == 0) {
                w.insert(r, widget::DfmControl{"GUIPANEL", "PanelHK1", std::nullopt, std::nullopt, true, true});
            } else {
                w.insert(r, yeln_dfm_client::controller::hotkey::DfmCompactHotkeyRowClone{});
            }
            for (std::uint32_t slot = 0; slot < 10; ++slot) {
                // Slots are numbered through all rows and the twenty skills repeat: row 2, slot 3
                // is index 23 and holds 101 + 23 % 20 = 104. So every slot refers to a skill
                // defined above.
                hotkeys.slots[row * 10 + slot] = 101 + (row * 10 + slot) % 20;
                // The hover is set by hand, as no pointer input is fed in. The first slot holds
                // skill 101, one of the learned ones.
                const bool hovered = row == 0 && slot == 0;
                // A slot has two links: its owner is the form's bar, while its parent in the node
                // tree is the row.
                w.spawn(widget::DfmControl{"GUIBUTTON", "Slot", 20u, slot, true, true}, widget::DfmControlOwner{bar},
                        hovered ? engine::Interaction::Hovered : engine::Interaction::None, engine::Node{},
                        engine::ComputedNode{}, engine::UiGlobalTransform{}, engine::ChildOf{r});
            }
        }
        // The first frames do the one-time work of building the screens; running them here keeps
        // it out of the measurement.
        app.update();
        app.update();
    }
};

// The loop changes no input, data or clock between updates, so it measures the cost of frames with
// nothing new.
void BM_SteadySkillScreensFrame(benchmark::State& state) {
    SkillScreens s;
    for (auto _ : state) s.app.update();
}
BENCHMARK(BM_SteadySkillScreensFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
