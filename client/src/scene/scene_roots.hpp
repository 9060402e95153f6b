#pragma once
// Markers of what a scene spawns. Everything spawned for a scene hangs below
// one of the eight roots, or carries the transient marker, and is despawned
// with it; the placement markers let the culling find scenery without
// knowing its spawners.

namespace yeln_client {

struct TerrainRoot {};
struct TerrainWaterRoot {};
struct SceneEnvironmentRoot {};
struct SceneLocalLightRoot {};
struct SceneAudioRoot {};
struct DurizIrirRoot {};
struct StaticThingRoot {};
struct AnimatedThingRoot {};

// What the play in a scene spawns outside the roots: effects with their rings
// and trails, projectiles, impact flashes, pending strikes, floating numbers
// and notices. The scene loader despawns them with the old scene, and
// leaving the world despawns them too.
struct SceneTransient {};

// One static-scenery placement.
struct StaticThingPlacement {};
// One animated-scenery placement.
struct AnimatedThingPlacement {};
// Animated scenery that culling never hides (quest markers).
struct AlwaysVisibleAnimatedThing {};

// The batched tree parts, one entity per part kind.
struct DurizIrirBranchInstance {};
struct DurizIrirFrondInstance {};
struct DurizIrirMeshLeafInstance {};
struct DurizIrirCardLeafInstance {};

}  // namespace yeln_client
