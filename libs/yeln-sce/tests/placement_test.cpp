/*
 * Pins how object placements are read from an SCE buffer and how one placement becomes a world
 * transform. Placements refer to definitions by id, and the block search, the bounds and the
 * domain check all start from the same bytes. create_placement_transform is tested apart from
 * them, on a SceObjectPlacement filled by hand. Block data and bounds stay in integer source
 * units; the factor 0.2 and the mirrored x come in with the transform. The scene path and repeat
 * submesh helpers work on text and numbers alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <yeln_fixture/sce.hpp>
#include <yeln_sce/compact_placement.hpp>
#include <yeln_sce/object_placement.hpp>
#include <yeln_sce/placement_transform.hpp>
#include <yeln_sce/scene_layout.hpp>

using namespace yeln_sce;
using namespace yeln_sce::object_placement;
using yeln_fixture::SceObjectDefinitionSpec;
using yeln_fixture::SceObjectPlacementSpec;
using yeln_fixture::SceWriter;

namespace {
// The fields are id, folder index, param and name. at() uses id 7 by default, so its placements
// resolve to this definition.
const std::vector<SceObjectDefinitionSpec> kDefs = {{7, 2, 99, "tree01"}};

SceObjectPlacementSpec at(std::int32_t x, std::int32_t z, std::uint32_t def = 7) {
    SceObjectPlacementSpec p;
    p.definition_id = def;
    p.x = x;
    p.z = z;
    return p;
}
}  // namespace

TEST(SceneLayout, CompanionPathsFromScenePath) {
    using namespace scene_layout;
    struct Case {
        const char* path;
        const char* stem;
        std::optional<std::string> number;
        const char* without_extension;
    };
    // The helpers treat the extension differently. The stem cuts .SCE, even twice, and .sce, but
    // leaves 100.Sce whole. The number also accepts .Sce but wants a MAP folder, and MAP\.SCE
    // gives an empty string rather than nullopt. The last helper cuts one extension, .Sce
    // included, and keeps the folder.
    const Case cases[] = {
        {"MAP\\100.SCE", "100", "100", "MAP\\100"},
        {"map/100.sce", "100", "100", "map/100"},
        {"MAP\\100.Sce", "100.Sce", "100", "MAP\\100"},
        {"a.SCE.sce", "a.SCE", std::nullopt, "a.SCE"},
        {"x/MAP\\7.SCE.SCE", "7", std::nullopt, "x/MAP\\7.SCE"},
        {"MAP\\.SCE", "", "", "MAP\\"},
        {"DATA\\100.SCE", "100", std::nullopt, "DATA\\100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(scene_file_stem(c.path), c.stem);
        EXPECT_EQ(scene_number(c.path), c.number);
        EXPECT_EQ(scene_path_without_extension(c.path), c.without_extension);
    }
}

TEST(ObjectPlacement, DecodesDefinitionsAndPlacementsAtOddOffset) {
    SceObjectPlacementSpec rotated = at(1280, 640);
    rotated.instance_id = 3;
    rotated.y = 50;
    rotated.orientation = 1;
    rotated.aux = -4;
    rotated.repeat_index = 2;
    rotated.variants = {3, 7, 9};
    // No definition has id 1234. The placement is kept all the same, with definition_name and
    // folder_index left empty.
    SceObjectPlacementSpec orphan = at(5, 5, 1234);
    SceObjectPlacementSpec transformed = at(0, 0);
    transformed.orientation = -1;
    // Records differ in length: this one carries 17 floats and rotated carries three variants.
    // Misreading either would shift what follows and move end_offset.
    transformed.transform = std::array<float, 17>{};
    for (int i = 0; i < 17; ++i) (*transformed.transform)[static_cast<std::size_t>(i)] = static_cast<float>(i);
    // The length 6 is given because a plain C string would end at the NUL. Byte 0xE9 becomes the
    // two UTF-8 bytes C3 A9, so the name grows from 6 to 7 bytes.
    const std::vector<SceObjectDefinitionSpec> defs = {{7, 2, 99, "tree01"}, {8, 1, 0, std::string("lamp\0\xE9", 6)}};
    auto sce = SceWriter().zeros(3).placements(defs, std::vector{rotated, orphan, transformed}).zeros(5).take();

    auto block = find_sce_object_placement_block(sce);
    ASSERT_TRUE(block) << block.error();
    EXPECT_EQ(block->block_offset, 3u);
    EXPECT_EQ(block->end_offset, sce.size() - 5);
    ASSERT_EQ(block->definitions.size(), 2u);
    EXPECT_EQ(block->definitions[1].name, std::string("lamp\0\xC3\xA9", 7));  // NUL kept, byte 0xE9 as U+00E9
    EXPECT_EQ(block->definitions[0].param, 99u);
    ASSERT_EQ(block->placements.size(), 3u);
    const auto& p0 = block->placements[0];
    EXPECT_EQ(p0.instance_id, 3u);
    EXPECT_EQ(p0.aux, -4);
    EXPECT_EQ(p0.repeat_index, 2);
    EXPECT_EQ(p0.variant_indices, (std::vector<std::uint32_t>{3, 7, 9}));
    EXPECT_EQ(p0.definition_name, "tree01");
    EXPECT_EQ(p0.folder_index, 2u);
    EXPECT_FALSE(p0.has_transform);
    EXPECT_FALSE(block->placements[1].definition_name);
    EXPECT_FALSE(block->placements[1].folder_index);
    EXPECT_TRUE(block->placements[2].has_transform);
    EXPECT_EQ(block->placements[2].transform_values.size(), 17u);
}

TEST(ObjectPlacement, CandidateChecksAndLastCompleteBlockWins) {
    // A decoy tag inside other data: counts out of range, skipped.
    SceWriter decoy;
    decoy.u32(0x112).u32(0).u32(0x112).u32(10001);
    // One placement against two lets the count alone tell which block was found.
    auto block_a = SceWriter().placements(kDefs, std::vector{at(1, 1)}).take();
    auto block_b = SceWriter().placements(kDefs, std::vector{at(2, 2), at(3, 3)}).take();
    {
        auto sce = SceWriter().raw(decoy.view()).raw(block_a).raw(block_b).take();
        auto block = find_sce_object_placement_block(sce);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->placements.size(), 2u) << "the later complete block wins";
    }
    {
        // A complete block followed by a truncated one.
        std::vector<std::uint8_t> truncated(block_b.begin(), block_b.end() - 1);
        auto sce = SceWriter().raw(block_a).raw(truncated).take();
        auto block = find_sce_object_placement_block(sce);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->placements.size(), 1u);
    }
    struct Case {
        const char* what;
        std::uint32_t def_count;
        std::size_t name_length;
        bool ok;
    };
    // The upper limits are inclusive: 10000 definitions and 128 name bytes pass, while one more of
    // either fails, as does 0.
    const Case cases[] = {
        {"D = 0", 0, 4, false},       {"D = 10001", 10001, 4, false}, {"D = 10000", 10000, 4, true},
        {"name 0", 1, 0, false},      {"name 129", 1, 129, false},    {"name 128", 1, 128, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SceObjectDefinitionSpec> defs;
        // For 0 and 10001 a single definition is written, and the third argument of placements()
        // puts the claimed count into the header.
        const std::uint32_t written = c.def_count == 0 || c.def_count > 10000 ? 1 : c.def_count;
        for (std::uint32_t i = 0; i < written; ++i) defs.push_back({i, 0, 0, std::string(c.name_length, 'n')});
        auto sce = SceWriter().placements(defs, std::vector{at(0, 0)}, c.def_count).take();
        EXPECT_EQ(find_sce_object_placement_block(sce).has_value(), c.ok);
    }
    {
        SceWriter w;
        // A definition is id, folder index, param, name length and name. The placement count
        // 500001 follows with no records behind it. The search reports one general message here,
        // not the reason why the candidate failed.
        w.u32(0x112).u32(1).u32(0).u32(0).u32(0).u32(1).text("a").u32(500001);
        auto sce = w.take();
        EXPECT_EQ(find_sce_object_placement_block(sce).error(),
                  "Could not find a valid 0x112 object placement block in the SCE file.");
    }
    // These are the first three bytes of a little-endian 0x112. The buffer is shorter than the
    // tag, so the scan must not compute an end of size - 4, which would wrap around.
    const std::vector<std::uint8_t> tiny = {0x12, 0x01, 0x00};
    EXPECT_FALSE(find_sce_object_placement_block(tiny));
}

TEST(ObjectPlacement, BoundsAndCompactDomain) {
    // A block without placements is still found, so the error comes from the bounds step: there is
    // no minimum or maximum to give. The domain check passes the same error on.
    auto empty = SceWriter().placements(kDefs, std::vector<SceObjectPlacementSpec>{}).take();
    EXPECT_EQ(find_sce_placement_bounds(empty).error(), "Placement block has no placement records.");
    EXPECT_EQ(is_compact_placement_domain(empty).error(), "Placement block has no placement records.");

    auto wide = SceWriter().placements(kDefs, std::vector{at(-5, 10), at(1290, 20)}).take();
    EXPECT_EQ(*find_sce_placement_bounds(wide), (PlacementBounds{-5, 10, 1290, 20}));
    EXPECT_FALSE(*is_compact_placement_domain(wide));
    // At 0.2 per unit 1280 source units make 256 world units, so the limit of 1285 lies five units
    // beyond that edge.
    auto compact = SceWriter().placements(kDefs, std::vector{at(0, 0), at(1285, 1285)}).take();
    EXPECT_TRUE(*is_compact_placement_domain(compact));
    auto edge = SceWriter().placements(kDefs, std::vector{at(0, 1286)}).take();
    EXPECT_FALSE(*is_compact_placement_domain(edge));
}

TEST(PlacementTransform, TranslationRotationScaleAndVariant) {
    using placement_transform::create_placement_transform;
    const auto compact = SceneWorldConfig::compact();
    SceObjectPlacement p;
    p.x = 1280;
    p.y = 50;
    p.z = 640;
    auto t = create_placement_transform(p, compact);
    // x = 256 - 1280 * 0.2 = 0, y = 50 * 0.2 = 10 and z = 640 * 0.2 = 128.
    EXPECT_EQ(t.translation, (std::array<float, 3>{0.0f, 10.0f, 128.0f}));
    EXPECT_FALSE(t.matrix);
    EXPECT_EQ(t.scale, 1.0f);
    // The wide frame mirrors about the same line.
    EXPECT_EQ(create_placement_transform(p, SceneWorldConfig::wide()).translation[0], 0.0f);

    struct Rot {
        std::int32_t orientation;
        float rotation;
    };
    // Each orientation step is a quarter turn in the negative direction and the count wraps after
    // four, so 6 gives the same angle as 2, and 4 gives 0.
    for (const Rot& r : {Rot{2, -3.1415927f}, Rot{1, -1.5707964f}, Rot{3, 3.0f * -1.5707964f}, Rot{4, 0.0f}, Rot{6, -3.1415927f}}) {
        p.orientation = r.orientation;
        const float got = create_placement_transform(p, compact).rotation_y;
        EXPECT_EQ(got, r.rotation) << r.orientation;
        // 0 times a negative angle is -0.0, which compares equal to 0.0 and would pass the check
        // above; only the sign bit shows it.
        EXPECT_FALSE(std::signbit(got) && got == 0.0f);
    }

    p.orientation = -1;
    p.has_transform = true;
    p.transform_values.assign(17, 2.0f);
    // The first of the 17 values is the scale and the other sixteen fill the matrix. -0.0 compares
    // equal to zero, and a zero scale is replaced by 1.
    p.transform_values[0] = -0.0f;
    t = create_placement_transform(p, compact);
    EXPECT_EQ(t.rotation_y, 0.0f);
    EXPECT_EQ(t.scale, 1.0f);
    ASSERT_TRUE(t.matrix);
    EXPECT_EQ((*t.matrix)[15], 2.0f);
    p.transform_values[0] = 0.5f;
    EXPECT_EQ(create_placement_transform(p, compact).scale, 0.5f);
    // NaN is not equal to zero, so it is not replaced and comes through as the scale.
    p.transform_values[0] = std::nanf("");
    EXPECT_TRUE(std::isnan(create_placement_transform(p, compact).scale));
    // has_transform is still true here, so the flag alone is not enough to produce a matrix.
    p.transform_values.resize(16);  // not exactly 17 values: no transform
    EXPECT_FALSE(create_placement_transform(p, compact).matrix);

    struct Variant {
        std::vector<std::uint32_t> indices;
        std::uint32_t expected;
    };
    // 12 gives 0 both alone and in front of 4, so the other entry is not taken in its place, while
    // a lone 9 is kept.
    for (const auto& v : {Variant{{3, 7, 9}, 7}, Variant{{12}, 0}, Variant{{12, 4}, 0}, Variant{{}, 0}, Variant{{9}, 9}}) {
        p.variant_indices = v.indices;
        EXPECT_EQ(create_placement_transform(p, compact).texture_variant, v.expected);
    }
}

TEST(CompactPlacement, RepeatSubmeshNames) {
    using namespace compact_placement;
    // The prefix is case-sensitive and needs at least two digits with nothing else behind them.
    for (const char* yes : {"m_repeat01", "m_repeat123", "m_repeat00"}) EXPECT_TRUE(is_compact_thing_repeat_submesh_name(yes)) << yes;
    for (const char* no : {"m_repeat7", "M_REPEAT01", "m_repeat0a", "m_repeat", "x_repeat01"})
        EXPECT_FALSE(is_compact_thing_repeat_submesh_name(no)) << no;
    // Numbers are padded to two digits and may grow longer, so these names pass the check above: 7
    // becomes m_repeat07, where m_repeat7 would be refused.
    EXPECT_EQ(get_compact_thing_repeat_submesh_name(0), "m_repeat00");
    EXPECT_EQ(get_compact_thing_repeat_submesh_name(7), "m_repeat07");
    EXPECT_EQ(get_compact_thing_repeat_submesh_name(123), "m_repeat123");
}
