/*
 * Builds two small forms in memory and runs the character flow and the screen systems on them, so
 * a test can drive the screens without a server. The constructor registers what the flow needs,
 * starts the app, opens the hero-select form and only then enters the character select state. From
 * there a test feeds input in through messages, components or resources, and reads the outcome
 * from the world or from the recorded requests. Activating a control or delivering a list runs one
 * frame and a state change runs two, but typing a name or setting a shared text runs none, so the
 * test must advance a frame itself.
 */
#pragma once
// The hero-select form (slots, details labels, the select buttons and the
// create panel) and the shared message box, as the character screen tests
// need them; and a screen app that runs the character flow and screens.

#include <string>
#include <vector>

#include "../forms/screen_test_kit.hpp"
#include "engine/core/text.hpp"
#include "hud/dfm_character_select_ui.hpp"
#include "hud/dfm_create_name.hpp"
#include "hud/dfm_create_ui.hpp"
#include "session/character_flow.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_net_client/plugin.hpp"

namespace test_support {

using form_test_kit::DfmObject;

// Sets no ComponentId and no Tag; a control made by this alone has to be looked up by name.
inline DfmObject placed(std::string name, std::string class_name, int left, int top, int width = 60, int height = 20) {
    DfmObject o(std::move(name), std::move(class_name));
    o.num("Left", left).num("Top", top).num("Width", width).num("Height", height);
    return o;
}

// Without a tag the Tag property is left out altogether, not written as 0.
inline DfmObject with_id(DfmObject o, int id, std::optional<int> tag = std::nullopt) {
    o.num("ComponentId", id);
    if (tag) o.num("Tag", *tag);
    return o;
}

// Four slots tagged 205, 201, 203 and 201 again: three distinct slots.
inline DfmObject hero_select_form() {
    DfmObject form("FormHeroSelect", "TFORM");
    form.num("Width", 1024).num("Height", 768);
    // Tag order differs from order on screen: Slot0 at Top 10 has 205, Slot1 at Top 60 has 201.
    // Slot1 and Slot3 share both id 1110 and tag 201, so only their names tell them apart.
    const int slot_tags[] = {205, 201, 203, 201};
    for (int i = 0; i < 4; ++i)
        form.child(with_id(placed("Slot" + std::to_string(i), "GUIPANEL", 10, 10 + 50 * i, 200, 40), 1110, slot_tags[i]));
    // The four labels share id 1220 and differ by tag alone.
    for (int tag = 0; tag < 4; ++tag)
        form.child(with_id(placed("Detail" + std::to_string(tag), "GUILABEL", 300, 10 + 30 * tag), 1220, tag));
    form.child(with_id(placed("ButtonPlay", "GUIBUTTON", 10, 400), 1120));
    form.child(with_id(placed("ButtonNew", "GUIBUTTON", 80, 400), 1121));
    form.child(with_id(placed("ButtonDel", "GUIBUTTON", 150, 400), 1122));
    form.child(with_id(placed("ButtonBack", "GUIBUTTON", 220, 400), 1123));
    // It has no id, and type_name finds it by this exact name.
    form.child(placed("EditCreateName", "GUIEDIT", 10, 450, 200, 20));
    for (int tag = 0; tag < 3; ++tag)
        form.child(with_id(placed("CreateBtn" + std::to_string(tag), "GUIBUTTON", 10 + 70 * tag, 480), 2190, tag));
    const int arrows[] = {2113, 2123, 2133, 2143, 2153, 2163, 2173};
    // Each id gets a pair of buttons on one row, tag 0 at Left 500 and tag 1 at Left 530. For i =
    // 2 and tag 1 that is Arrow2133_1 at Left 530, Top 60.
    for (int i = 0; i < 7; ++i) {
        for (int tag = 0; tag < 2; ++tag) {
            form.child(with_id(placed("Arrow" + std::to_string(arrows[i]) + "_" + std::to_string(tag), "GUIBUTTON",
                                      500 + 30 * tag, 10 + 25 * i, 20, 20),
                               arrows[i], tag));
        }
    }
    const char* values[] = {"GenderVal",    "LabelHairVal",   "LabelStyleVal",  "LabelStyle2Val",
                            "LabelClazzVal", "LabelRegionVal", "LabelDescClazz", "LabelDescRegion"};
    for (int i = 0; i < 8; ++i) form.child(placed(values[i], "GUILABEL", 600, 10 + 25 * i, 100, 20));
    form.child(placed("PanelHairColorVal", "GUIPANEL", 720, 10, 20, 20));
    form.child(placed("LabelNameErr", "GUILABEL", 10, 510, 200, 20));
    form.child(placed("InfoDesc", "GUIPANEL", 600, 300, 300, 100));
    form.child(placed("InfoDescRegion", "GUIPANEL", 600, 420, 50, 100));
    // Tags start at 1 here, unlike the buttons above, and Top follows the tag: Marker1 is at 35
    // and Marker7 at 185.
    for (int tag = 1; tag <= 7; ++tag)
        form.child(with_id(placed("Marker" + std::to_string(tag), "GUIPANEL", 900, 10 + 25 * tag, 20, 20), 2330, tag));
    return form;
}

// No control here has a ComponentId, and the hero helpers search only the hero-select form, so a
// test reaches these by name through the screen with this form's own file name.
inline DfmObject message_box_form() {
    return DfmObject("FormMessageBox", "TFORM")
        .num("Width", 300)
        .num("Height", 120)
        .child(placed("Info1", "GUILABEL", 10, 10, 280, 40))
        .child(placed("button1", "GUIBUTTON", 40, 80))
        .child(placed("button2", "GUIBUTTON", 180, 80));
}

// Fields other than these three keep the defaults of CharacterDto.
inline yeln_protocol::character::CharacterDto character(std::string id, std::string name, std::uint32_t level = 1) {
    yeln_protocol::character::CharacterDto c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.level = level;
    return c;
}

// A screen app with the hero-select form and the message box, the
// character flow and the two screens' systems.
struct CharacterScreensApp {
    screen_test_kit::ScreenApp screen;

