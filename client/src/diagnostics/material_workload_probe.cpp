/*
 * Samples the standard-material meshes on a timer, folds them into one row per asset name and
 * writes the rows out as a text report. The tick system first asks report_due, then builds the
 * samples, hands them to aggregate for rows and totals, and passes those rows to update_peaks and
 * report_lines. Rows and totals are rebuilt for each report; only the peaks and the time of the
 * last report live on in MaterialWorkloadState. Peaks are raised before the lines are built, so
 * the peak section already includes the current report. The plugin registers nothing while both of
 * its switches are off.
 */
#include "diagnostics/material_workload_probe.hpp"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "core/env_switch.hpp"
#include "diagnostics/probe_io.hpp"
#include "engine/core/env.hpp"
#include "engine/core/text.hpp"

namespace yeln_client::material_workload_probe {

namespace {

constexpr std::string_view HEADER = "[MAT-WORKLOAD] ";
constexpr std::string_view ITEM = "[MAT-WORKLOAD]   ";
constexpr double FIRST_REPORT_SECS = 2.0;
constexpr double REPORT_INTERVAL_SECS = 5.0;

// Strips the suffix repeatedly, so "tree.OBJ.OBJ" gives "tree". The test is case-sensitive:
// "tree.obj" stays whole. The result is a view into the caller's string and must not outlive it.
std::string_view without_obj(std::string_view name) {
    while (name.ends_with(".OBJ")) name.remove_suffix(4);
    return name;
}

// A whole-name match anywhere in the list beats a match without the suffix: for "stage", a row
// "STAGE" wins even if "stage.OBJ" stands before it. Among equal matches the first row wins, which
// is the one with the most visible meshes once aggregate has sorted them. The pointer is valid
// only while the vector is unchanged.
const AssetWorkload* match_target(const std::vector<AssetWorkload>& assets, std::string_view target) {
    for (const auto& a : assets)
        if (engine::text::ascii_iequals(a.name, target)) return &a;
    for (const auto& a : assets)
        if (engine::text::ascii_iequals(without_obj(a.name), without_obj(target))) return &a;
    return nullptr;
}

// Entries with a positive key, most first (ties keep the list's order), at most `limit`.
template <class Key>
std::vector<const AssetWorkload*> top(const std::vector<AssetWorkload>& assets, std::size_t limit, Key key) {
    // Pointers into `assets`, so ranking copies no sets; the caller must keep the vector alive and
    // unmodified while it uses the result.
    std::vector<const AssetWorkload*> out;
    for (const auto& a : assets)
        if (key(a) > 0) out.push_back(&a);
    std::stable_sort(out.begin(), out.end(), [&](const auto* x, const auto* y) { return key(*x) > key(*y); });
    if (out.size() > limit) out.resize(limit);
    return out;
}

// The name tag on the entity or its nearest tagged ancestor within the limit.
std::pair<std::string, std::optional<engine::Entity>> asset_name(
    engine::Entity entity, const engine::Query<const engine::ChildOf&>& parents,
    const engine::Query<const anim_validation::MeshNameTag&>& tags) {
    // The entity itself is the first one checked, so with a limit of 32 a tag 31 links up is still
    // found and one 32 links up is not. The bound also ends the walk if the parent links ever form
    // a loop.
    std::optional<engine::Entity> at = entity;
    for (std::size_t checked = 0; at && checked < NAME_SEARCH_LIMIT; ++checked) {
        if (const auto tag = tags.get(*at)) return {(*tag)->name, *at};
        const auto parent = parents.get(*at);
        at = parent ? std::optional((*parent)->parent) : std::nullopt;
    }
    // Untagged meshes all share the name "?" and so fall into one row; without a tagged entity
    // they add no placement to it.
    return {"?", std::nullopt};
}

}  // namespace

std::string_view to_string(MaterialCategory category) {
    switch (category) {
        case MaterialCategory::Anim: return "anim";
        case MaterialCategory::Particle: return "particle";
        case MaterialCategory::Unclassified: return "?";
    }
    return "?";
}

// A weighted sum over visible meshes with a loaded material; `other` carries no weight. With
// opaque 10, mask 5, blend 2, add 1 and 3 distinct materials it is 10 + 10 + 6 + 4 + 6 = 36.
std::uint64_t AssetWorkload::score() const { return opaque + 2 * mask + 3 * blend + 4 * add + 2 * uniq_mat.size(); }

bool switch_word(const std::optional<std::string>& value) {
    return env_switch::switch_in(value, false, {"1", "on", "yes", "YES", "true", "TRUE"});
}

// Unset and blank differ: unset gives the built-in names, while "" or " , " gives an empty list,
// which drops the target section from the report. " Stage,,M_X" gives "stage" and "m_x".
std::vector<std::string> parse_targets(const std::optional<std::string>& value) {
    if (!value) return {"stage", "m_hal039", "m_hal038", "m_has001", "m_hal034"};
    std::vector<std::string> out;
    std::string_view rest = *value;
    for (;;) {
        const auto comma = rest.find(',');
        const auto piece = engine::text::trim(rest.substr(0, comma));
        if (!piece.empty()) out.push_back(engine::text::ascii_lower(piece));
        // Has to come before the prefix is removed: npos + 1 wraps to 0, so nothing would be cut
        // off and the loop would never end.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

// The clock starts at 0, so the first report comes once 2 s have elapsed. Later ones count from
// the actual time of the last: after a report at 2.3 s the next is due at 7.3 s, and a long stall
// yields one late report, not several.
bool report_due(const MaterialWorkloadState& state, double now) {
    return now - state.last_report_secs >= (state.reported ? REPORT_INTERVAL_SECS : FIRST_REPORT_SECS);
}

// Adds to `totals` without clearing it, so the caller passes a fresh one for each report.
std::vector<AssetWorkload> aggregate(std::span<const MeshSample> meshes, ReportTotals& totals) {
    std::vector<AssetWorkload> assets;
    std::unordered_map<std::string, std::size_t> index;
    for (const auto& mesh : meshes) {
        // The map holds positions, not pointers, because push_back may move the rows. For a new
        // name, assets.size() is the position the row is about to take.
        auto [it, fresh] = index.try_emplace(mesh.name, assets.size());
        if (fresh) {
            assets.push_back(AssetWorkload{.name = mesh.name});
            // The first mesh of a name settles the category; a later particle mesh under the same
            // name doesn't change it.
            assets.back().category = mesh.particle ? MaterialCategory::Particle : MaterialCategory::Anim;
        }
        auto& a = assets[it->second];
        ++a.total;
        // Hidden meshes count only towards `total`. A visible mesh is counted before its alpha
        // mode is looked at, so while its material is still loading `visible` can exceed the sum
        // of the modes.
        if (!mesh.visible) continue;
        ++a.visible;
        ++totals.visible;
        // A set of tagged entities: ten meshes below one tagged entity make one placement.
        if (mesh.named) a.placements.insert(*mesh.named);
        if (!mesh.alpha_mode) continue;
        switch (*mesh.alpha_mode) {
            case engine::AlphaMode::Opaque: ++a.opaque, ++totals.opaque; break;
            case engine::AlphaMode::Mask: ++a.mask, ++totals.mask; break;
            case engine::AlphaMode::Blend: ++a.blend, ++totals.blend; break;
            case engine::AlphaMode::Add: ++a.add, ++totals.add; break;
            default: ++a.other, ++totals.other; break;
        }
        if (mesh.material) a.uniq_mat.insert(*mesh.material);
        if (mesh.texture) a.uniq_tex.insert(*mesh.texture);
    }
    // From here on the positions in `index` no longer fit the rows, so no lookup may follow the
    // sort.
    std::stable_sort(assets.begin(), assets.end(), [](const auto& x, const auto& y) { return x.visible > y.visible; });
    return assets;
}

void update_peaks(std::vector<AssetWorkloadPeak>& peaks, const std::vector<AssetWorkload>& assets) {
    for (const auto& a : assets) {
        auto it = std::find_if(peaks.begin(), peaks.end(), [&](const auto& p) { return p.name == a.name; });
        // A new peak starts at score 0. An asset that has only ever scored 0 therefore keeps zero
        // figures and the Unclassified category, printed as "?".
        if (it == peaks.end()) it = peaks.insert(peaks.end(), AssetWorkloadPeak{.name = a.name});
        // The row is replaced as a whole, so its figures belong to one report and are not separate
        // maxima. If score 36 with mask 5 is followed by score 30 with mask 12, the peak still
        // shows mask 5.
        if (it->score >= a.score()) continue;
        *it = AssetWorkloadPeak{.name = a.name,
                                .score = a.score(),
                                .visible = a.visible,
                                .mask = a.mask,
                                .blend = a.blend,
                                .add = a.add,
                                .uniq_mat = a.uniq_mat.size(),
                                .uniq_tex = a.uniq_tex.size(),
                                .category = a.category};
    }
}

std::vector<std::string> report_lines(const std::vector<AssetWorkload>& assets, const ReportTotals& totals,
                                      std::span<const std::string> targets,
                                      const std::vector<AssetWorkloadPeak>& peaks) {
    std::vector<std::string> out;
    out.push_back(fmt::format("{}=== Material Workload Report ===", HEADER));
    for (std::size_t i = 0; i < assets.size() && i < 20; ++i) {
        const auto& a = assets[i];
        out.push_back(fmt::format(
            "{}{} [{}] visible={}/{} placements={} opaque={} mask={} blend={} add={} uniq_mat={} uniq_tex={} score={}",
            HEADER, a.name, to_string(a.category), a.visible, a.total, a.placements.size(), a.opaque, a.mask, a.blend,
            a.add, a.uniq_mat.size(), a.uniq_tex.size(), a.score()));
    }
    if (!targets.empty()) {
        out.push_back(fmt::format("{}--- Target Assets ---", HEADER));
        for (const auto& target : targets) {
            // Only a target without a row is printed as "not visible"; one whose meshes are all
            // hidden still has a row and shows visible=0.
            if (const auto* a = match_target(assets, target))
                out.push_back(fmt::format("{}{} visible={} mask={} blend={} add={} uniq_mat={} uniq_tex={} score={}",
                                          ITEM, a->name, a->visible, a->mask, a->blend, a->add, a->uniq_mat.size(),
                                          a->uniq_tex.size(), a->score()));
            else
                out.push_back(fmt::format("{}{} not visible", ITEM, target));
        }
    }
    // `key` both ranks and filters: rows where it gives 0 drop out, and a section left with no
    // rows prints no title either.
    const auto section = [&](std::string_view title, std::size_t limit, auto key, auto line) {
        const auto list = top(assets, limit, key);
        if (list.empty()) return;
        out.push_back(fmt::format("{}--- {} ---", HEADER, title));
        for (const auto* a : list) out.push_back(std::string(ITEM) + line(*a));
    };
    section("Top Weighted Pass Cost", 8, [](const AssetWorkload& a) { return a.score(); },
            [](const AssetWorkload& a) {
                return fmt::format("{} score={} visible={} mask={} blend={} add={} uniq_mat={}", a.name, a.score(),
                                   a.visible, a.mask, a.blend, a.add, a.uniq_mat.size());
            });
    section("Top Masked", 5, [](const AssetWorkload& a) { return a.mask; },
            [](const AssetWorkload& a) {
                return fmt::format("{} mask={} (YELN_ANIM_SKIP_ASSET={})", a.name, a.mask, a.name);
            });
    section("Top Blended", 5, [](const AssetWorkload& a) { return a.blend; },
            [](const AssetWorkload& a) {
                return fmt::format("{} blend={} (YELN_ANIM_SKIP_ASSET={})", a.name, a.blend, a.name);
            });
    section("Top Additive", 5, [](const AssetWorkload& a) { return a.add; },
            [](const AssetWorkload& a) {
                return fmt::format("{} add={} (YELN_ANIM_SKIP_ADDITIVE_ASSET={})", a.name, a.add, a.name);
            });
    // Only assets with more than one distinct material.
    section("Top Unique Materials", 5,
            [](const AssetWorkload& a) { return a.uniq_mat.size() > 1 ? a.uniq_mat.size() : std::size_t{0}; },
            [](const AssetWorkload& a) { return fmt::format("{} uniq_mat={}", a.name, a.uniq_mat.size()); });
    if (!peaks.empty()) {
        out.push_back(fmt::format("{}--- Run Peaks ---", HEADER));
        // Sorts pointers, so the stored peaks keep their order of first sight, which also settles
        // ties here.
        std::vector<const AssetWorkloadPeak*> sorted;
        for (const auto& p : peaks) sorted.push_back(&p);
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto* x, const auto* y) { return x->score > y->score; });
        for (std::size_t i = 0; i < sorted.size() && i < 8; ++i) {
            const auto& p = *sorted[i];
            out.push_back(fmt::format(
                "{}{} [{}] peak_score={} peak_visible={} peak_mask={} peak_blend={} peak_add={} peak_uniq_mat={} "
                "peak_uniq_tex={}",
                ITEM, p.name, to_string(p.category), p.score, p.visible, p.mask, p.blend, p.add, p.uniq_mat,
                p.uniq_tex));
        }
    }
    // Adds up the per-asset counts, so a material shared by two assets counts twice: sets of 2 and
    // 3 with one in common give 5, not 4.
    std::uint64_t total_mat = 0, total_tex = 0;
    for (const auto& a : assets) {
        total_mat += a.uniq_mat.size();
        total_tex += a.uniq_tex.size();
    }
    out.push_back(fmt::format(
        "{}summary: visible={} opaque={} mask={} blend={} add={} other={} total_uniq_mat={} total_uniq_tex={}", HEADER,
        totals.visible, totals.opaque, totals.mask, totals.blend, totals.add, totals.other, total_mat, total_tex));
    return out;
}

void tick_material_workload_probe(
    engine::Res<engine::Time<>> time, engine::ResMut<MaterialWorkloadState> state,
    engine::Query<engine::Entity, const engine::MeshMaterial3d<engine::StandardMaterial>&,
                  engine::Opt<const engine::InheritedVisibility&>, engine::With<engine::Mesh3d>>
        meshes,
    engine::ResOpt<engine::Assets<engine::StandardMaterial>> materials,
    engine::Query<const engine::ChildOf&> parents, engine::Query<const anim_validation::MeshNameTag&> tags,
    engine::Query<engine::Entity, engine::With<thing_particle::ThingParticleEmitterBinding>> particles) {
    const double now = time->elapsed_secs_f64();
    // Leaves before any mesh is visited, so frames between reports cost only this check.
    if (!report_due(*state, now)) return;
    auto& s = state.write();
    s.last_report_secs = now;
    s.reported = true;

    std::vector<MeshSample> samples;
    for (auto [entity, material, inherited] : meshes) {
        MeshSample m;
        std::tie(m.name, m.named) = asset_name(entity, parents, tags);
        m.particle = particles.contains(entity);
        // A mesh without the visibility component counts as hidden.
        m.visible = inherited && inherited->visible;
        // Without the asset store or the loaded material, alpha mode, material and texture all
        // stay empty, and aggregate then counts the mesh by visibility alone.
        if (const auto* value = materials ? materials->get(material.handle.id()) : nullptr) {
            m.alpha_mode = value->alpha_mode;
            m.material = material.handle.id();
            if (value->base_color_texture) m.texture = value->base_color_texture->id();
        }
        samples.push_back(std::move(m));
    }
    ReportTotals totals;
    const auto assets = aggregate(samples, totals);
    update_peaks(s.peaks, assets);
    const auto targets = parse_targets(engine::env::var("YELN_MATERIAL_WORKLOAD_TARGETS"));
    for (const auto& line : report_lines(assets, totals, targets, s.peaks)) probe_io::write_line(line);
}

void plugin(engine::App& app) {
    if (!switch_word(engine::env::var("YELN_MATERIAL_WORKLOAD_PROBE")) && !switch_word(engine::env::var("YELN_FPS_PROBE")))
        return;
    // The system takes this state as a required resource, so the two are registered together.
    app.init_resource<MaterialWorkloadState>();
    app.add_systems(engine::Update, tick_material_workload_probe);
}

}  // namespace yeln_client::material_workload_probe
