/*
 * Runs the chat sync plugin in a bare app and checks which chat messages it writes for the
 * network. Two inputs feed it: lines queued in DfmChatState and activations of form controls. A
 * test puts its input in place, runs one update and then reads the outgoing messages back through
 * sent(). A log layer checks besides that forwarding a line does not write its words to the log.
 */
#include <gtest/gtest.h>

#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"
#include "engine/log/log.hpp"
#include "net/chat_sync.hpp"

using namespace yeln_client::net;
namespace c2s = yeln_protocol::client_to_server;
using yeln_dfm_client::controller::chat::DfmChatState;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;

namespace {

struct ChatApp {
    engine::App app;
    ChatApp() {
        app.insert_resource(DfmChatState{});
        app.add_message<DfmControlActivated>();
        app.add_message<yeln_net_client::SendWorldMessage>();
        app.add_plugins(chat_sync::plugin);
    }
    engine::World& world() { return app.world(); }
    // Every chat message written so far, as (channel, text).
    std::vector<std::pair<std::string, std::string>> sent() {
        // The store is walked by id and not through a reader, so looking at the messages consumes
        // none of them. std::get throws on a payload other than chat, so a stray message of
        // another kind fails the test.
        std::vector<std::pair<std::string, std::string>> out;
        const auto& m = *world().get_resource<engine::Messages<yeln_net_client::SendWorldMessage>>();
        for (auto id = m.oldest_id(); id < m.next_id(); ++id) {
            const auto& chat = std::get<c2s::Chat>(m.at(id)->message.payload);
            out.emplace_back(chat.channel_key, chat.text);
        }
        return out;
    }
};

DfmControlActivated activation(std::string form, std::string name, std::optional<std::uint32_t> id,
                               std::optional<std::uint32_t> tag) {
    return DfmControlActivated{std::move(form), "GUIBUTTON", std::move(name), id, tag, engine::Entity{}, engine::Entity{}};
}

}  // namespace

TEST(ChatSync, QueuedLinesLeaveInOrderAsTypedAndTheQueueEmpties) {
    ChatApp t;
    auto& chat = t.world().get_resource_mut<DfmChatState>()->outgoing;
    // The whisper keeps its command prefix and the empty guild line is sent too: the sync neither
    // parses nor filters what was typed.
    chat = {{"say", "hello"}, {"whisper", "/w Bob secret plans"}, {"guild", ""}};
    ASSERT_TRUE(t.app.update());
    EXPECT_EQ(t.sent(), (std::vector<std::pair<std::string, std::string>>{
                            {"say", "hello"}, {"whisper", "/w Bob secret plans"}, {"guild", ""}}));
    EXPECT_TRUE(t.world().get_resource<DfmChatState>()->outgoing.empty());
}

TEST(ChatSync, ForwardingLogsTheChannelAndLengthButNeverTheWords) {
    std::vector<std::string> lines;
    struct Capture : engine::log::Layer {
        std::vector<std::string>* out;
        explicit Capture(std::vector<std::string>* o) : out(o) {}
        void on_record(const engine::log::Record& r) override { out->push_back(r.message); }
    };
    // The layer is added before the app is built, so the single line expected below also means
    // that setting up the app logs nothing.
    const auto id = engine::log::add_layer(std::make_shared<Capture>(&lines));
    ChatApp t;
    t.world().get_resource_mut<DfmChatState>()->outgoing = {{"whisper", "/w Bob my password is hunter2"}};
    ASSERT_TRUE(t.app.update());
    // Removed before the first check on the lines, since a failed ASSERT leaves the test at once
    // and the layer would keep a pointer to a dead vector.
    engine::log::remove_layer(id);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Forwarding local chat message: [whisper] (29 bytes)");
}

TEST(ChatSync, OnlyTheMiscHotkeySitButtonSendsSit) {
    // The form name must match whole but in either case, so the name with .DFM is refused. Within
    // that form the name BtnSit is enough, or id 21 together with tag 7; id 21 with tag 8 is not.
    struct Case {
        DfmControlActivated a;
        bool sits;
    } cases[] = {
        {activation("FORMMISCHOTKEY", "BtnSit", std::nullopt, std::nullopt), true},
        {activation("formmischotkey", "Anything", 21, 7), true},
        {activation("FORMMISCHOTKEY", "Anything", 21, 8), false},
        {activation("FORMMISCHOTKEY.DFM", "BtnSit", 21, 7), false},
        {activation("FORMCHAT", "BtnSit", 21, 7), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chat_sync::is_sit_button(c.a), c.sits) << c.a.form_name << " " << c.a.control_name;
    }
    ChatApp t;
    // One accepted and one refused activation go into the same frame. The refused one has the
    // right name, id and tag, so only its form name can keep the count at one.
    t.world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(cases[1].a);
    t.world().get_resource_mut<engine::Messages<DfmControlActivated>>()->write(cases[3].a);
    ASSERT_TRUE(t.app.update());
    EXPECT_EQ(t.sent(), (std::vector<std::pair<std::string, std::string>>{{"normal", "/sit"}}));
}
