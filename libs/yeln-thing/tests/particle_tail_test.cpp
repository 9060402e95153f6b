/*
 * Writes particle tails from emitter specs and checks which of them try_parse_particle_tail_at
 * accepts at a given offset, and what it returns. Parsing is all or nothing: a single bad emitter,
 * layer or track entry gives no result for the whole tail. The tail must begin exactly at the
 * offset and end exactly where the data ends. The last test covers the length-prefixed text reader
 * by itself.
 */
#include <gtest/gtest.h>

#include <yeln_fixture/thing.hpp>
#include <yeln_thing/particle_tail.hpp>

using namespace yeln_fixture;
using yeln_thing::decoder::read_length_prefixed_ascii;
using yeln_thing::decoder::try_parse_particle_tail_at;

namespace {

// A spec holds the entry type, the key times and the values, with an optional fourth field for n.
// Type 4 has four values a key, so COLOUR_A's two keys need eight; type 1 has two values a key.
const ParticleTrackSpec COLOUR_A{4, {0, 10}, {1, 0, 0, 1, 0, 1, 0, 0.5f}};
const ParticleTrackSpec COLOUR_B{4, {0}, {0.2f, 0.3f, 0.4f, 0.5f}};
const ParticleTrackSpec SCROLL{1, {0, 1}, {0, 0, 1, 1}};

// Relies on a default emitter already having one layer, whose tracks are replaced here.
ParticleEmitterSpec emitter_with(std::vector<ParticleTrackSpec> tracks) {
    ParticleEmitterSpec e;
    e.layers[0].tracks = std::move(tracks);
    return e;
}

bool parses(const std::vector<ParticleEmitterSpec>& emitters) {
    return try_parse_particle_tail_at(particle_tail(emitters), 0).has_value();
}

}  // namespace

