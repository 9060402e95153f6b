#pragma once
// A player riding on another player's mount. While a player's root carries
// TaxiPassenger its transform belongs to the seat placement, so movement,
// camera and combat input leave it alone.

#include <cstdint>
#include <optional>
#include <string>

#include <yeln_protocol/world.hpp>

namespace yeln_client::taxi {

struct TaxiPassenger {
    std::string host_character_id;
    std::uint8_t seat_index = 0;
    bool operator==(const TaxiPassenger&) const = default;
};

// Only a record with both a host and a seat rides; a host alone does not.
inline std::optional<TaxiPassenger> taxi_passenger_from_record(const yeln_protocol::world::WorldPlayerDto& record) {
    if (!record.taxi_host_character_id || !record.taxi_seat_index) return std::nullopt;
    return TaxiPassenger{*record.taxi_host_character_id, *record.taxi_seat_index};
}

}  // namespace yeln_client::taxi
