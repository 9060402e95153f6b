/*
 * Tests a probe that groups meshes by asset name, counts their alpha modes, weighs how costly each
 * asset is to draw, and prints a text report. Samples go through aggregate, which yields per-asset
 * figures and fills ReportTotals; update_peaks folds these into the highest values of the run, and
 * report_lines turns all of it into text. The first tests feed hand-made samples to these
 * functions. The later ones build entities in an app and read the report from stderr, which covers
 * collecting the samples too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/material_workload_probe.hpp"
#include "world_objects/thing_particle.hpp"

using namespace yeln_client;
using namespace yeln_client::material_workload_probe;
using engine::AlphaMode;

namespace {

engine::AssetId<engine::StandardMaterial> material(std::uint32_t i) { return engine::AssetId<engine::StandardMaterial>(engine::AssetIndex{i, 0}); }
engine::AssetId<engine::Image> texture(std::uint32_t i) { return engine::AssetId<engine::Image>(engine::AssetIndex{i, 0}); }

// Without an alpha mode the sample stands for a mesh whose material is not loaded: the mat number
// is then ignored and the material id stays at its default.
MeshSample mesh(std::string name, std::optional<AlphaMode> mode, std::uint32_t mat = 0, bool visible = true) {
    MeshSample m;
    m.name = std::move(name);
    m.visible = visible;
    m.alpha_mode = mode;
    if (mode) m.material = material(mat);
    return m;
}

}  // namespace

// The switch compares whole words without trimming, so " 1" is off. Both yes and true also work in
// full upper case, but ON does not.
TEST(MaterialWorkloadProbe, SwitchesTargetsAndTiming) {
    for (const char* on : {"1", "on", "yes", "YES", "true", "TRUE"}) EXPECT_TRUE(switch_word(std::string(on))) << on;
    for (const char* off : {"ON", " 1", "On", "0"}) EXPECT_FALSE(switch_word(std::string(off))) << off;

    // An unset variable gives the default list. A set value is split at commas, trimmed and
    // lower-cased, and empty entries are dropped, so "," means no targets at all.
    EXPECT_EQ(parse_targets(std::nullopt),
              (std::vector<std::string>{"stage", "m_hal039", "m_hal038", "m_has001", "m_hal034"}));
    EXPECT_EQ(parse_targets(" M_HAL039.OBJ ,, stage"), (std::vector<std::string>{"m_hal039.obj", "stage"}));
    EXPECT_TRUE(parse_targets(",").empty());
    EXPECT_TRUE(parse_targets("   ").empty());

    MaterialWorkloadState state;
    // The first report is due at 2 s, later ones 5 s after the last, so a report at 2.0 makes the
    // next due at 7.0. Both limits are inclusive.
    EXPECT_FALSE(report_due(state, 1.9));
    EXPECT_TRUE(report_due(state, 2.0));
    state.reported = true;
    state.last_report_secs = 2.0;
    EXPECT_FALSE(report_due(state, 6.9));
    EXPECT_TRUE(report_due(state, 7.0));
}

TEST(MaterialWorkloadProbe, AggregatesAndScoresSyntheticMeshes) {
    std::vector<MeshSample> meshes;
    // HAL: 3 opaque, 1 mask, 2 blend, 1 additive over 4 materials, two placements.
    for (std::uint32_t i = 0; i < 3; ++i) meshes.push_back(mesh("M_HAL039.OBJ", AlphaMode::Opaque, i % 2));
    meshes.push_back(mesh("M_HAL039.OBJ", AlphaMode::Mask, 2));
    meshes.push_back(mesh("M_HAL039.OBJ", AlphaMode::Blend, 3));
    meshes.push_back(mesh("M_HAL039.OBJ", AlphaMode::Blend, 3));
    meshes.push_back(mesh("M_HAL039.OBJ", AlphaMode::Add, 3));
    // Two of the three named meshes point at the same entity, so placements is 2; the four without
    // one add nothing.
    meshes[0].named = engine::Entity{1, 0};
    meshes[1].named = engine::Entity{2, 0};
    meshes[2].named = engine::Entity{1, 0};
    meshes[0].texture = texture(7);
    // Hidden meshes count only in the total; a material not loaded yet only as visible.
    meshes.push_back(mesh("hidden", AlphaMode::Blend, 9, false));
    meshes.push_back(mesh("?", std::nullopt));
    // Multiply has no column of its own and is counted as other, which adds nothing to the score;
    // only its material does.
    meshes.push_back(mesh("?", AlphaMode::Multiply, 5));
    meshes.back().particle = true;  // not the first of its name: the category stays

    ReportTotals totals;
    const auto assets = aggregate(meshes, totals);
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(assets[0].name, "M_HAL039.OBJ");
    EXPECT_EQ(assets[0].visible, 7u);
    EXPECT_EQ(assets[0].placements.size(), 2u);
    EXPECT_EQ(assets[0].uniq_mat.size(), 4u);
    EXPECT_EQ(assets[0].uniq_tex.size(), 1u);
    // Opaque counts 1, mask 2, blend 3 and add 4 per mesh, plus 2 per distinct material: 3 + 2 + 6
    // + 4 + 8 = 23.
    EXPECT_EQ(assets[0].score(), 3u + 2u + 6u + 4u + 8u);
    EXPECT_EQ(assets[1].name, "?");
    EXPECT_EQ(assets[1].other, 1u);
    EXPECT_EQ(assets[1].category, MaterialCategory::Anim);
    EXPECT_EQ(assets[2].name, "hidden");
    EXPECT_EQ(assets[2].total, 1u);
    EXPECT_EQ(assets[2].score(), 0u);
    EXPECT_EQ(totals.visible, 9u);
    EXPECT_EQ(totals.other, 1u);

    std::vector<AssetWorkloadPeak> peaks;
    // A peak is replaced only by a higher score. A new entry starts at zero with no category, so
    // an asset that never scores keeps Unclassified, printed as [?] in the peaks section.
    update_peaks(peaks, assets);
    ASSERT_EQ(peaks.size(), 3u);
    EXPECT_EQ(peaks[0].score, 23u);
    EXPECT_EQ(peaks[2].category, MaterialCategory::Unclassified);  // never scored above zero
    // A lower score later leaves the peak alone.
    ReportTotals later;
    update_peaks(peaks, aggregate(std::vector{mesh("M_HAL039.OBJ", AlphaMode::Add, 1)}, later));
    EXPECT_EQ(peaks[0].score, 23u);
    EXPECT_EQ(peaks[0].add, 1u);

    // Lower-case targets match an asset's full name or its name without the extension, so the
    // first two print the same asset twice. The hidden asset has an entry without visible meshes
    // and gets a line of zeros instead of "not visible".
    const std::vector<std::string> targets = {"m_hal039.obj", "m_hal039", "hidden"};
    const auto lines = report_lines(assets, totals, targets, peaks);
    // The lists drop some entries: hidden is missing from the weighted list, and ? is missing from
    // the unique-material list although it has one material. The summary has five materials, 0 to
    // 3 and 5, because the hidden mesh's 9 is not counted.
    const std::vector<std::string> expected = {
        "[MAT-WORKLOAD] === Material Workload Report ===",
        "[MAT-WORKLOAD] M_HAL039.OBJ [anim] visible=7/7 placements=2 opaque=3 mask=1 blend=2 add=1 uniq_mat=4 "
        "uniq_tex=1 score=23",
        "[MAT-WORKLOAD] ? [anim] visible=2/2 placements=0 opaque=0 mask=0 blend=0 add=0 uniq_mat=1 uniq_tex=0 score=2",
        "[MAT-WORKLOAD] hidden [anim] visible=0/1 placements=0 opaque=0 mask=0 blend=0 add=0 uniq_mat=0 uniq_tex=0 "
        "score=0",
        "[MAT-WORKLOAD] --- Target Assets ---",
        "[MAT-WORKLOAD]   M_HAL039.OBJ visible=7 mask=1 blend=2 add=1 uniq_mat=4 uniq_tex=1 score=23",
        "[MAT-WORKLOAD]   M_HAL039.OBJ visible=7 mask=1 blend=2 add=1 uniq_mat=4 uniq_tex=1 score=23",
        "[MAT-WORKLOAD]   hidden visible=0 mask=0 blend=0 add=0 uniq_mat=0 uniq_tex=0 score=0",
        "[MAT-WORKLOAD] --- Top Weighted Pass Cost ---",
        "[MAT-WORKLOAD]   M_HAL039.OBJ score=23 visible=7 mask=1 blend=2 add=1 uniq_mat=4",
        "[MAT-WORKLOAD]   ? score=2 visible=2 mask=0 blend=0 add=0 uniq_mat=1",
        "[MAT-WORKLOAD] --- Top Masked ---",
        "[MAT-WORKLOAD]   M_HAL039.OBJ mask=1 (YELN_ANIM_SKIP_ASSET=M_HAL039.OBJ)",
        "[MAT-WORKLOAD] --- Top Blended ---",
        "[MAT-WORKLOAD]   M_HAL039.OBJ blend=2 (YELN_ANIM_SKIP_ASSET=M_HAL039.OBJ)",
        "[MAT-WORKLOAD] --- Top Additive ---",
        "[MAT-WORKLOAD]   M_HAL039.OBJ add=1 (YELN_ANIM_SKIP_ADDITIVE_ASSET=M_HAL039.OBJ)",
        "[MAT-WORKLOAD] --- Top Unique Materials ---",
        "[MAT-WORKLOAD]   M_HAL039.OBJ uniq_mat=4",
        "[MAT-WORKLOAD] --- Run Peaks ---",
        "[MAT-WORKLOAD]   M_HAL039.OBJ [anim] peak_score=23 peak_visible=7 peak_mask=1 peak_blend=2 peak_add=1 "
        "peak_uniq_mat=4 peak_uniq_tex=1",
        "[MAT-WORKLOAD]   ? [anim] peak_score=2 peak_visible=2 peak_mask=0 peak_blend=0 peak_add=0 peak_uniq_mat=1 "
        "peak_uniq_tex=0",
        "[MAT-WORKLOAD]   hidden [?] peak_score=0 peak_visible=0 peak_mask=0 peak_blend=0 peak_add=0 "
        "peak_uniq_mat=0 peak_uniq_tex=0",
        "[MAT-WORKLOAD] summary: visible=9 opaque=3 mask=1 blend=2 add=1 other=1 total_uniq_mat=5 total_uniq_tex=1",
    };
    EXPECT_EQ(lines, expected);

    // The target's own lower-case extension is not removed: M_HAL039 is no match for it.
    ReportTotals plain;
    const auto bare = aggregate(std::vector{mesh("M_HAL039", AlphaMode::Opaque)}, plain);
    const auto bare_lines = report_lines(bare, plain, std::vector<std::string>{"m_hal039.obj"}, {});
    EXPECT_EQ(bare_lines[3], "[MAT-WORKLOAD]   m_hal039.obj not visible");

    // No meshes: header, the targets as not visible, and a zero summary.
    ReportTotals none;
    // Sections with nothing to list leave out their headings too; the target section stays and
    // says what was not found.
    EXPECT_EQ(report_lines({}, none, std::vector<std::string>{"stage"}, {}),
              (std::vector<std::string>{"[MAT-WORKLOAD] === Material Workload Report ===",
                                        "[MAT-WORKLOAD] --- Target Assets ---", "[MAT-WORKLOAD]   stage not visible",
                                        "[MAT-WORKLOAD] summary: visible=0 opaque=0 mask=0 blend=0 add=0 other=0 "
                                        "total_uniq_mat=0 total_uniq_tex=0"}));
}

namespace {

// An app running only the probe, with a clock to advance.
struct ProbeApp {
    engine::App app;
    // Time starts at zero and moves only through advance_by, so a test must pass the 2 s mark
    // before an update prints a report.
    ProbeApp() {
        app.init_resource<engine::Time<>>();
        app.init_asset<engine::StandardMaterial>();
        app.init_resource<MaterialWorkloadState>();
        app.add_systems(engine::Update, tick_material_workload_probe);
    }
};

}  // namespace

// The walk up the parents has a limit. The first mesh sits three steps below the tagged root and
// gets its name; the second sits 41 steps below, the walk gives up, and it is listed as ? with no
// placement.
TEST(MaterialWorkloadProbe, NamesComeFromTheNearestTaggedAncestor) {
    ProbeApp probe;
    auto& app = probe.app;
    auto& world = app.world();
    auto& materials = *world.get_resource_mut<engine::Assets<engine::StandardMaterial>>();
    const auto masked = materials.add(engine::StandardMaterial{.alpha_mode = AlphaMode::Mask});
    const auto root = world.spawn(anim_validation::MeshNameTag{"M_TREE"});
    auto parent = root;
    std::vector<engine::Entity> chain;
    for (int depth = 0; depth < 40; ++depth) {
        parent = world.spawn(engine::ChildOf{parent});
        chain.push_back(parent);
    }
    world.spawn(engine::Mesh3d{}, engine::MeshMaterial3d<engine::StandardMaterial>{masked},
                engine::InheritedVisibility{true}, engine::ChildOf{chain[1]});
    world.spawn(engine::Mesh3d{}, engine::MeshMaterial3d<engine::StandardMaterial>{masked},
                engine::InheritedVisibility{true}, engine::ChildOf{chain.back()});
    world.get_resource_mut<engine::Time<>>()->advance_by(std::chrono::seconds(3));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.update());
    const auto out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("[MAT-WORKLOAD] M_TREE [anim] visible=1/1 placements=1 opaque=0 mask=1"), std::string::npos)
        << out;
    EXPECT_NE(out.find("[MAT-WORKLOAD] ? [anim] visible=1/1 placements=0 opaque=0 mask=1"), std::string::npos) << out;
}

// Each asset has one mesh and both use the same additive material, so, names aside, the emitter
// binding on the mesh itself is the one difference that can set the category.
TEST(MaterialWorkloadProbe, EmitterMeshesMarkTheirAssetAsParticles) {
    ProbeApp probe;
    auto& app = probe.app;
    auto& world = app.world();
    const auto additive =
        world.get_resource_mut<engine::Assets<engine::StandardMaterial>>()->add(engine::StandardMaterial{.alpha_mode = AlphaMode::Add});
    const auto fire = world.spawn(anim_validation::MeshNameTag{"M_FIRE"});
    const auto hut = world.spawn(anim_validation::MeshNameTag{"M_HUT"});
    world.spawn(engine::Mesh3d{}, engine::MeshMaterial3d<engine::StandardMaterial>{additive}, engine::InheritedVisibility{true},
                yeln_client::thing_particle::ThingParticleEmitterBinding{}, engine::ChildOf{fire});
    world.spawn(engine::Mesh3d{}, engine::MeshMaterial3d<engine::StandardMaterial>{additive}, engine::InheritedVisibility{true},
                engine::ChildOf{hut});
    world.get_resource_mut<engine::Time<>>()->advance_by(std::chrono::seconds(3));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.update());
    const auto out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("[MAT-WORKLOAD] M_FIRE [particle]"), std::string::npos) << out;
    EXPECT_NE(out.find("[MAT-WORKLOAD] M_HUT [anim]"), std::string::npos) << out;
}
