#pragma once
// The forms whose previews the portrait cameras draw. A camera whose image
// nobody shows is off, so it costs no rendering: the window previews draw
// only while their form is open (the preview systems of portrait_models
// switch them), and the hero, target, tooltip and party cameras stay off
// until their model systems switch them on for a capture.

#include <string_view>

#include <engine/ecs/query.hpp>

#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_client::portrait_cameras {

inline constexpr std::string_view EQUIPMENT_FORM = "FORMEQUIP.DFM";
inline constexpr std::string_view WATCH_PLAYER_FORM = "FORMWATCHPLAYER.DFM";

using FormRoots = engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&>;

// A form counts as open while a root of exactly that name exists.
bool form_open(const FormRoots& forms, std::string_view form_name);

}  // namespace yeln_client::portrait_cameras
