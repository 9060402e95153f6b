#include "world_objects/single_thing_spawner.hpp"

namespace yeln_client::animated_thing_spawner {

// Placeholder until the spawn pipeline lands: nothing is spawned.
std::optional<engine::Entity> spawn_single_legacy_animated_thing(engine::Commands&, SingleThingStores,
                                                                 const yeln_archive::catalog::LpqCatalog&,
                                                                 const SingleThingRequest&) {
    return std::nullopt;
}

}  // namespace yeln_client::animated_thing_spawner
