// The guild and legion name dialog: the name rules with their messages, and
// the shared input box prepared, answered and given back in a headless app.

#include <gtest/gtest.h>

#include "../forms/screen_test_kit.hpp"
#include "msn_fixture.hpp"
#include "social/dfm_guild_ui.hpp"
#include "yeln_protocol/client_message.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_guild_ui;
namespace dialog = yeln_dfm_client::controller::dialog;
namespace guild = yeln_protocol::guild;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;

// Covers the naming step of founding a guild or legion at two levels. The table test calls
// check_name directly with typed text and a term list. The other tests run DialogApp: begin_guild
// or begin_legion puts a request into GuildCreationDialogState, the plugin prepares the shared
// input form over the next frames, and an activation message stands for the button press. What the
// dialog would send is read from the recorded SendWorldMessage values. Text must be typed after
// those frames, because preparing the form clears the edit box.
TEST(GuildNameRules, NamesAndTheirMessages) {
    // The term is in mixed case here while the table refuses both "xxADMINx" and "adminhall", so
    // matching ignores case and finds the term anywhere in the name.
    const std::vector<std::string> terms{"Admin", ""};
    const struct {
        GuildCreationKind kind;
        std::string typed;
        // nullopt marks a row that must be refused; refusal then holds the exact message for the
        // player.
        std::optional<std::string> accepted;
        std::string refusal;
    } cases[] = {
        {GuildCreationKind::Guild, "  Wardens  ", "Wardens", ""},
        {GuildCreationKind::Guild, " Eightabc ", "Eightabc", ""},
        {GuildCreationKind::Guild, "Ninelongx", std::nullopt, "A Guild name must not exceed 8 characters."},
        {GuildCreationKind::Guild, "Ward3ns", std::nullopt, "A Guild name may contain letters only."},
        {GuildCreationKind::Guild, "War dens", std::nullopt, "A Guild name may contain letters only."},
        {GuildCreationKind::Guild, "Caf\xC3\xA9", std::nullopt, "A Guild name may contain letters only."},
        {GuildCreationKind::Guild, "xxADMINx", std::nullopt, "That Guild name contains a prohibited term."},
        {GuildCreationKind::Guild, "   ", std::nullopt, "Please enter a Guild name."},
        {GuildCreationKind::Legion, "Sixteenlettersab", "Sixteenlettersab", ""},
        {GuildCreationKind::Legion, "Seventeenletterab", std::nullopt, "A Legion name must not exceed 16 characters."},
        {GuildCreationKind::Legion, "adminhall", std::nullopt, "That Legion name contains a prohibited term."},
        {GuildCreationKind::Legion, "", std::nullopt, "Please enter a Legion name."},
    };
    for (const auto& c : cases) {
        // Length counts after trimming: " Eightabc " is ten characters typed but eight kept, so it
        // passes, while the nine letters of "Ninelongx" do not. "xxADMINx" has exactly eight
        // letters, which leaves the term as the only ground for refusal. The accented e, two bytes
        // in UTF-8, does not count as a letter.
        const auto checked = check_name(c.kind, c.typed, terms);
        EXPECT_EQ(checked.accepted, c.accepted) << c.typed;
        EXPECT_EQ(checked.refusal, c.refusal) << c.typed;
    }
}

namespace {

struct DialogApp {
    screen_test_kit::ScreenApp app;
    DialogApp() {
        // InfoMsg is added to the stock form because preparation has to hide it, which the first
        // dialog test looks at.
        app.add_form(msn_fixture::input_form().child(msn_fixture::box("InfoMsg", "GUILABEL", 10, 70, 280, 20)),
                     "FORMINPUT.DFM");
        auto& a = app.app();
        a.add_message<yeln_net_client::SendWorldMessage>();
        a.insert_resource(forbidden_names::ForbiddenNameTerms{{"admin"}});
        a.add_plugins(dfm_guild_ui::plugin);
        app.record<yeln_net_client::SendWorldMessage>();
        app.start();
    }
    engine::World& world() { return app.world(); }
    GuildCreationDialogState& state() { return *world().get_resource_mut<GuildCreationDialogState>(); }
    yeln_dfm_client::widget::DfmEdit& edit() {
        return world().get_mut<yeln_dfm_client::widget::DfmEdit>(*app.control("FORMINPUT.DFM", "EditString")).write();
    }
    void open() {
        app.open("FORMINPUT.DFM");
        app.frames(2);
    }
    // Writes the activation message straight into the queue, with the fields copied from the real
    // control. No pointer is involved, so keyboard focus does not move as it would with a click.
    // The form must be open, since both lookups are dereferenced unchecked.
    void press(std::string_view control_name) {
        const auto control = *app.control("FORMINPUT.DFM", control_name);
        const auto* c = world().get<yeln_dfm_client::widget::DfmControl>(control);
        world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(DfmControlActivated{
            "FORMINPUT", c->class_name, c->name, c->component_id, c->tag, *app.instance("FORMINPUT.DFM"), control});
        app.frames(3);
    }
    const std::vector<yeln_net_client::SendWorldMessage>& sent() {
        return app.recorded<yeln_net_client::SendWorldMessage>();
    }
    // A closed form may still exist as an entity with display None, so existence alone does not
    // mean shown.
    bool input_shown() {
        const auto e = app.instance("FORMINPUT.DFM");
        return e && world().get<engine::Node>(*e)->display != engine::Display::None;
    }
};

}  // namespace

