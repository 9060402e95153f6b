/*
 * Appends tokens and values to one growing byte vector, so the order of the calls is the order of
 * the bytes. Floats, strings and block framing are all reduced to a few primitive writers that
 * return the writer itself, which lets a block be written as one chain. The curve builders produce
 * text that travels as an ordinary string field. Two functions on top assemble whole tree files,
 * one from a description and one from fixed values. Nothing here checks tokens or nesting, so
 * tests can also write malformed blocks on purpose.
 */
#include "durizirir/testing/spt_writer.hpp"

#include <bit>
#include <cstdio>

namespace durizirir::testing {

namespace {
// %g keeps six significant digits, so 0.1f comes out as "0.1" although the widened double is
// slightly larger. A value that needs more digits is rounded in the text and does not read back
// bit for bit.
std::string format_g(float v) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(v));
    return buf;
}
}  // namespace

// The point count is taken from the list itself, so it agrees with the lines that follow. An empty
// list still gives a complete text with a count of 0.
std::string spt_curve(float min, float max, float variance, std::initializer_list<SptCurvePoint> points) {
    std::string s = "BezierSpline " + format_g(min) + " " + format_g(max) + " " + format_g(variance) + "\n{\n\t" +
                    std::to_string(points.size()) + "\n";
    for (const SptCurvePoint& p : points) {
        s += "\t" + format_g(p.x) + " " + format_g(p.y) + " " + format_g(p.tangent_x) + " " + format_g(p.tangent_y) +
             " " + format_g(p.weight) + "\n";
    }
    s += "\n}\n";
    return s;
}

std::string spt_flat_curve(float min, float max, float variance) {
    // Both points sit at y = 1, the top of the range, with level tangents. With min 0 and max 40
    // the curve therefore gives 0 + 1 * (40 - 0) = 40 at both ends.
    return spt_curve(min, max, variance, {{0.0f, 1.0f, 1.0f, 0.0f, 0.1f}, {1.0f, 1.0f, 1.0f, 0.0f, 0.1f}});
}

SptWriter& SptWriter::i32(int value) {
    // Going through unsigned keeps the shifts free of sign extension. 1000 is 0x3E8 and is written
    // as E8 03 00 00.
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
}

// The bit pattern is written, not the rounded number: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
SptWriter& SptWriter::f32(float value) { return i32(static_cast<int>(std::bit_cast<std::uint32_t>(value))); }

SptWriter& SptWriter::byte(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

SptWriter& SptWriter::u64_low(std::uint32_t value) { return i32(static_cast<int>(value)).i32(0); }

SptWriter& SptWriter::i16(std::int16_t value) {
    // The unsigned copy makes negative values shift cleanly: -2 is 0xFFFE and is written as FE FF.
    const auto u = static_cast<std::uint16_t>(value);
    bytes_.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(u >> 8));
    return *this;
}

