// The tooltip's item model: where it is found, how it is fitted, turned and
// folded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include <fmt/format.h>
#include <yeln_content/equipment_visuals.hpp>

#include "characters/equipment_tooltip_preview.hpp"
#include "preview_fixture.hpp"

using namespace yeln_client::equipment;
using namespace yeln_fixture;

namespace {

// Runs the spawn once in its constructor and keeps the world and the asset stores for the checks.
// `root` stays empty when there was nothing to draw.
struct Built {
    engine::World world;
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<SceneMeshMaterial> materials;
    engine::Assets<engine::Image> images;
    std::optional<engine::Entity> root;

    Built(const std::map<std::string, std::vector<std::uint8_t>>& files, std::string_view stem) {
        // The catalog lives only as long as the constructor, so the checks made later can read
        // nothing but the world and the asset stores.
        const auto fixture = yeln_client_test::catalog_of(files);
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        root = spawn_equipment_tooltip_preview(commands, meshes, materials, images, fixture.catalog, stem, "tex",
                                               {30, -50, 0});
        queue.apply(world);
    }
    // The attribute is kept as raw bytes, so the vertex count is the size divided by the 12 bytes
    // of a vec3, and the bytes are copied instead of being cast in place. This holds only while
    // positions are tightly packed floats.
    std::vector<glm::vec3> positions(engine::Entity part) const {
        const auto* mesh = meshes.get(world.get<engine::Mesh3d>(part)->handle.id());
        const auto* a = mesh->attribute(engine::mesh_attribute::POSITION.id);
        std::vector<glm::vec3> out(a->data.size() / sizeof(glm::vec3));
        std::memcpy(out.data(), a->data.data(), out.size() * sizeof(glm::vec3));
        return out;
    }
};

std::vector<std::uint8_t> box_atm(std::string name, std::array<float, 3> min, std::array<float, 3> max,
                                  std::vector<AtmSection> more = {}) {
    return atm_file(preview_fixture::box_section(std::move(name), min, max), more);
}

}  // namespace

TEST(TooltipPreview, ModelPathsByStem) {
    struct Case {
        const char* name;
        TooltipModelPath path;
    };
    // The flag is true for models in the player's body directories. M_PAN is not enough to count
    // as M_PANTS and stays ordinary equipment. Only S with exactly five digits is sent to the left
    // pad, SL12345; a letter among them or a sixth digit leaves the stem as it is.
    const std::vector<Case> cases = {
        {"M_HAND001", {"MESH\\BEING\\PLAYER\\HAND\\M_HAND001.ATM", true}},
        {"M_PANTS1", {"MESH\\BEING\\PLAYER\\PANTS\\M_PANTS1.ATM", true}},
        {"M_PAN", {"MESH\\EQUIPMENT\\M_PAN.OBJ", false}},
        {"S12345", {"MESH\\EQUIPMENT\\SL12345.OBJ", false}},
        {"S1234A", {"MESH\\EQUIPMENT\\S1234A.OBJ", false}},
        {"S123456", {"MESH\\EQUIPMENT\\S123456.OBJ", false}},
    };
    for (const auto& c : cases) EXPECT_EQ(tooltip_model_path(c.name), c.path) << c.name;
}

