#pragma once
// The block of particle emitters that may close a THING file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "yeln_thing/types.hpp"

namespace yeln_thing::decoder {

using ParsedParticleTail = std::vector<types::DecodedThingParticleEmitter>;

// u32 length 1..=64, then that many bytes; returns the text and the offset behind it.
std::optional<std::pair<std::string, std::uint64_t>> read_length_prefixed_ascii(std::span<const std::uint8_t> bytes,
                                                                                std::uint64_t offset);

// The tail must parse completely at `offset` and end with an "@" that is the
// region's last byte.
std::optional<ParsedParticleTail> try_parse_particle_tail_at(std::span<const std::uint8_t> region, std::uint64_t offset);

}  // namespace yeln_thing::decoder