TEST(GuildNameDialog, PreparedFormSendsTheTrimmedName) {
    DialogApp d;
    d.open();
    // Stands for text from an earlier use of the shared box, which must not reach the new request.
    d.edit().text = "leftover";
    d.state().begin_guild("npc-42");
    d.app.frames(2);
    ASSERT_TRUE(d.state().form_prepared);
    EXPECT_EQ(d.edit().text, "");
    EXPECT_EQ(d.edit().max_length, 8u);
    EXPECT_EQ(d.world().get_resource<yeln_dfm_client::focus::DfmFocusTarget>()->entity,
              d.app.control("FORMINPUT.DFM", "EditString"));
    EXPECT_EQ(d.world().get<engine::Node>(*d.app.control("FORMINPUT.DFM", "InfoMsg"))->display, engine::Display::None);
    EXPECT_EQ(d.world().get<engine::Node>(*d.app.control("FORMINPUT.DFM", "EditDigit"))->display, engine::Display::None);
    EXPECT_EQ(d.world().get_resource<dialog::DfmDialogState>()->input_box_owner, std::string(INPUT_OWNER));

    // Setting the text directly goes past max_length, so nine letters reach the OK handler and its
    // own name check has to refuse them.
    d.edit().text = "Ninelongx";
    // The press on OK takes the keys from the name box, as a click does.
    d.world().get_resource_mut<yeln_dfm_client::focus::DfmFocusTarget>()->entity.reset();
    d.press("BtnOK");
    // A refused name keeps the request alive: the box stays open, and the second OK below still
    // sends "npc-42".
    EXPECT_TRUE(d.sent().empty());
    EXPECT_TRUE(d.input_shown());
    EXPECT_EQ(d.world().get_resource<dfm_system_message_ui::DfmSystemMessageState>()->lines.back(),
              "A Guild name must not exceed 8 characters.");
    EXPECT_EQ(d.world().get_resource<yeln_dfm_client::focus::DfmFocusTarget>()->entity,
              d.app.control("FORMINPUT.DFM", "EditString"))
        << "the name to mend has the keys again";

    d.edit().text = "  Wardens ";
    d.press("BtnOK");
    ASSERT_EQ(d.sent().size(), 1u);
    const auto* request = std::get_if<guild::CreateGuildRequest>(&d.sent()[0].message.payload);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->npc_placement_id, "npc-42");
    EXPECT_EQ(request->name, "Wardens");
    // Once sent, the form is hidden, the request dropped and the ownership freed, so another
    // screen can claim the box.
    EXPECT_FALSE(d.input_shown());
    EXPECT_FALSE(d.state().npc_placement_id);
    EXPECT_FALSE(d.world().get_resource<dialog::DfmDialogState>()->input_box_owner);
}

TEST(GuildNameDialog, LegionCancelAndForeignAnswers) {
    DialogApp d;
    // The box used by another screen: its OK is not ours to read.
    d.open();
    // No request has been begun, so this text and the OK belong to nobody here.
    d.edit().text = "Emberfold";
    d.press("BtnOK");
    EXPECT_TRUE(d.sent().empty());

    d.state().begin_legion("npc-7");
    d.app.frames(2);
    ASSERT_TRUE(d.state().form_prepared);
    EXPECT_EQ(d.edit().max_length, 16u);
    d.edit().text = "Emberfold";
    d.press("BtnCancel");
    EXPECT_TRUE(d.sent().empty());
    EXPECT_FALSE(d.state().npc_placement_id);
    EXPECT_FALSE(d.state().kind);
    EXPECT_FALSE(d.input_shown());

    // The request comes before the form this time. The frames run inside open() have to finish the
    // preparation, or the name typed next would be wiped.
    d.state().begin_legion("npc-7");
    d.open();
    d.edit().text = "Emberfold";
    d.press("BtnOK");
    ASSERT_EQ(d.sent().size(), 1u);
    // The payload type alone tells a legion request from a guild one; get_if gives null for the
    // other.
    const auto* request = std::get_if<guild::CreateLegionRequest>(&d.sent()[0].message.payload);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->name, "Emberfold");
}
