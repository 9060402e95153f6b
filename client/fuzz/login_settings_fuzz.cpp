// The pre-game screens' settings files come from the game data: any bytes
// must read into settings, an environment block and a camera path without
// fault, and the path must sample to finite values. The first byte picks the
// screen and the scale the coordinates are divided by.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/text.hpp"
#include "hud/auth_scene/camera_path.hpp"
#include "hud/auth_scene/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    namespace auth = yeln_client::auth_scene;
    const std::string text = engine::text::to_valid_utf8_lossy(
        std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    auto block = auth::auth_environment_block(auth::parse_auth_environment_settings(text));
    auth::adjust_auth_environment(block);

    const auto screen = static_cast<auth::DfmScreenState>(data[0] % 5);
    const float scales[] = {5.0f, 0.0f, -1.0f, 1e-30f};
    const auto to_world = auth::legacy_to_world({scales[(data[0] >> 3) % 4], 0.0f, 256.0f, 256.0f});
    const auto frames = auth::parse_auth_camera_frames(text, screen, to_world);
    for (const float at : {-1.0f, 0.0f, 0.5f, 3.0f, 1e9f}) {
        const auto s = auth::sample_auth_camera_path(frames, at);
        if (s && !(std::isfinite(s->position.x) && std::isfinite(s->target.z))) std::abort();
    }
    return 0;
}
