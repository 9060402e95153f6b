#include "net/server_event_apply/local_player.hpp"

namespace yeln_client::net::server_event_apply {

// Not built yet: the body stays as it is.
void update_or_spawn_local_player_from_dto(engine::Commands&, const LocalPlayerQueries&, const BodyAssets&,
                                           const yeln_archive::catalog::LpqCatalog&,
                                           const yeln_protocol::world::WorldPlayerDto&, const CosmeticsBySlot&,
                                           const ItemsBySlot&, bool, const engine::ResMut<LocalTaxiVisualState>&,
                                           double) {}

}  // namespace yeln_client::net::server_event_apply
