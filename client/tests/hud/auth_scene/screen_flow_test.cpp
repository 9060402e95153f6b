/*
 * Runs the screen flow inside a form app and checks what it does to forms and scene requests. A
 * test sets the current screen, runs frames and reads the results: the display style of forms and
 * controls, the toggles written to ask for a form, and the pending scene load. ToggleLog and
 * PendingSceneLoad hold what was asked for between two looks, so a test clears or skips old
 * entries before it counts new ones.
 */
#include <gtest/gtest.h>

#include "engine/log/log.hpp"
#include "../../forms/form_test_kit.hpp"
#include "forms/dfm_loader.hpp"
#include "hud/auth_scene/screen_flow.hpp"

using namespace yeln_client;
using form_test_kit::DfmObject;
using yeln_dfm_client::controller::screen_state::DfmCurrentScreen;
using yeln_dfm_client::controller::screen_state::DfmScreenState;

namespace {

// Tags 502 and 1000 mark controls the flow keeps hidden on the login form; 501 sits right next to
// 502 and must stay visible.
DfmObject login_form() {
    return DfmObject("FormLogin", "TFORM")
        .num("Width", 1024)
        .num("Height", 768)
        .child(DfmObject("PanelLogin", "GUIPANEL").num("ComponentId", 5))
        .child(DfmObject("Hidden1", "GUIBUTTON").num("Tag", 502))
        .child(DfmObject("Hidden2", "GUIBUTTON").num("Tag", 1000))
        .child(DfmObject("Kept", "GUIBUTTON").num("Tag", 501));
}

// The panel names mix upper and lower case. The panels start at the same left and top of 100, so
// one the flow moves is easy to tell from one it leaves in place.
DfmObject hero_form() {
    auto form = DfmObject("FormHeroSelect", "TFORM").num("Width", 1024).num("Height", 768);
    for (const char* name : {"PANEL_HEROSELECT", "panel_heroinfo", "PANELLASTLOGIN", "PANELCREATE", "PANELDESC",
                             "PANEL_OPERATE", "PANELDESCREGION"}) {
        form.child(DfmObject(name, "GUIPANEL").num("Left", 100).num("Top", 100).num("Width", 50).num("Height", 50));
    }
    return form;
}

struct ToggleLog {
    std::vector<std::string> forms;
};

// Runs in Last, after the flow's Update, so a toggle the flow writes is logged in the same frame.
void record_toggles(engine::MessageReader<dfm_loader::DfmFormToggled> toggles, engine::ResMut<ToggleLog> log) {
    for (const auto& t : toggles.read()) log.write().forms.push_back(t.form_name);
}

struct AuthApp {
    form_test_kit::FormApp forms;
    std::size_t toggles_seen = 0;
    AuthApp() {
        forms.app().init_resource<ToggleLog>();
        forms.app().add_systems(engine::Last, record_toggles);
        forms.add_form(login_form(), "FORMLOGIN.DFM");
        forms.add_form(hero_form(), "FORMHEROSELECT.DFM");
        forms.app().insert_resource(engine::State<client_state::ClientState>(client_state::ClientState::LoginScreen));
        forms.app().init_resource<scene_state::PendingSceneLoad>();
        forms.app().add_systems(engine::Update, auth_scene::sync_auth_screen_flow);
        // Starting comes last, once both forms, the request slot and the flow system are in place.
        forms.start();
    }
    engine::World& world() { return forms.world(); }
    void screen(DfmScreenState s) { world().get_resource_mut<DfmCurrentScreen>()->screen = s; }
    engine::Display display(std::string_view form, std::string_view control = {}) {
        const auto e = control.empty() ? forms.instance(form) : forms.control(form, control);
        // A missing form or control fails the test here. Returning None then avoids reading an
        // empty result, and the recorded failure keeps a check for None from passing unnoticed.
        EXPECT_TRUE(e) << form << " " << control;
        return e ? forms.node(*e).display : engine::Display::None;
    }
    // Toggles of a form written since the last look.
    int new_toggles(std::string_view form) {
        const auto& all = world().get_resource<ToggleLog>()->forms;
        int fresh = 0;
        // The position is shared by all forms: a call also uses up the toggles of other forms, and
        // calling it without using the result clears what came before.
        for (; toggles_seen < all.size(); ++toggles_seen) fresh += all[toggles_seen] == form;
        return fresh;
    }
};

}  // namespace

TEST(AuthScene, EachScreenShowsItsFormAndAMissingFormIsAskedForOnce) {
    AuthApp t;
    t.forms.toggle("FORMLOGIN.DFM");
    t.forms.toggle("FORMHEROSELECT.DFM");
    t.forms.frame();
    t.forms.frame();
    EXPECT_EQ(t.display("FORMLOGIN.DFM"), engine::Display::Flex);
    EXPECT_EQ(t.display("FORMHEROSELECT.DFM"), engine::Display::None);

    std::vector<std::string> warnings;
    // Keeps warnings from the flow's own log target, so others logged in these frames cannot upset
    // the exact comparison below.
    struct Capture : engine::log::Layer {
        std::vector<std::string>* out;
        explicit Capture(std::vector<std::string>* o) : out(o) {}
        void on_record(const engine::log::Record& r) override {
            if (r.level == engine::log::Level::Warn && r.target == auth_scene::LOG_TARGET) out->push_back(r.message);
        }
    };
    const auto layer = engine::log::add_layer(std::make_shared<Capture>(&warnings));
    // The server list was never loaded: one request, one warning, however many frames.
    t.screen(DfmScreenState::ServerSelect);
    t.new_toggles("FORMSERVERLIST.DFM");
    for (int i = 0; i < 5; ++i) t.forms.frame();
    // The layer holds a pointer to warnings, so it is taken out before that vector goes away.
    engine::log::remove_layer(layer);
    EXPECT_EQ(t.new_toggles("FORMSERVERLIST.DFM"), 1);
    EXPECT_EQ(warnings, std::vector<std::string>{"[AUTH SCENE] Pre-game form is not among the loaded forms: FORMSERVERLIST.DFM"});
    // The other forms are hidden even though the one asked for is not there to replace them.
    EXPECT_EQ(t.display("FORMLOGIN.DFM"), engine::Display::None);
    EXPECT_EQ(t.display("FORMHEROSELECT.DFM"), engine::Display::None);
}

