// The pet window in a headless app on forms built in code: its captions,
// rows, bar and toggles from the pet state, written only on change; the ride
// and rename requests; and the colour swatches of the ride page.

#include <gtest/gtest.h>

#include <map>

#include <yeln_fixture/canvas.hpp>

#include "../forms/form_test_kit.hpp"
#include "../support/buffered_requests.hpp"
#include "pet_fixture.hpp"
#include "core/party_ui_state.hpp"
#include "maps_pvp/dfm_pet_ui.hpp"
#include "maps_pvp/mount_chroma.hpp"
#include "maps_pvp/mount_rename.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_pet_ui;
using form_test_kit::DfmObject;
using pet_fixture::input_form;
using pet_fixture::pet_form;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;
using yeln_dfm_client::widget::DfmCaption;
namespace c2s = yeln_protocol::client_to_server;

namespace {

// The current look is set to the same values as the mount's own look, so a test that needs the two
// to differ has to change one of them afterwards. The test on variants does this for the body.
DfmPetMountEntry horse(std::string id, std::string name, std::string coat = "MOUNT_HORSE0100") {
    DfmPetMountEntry m;
    m.instance_id = std::move(id);
    m.name = std::move(name);
    m.body_stem = m.current_body_stem = "MOUNT_HORSE01";
    m.body_texture_stem = m.current_body_texture_stem = std::move(coat);
    m.hp_percent = 40;
    return m;
}

// Builds a 4 by 4 image of one colour. The string is made from an iterator pair, which keeps the
// zero bytes inside the DDS data; building it from a C string would cut it at the first one.
std::string coat(yeln_fixture::Rgba colour) {
    const auto bytes = yeln_fixture::RgbaCanvas(4, 4, colour).dds();
    return std::string(bytes.begin(), bytes.end());
}

// What the pet window marked changed since the last reset.
struct Changes {
    // The counts add up over frames until a test assigns an empty value: one entity changed in two
    // frames counts twice.
    int captions = 0, nodes = 0, buttons = 0, bars = 0;
};
// The queries are not limited to the pet form, so a write to a matching component on another
// entity raises the counts too. The system runs in the Last schedule so that it sees what the
// frame's earlier systems wrote.
void count_changes(engine::Query<engine::Entity, engine::Changed<DfmCaption>> captions,
                   engine::Query<engine::Entity, engine::Changed<engine::Node>> nodes,
                   engine::Query<engine::Entity, engine::Changed<yeln_dfm_client::widget::DfmButton>> buttons,
                   engine::Query<engine::Entity, engine::Changed<yeln_dfm_client::widget::DfmProgressBar>> bars,
                   engine::ResMut<Changes> changes) {
    // Counting must not mark the counter resource itself as changed.
    auto& c = changes.bypass_change_detection();
    for (auto e : captions) (void)e, ++c.captions;
    for (auto e : nodes) (void)e, ++c.nodes;
    for (auto e : buttons) (void)e, ++c.buttons;
    for (auto e : bars) (void)e, ++c.bars;
}

// Forms, coat files, resources and messages are in place before start(). The pet form is then
// opened and given a frame before its instance is looked up, because that lookup is dereferenced
// without a check.
struct PetApp : form_test_kit::FormApp {
    engine::Entity pet;
    PetApp() {
        add_form(pet_form(), "FORMPET.DFM");
        add_form(input_form(), "FORMINPUT.DFM");
        // The three coats lie in three different folders and end in 00, 01 and 05. The swatch test
        // expects three variants, so the search for coats has to reach each folder.
        add_file("MESH\\BEING\\MOUNT\\BODY\\MOUNT_HORSE0100.DDS", coat({140, 88, 50, 255}));
        add_file("MESH\\BEING\\MOUNT\\TEX\\MOUNT_HORSE0101.DDS", coat({150, 150, 156, 255}));
        add_file("MESH\\BEING\\TEX\\MOUNT_HORSE0105.DDS", coat({236, 232, 222, 255}));
        app().insert_resource(engine::Time<>{});
        app().insert_resource(party_ui::PartyUiState{});
        app().add_message<yeln_net_client::SendWorldMessage>();
        app().add_plugins(plugin);
        app().init_resource<Changes>();
        app().add_systems(engine::Last, count_changes);
        start();
        toggle("FORMPET.DFM");
        frame();
        pet = *instance("FORMPET.DFM");
        // A bundle with entries: without any the window writes nothing.
        world().get_resource_mut<yeln_dfm_client::form::DfmSharedResources>()->bundle.sections["FORMPET"][42] = "Ride";
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Tracked access, unlike changes(). Tests set the roster through this reference and then run
    // frames to let the window catch up.
    DfmPetState& pets() { return *world().get_resource_mut<DfmPetState>(); }
    // Writes the activation message directly, with no pointer or hit test involved, then runs one
    // frame. Effects that need longer show only after further frames in the test.
    void click(std::string form, std::string name, std::optional<std::uint32_t> id, std::optional<std::uint32_t> tag,
               engine::Entity owner, engine::Entity control) {
        world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(
            DfmControlActivated{std::move(form), "GUIButton", std::move(name), id, tag, owner, control});
        frame();
    }
    // The name is "Btn" whatever the tag, so the handler has to tell these buttons apart by id and
    // tag. If no control has the tag, the window entity stands in and the message is still sent.
    void click_pet(std::uint32_t tag) {
        click("FORMPET", "Btn", 10, tag, pet, control("FORMPET.DFM", 10, tag).value_or(pet));
    }
    std::string caption(engine::Entity control) {
        const auto* own = world().get<DfmCaption>(control);
        if (own) return own->text;
        for (auto child : world().children(control))
            if (const auto* c = world().get<DfmCaption>(child)) return c->text;
        return "<none>";
    }
    std::string caption(std::uint32_t id, std::uint32_t tag) { return caption(*control("FORMPET.DFM", id, tag)); }
    // Looks at the control's own display value and not at its parents, so a control inside a
    // hidden page can still count as shown.
    bool shown(std::uint32_t id, std::uint32_t tag) {
        return node(*control("FORMPET.DFM", id, tag)).display == engine::Display::Flex;
    }
    bool down(std::uint32_t tag) {
        return world().get<yeln_dfm_client::widget::DfmButton>(*control("FORMPET.DFM", 10, tag))->down;
    }
    // Untracked, so that resetting the counts is not itself a change.
    Changes& changes() { return *world().get_resource_mut_untracked<Changes>(); }
    template <class T>
    std::vector<T> sent() {
        // Returns what the message buffer still holds, not a full history: a request from some
        // frames ago is gone. Tests must read soon after the click.
        return test_support::buffered_requests<T>(world());
    }
    template <class T>
    std::vector<engine::Entity> all() {
        std::vector<engine::Entity> out;
        for (auto [e, c] : engine::query<engine::Entity, const T&>(world())) out.push_back(e);
        return out;
    }
};

}  // namespace

TEST(PetWindow, ShowsTheRosterAndRewritesNothingWithoutNews) {
    PetApp t;
    t.pets().mounts = {horse("m1", "Chestnut"), horse("m2", "Ash"), horse("m3", "Night"), horse("m4", "Snow")};
    t.pets().tab = 2;
    // Above 100 on purpose: the label is expected to print 140% as it is, while the bar's value
    // stops at 100.
    t.pets().mounts[0].hp_percent = 140;
    t.frames(2);
    EXPECT_TRUE(t.shown(30, 2));
    EXPECT_FALSE(t.shown(30, 0));
    // Tabs count from 0 and their buttons' tags from 1, so tab 2 shows page 30/2 and holds down
    // button 3.
    EXPECT_TRUE(t.down(3));
    EXPECT_FALSE(t.down(1));
    EXPECT_TRUE(t.shown(10, 40)) << "four mounts page";
    // A page has three rows with tags 47 to 49: mount 0 goes to 47 and mount 2 to 49. The fourth
    // mount does not fit, which is why the paging button 40 is shown.
    EXPECT_EQ(t.caption(10, 47), "Chestnut");
    EXPECT_EQ(t.caption(10, 49), "Night");
    EXPECT_TRUE(t.down(47));
    EXPECT_EQ(t.caption(20, 100), "140%");
    EXPECT_EQ(t.caption(20, 96), "Charge: 0%");
    EXPECT_EQ(t.caption(10, 42), "Ride");
    EXPECT_EQ(t.caption(10, 21), "Auto") << "the form file's caption stays";
    const auto bar = *t.control("FORMPET.DFM", 40, 1);
    EXPECT_EQ(t.world().get<yeln_dfm_client::widget::DfmProgressBar>(bar)->value, 100.0);
    EXPECT_EQ(t.world().get<engine::ZIndex>(bar)->value, 1);

    // Nothing new: nothing is written.
    t.changes() = {};
    // Several idle frames, so that a write repeated only every second frame would still be
    // counted.
    t.frames(3);
    EXPECT_EQ(t.changes().captions, 0);
    EXPECT_EQ(t.changes().nodes, 0);
    EXPECT_EQ(t.changes().buttons, 0);
    EXPECT_EQ(t.changes().bars, 0);

    // The next page: one row, the others hidden; riding the selection reads "Dismount".
    t.click_pet(40);
    // page_start is the index of the first mount shown, not a page number: 0 + 3 rows = 3, which
    // puts "Snow" in row 47 and leaves row 48 with nothing to show.
    EXPECT_EQ(t.pets().page_start, 3u);
    t.frame();
    EXPECT_EQ(t.caption(10, 47), "Snow");
    EXPECT_FALSE(t.shown(10, 48));
    t.pets().active_mount_id = "m4";
    t.frames(2);
    EXPECT_EQ(t.caption(10, 42), "Dismount");
}

TEST(PetWindow, AnEmptyBundleWritesNothing) {
    PetApp t;
    // The constructor adds its bundle entry only after its last frame, so once the sections are
    // cleared no earlier frame can have left a caption behind.
    t.world().get_resource_mut<yeln_dfm_client::form::DfmSharedResources>()->bundle.sections.clear();
    t.pets().mounts = {horse("m1", "Chestnut")};
    t.frames(2);
    EXPECT_EQ(t.caption(10, 47), "<none>");
}

TEST(PetWindow, RideButtonSendsOneRequestPerClick) {
    PetApp t;
    t.pets().mounts = {horse("m1", "Chestnut"), horse("m2", "Ash")};
    // The selection is an index into mounts, so 1 means "m2". Each click runs one frame, which
    // leaves the first request still in the buffer when both are counted.
    t.pets().selected = 1;
    t.click_pet(42);
    t.click_pet(42);
    const auto rides = t.sent<c2s::RideMount>();
    ASSERT_EQ(rides.size(), 2u);
    EXPECT_EQ(rides[0].instance_id, "m2");
}

TEST(PetWindow, RenameThroughTheSharedInputBox) {
    PetApp t;
    t.pets().mounts = {horse("m1", "Chestnut")};
    const auto rename_button = *t.control("FORMPET.DFM", 10, 44);
    t.click("FORMPET", "BtnRename", 10, 44, t.pet, rename_button);
    // The click has run one frame already; these let the shared box open and be filled with the
    // mount's present name.
    t.frames(2);
    const auto input = *t.instance("FORMINPUT.DFM");
    const auto edit = *t.control("FORMINPUT.DFM", "EditString");
    EXPECT_EQ(t.caption(*t.control("FORMINPUT.DFM", "LabelTitle")), "Rename Mount");
    EXPECT_EQ(t.world().get<yeln_dfm_client::widget::DfmEdit>(edit)->text, "Chestnut");
    EXPECT_EQ(t.world().get<yeln_dfm_client::widget::DfmEdit>(edit)->max_length, 24u);
    EXPECT_EQ(t.world().get_resource<yeln_dfm_client::focus::DfmFocusTarget>()->entity, edit);
    EXPECT_TRUE(t.world().get_resource<MountRenameDialogState>()->prepared);

    // Sets the edit's text directly instead of sending keys, so the limit of 24 characters is not
    // exercised here.
    const auto type = [&](std::string text) { t.world().get_mut<yeln_dfm_client::widget::DfmEdit>(edit).write().text = text; };
    const auto ok = *t.control("FORMINPUT.DFM", "BtnOK");
    // Trimming leaves an empty name, so no request may go out and the box has to stay open for
    // another try.
    type("   ");
    t.click("FORMINPUT", "BtnOK", std::nullopt, std::nullopt, input, ok);
    EXPECT_TRUE(t.sent<c2s::RenameMount>().empty()) << "blanks only";
    EXPECT_EQ(t.node(input).display, engine::Display::Flex);
    type("  Ember  ");
    t.click("FORMINPUT", "BtnOK", std::nullopt, std::nullopt, input, ok);
    const auto renames = t.sent<c2s::RenameMount>();
    // Exactly one request, with the spaces around the name removed: "  Ember  " is sent as
    // "Ember".
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].instance_id, "m1");
    EXPECT_EQ(renames[0].name, "Ember");
    t.frame();
    EXPECT_EQ(t.node(input).display, engine::Display::None);
    // Closing must bring back the default state, with no mount id and prepared false; otherwise a
    // later OK could be taken for a rename.
    EXPECT_EQ(*t.world().get_resource<MountRenameDialogState>(), MountRenameDialogState{});

    // A box that another screen holds is not taken over; its OK is not ours.
    t.frame();  // the close reaches the dialog state, which frees the box
    yeln_dfm_client::controller::dialog::claim_input_box(
        *t.world().get_resource_mut<yeln_dfm_client::controller::dialog::DfmDialogState>(), "someone");
    // The box now belongs to "someone", so the rename must not start and no mount id is recorded.
    // The OK that follows is then the other owner's.
    t.click("FORMPET", "BtnRename", 10, 44, t.pet, rename_button);
    EXPECT_FALSE(t.world().get_resource<MountRenameDialogState>()->mount_instance_id);
    t.click("FORMINPUT", "BtnOK", std::nullopt, std::nullopt, input, ok);
    EXPECT_TRUE(t.sent<c2s::RenameMount>().empty()) << "the earlier request has left the buffer; no new one";
}

