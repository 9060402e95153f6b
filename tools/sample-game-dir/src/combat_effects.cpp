// What a fight shows: the digit sheet the damage numbers are cut from, and
// the two effect models the sample's attack names in the effect table (its
// fireball flies from the caster, its impact flares at the target), with the
// fireball's sound.

#include <array>
#include <string>
#include <vector>

#include <yeln_fixture/act.hpp>
#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>
#include <yeln_fixture/wav.hpp>

#include "sample_parts.hpp"
#include "scenery_kit.hpp"

namespace yeln_sample {

namespace {

const std::string MAP = "map.bhl";
const std::string INTERFACE = "interface.bhl";
const std::string AUDIO = "audio.bhl";

// The glyph rows the number kinds use, with a colour each.
struct GlyphRow {
    std::uint32_t code;
    yeln_fixture::Rgba colour;
};
constexpr std::array<GlyphRow, 4> ROWS{{{1, {255, 236, 120, 255}},
                                        {2, {255, 120, 90, 255}},
                                        {3, {110, 240, 120, 255}},
                                        {8, {255, 150, 60, 255}}}};

// Seven segments in a 20 x 40 cell: top, upper left, upper right, middle,
// lower left, lower right, bottom.
constexpr std::array<std::uint8_t, 10> SEGMENTS{0x77, 0x24, 0x5D, 0x6D, 0x2E, 0x6B, 0x7B, 0x25, 0x7F, 0x6F};

void digit(yeln_fixture::RgbaCanvas& canvas, std::int32_t x, std::int32_t y, std::uint8_t d, yeln_fixture::Rgba c) {
    const std::uint8_t s = SEGMENTS[d];
    if (s & 0x01) canvas.fill(x + 4, y + 3, 12, 3, c);
    if (s & 0x02) canvas.fill(x + 3, y + 5, 3, 14, c);
    if (s & 0x04) canvas.fill(x + 14, y + 5, 3, 14, c);
    if (s & 0x08) canvas.fill(x + 4, y + 18, 12, 3, c);
    if (s & 0x10) canvas.fill(x + 3, y + 20, 3, 15, c);
    if (s & 0x20) canvas.fill(x + 14, y + 20, 3, 15, c);
    if (s & 0x40) canvas.fill(x + 4, y + 34, 12, 3, c);
}

// 512 x 512: cells of 20 x 40, row code r at y = 40 (r mod 8) + 256 (r / 16), right half for bit 3.
std::vector<std::uint8_t> digit_sheet() {
    yeln_fixture::RgbaCanvas canvas(512, 512, {0, 0, 0, 0});
    for (const GlyphRow& row : ROWS) {
        const auto x0 = static_cast<std::int32_t>(row.code & 8u ? 256 : 0);
        const auto y0 = static_cast<std::int32_t>(256 * (row.code >> 4) + 40 * (row.code & 7u));
        for (std::uint8_t d = 0; d < 10; ++d) digit(canvas, x0 + 20 * d, y0, d, row.colour);
    }
    return canvas.dds();
}

yeln_fixture::ThingSubmesh glow(std::string name, float half, std::string texture) {
    return scenery::submesh_of(5, yeln_fixture::ThingFooterSpec{}, std::move(name),
                               scenery::one_winding_box({-half, -half, -half}, {half, half, half}), std::move(texture),
                               1);
}

// One glowing box that spins once over `seconds`.
void add_effect_model(Archives& archives, const std::string& stem, float half, float seconds,
                      yeln_fixture::Rgba colour) {
    const std::string node = "m_" + stem;
    archives.add(MAP, "EFFECT\\EFM\\" + stem + ".OBJ",
                 yeln_fixture::thing_file(5, {yeln_fixture::tree_node(node).with_flags(1)},
                                          {glow(node, half, "m_" + stem + "_glow")}));
    yeln_fixture::ActFile act;
    const auto ticks = static_cast<std::uint32_t>(seconds * 4800.0f);
    act.nodes.push_back(yeln_fixture::act_node(node)
                            .position_key(0, 0, 0, 0)
                            .rotation_key(0, 0, 0, 0, 1)
                            .rotation_key(ticks / 2, 0, 1, 0, 0)
                            .rotation_key(ticks, 0, 0, 0, 1));
    act.windows = std::vector<yeln_fixture::ActWindow>{{"play", 0, ticks, 0.0f, 0.0f}};
    archives.add(MAP, "EFFECT\\EFM\\" + stem + ".ACT", yeln_fixture::act_file(act));
    yeln_fixture::RgbaCanvas texture(16, 16, colour);
    texture.fill(6, 6, 4, 4, {255, 240, 200, 200});
    archives.add(MAP, "EFFECT\\EFM\\M_" + stem + "_GLOW.DDS", texture.dds());
}

}  // namespace

void add_combat_effects(Archives& archives) {
    archives.add(INTERFACE, "INTERFACE\\GCGENERAL\\HURTDIGIT.DDS", digit_sheet());
    // Additive glows, so the pale cores stay small: the impact is about as big
    // as the beast it strikes, not a wall of light in front of the camera.
    add_effect_model(archives, "SAMPLE_FIREBALL", 6.0f, 0.5f, {255, 120, 30, 220});
    add_effect_model(archives, "SAMPLE_IMPACT", 6.0f, 0.6f, {255, 150, 40, 110});
    archives.add(AUDIO, "AUDIO\\SFX\\SAMPLE_FIREBALL.WAV", yeln_fixture::wav_tones({{660.0f, 0.08f, 0.4f}, {330.0f, 0.15f, 0.3f}}));
}

}  // namespace yeln_sample