// The item only picks the slot; the stems come from the wearer, so m_body19901 gives M_BODY11002.
// Blanks around the item name and its case do not matter.
TEST(TooltipPreview, ABodyPartStandsOnTheWearersOwnPart) {
    yeln_client::character_appearance::CharacterAppearanceRecipe wearer;
    wearer.body_stem = "M_BODY11002";
    wearer.body_texture_stem = "M_BODY1100203";
    wearer.hand_stem = "M_HANDA11002";
    wearer.pants_stem = "M_PANTS11002";
    wearer.pants_texture_stem = "M_PANTS1100203";
    struct Case {
        const char* item;
        std::optional<TooltipBasePart> base;
    } cases[] = {
        {" m_body19901 ", TooltipBasePart{"M_BODY11002", "M_BODY1100203"}},
        {"M_HANDA19901", TooltipBasePart{"M_HANDA11002", "M_HANDA11002"}},  // no texture of its own: the stem
        {"M_PANTS19901", TooltipBasePart{"M_PANTS11002", "M_PANTS1100203"}},
        {"M_FOOTA19901", std::nullopt},  // the wearer has no feet of its own
        {"M_PAN1", std::nullopt},        // not a body part
        {"W01A", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tooltip_base_part(c.item, wearer), c.base) << c.item;
}

TEST(TooltipPreview, RotationsByItemKind) {
    // H13003 and the like name helmet grades; find one stem of grade 1 and one of grade 2.
    std::optional<std::string> grade1, grade2;
    for (int code = 0; code < 10000 && (!grade1 || !grade2); ++code) {
        const std::string stem = fmt::format("H1{:04}", code);
        const auto g = yeln_content::equipment_visuals::helmet_model_grade(stem);
        if (g == 1 && !grade1) grade1 = stem;
        if (g == 2 && !grade2) grade2 = stem;
    }
    // The table below dereferences both stems, so the test has to stop here if the search did not
    // find one of each grade.
    ASSERT_TRUE(grade1 && grade2);
    const glm::quat identity(1, 0, 0, 0);
    struct Case {
        std::string name;
        bool body;
        glm::quat q;  // (w, x, y, z)
    };
    // Each value is the cosine and sine of half the angle, and -4.37114e-8 is what a float cosine
    // gives for a quarter turn. M_BODY1 is thus half a turn about y and W20E1 half a turn about z.
    // W1 is -0.48 radians about z (sin 0.24 = 0.237703), grade 1 a quarter turn back about x, and
    // grade 2 again half a turn about y.
    const std::vector<Case> cases = {
        {"M_BODY1", true, {-4.37114e-8f, 0, 1, 0}},   {"W20E1", false, {-4.37114e-8f, 0, 0, 1}},
        {"W1", false, {0.971338f, 0, 0, -0.237703f}}, {"", false, identity},
        {*grade1, false, {0.7071068f, -0.7071068f, 0, 0}}, {*grade2, false, {-4.37114e-8f, 0, 1, 0}},
        {"H9", false, identity},                      {"A01", false, identity},
    };
    for (const auto& c : cases) {
        const glm::quat q = tooltip_rotation(c.name, c.body);
        // Both sides are indexed alike, so the order in which glm stores the components does not
        // matter. The sign does: q and -q are the same rotation but would fail here.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], c.q[i], 1e-6f) << c.name << " " << i;
    }
}

TEST(TooltipPreview, ItemsFitTheirBoxAndAreCentred) {
    // A sword 3.64 long: 1.82 / 3.64 = 0.5; a body 2 wide and 1 high: min(0.46, 1.52).
    struct Case {
        const char* stem;
        std::string path;
        std::vector<std::uint8_t> model;
        float scale;
    };
    // The body is held to 0.92 in width and 1.52 in height, and the smaller ratio wins so that
    // neither side overflows: 0.92 / 2 = 0.46 against 1.52 / 1.
    const std::vector<Case> cases = {
        {"w1234", "MESH\\EQUIPMENT\\W1234.OBJ", box_atm("blade", {0, 0, 0}, {0.2f, 3.64f, 0.1f}), 0.5f},
        {"m_body7", "MESH\\BEING\\PLAYER\\BODY\\M_BODY7.ATM", box_atm("m_body", {1, 0, 0}, {3, 1, 0.5f}), 0.46f},
    };
    for (const auto& c : cases) {
        Built b({{c.path, c.model}}, c.stem);
        ASSERT_TRUE(b.root) << c.stem;
        const auto* t = b.world.get<engine::Transform>(*b.root);
        EXPECT_NEAR(t->scale.x, c.scale, 1e-5f) << c.stem;
        // Centring is done in the vertices, not by moving the root, so the root sits exactly where
        // the caller asked.
        EXPECT_EQ(t->translation, glm::vec3(30, -50, 0));
        const auto parts = b.world.children(*b.root);
        ASSERT_EQ(parts.size(), 1u);
        // The bounds start inside out, at plus and minus infinity, so the first vertex replaces
        // both.
        glm::vec3 lo(std::numeric_limits<float>::infinity()), hi(-lo);
        for (const auto& p : b.positions(parts[0])) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(lo[axis], -hi[axis], 1e-5f) << c.stem << " axis " << axis;
    }
}

TEST(TooltipPreview, GlovesAreFoldedApartAndMirrored) {
    // Left glove x in [-3, -1], right glove in [1, 2]: fold = max(2, 1) × 0.6 = 1.2,
    // each re-centred at -1.2 and +1.2: [-2.2, -0.2] and [0.7, 1.7], then mirrored.
    const auto model = box_atm("m_handa", {-3, 0, 0}, {-1, 1, 1}, {preview_fixture::box_section("m_handb", {1, 0, 0}, {2, 1, 1})});
    Built b({{"MESH\\BEING\\PLAYER\\HAND\\M_HAND001.ATM", model}}, "  m_hand001 ");
    ASSERT_TRUE(b.root);
    EXPECT_EQ(b.world.get<engine::Name>(*b.root)->name, "tooltip_equipment_M_HAND001");
    const auto parts = b.world.children(*b.root);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(b.world.get<engine::Name>(parts[1])->name, "tooltip_equipment_part_m_handb");
    // Mirrored, the left glove spans x 0.2 .. 2.2 and the right -1.7 .. -0.7 before centring.
    const float centre = (2.2f + -1.7f) / 2.0f;
    const auto left = b.positions(parts[0]);
    const auto right = b.positions(parts[1]);
    const auto [lmin, lmax] = std::minmax_element(left.begin(), left.end(), [](auto a, auto c) { return a.x < c.x; });
    const auto [rmin, rmax] = std::minmax_element(right.begin(), right.end(), [](auto a, auto c) { return a.x < c.x; });
    EXPECT_NEAR(lmin->x, 0.2f - centre, 1e-5f);
    EXPECT_NEAR(lmax->x, 2.2f - centre, 1e-5f);
    EXPECT_NEAR(rmin->x, -1.7f - centre, 1e-5f);
    EXPECT_NEAR(rmax->x, -0.7f - centre, 1e-5f);
}

TEST(TooltipPreview, NothingIsSpawnedWithoutADrawableModel) {
    struct Case {
        const char* what;
        std::map<std::string, std::vector<std::uint8_t>> files;
    };
    // Three ways to end up without geometry: no file, a file that breaks off too early, and a file
    // that decodes but holds only a shadow helper.
    const std::vector<Case> cases = {
        {"missing", {}},
        {"undecodable", {{"MESH\\EQUIPMENT\\W1.OBJ", {'A', 'T', 'M'}}}},
        {"only a shadow", {{"MESH\\EQUIPMENT\\W1.OBJ", box_atm("m_shadow", {0, 0, 0}, {1, 1, 1})}}},
    };
    for (const auto& c : cases) {
        Built b(c.files, "W1");
        EXPECT_FALSE(b.root) << c.what;
        // Counts all entities, so a root spawned before the failure was noticed would be caught
        // even though none is returned.
        EXPECT_EQ(b.world.entity_count(), 0u) << c.what;
    }
}