// The shared box keeps what its last owner showed; a rename must show its
// own text box and take the amount box off it, or the click meant for the
// name lands in the amount box and the typed name is lost.
TEST(PetWindow, RenameShowsTheTextBoxWhateverTheBoxLastShowed) {
    PetApp t;
    t.pets().mounts = {horse("m1", "Chestnut")};
    const auto rename_button = *t.control("FORMPET.DFM", 10, 44);
    const auto open_rename = [&] {
        t.click("FORMPET", "BtnRename", 10, 44, t.pet, rename_button);
        t.frames(2);
    };
    const auto display = [&](std::string_view name) { return t.node(*t.control("FORMINPUT.DFM", name)).display; };
    open_rename();
    EXPECT_EQ(display("EditString"), engine::Display::Flex);
    EXPECT_EQ(display("EditDigit"), engine::Display::None) << "the form's amount box covers the text box";
    EXPECT_EQ(display("InfoMsg"), engine::Display::None);

    const auto input = *t.instance("FORMINPUT.DFM");
    t.click("FORMINPUT", "BtnCancel", std::nullopt, std::nullopt, input, *t.control("FORMINPUT.DFM", "BtnCancel"));
    t.frames(2);
    // The second opening proves something only if the first has really closed, hence the fatal
    // check.
    ASSERT_EQ(t.node(input).display, engine::Display::None);
    // As a contribution leaves it: the amount box shown, the text box hidden.
    for (const auto& [name, d] : {std::pair{"EditString", engine::Display::None}, {"EditDigit", engine::Display::Flex}})
        t.world().get_mut<engine::Node>(*t.control("FORMINPUT.DFM", name)).write().display = d;
    open_rename();
    EXPECT_EQ(display("EditString"), engine::Display::Flex);
    EXPECT_EQ(display("EditDigit"), engine::Display::None);
    // Focus matters as much as visibility: typed text goes to the focused control.
    EXPECT_EQ(t.world().get_resource<yeln_dfm_client::focus::DfmFocusTarget>()->entity,
              t.control("FORMINPUT.DFM", "EditString"));
}