    CharacterScreensApp() {
        // The file name is the key that open and the hero lookups use later, so it must stay the
        // same in all of them.
        screen.add_form(hero_select_form(), "FORMHEROSELECT.DFM");
        screen.add_form(message_box_form(), "FORMMESSAGEBOX.DFM");
        auto& app = screen.app();
        app.init_state<yeln_client::client_state::ClientState>();
        // The list helper dereferences this message buffer unchecked, so it must be registered
        // before a test delivers a list.
        app.add_message<yeln_net_client::CharacterListLoaded>();
        app.add_message<yeln_net_client::CharacterCreated>();
        app.add_message<yeln_net_client::NetworkErrorEvent>();
        app.add_message<yeln_net_client::CharacterCreateRequested>();
        app.add_message<yeln_net_client::CharacterDeleteRequested>();
        app.add_message<yeln_net_client::WorldConnectRequested>();
        app.init_resource<yeln_net_client::SelectedCharacterSession>();
        app.init_resource<yeln_dfm_client::controller::screen_state::DfmCurrentScreen>();
        app.init_resource<yeln_client::dfm_create_ui::CreateDescriptionScrollSetup>();
        app.add_plugins(yeln_client::net::character_flow::plugin);
        app.add_systems(engine::Update, yeln_client::dfm_character_select_ui::tick_character_select_ui,
                        yeln_client::dfm_create_ui::tick_create_ui_labels,
                        yeln_client::dfm_create_name::tick_create_name_field);
        // Recording is set up before the start and the state change below, so requests written
        // while the screen is being entered fall within it too.
        screen.record<yeln_net_client::CharacterCreateRequested>();
        screen.record<yeln_net_client::CharacterDeleteRequested>();
        screen.record<yeln_net_client::WorldConnectRequested>();
        screen.record<yeln_net_client::CharacterListRequested>();
        screen.record<yeln_client::net::character_flow::CharacterPlayRequested>();
        screen.start();
        screen.open("FORMHEROSELECT.DFM");
        // Comes last, when the form is already open; its two frames have run by the time the
        // constructor returns.
        state(yeln_client::client_state::ClientState::CharacterSelect);
    }
    engine::World& world() { return screen.world(); }
    void state(yeln_client::client_state::ClientState s) {
        // This fills NextState, while current_state reads State, so the new value shows only after
        // frames have run.
        world().get_resource_mut<engine::NextState<yeln_client::client_state::ClientState>>()->set(s);
        screen.frames(2);
    }
    yeln_client::client_state::ClientState current_state() {
        return world().get_resource<engine::State<yeln_client::client_state::ClientState>>()->get();
    }
    // A live reference into the world, not a copy: a test can read what the flow set and also
    // change it in place. The resource must exist, as the pointer is not checked.
    yeln_client::net::character_flow::CharacterSelectUiState& select() {
        return *world().get_resource_mut<yeln_client::net::character_flow::CharacterSelectUiState>();
    }
    yeln_client::net::character_flow::CharacterCreateUiState& create_ui() {
        return *world().get_resource_mut<yeln_client::net::character_flow::CharacterCreateUiState>();
    }
    yeln_client::net::character_flow::CharacterCreateState& choices() {
        return *world().get_resource_mut<yeln_client::net::character_flow::CharacterCreateState>();
    }
    // Plays the server's answer: the frame after the write lets the flow react before the call
    // returns. An empty vector stands for an account without characters.
    void list(std::vector<yeln_protocol::character::CharacterDto> characters) {
        world().get_resource_mut<engine::Messages<yeln_net_client::CharacterListLoaded>>()->write({std::move(characters)});
        screen.frame();
    }
    // The control's activation as the widgets report it, then a frame.
    void activate(engine::Entity control) {
        // The message is written directly, with no check that the control is visible or enabled.
        // The control needs its DfmControl and owner components, and the owner a form root, since
        // none of the pointers is checked. Activating Slot0 reports class GUIPANEL, id 1110 and
        // tag 205.
        const auto& c = *world().get<yeln_dfm_client::widget::DfmControl>(control);
        const auto owner = world().get<yeln_dfm_client::widget::DfmControlOwner>(control)->form_root;
        const auto& root = *world().get<yeln_dfm_client::form::lifecycle::DfmFormRoot>(owner);
        world().get_resource_mut<engine::Messages<yeln_dfm_client::form::lifecycle::DfmControlActivated>>()->write(
            {root.object_name, c.class_name, c.name, c.component_id, c.tag, owner, control});
        screen.frame();
    }
    // The control must exist, because the lookup result is dereferenced unchecked.
    engine::Entity hero(std::string_view name) { return *screen.control("FORMHEROSELECT.DFM", name); }
    engine::Entity hero(std::uint32_t id, std::uint32_t tag) { return *screen.control("FORMHEROSELECT.DFM", id, tag); }
    void press(std::uint32_t id, std::uint32_t tag) { activate(hero(id, tag)); }
    void type_name(std::string text) {
        // Replaces the whole text without key events.
        world().get_mut<yeln_dfm_client::widget::DfmEdit>(hero("EditCreateName")).write().text = std::move(text);
    }
    // The one caption shown on a control, or none.
    std::optional<yeln_dfm_client::widget::DfmCaption> caption(engine::Entity control) {
        // The control's own caption wins; otherwise the first direct child with one is used, and
        // deeper descendants are not searched.
        if (const auto* own = world().get<yeln_dfm_client::widget::DfmCaption>(control)) return *own;
        if (const auto* kids = world().get<engine::Children>(control)) {
            for (const engine::Entity child : *kids)
                if (const auto* c = world().get<yeln_dfm_client::widget::DfmCaption>(child)) return *c;
        }
        return std::nullopt;
    }
    std::string caption_text(engine::Entity control) {
        const auto c = caption(control);
        // A missing caption and an empty one both give an empty string; use caption to tell them
        // apart.
        return c ? c->text : std::string();
    }
    void texts(std::string_view section, std::uint32_t index, std::string text) {
        // The section name is upper-cased for the key, so its case in the test does not matter. A
        // text already held under the same index is replaced.
        world().get_resource_mut<yeln_dfm_client::form::DfmSharedResources>()->bundle.sections[engine::text::ascii_upper(section)]
            [index] = std::move(text);
    }
};

}  // namespace test_support
