#pragma once
// Builds tree-file bytes from a small description, for tests. Primitives are
// written little-endian the way the file format lays them out; the helpers
// write the framing of the common blocks so a test states only the fields it
// cares about.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace durizirir::testing {

// One value behind a token: int, float, flag (one byte), text (count-prefixed).
struct SptFlag {
    bool value = false;
};
using SptValue = std::variant<int, float, SptFlag, std::string>;

struct SptField {
    int token = 0;
    SptValue value;
};

// One control point of a curve: position, tangent and handle length.
struct SptCurvePoint {
    float x = 0.0f;
    float y = 0.0f;
    float tangent_x = 1.0f;
    float tangent_y = 0.0f;
    float weight = 0.1f;
};

// The text form of a curve with the given range, variance and points.
std::string spt_curve(float min, float max, float variance, std::initializer_list<SptCurvePoint> points);
// A flat curve at value 1 over [min, max] (that is, the constant max).
std::string spt_flat_curve(float min, float max, float variance = 0.0f);

// A whole tree file: header, the engine part (general tree block with its
// branch levels, then the leaf and wind blocks when they have fields), the
// closing 1001, then any top-level sections as raw bytes.
struct SptTreeDescription {
    std::vector<SptField> tree_fields;
    std::vector<std::vector<SptField>> levels;
    std::vector<SptField> leaf_fields;
    std::vector<SptField> wind_fields;
    std::vector<std::uint8_t> sections;
};

std::vector<std::uint8_t> spt_tree_file(const SptTreeDescription& description);

class SptWriter {
public:
    SptWriter& token(int value) { return i32(value); }
    SptWriter& i32(int value);
    SptWriter& f32(float value);
    SptWriter& byte(std::uint8_t value);
    SptWriter& flag(bool value) { return byte(value ? 1 : 0); }
    // 32-bit value and four zero bytes.
    SptWriter& u64_low(std::uint32_t value);
    SptWriter& i16(std::int16_t value);
    SptWriter& str(const std::string& text);
    SptWriter& vec3(float x, float y, float z);
    SptWriter& raw(std::initializer_list<std::uint8_t> bytes);
    SptWriter& field(const SptField& f);
    SptWriter& fields(const std::vector<SptField>& list);

    // 1000 and the format header.
    SptWriter& begin_file();
    // 1016, the fields, 1017.
    SptWriter& branch_level(const std::vector<SptField>& list);
    // 1002, the given tree fields, the branch-level list 1014 n ... 1015, 1003.
    SptWriter& general_tree(const std::vector<SptField>& tree_fields,
                            const std::vector<std::vector<SptField>>& levels);
    // 40007, fields, 40008 (an empty list writes the doubled 40008 the
    // reader needs).
    SptWriter& record_supplemental(const std::vector<SptField>& list);
    // 26000, per level 26002 fields 26003, 26001.
    SptWriter& engine_supplemental(const std::vector<std::vector<SptField>>& levels);

    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    [[nodiscard]] std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// A branch level of flat curves: length, radius, frequency and cross-section
// segments, every other control at a plain middle value.
std::vector<SptField> spt_branch_level(float length, float radius, float frequency, int cross_segments);

// A three-level tree file with leaves, fronds, leaf and frond texture maps
// and a light direction; `size` is the trunk's length in file units,
// `leaf_size` the leaves' width and height and `trunk_angle` the trunk's
// start angle in degrees: 40 leans it below the horizontal (the runtime
// tests' tree), -90 stands it upright.
std::vector<std::uint8_t> spt_leafy_tree(float size = 10.0f, float leaf_size = 0.1f, float trunk_angle = 40.0f);

}  // namespace durizirir::testing
