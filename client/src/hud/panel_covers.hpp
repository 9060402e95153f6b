#pragma once
// Gathers where the panels stand over the world this frame (see
// core/panel_cover.hpp): every fill, picture, frame and text line drawn by
// an open form or by one of the client's own panels, from last frame's
// layout, as the UI pass draws them. World labels (nameplates, damage
// numbers) hang in the world under every panel; one whose box meets a panel
// would show through the panel's see-through parts as if it were part of it,
// so it is hidden while it does. The pointer's press is the interface's only
// on what is gathered here.

#include "core/panel_cover.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"

namespace yeln_client::panel_covers {

// Gathers this frame's covers from last frame's layout. It runs in PreUpdate,
// after the pointer's picking, so every system of the frame reads the same.
void gather_panel_covers(engine::World& world);

// Registers the resource and the gathering.
void plugin(engine::App& app);

}  // namespace yeln_client::panel_covers
