#include "durizirir/testing/spt_writer.hpp"

#include <bit>
#include <cstdio>

namespace durizirir::testing {

namespace {
std::string format_g(float v) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%g", static_cast<double>(v));
    return buf;
}
}  // namespace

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
    return spt_curve(min, max, variance, {{0.0f, 1.0f, 1.0f, 0.0f, 0.1f}, {1.0f, 1.0f, 1.0f, 0.0f, 0.1f}});
}

SptWriter& SptWriter::i32(int value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
}

SptWriter& SptWriter::f32(float value) { return i32(static_cast<int>(std::bit_cast<std::uint32_t>(value))); }

SptWriter& SptWriter::byte(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

SptWriter& SptWriter::u64_low(std::uint32_t value) { return i32(static_cast<int>(value)).i32(0); }

SptWriter& SptWriter::i16(std::int16_t value) {
    const auto u = static_cast<std::uint16_t>(value);
    bytes_.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(u >> 8));
    return *this;
}

SptWriter& SptWriter::str(const std::string& text) {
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
    token(1014).i32(static_cast<int>(levels.size()));
    for (const auto& level : levels) branch_level(level);
    return token(1015).token(1003);
}

SptWriter& SptWriter::record_supplemental(const std::vector<SptField>& list) {
    token(40007);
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
    if (!d.leaf_fields.empty()) w.token(1004).fields(d.leaf_fields).token(1005);
    if (!d.wind_fields.empty()) w.token(1011).fields(d.wind_fields).token(1012);
    w.token(1001);
    std::vector<std::uint8_t> bytes = w.take();
    bytes.insert(bytes.end(), d.sections.begin(), d.sections.end());
    return bytes;
}

}  // namespace durizirir::testing
