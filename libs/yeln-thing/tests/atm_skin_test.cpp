#include <gtest/gtest.h>

#include <yeln_fixture/thing.hpp>
#include <yeln_thing/decoder.hpp>

#include "thing_fixtures.hpp"

using namespace yeln_fixture;
using namespace yeln_thing::decoder;

namespace {

std::vector<std::string> bone_names(const AtmDecodedSection& s) {
    std::vector<std::string> out;
    for (const auto& r : s.skin_records) out.push_back(r.bone_name);
    return out;
}

// A section whose indices end at the start of `skin`; `pad` bytes follow. With
// one vertex any name longer than 4 bytes cannot pass for a record count.
AtmDecodedSection decode_skin(const std::vector<std::uint8_t>& skin, std::size_t pad = 16, std::uint32_t vertices = 1) {
    auto bytes = skin;
    bytes.resize(bytes.size() + pad, 0);
    AtmMeshSection section;
    section.name = "m_cape";
    section.vertex_count = vertices;
    section.end_offset = 0;
    return decode_atm_section_with_skin(bytes, section);
}

SkinRecordSpec bone(std::string name, std::vector<std::uint32_t> vertices = {0, 0}) {
    return {std::move(name), std::move(vertices), {0.25f, 0.75f}};
}

}  // namespace

TEST(AtmSkin, TrustedCountReadsAnyNames) {
    const auto decoded = decode_skin(skin_records_bytes(2, {bone("mount_saddle"), bone("hair"), bone("Bip01")}));
    EXPECT_FALSE(decoded.default_skin);
    EXPECT_EQ(bone_names(decoded), (std::vector<std::string>{"mount_saddle", "hair"}));
    const auto& r = decoded.skin_records[0];
    EXPECT_EQ(r.vertex_indices, (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(r.weights, (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(r.bone_matrix[15], 1.0f);
    // Behind the count word and the two records.
    const std::uint64_t record = 4 + 12 + 4 + 8 + 8 + 64;
    EXPECT_EQ(decoded.end_offset, 4 + record + (record - 8));
}

TEST(AtmSkin, UntrustedRecordsNeedBoneNames) {
    const struct {
        std::optional<std::uint32_t> count;
        std::vector<SkinRecordSpec> records;
        std::vector<std::string> expected;
    } cases[] = {
        {std::nullopt, {bone("Bip01 Spine"), bone("Bone07"), bone("BOX_root")}, {"Bip01 Spine", "Bone07", "BOX_root"}},
        {std::nullopt, {bone("Bone07"), bone("mount_01"), bone("Bone08")}, {"Bone07"}},
        {std::nullopt, {bone("Bone07"), bone("hair")}, {"Bone07"}},
        {std::nullopt, {bone("bip01")}, {"m_cape"}},
        {0u, {bone("Bone07")}, {"m_cape"}},      // 0 is no count: the word is read as a name length
        {5u, {bone("Bone07")}, {"m_cape"}},      // above 4·V likewise
        {std::nullopt, {bone("Bone07"), bone("Bone08", {0, 1})}, {"Bone07"}},  // index equal to V stops
    };
    for (const auto& c : cases) EXPECT_EQ(bone_names(decode_skin(skin_records_bytes(c.count, c.records))), c.expected);
}

TEST(AtmSkin, MadeUpRecordForSectionsWithoutSkin) {
    // Indices that end within 8 bytes of the end of the file.
    const auto decoded = decode_skin({}, 7, 3);
    EXPECT_TRUE(decoded.default_skin);
    EXPECT_EQ(decoded.end_offset, 0u);
    ASSERT_EQ(decoded.skin_records.size(), 1u);
    const auto& r = decoded.skin_records[0];
    EXPECT_EQ(r.bone_name, "m_cape");
    EXPECT_EQ(r.vertex_indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(r.weights, (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(r.bone_matrix, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    // A record count that promises more than the file holds keeps what fits.
    const auto cut = decode_skin(skin_records_bytes(3, {bone("Bone07")}), 0);
    EXPECT_EQ(bone_names(cut), std::vector<std::string>{"Bone07"});
}

TEST(AtmSkin, SkinnedSectionsInsideAModel) {
    AtmSection primary = thing_test::atm_section("body");
    primary.skin_count_word = 1;
    primary.skins = {{"Bip01 Pelvis", {0, 7}, {1, 1}}};
    primary.region = material_region({}, {material_record("m_skin")});
    AtmSection cape = thing_test::atm_section("m_cape");
    cape.skin_count_word = 1;
    cape.skins = {bone("Bone01", {1, 2})};
    const auto mesh = decode_thing_mesh(atm_file(primary, {cape}));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->submeshes.size(), 2u);
    EXPECT_EQ(mesh->submeshes[0].skin_records[0].bone_name, "Bip01 Pelvis");
    EXPECT_EQ(mesh->submeshes[0].texture_tokens, std::vector<std::string>{"m_skin"});
    EXPECT_EQ(mesh->submeshes[0].material_region_len, primary.region.size());
    EXPECT_EQ(mesh->submeshes[1].skin_records[0].bone_name, "Bone01");
}
