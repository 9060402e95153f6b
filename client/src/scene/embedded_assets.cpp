/*
 * Fills the image store with the embedded pictures and hands out their fixed handles. The handles
 * can be fetched at any time, but they lead to a picture only once register_images() has run.
 */
#include "scene/embedded_assets.hpp"

#include <array>
#include <string_view>

#include "scene/embedded_files.hpp"
#include "platform/panic.hpp"

namespace yeln_client::embedded_assets {

void register_images(engine::App& app) {
    struct Entry {
        std::string_view file;
        // A reference is enough, as the handles are namespace-scope constants that outlive this
        // table.
        const engine::Handle<engine::Image>& handle;
    };
    const std::array<Entry, 3> entries = {{
        {"engine_logo.png", ENGINE_LOGO_HANDLE},
        {"hero_row_normal.png", HERO_ROW_NORMAL_HANDLE},
        {"hero_row_selected.png", HERO_ROW_SELECTED_HANDLE},
    }};
    auto* images = app.world().get_resource_mut<engine::Assets<engine::Image>>();
    // The image store must be in the world before this call, so the image asset type has to be
    // registered first.
    if (images == nullptr) panic::panic("Resource engine::Assets<engine::Image> does not exist");
    for (const auto& entry : entries) {
        const auto bytes = embedded_files::embedded_file(entry.file);
        // An absent file is turned into the same error type as a failed decode, so one check
        // handles both.
        auto image = bytes ? engine::Image::from_png(*bytes) : std::unexpected(std::string("missing"));
        if (!image) panic::panic("embedded PNG failed to decode at build time");
        if (!images->insert(entry.handle.id(), std::move(*image))) panic::panic("embedded PNG could not be stored");
    }
}

engine::Handle<engine::Image> engine_logo() { return ENGINE_LOGO_HANDLE; }
engine::Handle<engine::Image> hero_row_normal() { return HERO_ROW_NORMAL_HANDLE; }
engine::Handle<engine::Image> hero_row_selected() { return HERO_ROW_SELECTED_HANDLE; }

}  // namespace yeln_client::embedded_assets