TEST(PetWindow, ColourSwatchesOfTheRidePage) {
    PetApp t;
    t.pets().mounts = {horse("m1", "Chestnut", "mount_horse0101"), horse("m2", "Ash")};
    // Only the body stems change; the coat stays MOUNT_HORSE0100. No swatches are expected for
    // this mount at the end, so the variants have to be looked up by body.
    t.pets().mounts[1].body_stem = t.pets().mounts[1].current_body_stem = "MOUNT_NONE";
    t.frames(2);
    EXPECT_TRUE(t.all<MountChromaSelector>().empty()) << "not on the first page";
    t.pets().tab = 2;
    t.frames(2);
    ASSERT_EQ(t.all<MountChromaSelector>().size(), 1u);
    const auto selector = t.all<MountChromaSelector>()[0];
    EXPECT_EQ(t.world().get<engine::ChildOf>(selector)->parent, *t.control("FORMPET.DFM", 30, 4));
    EXPECT_EQ(t.node(selector).width, engine::px(19));
    std::map<std::uint8_t, engine::gpu::Color> borders;
    for (auto [button, border] : engine::query<const MountChromaButton&, const engine::BorderColor&>(t.world()))
        borders[button.variant_index] = border.color;
    // Fatal, because operator[] below would quietly insert a default colour for a missing variant.
    ASSERT_EQ(borders.size(), 3u);
    EXPECT_EQ(borders[1], (engine::gpu::Color{1.0, 0.88, 0.4, 1.0})) << "current coat, other letter case";
    EXPECT_EQ(borders[5], (engine::gpu::Color{0.05, 0.06, 0.08, 0.92}));

    engine::Entity swatch{};
    for (auto [e, button] : engine::query<engine::Entity, const MountChromaButton&>(t.world()))
        if (button.variant_index == 5) swatch = e;

    // A press on a swatch asks for that coat once; the press held asks no more.
    t.world().get_mut<engine::Window>(t.window()).write().set_physical_cursor_position(
        t.world().get<engine::UiGlobalTransform>(swatch)->translation);
    // The pointer needs a frame over the swatch before the button goes down, so that the press
    // finds it hovered.
    t.frames(1);
    // Every request written while the button goes down, stays down and comes up.
    std::map<std::uint64_t, c2s::SetMountChroma> written;
    // The buffer drops old requests, so it is read after each frame. One request may be seen in
    // two frames; merge keeps the first entry for an id, so it counts once.
    const auto collect = [&] { written.merge(test_support::buffered_requests_by_id<c2s::SetMountChroma>(t.world())); };
    engine::inject_mouse_button(t.world(), engine::MouseButton::Left, engine::ButtonState::Pressed);
    for (int i = 0; i < 3; ++i) t.frames(1), collect();
    engine::inject_mouse_button(t.world(), engine::MouseButton::Left, engine::ButtonState::Released);
    for (int i = 0; i < 2; ++i) t.frames(1), collect();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.begin()->second.instance_id, "m1");
    EXPECT_EQ(written.begin()->second.variant_index, 5u);

    // The roster's new look moves the highlight without a new selector.
    t.pets().mounts[0].body_texture_stem = "MOUNT_HORSE0105";
    // Only body_texture_stem has changed and current_body_texture_stem still names coat 01, yet
    // the highlight is expected on 05. The same selector entity must remain, which shows it was
    // updated in place.
    t.frames(2);
    ASSERT_EQ(t.all<MountChromaSelector>().size(), 1u);
    EXPECT_EQ(t.all<MountChromaSelector>()[0], selector);
    EXPECT_EQ(t.world().get<engine::BorderColor>(swatch)->color, (engine::gpu::Color{1.0, 0.88, 0.4, 1.0}));

    t.pets().selected = 1;  // a mount without variants
    t.frames(2);
    EXPECT_TRUE(t.all<MountChromaSelector>().empty());
    // Checked apart from the selector, since buttons left behind without their parent would go
    // unnoticed.
    EXPECT_TRUE(t.all<MountChromaButton>().empty());
}