TEST(ParticleTail, EmittersLayersAndColourTrack) {
    // Two valid colour tracks lie among entries of other types. The layer has room for one, and
    // the later COLOUR_B must replace COLOUR_A.
    ParticleEmitterSpec first = emitter_with({SCROLL, COLOUR_A, {5, {}, {}, 3}, COLOUR_B});
    first.kind = 2;
    first.parameters[0] = 7;
    first.name = "_m_glow";
    first.layers[0].parameters[12] = 13;
    first.layers[0].trailing_words = {1, 2, 3, 4};
    ParticleLayerSpec plain;
    plain.texture_name = "smoke_01";
    first.layers.push_back(plain);
    ParticleEmitterSpec second;
    second.name = "m_dust";

    std::vector<std::uint8_t> region(5, 0xEE);  // material bytes before the tail
    const auto tail = particle_tail({first, second});
    region.insert(region.end(), tail.begin(), tail.end());
    // Offset 0 points at the five filler bytes, so nothing parses there; the same region parses at
    // 5.
    EXPECT_FALSE(try_parse_particle_tail_at(region, 0));
    const auto parsed = try_parse_particle_tail_at(region, 5);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 2u);
    const auto& e = (*parsed)[0];
    EXPECT_EQ(e.kind, 2u);
    EXPECT_EQ(e.name, "_m_glow");
    EXPECT_EQ(e.parameters[0], 7u);
    ASSERT_EQ(e.layers.size(), 2u);
    EXPECT_EQ(e.layers[0].parameters[12], 13u);
    EXPECT_EQ(e.layers[0].trailing_words, (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
    ASSERT_TRUE(e.layers[0].color_track);
    EXPECT_EQ(e.layers[0].color_track->values, COLOUR_B.values);  // the last valid one
    EXPECT_EQ(e.layers[1].texture_name, "smoke_01");
    // A layer without a type 4 entry has no colour track at all, rather than a default one.
    EXPECT_FALSE(e.layers[1].color_track);
    EXPECT_EQ((*parsed)[1].name, "m_dust");
}

TEST(ParticleTail, RejectedTails) {
    const auto many = [](std::size_t n) { return std::vector<ParticleEmitterSpec>(n); };
    ParticleEmitterSpec nine_layers;
    nine_layers.layers.resize(9);
    ParticleEmitterSpec eight_layers;
    eight_layers.layers.resize(8);
    const auto named = [](std::string n) {
        ParticleEmitterSpec e;
        e.name = std::move(n);
        return e;
    };
    const auto textured = [](std::string t) {
        ParticleEmitterSpec e;
        e.layers[0].texture_name = std::move(t);
        return e;
    };
    const auto kind = [](std::uint32_t k) {
        ParticleEmitterSpec e;
        e.kind = k;
        return e;
    };
    const std::vector<ParticleTrackSpec> fifteen(15, SCROLL);
    const std::vector<ParticleTrackSpec> sixteen(16, SCROLL);
    // Limits are tested from both sides: 64 emitters pass and 65 fail, 8 layers pass and 9 fail,
    // 15 entries pass and 16 fail. For type 5, n may be 512 but not 600. The first key time has to
    // be 0. A colour value of 10001 is refused, while a type 1 value of 1e30 passes, so the value
    // range is not a rule for every track type.
    const struct {
        const char* what;
        std::vector<ParticleEmitterSpec> emitters;
        bool ok;
    } cases[] = {
        {"64 emitters", many(64), true},
        {"65 emitters", many(65), false},
        {"kind 3", {kind(3)}, false},
        {"8 layers", {eight_layers}, true},
        {"9 layers", {nine_layers}, false},
        {"fx_glow", {named("fx_glow")}, false},
        {"_m_glow", {named("_m_glow")}, true},
        {"NUL texture name", {textured(std::string(4, '\0'))}, false},
        {"texture with a dot", {textured("a.dds")}, false},
        {"15 entries", {emitter_with(fifteen)}, true},
        {"16 entries", {emitter_with(sixteen)}, false},
        {"type-1 with n = 0", {emitter_with({{1, {}, {}, 0}})}, false},
        {"type-5 with n = 600", {emitter_with({{5, {}, {}, 600}})}, false},
        {"type-5 with n = 512", {emitter_with({{5, {}, {}, 512}})}, true},
        {"type 6", {emitter_with({{6, {}, {}}})}, false},
        {"key off zero", {emitter_with({{1, {0.5f}, {0, 0}}})}, false},
        {"colour too bright", {emitter_with({{4, {0}, {0, 0, 0, 10001}}})}, false},
        {"scroll values are not checked", {emitter_with({{1, {0}, {0, 1e30f}}})}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(parses(c.emitters), c.ok) << c.what;

    auto trailing = particle_tail({ParticleEmitterSpec{}});
    trailing.push_back(0);
    // With one byte left over after the tail, no start offset may succeed. This is what lets a
    // caller try offsets one by one without accepting a tail that stops early.
    for (std::size_t s = 0; s < trailing.size(); ++s) EXPECT_FALSE(try_parse_particle_tail_at(trailing, s)) << s;
    auto no_at = particle_tail({ParticleEmitterSpec{}});
    // The last byte is part of the format: changing it alone, at an unchanged size, is enough to
    // refuse the tail.
    no_at.back() = 0x41;
    EXPECT_FALSE(try_parse_particle_tail_at(no_at, 0));
}

TEST(ParticleTail, LengthPrefixedText) {
    // The length 3 counts 'a', 'b' and the NUL. The text stops at the NUL, while the returned
    // position goes past the whole field: 4 + 3 = 7, the index of the 9.
    const std::vector<std::uint8_t> bytes = {3, 0, 0, 0, 'a', 'b', 0, 9};
    const auto text = read_length_prefixed_ascii(bytes, 0);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->first, "ab");
    EXPECT_EQ(text->second, 7u);
    // From offset 1 the four bytes are 0, 0, 0, 'a', which in little-endian order is 0x61000000,
    // far more than the data holds.
    EXPECT_FALSE(read_length_prefixed_ascii(bytes, 1));
    // A length of zero is refused, as are 65 and 5 when a single byte follows.
    EXPECT_FALSE(read_length_prefixed_ascii(std::vector<std::uint8_t>{0, 0, 0, 0, 'a'}, 0));
    EXPECT_FALSE(read_length_prefixed_ascii(std::vector<std::uint8_t>{65, 0, 0, 0, 'a'}, 0));
    EXPECT_FALSE(read_length_prefixed_ascii(std::vector<std::uint8_t>{5, 0, 0, 0, 'a'}, 0));
}
