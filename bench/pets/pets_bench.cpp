// The pet window open on its ride page, per frame: the window's sync over a
// form of sixty controls with a roster of four, the ride, rename and colour
// systems and the mount preview's choice (no archives, so no model is
// built). Bound on an optimised build: 0.3 ms a frame.

#include <benchmark/benchmark.h>

#include <string>

#include "core/party_ui_state.hpp"
#include "engine/app/app.hpp"
#include "maps_pvp/dfm_pet_ui.hpp"
#include "maps_pvp/mount_chroma.hpp"
#include "maps_pvp/mount_preview.hpp"
#include "maps_pvp/mount_rename.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"
#include "yeln_dfm_client/focus.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::dfm_pet_ui;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
namespace widget = yeln_dfm_client::widget;

// The owner is the form's root, while the parent may be a page inside it. Every control is named
// "c", so only the component id and tag distinguish one from another.
engine::Entity spawn_control(engine::World& w, engine::Entity root, engine::Entity parent, const char* klass,
                             std::uint32_t id, std::uint32_t tag) {
    const auto e = w.spawn(widget::DfmControl{.class_name = klass, .name = "c", .component_id = id, .tag = tag},
                           widget::DfmControlOwner{root}, engine::Node{}, engine::BackgroundColor{});
    // The string_view makes this a comparison of characters; comparing klass with the literal
    // directly would compare pointers. Only buttons get the extra component here, so other classes
    // need theirs added by the caller.
    if (std::string_view(klass) == "GUIBUTTON") w.insert(e, widget::DfmButton{});
    w.set_parent(e, parent);
    return e;
}

// The constructor fills the pet state, registers what the systems read, spawns the form with its
// three pages and runs three frames. The state is never changed afterwards, so the measured frames
// repeat the sync over an unchanged roster.
struct PetFrame {
    engine::App app;
    PetFrame() {
        auto& w = app.world();
        DfmPetState pets;
        // Four mounts with health of 0, 25, 50 and 75 percent, so an empty bar is among them and a
        // full one is not.
        for (int i = 0; i < 4; ++i) {
            DfmPetMountEntry m;
            m.instance_id = "mount-" + std::to_string(i);
            m.name = "Horse " + std::to_string(i);
            // The base and current stems are set alike, here and for the texture below, so each
            // mount wears its own body and skin.
            m.body_stem = m.current_body_stem = "MOUNT_HORSE01";
            m.body_texture_stem = m.current_body_texture_stem = "MOUNT_HORSE0100";
            m.hp_percent = 25 * static_cast<std::uint32_t>(i);
            pets.mounts.push_back(std::move(m));
        }
        // The page is chosen before the state is moved into the app, so the first frame already
        // syncs the ride page.
        pets.tab = RIDE_PAGE;
        app.insert_resource(std::move(pets));
        yeln_dfm_client::form::DfmSharedResources shared;
        // The section name matches the form name given to the root below. This is the one caption
        // the fixture supplies.
        shared.bundle.sections["FORMPET"][42] = "Ride";
        app.insert_resource(std::move(shared));
        app.init_resource<party_ui::PartyUiState>();
        app.init_resource<MountRenameDialogState>();
        app.init_resource<MountChromaCache>();
        app.init_resource<yeln_dfm_client::controller::dialog::DfmDialogState>();
        app.init_resource<yeln_dfm_client::focus::DfmFocusTarget>();
        app.insert_resource(engine::Time<>{});
        // The messages are registered but the fixture sends none, so the ride, rename and colour
        // systems find no click to act on.
        app.add_message<lifecycle::DfmControlActivated>();
        app.add_message<lifecycle::DfmFormClosed>();
        app.add_message<lifecycle::DfmFormToggled>();
        app.add_message<yeln_net_client::SendWorldMessage>();

        const auto root = w.spawn(lifecycle::DfmFormRoot{std::string(PET_FORM), "FORMPET", true}, engine::Node{});
        // The tab buttons hang from the root and not from a page, so hiding a page leaves them in
        // place.
        for (std::uint32_t tab = 1; tab <= 3; ++tab) spawn_control(w, root, root, "GUIBUTTON", BUTTONS, tab);
        std::array<engine::Entity, 3> pages{};
        // The page panels carry tags 0 to 2, equal to their index in the array. They are kept
        // because the controls below need them as parents.
        for (std::uint32_t page = 0; page < 3; ++page) pages[page] = spawn_control(w, root, root, "GUIPANEL", PAGES, page);
        // All buttons of the form share one component id, so their tags must not repeat across
        // pages: 1 to 3 are the tabs, 13 to 23 and 30 to 34 sit on the first page, and 40 to 49 on
        // the last.
        for (std::uint32_t tag : {13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 30u, 31u, 32u, 33u, 34u})
            spawn_control(w, root, pages[0], "GUIBUTTON", BUTTONS, tag);
        for (std::uint32_t tag = 70; tag <= 75; ++tag) spawn_control(w, root, pages[0], "GUILABEL", LABELS, tag);
        spawn_control(w, root, pages[1], "GUILABEL", LABELS, 120);
        for (std::uint32_t tag : {40u, 41u, 42u, 43u, 44u, 45u, 46u, 47u, 48u, 49u})
            spawn_control(w, root, pages[2], "GUIBUTTON", BUTTONS, tag);
        // Twenty labels, tagged 90 to 109. Like the buttons, labels share one id over the whole
        // form, so these ranges stay clear of 70 to 75 and 120.
        for (std::uint32_t tag = 90; tag <= 109; ++tag) spawn_control(w, root, pages[2], "GUILABEL", LABELS, tag);
        // A panel nested in the last page with the same id as the pages themselves; its tag of 4
        // keeps it apart from pages 0 to 2.
        spawn_control(w, root, pages[2], "GUIPANEL", PAGES, 4);
        const auto bar = spawn_control(w, root, pages[2], "GUIPROGRESSBAR", HP_BAR, 1);
        // The helper adds a component for buttons only, so the bar receives its own here.
        w.insert(bar, widget::DfmProgressBar{});
        // The fill is a plain child of the bar with no DfmControl, so it is spawned directly and
        // is not counted among the form's controls.
        const auto fill = w.spawn(widget::ProgressBarFill{}, engine::Node{}, engine::BackgroundColor{});
        w.set_parent(fill, bar);

        app.add_systems(engine::Update, tick_pet_ui, send_mount_ride_request, handle_mount_rename_dialog,
                        tick_mount_chroma_selector, send_mount_chroma_request, tick_mount_preview);
        // The captions' first writes are behind the measured frames.
        for (int i = 0; i < 3; ++i) app.update();
    }
};

void BM_PetWindowOpenFrame(benchmark::State& state) {
    // Building the form and its first three frames happen here, outside the timed loop.
    PetFrame f;
    for (auto _ : state)
        if (!f.app.update()) state.SkipWithError("frame failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PetWindowOpenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
