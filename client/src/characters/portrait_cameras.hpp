#pragma once
// Which off-screen portrait cameras draw this frame. A camera whose image
// nobody shows is off, so it costs no rendering: the window previews draw
// only while their form is open. The hero, target, tooltip and party
// cameras stay off until their model systems switch them on for a capture.

#include <string_view>

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>
#include <engine/render/camera.hpp>

#include "characters/portrait_capture.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_client::portrait_cameras {

inline constexpr std::string_view EQUIPMENT_FORM = "FORMEQUIP.DFM";
inline constexpr std::string_view WATCH_PLAYER_FORM = "FORMWATCHPLAYER.DFM";

using FormRoots = engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&>;

// A form counts as open while a root of exactly that name exists.
bool form_open(const FormRoots& forms, std::string_view form_name);

// The equipment and watch-player previews are on exactly while their form
// is open; the flag is written only when it changes.
void switch_preview_cameras(
    FormRoots forms,
    engine::Query<engine::Mut<engine::Camera>, engine::With<portrait_capture::EquipPreviewCamera>> equipment,
    engine::Query<engine::Mut<engine::Camera>, engine::With<portrait_capture::ObservePreviewCamera>,
                  engine::Without<portrait_capture::EquipPreviewCamera>>
        observe);

void plugin(engine::App& app);

}  // namespace yeln_client::portrait_cameras
