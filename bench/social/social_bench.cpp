// The chat log's rebuild and the social screens' idle frame. A rebuild of
// 50 rows of 40 tokens each (a new message arrives) is bounded at 3 ms; a
// frame of the chat log and the messenger with 200 friends and nothing new
// at 0.3 ms, on an optimised build. No layout or drawing runs: what is
// measured is these modules' own work.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/app/app.hpp"
#include "engine/app/schedule.hpp"
#include "social/dfm_chat_palette_ui.hpp"
#include "social/dfm_msn_ui.hpp"
#include "yeln_dfm_client/controller/dialog.hpp"

namespace {

using namespace yeln_client;
namespace chat = yeln_dfm_client::controller::chat;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
using yeln_dfm_client::widget::DfmControl;
using yeln_dfm_client::widget::DfmControlOwner;

// Forty tokens: twenty words and the spaces between them.
std::string long_line(int n) {
    // For n = 7 the text runs from "P7: word0" to "word19". The number makes each line differ from
    // the others, while the words stay the same.
    std::string text = "P" + std::to_string(n) + ":";
    for (int w = 0; w < 20; ++w) text += " word" + std::to_string(w);
    return text;
}

// Sets up the chat log and the messenger in an app without window, layout or renderer. Resources
// and messages are registered first, then the two plugins, then the forms they work on; the
// friends and the first lines are queued last and taken in by the closing updates.
struct Social {
    engine::App app;
    Social() {
        auto& a = app;
        a.init_resource<engine::Assets<engine::Image>>();
        a.insert_resource(engine::Time<>{});
        a.init_resource<chat::DfmChatState>();
        a.init_resource<yeln_dfm_client::controller::dialog::DfmDialogState>();
        a.init_resource<yeln_dfm_client::controller::dialog::DfmMsnState>();
        a.init_resource<yeln_dfm_client::focus::DfmFocusTarget>();
        a.init_resource<yeln_net_client::SelectedCharacterSession>();
        // The shared resources get a single messenger text, and are moved into the app once it is
        // set.
        yeln_dfm_client::form::DfmSharedResources shared;
        shared.bundle.sections["UIMSN"][1] = "stand-in";
        a.insert_resource(std::move(shared));
        a.add_message<lifecycle::DfmControlActivated>()
            .add_message<lifecycle::DfmFormClosed>()
            .add_message<lifecycle::DfmFormToggled>()
            .add_message<yeln_net_client::SocialSnapshotLoaded>()
            .add_message<yeln_net_client::ServerWorldEvent>()
            .add_message<yeln_net_client::SocialRelationByNameRequested>()
            .add_message<yeln_net_client::SocialRelationRemovedRequested>()
            .add_message<yeln_net_client::SendWorldMessage>()
            .add_message<yeln_net_client::WorldDisconnected>();
        a.add_plugins(dfm_chat_palette_ui::plugin, dfm_msn_ui::plugin);
        auto& w = a.world();
        const engine::Entity chat_form = w.spawn(lifecycle::DfmFormRoot{"FORMCHAT.DFM", "FORMCHAT", true}, engine::Node{});
        w.spawn(DfmControl{"GUIPANEL", "LayoutChat", {}, {}}, DfmControlOwner{chat_form}, engine::Node{},
                engine::ChildOf{chat_form});
        const engine::Entity msn = w.spawn(lifecycle::DfmFormRoot{"FORMMSN.DFM", "FORMMSN", true}, engine::Node{});
        // The messenger's report controls differ by id and share index 0, whereas the tabs below
        // share id 10 and differ by index, 0 to 6.
        for (std::uint32_t id : {21u, 41u, 71u, 75u, 91u, 95u})
            w.spawn(DfmControl{"GUIREPORT", "Report", id, 0u}, DfmControlOwner{msn}, engine::Node{}, engine::ChildOf{msn});
        for (std::uint32_t tab = 0; tab < 7; ++tab)
            w.spawn(DfmControl{"GUIBUTTON", "Tab", 10u, tab}, DfmControlOwner{msn}, engine::Node{},
                    yeln_dfm_client::widget::DfmButton{}, engine::ChildOf{msn});
        // The friends arrive as a message, the way a loaded snapshot does, and not by writing the
        // messenger's state. It is written after the plugins are added and before the first
        // update, so their systems can read it there.
        yeln_net_client::SocialSnapshotLoaded friends;
        for (int i = 0; i < 200; ++i) friends.friends.push_back({"id-" + std::to_string(i), "Friend" + std::to_string(i), 1, 10, 0});
        w.get_resource_mut<engine::Messages<yeln_net_client::SocialSnapshotLoaded>>()->write(std::move(friends));
        for (int i = 0; i < 50; ++i) say(i);
        // These frames take in the friends and the fifty lines, so the measured loops start from
        // screens that are already built.
        for (int i = 0; i < 3; ++i) app.update();
    }
    // Puts the line straight into the chat state, with no network message involved; the rows
    // follow at the next update.
    void say(int n) {
        app.world().get_resource_mut<chat::DfmChatState>()->push_incoming_message_with_flags("say", long_line(n), 0, 0);
    }
};

// One new line before each update forces a rebuild every iteration. Making the line's text is
// inside the timing too.
void BM_ChatRebuildFiftyRowsOfFortyTokens(benchmark::State& state) {
    Social s;
    // Numbering goes on after the 0 to 49 used by the constructor, so no line repeats an earlier
    // one.
    int n = 50;
    for (auto _ : state) {
        s.say(n++);
        s.app.update();
    }
}
BENCHMARK(BM_ChatRebuildFiftyRowsOfFortyTokens)->Unit(benchmark::kMillisecond);

// Nothing is pushed between updates, so this is the cost of both screens checking for changes and
// finding none.
void BM_ChatAndMessengerIdleWithTwoHundredFriends(benchmark::State& state) {
    Social s;
    for (auto _ : state) s.app.update();
}
BENCHMARK(BM_ChatAndMessengerIdleWithTwoHundredFriends)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
