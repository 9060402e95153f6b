/*
 * Builds a client app around small invented forms and plain coloured images, so the real inventory
 * plugin can run in a test. The free functions make form layouts, pictures and backpack items;
 * StationApp registers the layouts and pictures, adds the plugin and starts the app. A test then
 * edits the backpack or queues a server payload, runs a frame, and reads the result from plugin
 * state, captions, entities or recorded messages. Edits and queued payloads take effect only when
 * a frame runs, so reading before it shows the old state.
 */
#pragma once
// A headless app for the NPC stations: the backpack's stand-in pages plus
// small stand-ins of the category form, the equipment-making form and the
// forge, the skins they draw with, and helpers that play the server's
// station events and read what the screens wrote.

#include <optional>
#include <string>
#include <vector>

#include <yeln_fixture/canvas.hpp>

#include "../forms/screen_test_kit.hpp"
#include "backpack_fixture.hpp"
#include "core/dfm_system_message.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/time/time.hpp"
#include "inventory/dfm_crafting_ui.hpp"
#include "inventory/dfm_forging_window.hpp"
#include "inventory/plugin.hpp"
#include "yeln_net_client/plugin.hpp"

namespace station_fixture {

using backpack_fixture::placed;
using screen_test_kit::DfmObject;
using yeln_dfm_client::controller::dialog::DfmBackpackItem;
using yeln_dfm_client::controller::dialog::DfmBackpackState;
namespace s2c = yeln_protocol::server_to_client;
namespace c2s = yeln_protocol::client_to_server;

// Sets both numbers a control can be looked up by. Controls may share a ComponentId as long as
// their Tag differs, as the two list panels with id 30 and tags 0 and 2 do.
inline DfmObject tagged(std::string name, std::string cls, int id, int tag, int left, int top, int width, int height) {
    return placed(std::move(name), std::move(cls), left, top, width, height).num("ComponentId", id).num("Tag", tag);
}

inline DfmObject category_form() {
    return placed("FormMultiUse", "TFORM", 700, 20, 360, 300)
        .child(placed("LabelTitle", "GUILABEL", 10, 4, 300, 20))
        .child(placed("LayoutMsg", "GUIPANEL", 10, 30, 342, 260));
}

inline DfmObject equipment_making_form() {
    DfmObject f = placed("FormEquipMake", "TFORM", 20, 330, 1000, 380);
    // child() adds to the form it is called on and returns it for chaining. The loops below depend
    // on that, since they drop the returned value.
    f.child(tagged("ListRecipes", "GUIPANEL", 30, 0, 10, 30, 200, 200))
        .child(tagged("ListMaterials", "GUIPANEL", 30, 2, 220, 30, 480, 150))
        .child(tagged("Summary", "GUILABEL", 300, 0, 220, 190, 200, 40))
        .child(tagged("Fee", "GUILABEL", 350, 0, 220, 240, 200, 20))
        .child(tagged("ResultArea", "GUIPANEL", 101, 0, 720, 30, 200, 60))
        .child(tagged("Lottery", "GUIPANEL", 120, 0, 500, 270, 480, 90))
        .child(tagged("BtnMake", "GUIBUTTON", 40, 0, 900, 330, 69, 32));
    // Each pass adds one control to each of four groups. A group shares one ComponentId and the
    // index is the Tag, so the third preview is id 150, tag 2, at left 720 + 45 × 2 = 810.
    for (int i = 0; i < 4; ++i)
        f.child(tagged("Section" + std::to_string(i), "GUILABEL", 100, i, 10 + 100 * i, 4, 90, 20))
            .child(tagged("Column" + std::to_string(i), "GUILABEL", 450, i, 220 + 100 * i, 10, 90, 16))
            .child(tagged("Preview" + std::to_string(i), "GUIPANEL", 150, i, 720 + 45 * i, 100, 40, 40))
            .child(tagged("Odds" + std::to_string(i), "GUILABEL", 200, i, 720 + 45 * i, 150, 40, 60));
    // Twelve cells in two rows of six: the remainder picks the column and the integer division the
    // row. Index 7 lands at left 10 + 38 = 48 and top 230 + 42 = 272.
    for (int i = 0; i < 12; ++i)
        f.child(tagged("Candidate" + std::to_string(i), "GUIPANEL", 125, i, 10 + 38 * (i % 6), 230 + 42 * (i / 6), 36,
                       36));
    return f;
}

// The tests find the labels by name: Label_2 shows the success rate, Label_3 the attempt number,
// and Label_4 carries the cost row. Renaming one here breaks those lookups.
inline DfmObject forge_form() {
    return placed("FormForge", "TFORM", 700, 340, 260, 300)
        .child(placed("PanelItem", "GUIPANEL", 20, 20, 40, 40).num("ComponentId", 10))
        .child(placed("Label_0", "GUILABEL", 80, 20, 170, 16))
        .child(placed("Label_1", "GUILABEL", 80, 40, 170, 16))
        .child(placed("Label_2", "GUILABEL", 80, 60, 170, 16))
        .child(placed("Label_3", "GUILABEL", 80, 80, 170, 16))
        .child(placed("Label_4", "GUILABEL", 80, 100, 170, 16))
        .child(placed("BtnBaseValue", "GUIBUTTON", 20, 130, 40, 20).num("ComponentId", 20))
        .child(placed("LayoutStar", "GUIPANEL", 20, 160, 220, 18))
        .child(placed("BtnDoIt", "GUIBUTTON", 80, 250, 100, 30).num("ComponentId", 40));
}

// Returns the bytes of a single-colour DDS image as a string, ready for add_file or for writing to
// disk. Width and height are independent, so the result need not be square.
inline std::string square(std::uint32_t w, std::uint32_t h, yeln_fixture::Rgba colour = {90, 160, 220, 255}) {
    return backpack_fixture::dds_text(yeln_fixture::RgbaCanvas(w, h, colour));
}

// Owns the running app for one test. Everything the plugin should find at start-up is registered
// in the constructor, and the remaining members only drive the app or read it.
struct StationApp : screen_test_kit::ScreenApp {
    // `with_effect_frames`: the forge's 40 success frames in the archives.
    explicit StationApp(bool with_effect_frames = true) {
        add_form(backpack_fixture::main_page(), "FORMBACKPACK.DFM");
        add_form(backpack_fixture::message_box(), "FORMMESSAGEBOX.DFM");
        add_form(category_form(), "FORMMULTIUSE.DFM");
        add_form(equipment_making_form(), "FORMEQUIPMAKE.DFM");
        add_form(forge_form(), "FORMFORGE.DFM");
        add_file(backpack_fixture::ICON, square(40, 40, {200, 40, 40, 255}));
        for (const char* coin : {"gcGold01.dds", "gcGold02.dds", "gcGold03.dds"})
            add_file(std::string("INTERFACE\\GCGENERAL\\") + coin, square(16, 16, {230, 190, 60, 255}));
        for (const char* skin : {"GCLVUP.DDS", "GCLVDOWN.DDS"})
            add_file(std::string("INTERFACE\\GCGENERAL\\") + skin, square(16, 48));
        // File numbers start at 1 and are zero-padded to two digits, giving 12RUNSEL01 to
        // 12RUNSEL04. The tip pictures and success frames below count from 1 as well, with three
        // and five digits.
        for (int i = 1; i <= 4; ++i)
            add_file(fmt::format("INTERFACE\\GCGENERAL\\12RUNSEL{:02}.DDS", i), square(44, 44, {255, 255, 0, 255}));
        add_file("INTERFACE\\GCGENERAL\\12RUNMASK2B.DDS", square(40, 40));
        add_file("INTERFACE\\GCGENERAL\\GCFORMBTN01.DDS", square(138, 32));
        add_file("INTERFACE\\GCGENERAL\\GCLINK.DDS", square(8, 8, {255, 255, 255, 255}));
        for (int tier = 1; tier <= 8; ++tier)
            add_file(fmt::format("INTERFACE\\GCGENERAL\\GCTIPGEM{:03}.DDS", tier), square(108, 18, {255, 220, 0, 255}));
        if (with_effect_frames)
            for (int f = 1; f <= 40; ++f)
                add_file(fmt::format("INTERFACE\\GCGENERAL\\SA{:05}.DDS", f), square(256, 256, {255, 250, 200, 255}));
        // These message types are normally the network side's; here the app has no connection, so
        // they are registered by hand before the plugin is added and before anything is recorded.
        app().add_message<yeln_net_client::SendWorldMessage>();
        app().add_message<yeln_net_client::WorldDisconnected>();
        app().add_message<yeln_net_client::ServerWorldEvent>();
        app().init_state<yeln_client::client_state::ClientState>();
        app().add_plugins(yeln_client::inventory::plugin);
        // Recording is set up before start(), so requests from the first frame on are kept; sent()
        // reads from this record.
        record<yeln_net_client::SendWorldMessage>();
        record<yeln_dfm_client::form::lifecycle::DfmFormToggled>();
        start();
        auto shared = world().get_resource_mut<yeln_dfm_client::form::DfmSharedResources>();
        // Fills in one placeholder text only when no sections were loaded, so a bundle that has
        // content is left alone.
        if (shared->bundle.sections.empty()) shared->bundle.sections["UIGENERAL"][1] = "stand-in";
    }

