// World events come from the server: any frames, decoded as server messages
// and dispatched through the world-event arms of a headless app in game,
// must be applied without fault. Each line of the input is one frame; every
// frame that decodes is sent, and the app runs a frame after each.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/app/app.hpp"
#include "engine/log/log.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_protocol/server_message.hpp"

#include "../tests/support/server_event_fixture.hpp"

namespace {

constexpr std::string_view SCENE = "MAP\\10300.SCE";
constexpr std::string_view LOCAL_ID = "00000000-0000-0000-0000-000000000001";
constexpr int MAX_FRAMES = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (engine::log::set_stderr_output(false), true);
    (void)quiet;
    engine::App app;
    server_event_fixture::build_app(app, yeln_client::client_state::ClientState::InGame, SCENE,
                                    yeln_types::CharacterId::parse(LOCAL_ID));
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int frames = 0; !rest.empty() && frames < MAX_FRAMES; ++frames) {
        const auto end = rest.find('\n');
        const auto frame = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        auto message = yeln_protocol::server_to_client::decode_server_message(frame);
        if (!message) continue;
        app.world().get_resource_mut_untracked<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(
            yeln_net_client::ServerWorldEvent{std::move(*message)});
        if (!app.update()) break;
    }
    return 0;
}
