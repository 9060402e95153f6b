// A window whose form the game data lacks, asked for by a button and by a
// key: the system messages say so at each ask, the log names the form once,
// and a window the game data holds still opens without a word.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../social/msn_fixture.hpp"
#include "core/client_state.hpp"
#include "core/dfm_system_message.hpp"
#include "engine/log/log.hpp"
#include "form_controllers/dfm_hotkeys.hpp"
#include "forms/dfm_loader.hpp"
#include "screen_test_kit.hpp"

namespace {

using screen_test_kit::DfmObject;
using yeln_client::client_state::ClientState;
using yeln_client::dfm_system_message_ui::DfmSystemMessageState;
namespace loader = yeln_client::dfm_loader;

constexpr const char* UNKNOWN_FORM_LINE = "[DFM] Toggle requested for unknown form: ";

// The messenger (with its legion page) and the equipment window; no legion
// management window, no stall window.
struct WorldApp {
    screen_test_kit::ScreenApp app;
    engine::log::Capture log{engine::log::Filter(engine::log::Level::Warn)};
    explicit WorldApp(ClientState state = ClientState::InGame) {
        app.add_form(msn_fixture::messenger_form(), "FORMMSN.DFM");
        app.add_form(DfmObject("FormEquip", "TFORM").num("Width", 200).num("Height", 100), "FORMEQUIP.DFM");
        app.app().insert_state(state);
        app.app().init_resource<DfmSystemMessageState>();
        app.app().init_resource<yeln_client::dfm_buff_status_ui::DfmBuffStatusState>();
        msn_fixture::add_messenger(app.app(), "0a1b2c3d-0000-4000-8000-0000000000aa", {});
        yeln_client::dfm_hotkeys::add_systems(app.app());
        app.start();
    }
    void letter(char c) {
        app.key_down(screen_test_kit::key_code_for(static_cast<unsigned char>(c)), std::string(1, c));
        app.frame();
        app.key_up(screen_test_kit::key_code_for(static_cast<unsigned char>(c)));
        app.frame();
    }
    bool shown(std::string_view form) {
        const auto e = app.instance(form);
        return e && app.node(*e).display != engine::Display::None;
    }
    std::vector<std::string> lines() {
        const auto& kept = app.world().get_resource<DfmSystemMessageState>()->lines;
        return {kept.begin(), kept.end()};
    }
    std::size_t logged(std::string_view form) { return log.count_containing(UNKNOWN_FORM_LINE + std::string(form)); }
};

// O opens the messenger, its legion tab shows the button.
void open_legion_page(WorldApp& w) {
    w.letter('o');
    ASSERT_TRUE(w.shown("FORMMSN.DFM"));
    w.app.frames(2);
    w.app.click(*w.app.control("FORMMSN.DFM", "Tab4"));
    w.app.frames(2);
}

}  // namespace

TEST(UnavailableWindow, EachAskIsToldAndTheLogNamesTheFormOnce) {
    struct Case {
        const char* how;
        std::function<void(WorldApp&)> prepare, ask;
        const char* form;
        const char* words;
    };
    const Case cases[] = {
        {"the messenger's Legion Management button", open_legion_page,
         [](WorldApp& w) { w.app.click(*w.app.control("FORMMSN.DFM", "BtnLegionManage")); }, "FORMARMYMANAGE.DFM",
         "Legion Management is not available."},
        {"the stall window's key", [](WorldApp&) {}, [](WorldApp& w) { w.letter('k'); }, "FORMSTALL.DFM",
         "This window is not available."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        WorldApp w;
        c.prepare(w);
        ASSERT_TRUE(w.lines().empty()) << w.lines().front();
        c.ask(w);
        w.app.frames(2);
        EXPECT_EQ(w.lines(), std::vector<std::string>{c.words});
        c.ask(w);
        w.app.frames(2);
        EXPECT_EQ(w.lines(), (std::vector<std::string>{c.words, c.words})) << "a second ask goes unanswered";
        EXPECT_EQ(w.logged(c.form), 1u);
        EXPECT_FALSE(w.app.instance(c.form));
    }
}

TEST(UnavailableWindow, AWindowTheGameDataHoldsStillOpens) {
    WorldApp w;
    w.letter('c');
    EXPECT_TRUE(w.shown("FORMEQUIP.DFM"));
    w.letter('c');
    EXPECT_FALSE(w.shown("FORMEQUIP.DFM"));
    EXPECT_TRUE(w.lines().empty());
    EXPECT_EQ(w.log.count_containing(UNKNOWN_FORM_LINE), 0u);
}

TEST(UnavailableWindow, OutsideTheWorldOnlyTheLogHears) {
    // The system messages show only in the world; a line kept for later
    // would speak of a window nobody asked for there.
    WorldApp w(ClientState::CharacterSelect);
    w.app.toggle("FORMSTALL.DFM");
    w.app.frame();
    EXPECT_TRUE(w.lines().empty());
    EXPECT_EQ(w.logged("FORMSTALL.DFM"), 1u);
}

TEST(UnavailableWindow, AWishHeldEveryFrameIsToldOncePerHold) {
    WorldApp w;
    const auto wish = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            w.app.world().get_resource_mut<loader::DfmFormRequests>()->open("formstall.dfm");
            w.app.frame();
        }
    };
    wish(5);
    EXPECT_EQ(w.lines().size(), 1u);
    w.app.frame();  // a frame without the wish ends the hold
    wish(3);
    EXPECT_EQ(w.lines().size(), 2u);
    EXPECT_EQ(w.logged("FORMSTALL.DFM"), 1u);
}
