#pragma once
// Markers through which the scene systems find the cameras and lights that
// start-up spawns once for the whole run.

namespace yeln_client {

// The single 3D game camera; the scene loader places it when a scene loads.
struct MainCamera {};
// Draws the scene environment before the main camera.
struct SceneEnvironmentCamera {};
// The lights the scene lighting recolours and turns per scene.
struct SceneAmbientLightRoot {};
struct SceneKeyLightRoot {};
struct SceneFillLightRoot {};
// The camera the engine's user interface is drawn with.
struct UiCamera {};
// The local player's root entity; remote players never carry it.
struct PlayerCharacter {};

}  // namespace yeln_client