TEST(AuthScene, LoginTagsStayHiddenAndHeroPanelsFollowTheScreen) {
    AuthApp t;
    t.forms.toggle("FORMLOGIN.DFM");
    t.forms.toggle("FORMHEROSELECT.DFM");
    t.forms.frame();
    t.screen(DfmScreenState::CharacterSelect);
    t.forms.frame();
    // This reads each control's own display, not that of the form above it, so Kept is Flex
    // whether or not its form shows.
    EXPECT_EQ(t.display("FORMLOGIN.DFM", "Hidden1"), engine::Display::None);
    EXPECT_EQ(t.display("FORMLOGIN.DFM", "Hidden2"), engine::Display::None);
    EXPECT_EQ(t.display("FORMLOGIN.DFM", "Kept"), engine::Display::Flex);
    EXPECT_EQ(t.display("FORMHEROSELECT.DFM", "panel_heroinfo"), engine::Display::Flex);
    EXPECT_EQ(t.display("FORMHEROSELECT.DFM", "PANELCREATE"), engine::Display::None);

    t.screen(DfmScreenState::CharacterCreate);
    t.forms.frame();
    for (const char* hidden : {"PANEL_HEROSELECT", "panel_heroinfo", "PANELLASTLOGIN"})
        EXPECT_EQ(t.display("FORMHEROSELECT.DFM", hidden), engine::Display::None) << hidden;
    for (const char* shown : {"PANELCREATE", "PANELDESC", "PANEL_OPERATE", "PANELDESCREGION"})
        EXPECT_EQ(t.display("FORMHEROSELECT.DFM", shown), engine::Display::Flex) << shown;
    const auto& create = t.forms.node(*t.forms.control("FORMHEROSELECT.DFM", "PANELCREATE"));
    EXPECT_EQ(create.position_type, engine::PositionType::Absolute);
    EXPECT_EQ(create.right, engine::px(14));
    EXPECT_EQ(create.bottom, engine::px(14));
    // The form gave left 100 and a width of 50. Unless left and top turn auto, they would compete
    // with the right and bottom offsets and could hold the panel where it was.
    EXPECT_TRUE(create.left.is_auto());
    EXPECT_TRUE(create.top.is_auto());
    const auto& desc = t.forms.node(*t.forms.control("FORMHEROSELECT.DFM", "PANELDESC"));
    EXPECT_EQ(desc.left, engine::px(100));  // as in the form
}

TEST(AuthScene, TheLoginSceneIsRequestedUnlessLoadedOrLoading) {
    AuthApp t;
    auto& w = t.world();
    t.forms.frame();
    EXPECT_EQ(w.get_resource<scene_state::PendingSceneLoad>()->path, "MAP\\100.SCE");

    w.get_resource_mut<scene_state::PendingSceneLoad>()->path.reset();
    // The path is in lower case here: an active load of the same scene counts whatever the letter
    // case.
    w.insert_resource(scene_loader::SceneLoadProgress{.scene_path = "map\\100.sce", .progress = 0.5f, .active = true});
    t.forms.frame();
    EXPECT_FALSE(w.get_resource<scene_state::PendingSceneLoad>()->path);

    // The load ended without the scene: the next request waits a while
    // (frames, doubling), not one per frame.
    w.get_resource_mut<scene_loader::SceneLoadProgress>()->active = false;
    std::vector<int> request_frames;
    for (int frame = 0; frame < 200; ++frame) {
        t.forms.frame();
        if (w.get_resource<scene_state::PendingSceneLoad>()->path) {
            request_frames.push_back(frame);
            w.get_resource_mut<scene_state::PendingSceneLoad>()->path.reset();  // taken, and failed again
        }
    }
    // A wait of 60 frames that doubles would ask at frames 0, 60 and 180, three requests in 200
    // frames; asking in each frame would give 200.
    ASSERT_GE(request_frames.size(), 2u);
    EXPECT_LE(request_frames.size(), 4u);
    EXPECT_GE(request_frames[1] - request_frames[0], 60);
    w.get_resource_mut<scene_loader::SceneLoadProgress>()->active = true;

    // Off the pre-game states nothing is touched.
    w.get_resource_mut<scene_loader::SceneLoadProgress>()->active = false;
    w.insert_resource(engine::State<client_state::ClientState>(client_state::ClientState::InGame));
    t.forms.frame();
    EXPECT_FALSE(w.get_resource<scene_state::PendingSceneLoad>()->path);
}