SptWriter& SptWriter::str(const std::string& text) {
    // The count is in bytes and no terminator follows the text, so an empty string takes four zero
    // bytes.
    i32(static_cast<int>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

SptWriter& SptWriter::vec3(float x, float y, float z) { return f32(x).f32(y).f32(z); }

SptWriter& SptWriter::raw(std::initializer_list<std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

SptWriter& SptWriter::field(const SptField& f) {
    token(f.token);
    // The alternative held by the variant decides the width: four bytes for int and float, one for
    // a flag, a count plus text for a string. A flag has its own type so that it cannot be
    // mistaken for a four-byte int.
    std::visit(
        [this](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int>) {
                i32(v);
            } else if constexpr (std::is_same_v<T, float>) {
                f32(v);
            } else if constexpr (std::is_same_v<T, SptFlag>) {
                flag(v.value);
            } else {
                str(v);
            }
        },
        f.value);
    return *this;
}

SptWriter& SptWriter::fields(const std::vector<SptField>& list) {
    for (const SptField& f : list) field(f);
    return *this;
}

SptWriter& SptWriter::begin_file() { return token(1000).str("__ZovSpt_02_"); }

SptWriter& SptWriter::branch_level(const std::vector<SptField>& list) { return token(1016).fields(list).token(1017); }

SptWriter& SptWriter::general_tree(const std::vector<SptField>& tree_fields,
                                   const std::vector<std::vector<SptField>>& levels) {
    token(1002).fields(tree_fields);
    // The count comes from the list, so it matches the number of 1016 blocks written after it.
    token(1014).i32(static_cast<int>(levels.size()));
    for (const auto& level : levels) branch_level(level);
    return token(1015).token(1003);
}

SptWriter& SptWriter::record_supplemental(const std::vector<SptField>& list) {
    token(40007);
    // With an empty list this gives 40007, 40008, 40008; with fields there is a single 40008 at
    // the end.
    if (list.empty()) token(40008);
    return fields(list).token(40008);
}

SptWriter& SptWriter::engine_supplemental(const std::vector<std::vector<SptField>>& levels) {
    token(26000);
    for (const auto& level : levels) token(26002).fields(level).token(26003);
    return token(26001);
}

std::vector<std::uint8_t> spt_tree_file(const SptTreeDescription& d) {
    SptWriter w;
    w.begin_file().general_tree(d.tree_fields, d.levels);
    // An empty list drops the whole block, framing included, so a description cannot ask for an
    // empty 1004 or 1011 block.
    if (!d.leaf_fields.empty()) w.token(1004).fields(d.leaf_fields).token(1005);
    if (!d.wind_fields.empty()) w.token(1011).fields(d.wind_fields).token(1012);
    w.token(1001);
    std::vector<std::uint8_t> bytes = w.take();
    // Sections go after the closing 1001 and are copied as they stand, so they must bring their
    // own framing.
    bytes.insert(bytes.end(), d.sections.begin(), d.sections.end());
    return bytes;
}

std::vector<SptField> spt_branch_level(float length, float radius, float frequency, int cross_segments) {
    // The type of each literal picks what is written: 3 goes out as an int and 1.0f as a float.
    // Changing 1.0f to 1 would still take four bytes but with a different bit pattern.
    return {{6004, spt_flat_curve(0.0f, length)}, {6005, spt_flat_curve(0.0f, radius)},
            {6006, spt_flat_curve(0.0f, 1.0f)},   {6007, spt_flat_curve(0.0f, 40.0f)},
            {6001, spt_flat_curve(0.0f, 0.0f)},   {6002, spt_flat_curve(0.0f, 0.5f)},
            {6003, spt_flat_curve(0.0f, 1.0f)},   {6000, spt_flat_curve(0.0f, 0.0f)},
            {6017, spt_flat_curve(0.0f, 0.5f)},   {6008, cross_segments},
            {6009, 3},                            {6010, 0.2f},
            {6011, 1.0f},                         {6012, frequency}};
}

std::vector<std::uint8_t> spt_leafy_tree(float size, float leaf_size, float trunk_angle) {
    std::vector<SptField> trunk = spt_branch_level(1.0f, 0.05f, 6.0f, 6);
    // The level helper fixes 6007 at 40, so the trunk's curve is replaced afterwards; the other
    // two levels keep 40.
    for (SptField& f : trunk)
        if (f.token == 6007) f.value = spt_flat_curve(0.0f, trunk_angle);
    SptWriter w;
    // The size goes into 2006 alone. The level lengths stay at 1, 0.4 and 0.3 whatever size is
    // passed.
    w.begin_file().general_tree({{2005, 5}, {2006, size}},
                                {trunk, spt_branch_level(0.4f, 0.3f, 5.0f, 4), spt_branch_level(0.3f, 0.3f, 4.0f, 3)});
    w.token(1004).token(1009).i32(1006).i32(1).i32(1007).token(4003).str("leaf.dds").token(4005)
        .vec3(leaf_size, leaf_size, 0.0f).token(1008).i32(1010).token(3001).i32(2).token(1005);
    w.token(1001);
    w.token(9000).token(9005).token(9007).i32(3).token(9011).i32(2).token(9006).token(9001);
    w.token(10000).token(10002).i32(1);
    // Four pairs that go round the corners of the unit square: (1,1), (0,1), (0,0), (1,0). The
    // same eight values follow 10004 below.
    for (float f : {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f}) w.f32(f);
    w.token(10004).i32(1);
    for (float f : {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f}) w.f32(f);
    w.token(10001);
    w.token(13000).token(13007).flag(true).token(13002).i32(1).token(13003).i32(0).token(13009).i32(2)
        .token(13008).i32(1).i32(14000).token(14002).str("frond.dds").token(14001).token(13001);
    w.token(18000).token(18002).vec3(1.0f, 0.0f, 0.0f).token(18003).vec3(0.0f, 0.0f, 1.0f).token(18001);
    return w.take();
}

}  // namespace durizirir::testing
