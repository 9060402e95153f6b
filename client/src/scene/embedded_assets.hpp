#pragma once
// The pictures compiled into the program, stored in the image store under
// fixed handles so they are never unloaded and nothing reads them from disk.

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/render/image.hpp"

namespace yeln_client::embedded_assets {

inline const engine::Handle<engine::Image> ENGINE_LOGO_HANDLE =
    engine::Handle<engine::Image>::fixed(engine::AssetUuid{0x59e1'1a90'4c3b'4f0aull, 0x9d2e'0000'0000'0001ull});
inline const engine::Handle<engine::Image> HERO_ROW_NORMAL_HANDLE =
    engine::Handle<engine::Image>::fixed(engine::AssetUuid{0x59e1'1a90'4c3b'4f0aull, 0x9d2e'0000'0000'0002ull});
inline const engine::Handle<engine::Image> HERO_ROW_SELECTED_HANDLE =
    engine::Handle<engine::Image>::fixed(engine::AssetUuid{0x59e1'1a90'4c3b'4f0aull, 0x9d2e'0000'0000'0003ull});

// Decodes the three pictures into the image store in this order: the splash
// logo, the normal hero row, the selected hero row. A picture that does not
// decode stops the program (the data is fixed at build time).
void register_images(engine::App& app);

engine::Handle<engine::Image> engine_logo();
engine::Handle<engine::Image> hero_row_normal();
engine::Handle<engine::Image> hero_row_selected();

}  // namespace yeln_client::embedded_assets
