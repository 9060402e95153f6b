#pragma once
// The pre-game screens' plugin: the scene loader's login-scene seams and the
// four login-scene systems.

#include "engine/app/app.hpp"

namespace yeln_client::auth_scene {

// The login-scene camera systems: after the scene loader, before the fly camera.
struct AuthCameraSystems {};

// Fills the scene loader's login-scene seams and adds the screen flow, the
// presentation and the camera systems, chained, in AuthCameraSystems.
void plugin(engine::App& app);

}  // namespace yeln_client::auth_scene
