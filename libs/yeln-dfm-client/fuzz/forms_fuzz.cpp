// The form layer's readers of outside bytes: the first byte chooses the
// layout preferences file or a form file spawned into a world.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/ecs/commands.hpp"
#include "yeln_dfm/parser.hpp"
#include "yeln_dfm_client/form/layout_preferences.hpp"
#include "yeln_dfm_client/form/renderer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        namespace prefs = yeln_dfm_client::form::layout_preferences;
        if (auto file = prefs::parse_ui_layout(text))
            (void)prefs::parse_ui_layout(prefs::serialize_ui_layout(*file));
        return 0;
    }
    const auto bytes = std::span<const std::uint8_t>(data + 1, size - 1);
    auto document = yeln_dfm::parse_dfm_document("INTERFACE\\FORMFUZZ.DFM", yeln_dfm::decode_dfm_text(bytes));
    if (!document) return 0;
    yeln_dfm::DfmResourceBundle bundle;
    bundle.sections["UI"][1] = "x";
    engine::World world;
    engine::CommandQueue queue;
    engine::Commands commands(world, queue);
    yeln_dfm_client::form::renderer::spawn_form(commands, *document, true, {.bundle = &bundle});
    queue.apply(world);
    return 0;
}