    // Gives write access to the live state. A test may replace, add or erase items by slot number,
    // but must run a frame before the windows can follow.
    DfmBackpackState& backpack() { return *world().get_resource_mut<DfmBackpackState>(); }
    const yeln_client::dfm_crafting_ui::CraftingUiState& crafting() {
        return *world().get_resource<yeln_client::dfm_crafting_ui::CraftingUiState>();
    }
    // Read-only on purpose of the type: a test that needs to change the selection fetches the
    // mutable resource from the world instead.
    const yeln_client::dfm_forging_ui::ForgingUiState& forging() {
        return *world().get_resource<yeln_client::dfm_forging_ui::ForgingUiState>();
    }
    const std::deque<std::string>& lines() {
        return world().get_resource<yeln_client::dfm_system_message_ui::DfmSystemMessageState>()->lines;
    }
    // Queues a server event for the next frame.
    void server(s2c::ServerPayload payload) {
        // Wraps the payload just as the plugin expects to read it from the network, so the normal
        // event handling runs and no screen state is set directly.
        world().get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
            {s2c::ServerToClient{std::move(payload)}});
    }
    // Returns copies of the recorded requests of one type, oldest first, and skips messages
    // holding another type. The record isn't emptied, so a second call returns the earlier
    // requests again.
    template <class Request>
    std::vector<Request> sent() {
        std::vector<Request> out;
        for (const auto& m : recorded<yeln_net_client::SendWorldMessage>())
            if (const auto* r = std::get_if<Request>(&m.message.payload)) out.push_back(*r);
        return out;
    }
    // A form that has no instance counts as not shown, and so does one whose root is set to
    // Display::None. Only the root is checked, not its controls.
    bool shown(std::string_view form) {
        const auto root = instance(form);
        return root && node(*root).display != engine::Display::None;
    }
    // The text a control shows: its own caption or its first caption child's.
    std::optional<std::string> caption_on(engine::Entity control) {
        // The control's own caption wins over a child's. Otherwise only direct children are
        // searched, in order, so a caption nested deeper gives nullopt.
        if (const auto* c = world().get<yeln_dfm_client::widget::DfmCaption>(control)) return c->text;
        if (const auto* children = world().get<engine::Children>(control))
            for (const engine::Entity child : *children)
                if (const auto* c = world().get<yeln_dfm_client::widget::DfmCaption>(child)) return c->text;
        return std::nullopt;
    }
    std::optional<std::string> caption_on(std::string_view form, std::string_view name) {
        const auto c = control(form, name);
        return c ? caption_on(*c) : std::nullopt;
    }
    // For controls that share an id and often differ only by tag. A control that isn't found gives
    // nullopt, the same as one without a caption.
    std::optional<std::string> caption_on(std::string_view form, std::uint32_t id, std::uint32_t tag) {
        const auto c = control(form, id, tag);
        return c ? caption_on(*c) : std::nullopt;
    }
    void drag_item(engine::Entity from_slot, glm::vec2 to) { backpack_fixture::drag_item(*this, from_slot, to); }
    // Copies the matching entities out of the query so a test can count and index them. The list
    // is a snapshot: after a frame that removes entities, it has to be fetched again.
    template <class Marker>
    std::vector<engine::Entity> all() {
        std::vector<engine::Entity> out;
        for (const engine::Entity e : engine::query<engine::Entity, engine::With<Marker>>(world())) out.push_back(e);
        return out;
    }
};

// The template id is separate from the display name and is empty unless given. The forge tests
// pass "forge_mithril_shard" for their shard stacks.
inline DfmBackpackItem stack(std::string id, std::string name, std::uint32_t quantity, std::string template_id = "") {
    DfmBackpackItem i = backpack_fixture::item(std::move(id), std::move(name), quantity, "material");
    i.template_id = std::move(template_id);
    return i;
}

// The dereferences below need gear() to have filled in the equipment part. Level 10 is the
// default, so a test normally varies the stars alone; 12 stars makes an item the forge no longer
// keeps selected.
inline DfmBackpackItem forgeable(std::string id, std::uint32_t stars, std::uint32_t level = 10) {
    DfmBackpackItem i = backpack_fixture::gear(std::move(id), "long sword");
    i.equipment->star_level = stars;
    i.equipment->required_level = level;
    return i;
}

}  // namespace station_fixture
