/*
 * Parses a list of particle emitters that sits at the very end of a byte buffer, and gives nothing
 * as soon as one check fails. try_parse_particle_tail_at walks a running offset through each
 * emitter's fixed block, its name and its layers; the name and track readers hand back the offset
 * behind what they read, and the next read starts there. Tight limits on counts, names and keys
 * let a caller try an uncertain offset and take a full parse as the match.
 */
#include "yeln_thing/particle_tail.hpp"

#include <cmath>

#include "read_at.hpp"
#include "yeln_thing/material_region.hpp"

namespace yeln_thing::decoder {
namespace {

using detail::u32_at;

constexpr std::uint32_t MAX_EMITTERS = 64;
constexpr std::uint32_t MAX_LAYERS = 8;
constexpr int MAX_LAYER_TRACKS = 15;
constexpr std::uint32_t MAX_TRACK_KEYS = 512;

template <std::size_t N>
std::optional<std::array<std::uint32_t, N>> words_at(std::span<const std::uint8_t> r, std::uint64_t offset) {
    // Checking the whole range first is what makes the unchecked dereferences in the loop valid.
    if (!detail::slice_at(r, offset, 4ull * N)) return std::nullopt;
    std::array<std::uint32_t, N> out{};
    for (std::size_t k = 0; k < N; ++k) out[k] = *u32_at(r, offset + 4 * k);
    return out;
}

std::optional<std::vector<float>> floats_at(std::span<const std::uint8_t> r, std::uint64_t offset, std::uint64_t count) {
    // Tested before the vector is allocated, so a count larger than the buffer cannot cause a huge
    // allocation.
    if (!detail::slice_at(r, offset, 4 * count)) return std::nullopt;
    std::vector<float> out(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = *detail::f32_at(r, offset + 4 * k);
    return out;
}

// Track entries up to the 0 terminator; returns the offset behind it.
std::optional<std::uint64_t> read_layer_tracks(std::span<const std::uint8_t> r, std::uint64_t q,
                                               types::DecodedThingParticleEmitterLayer& layer) {
    // One pass more than the track limit: after 15 tracks the sixteenth pass accepts only the
    // terminator.
    for (int entry = 0; entry <= MAX_LAYER_TRACKS; ++entry) {
        const auto type = u32_at(r, q);
        if (!type) return std::nullopt;
        if (*type == 0) return q + 4;
        if (entry == MAX_LAYER_TRACKS || *type > 5) return std::nullopt;
        const auto n = u32_at(r, q + 4);
        if (!n || *n > MAX_TRACK_KEYS) return std::nullopt;
        q += 8;
        // Type 5 is a bare 8-byte header: its count is capped, but no keys or values follow, so
        // zero is allowed here.
        if (*type == 5) continue;
        if (*n == 0) return std::nullopt;
        // Values per key. A type 4 track with 3 keys takes 8 + 12 + 48 = 68 bytes, counted from
        // its type word.
        const std::uint64_t per_key = *type == 4 ? 4 : (*type == 3 ? 1 : 2);
        auto keys = floats_at(r, q, *n);
        if (!keys || !material_keys_valid(*keys)) return std::nullopt;
        q += 4ull * *n;
        if (!detail::slice_at(r, q, 4 * per_key * *n)) return std::nullopt;
        // Only type 4 values are kept, and a later such track replaces an earlier one; the others
        // are stepped over once their size is checked.
        if (*type == 4) {
            auto values = floats_at(r, q, per_key * *n);
            for (float v : *values) {
                if (!std::isfinite(v) || std::fabs(v) > 10000.0f) return std::nullopt;
            }
            layer.color_track = types::MaterialTrack4D{std::move(*keys), std::move(*values)};
        }
        q += 4 * per_key * *n;
    }
    return std::nullopt;
}

bool is_texture_name(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        if (!detail::is_name_char(static_cast<std::uint8_t>(c))) return false;
    }
    return true;
}

bool is_emitter_name(const std::string& name) {
    return detail::is_submesh_name(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
}

}  // namespace

std::optional<std::pair<std::string, std::uint64_t>> read_length_prefixed_ascii(std::span<const std::uint8_t> bytes,
                                                                                std::uint64_t offset) {
    const auto n = u32_at(bytes, offset);
    if (!n || *n < 1 || *n > 64) return std::nullopt;
    const auto raw = detail::slice_at(bytes, offset + 4, *n);
    if (!raw) return std::nullopt;
    return std::pair{detail::legacy_text(*raw), offset + 4 + *n};
}

std::optional<ParsedParticleTail> try_parse_particle_tail_at(std::span<const std::uint8_t> r, std::uint64_t s) {
    const auto count = u32_at(r, s);
    if (!count || *count < 1 || *count > MAX_EMITTERS) return std::nullopt;
    std::uint64_t p = s + 4;
    ParsedParticleTail emitters;
    for (std::uint32_t e = 0; e < *count; ++e) {
        if (p + 92 > r.size()) return std::nullopt;
        types::DecodedThingParticleEmitter emitter;
        emitter.kind = *u32_at(r, p);
        if (emitter.kind != 1 && emitter.kind != 2) return std::nullopt;
        // The 92-byte check above covers the kind word and these 22 words (4 + 88), so neither
        // read can fail.
        emitter.parameters = *words_at<22>(r, p + 4);
        auto name = read_length_prefixed_ascii(r, p + 92);
        if (!name || !is_emitter_name(name->first)) return std::nullopt;
        emitter.name = std::move(name->first);
        const auto layer_count = u32_at(r, name->second);
        if (!layer_count || *layer_count < 1 || *layer_count > MAX_LAYERS) return std::nullopt;
        std::uint64_t q = name->second + 4;
        for (std::uint32_t g = 0; g < *layer_count; ++g) {
            types::DecodedThingParticleEmitterLayer layer;
            auto texture = read_length_prefixed_ascii(r, q);
            if (!texture || !is_texture_name(texture->first)) return std::nullopt;
            layer.texture_name = std::move(texture->first);
            const auto params = words_at<13>(r, texture->second);
            // Offsets follow from the word counts: 13 words end at 52, 4 more end at 68, where the
            // tracks begin.
            const auto trailing = words_at<4>(r, texture->second + 52);
            if (!params || !trailing) return std::nullopt;
            layer.parameters = *params;
            layer.trailing_words = *trailing;
            const auto behind = read_layer_tracks(r, texture->second + 68, layer);
            if (!behind) return std::nullopt;
            q = *behind;
            emitter.layers.push_back(std::move(layer));
        }
        p = q;
        emitters.push_back(std::move(emitter));
    }
    // The list must stop exactly one byte short of the end; the size test comes first so that r[p]
    // is in range.
    if (p + 1 != r.size() || r[p] != 0x40) return std::nullopt;
    return emitters;
}

}  // namespace yeln_thing::decoder
