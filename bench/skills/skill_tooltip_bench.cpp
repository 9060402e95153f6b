// The tooltip of a hovered skill is rebuilt every frame: the whole build,
// with its formulas (mana, requirements, cooldown, four description values)
// and its wraps, has to stay far below a frame.

#include <benchmark/benchmark.h>

#include "yeln_dfm_client/skill_tooltip.hpp"

namespace {

using namespace yeln_dfm_client::skill_tooltip;
using yeln_dfm_client::skill_data::DfmSkillDataBundle;

// The id ties the sample together: 10305 is class 103 with text index 5, which is where the bundle
// below keeps its name and description.
constexpr std::uint32_t SKILL = 10305;

// Fills in one skill definition and a formula for each kind the tooltip evaluates, all keyed by
// the same id.
DfmSkillDataBundle sample_data() {
    DfmSkillDataBundle data;
    auto& d = data.definitions[SKILL];
    d.skill_id = SKILL;
    d.class_id = 103;
    d.level_max = 20;
    d.range = 8;
    d.cd_time = 12;
    // The 21 is the key of the staff-or-wand text in the bundle's limit section.
    d.limits = {0, 21};
    d.skill_type = "Active";
    auto& f = data.formulas;
    // With an INT of 140 this is SLV * 12 + 35: 47 at level 1 and 275 at level 20, so the cap of
    // 400 is not reached within the skill's levels.
    f.mp[SKILL] = "min(SLV * 12 + QueryPlayerINT() / 4, 400)";
    f.need_level[SKILL] = "SLV * 5 + 10";
    f.pre[SKILL] = "QuerySkillLevel(10304) + 1";
    // Starting from 12, the result falls by 0.5 a level and meets the floor of 2 exactly at level
    // 20.
    f.get_cd_time[SKILL] = "max(iOldCDTime - SLV * 0.5, 2)";
    f.call_a[SKILL] = "(SLV * 35 + QueryPlayerMATK() * 1.2) * PSage";
    f.call_b[SKILL] = "GetMaxValue(10301, 10302, 10303, 10304) * 3";
    f.call_c[SKILL] = "SLV + 2";
    f.call_d[SKILL] = "-1";
    data.tome_names[SKILL] = "Tome of the Burning Sky";
    return data;
}

yeln_dfm::DfmResourceBundle sample_bundle() {
    yeln_dfm::DfmSectionMap sections;
    sections["SK_NAME103"][5] = "Burning Sky";
    // The line break appears both escaped and plain, and the four number placeholders match the
    // four call formulas in count.
    sections["SK_TIP103"][5] =
        "Calls down a rain of fire that deals %d magic damage to every enemy in the area.&lt;br&gt;"
        "Burning ground deals a further %d damage per second for %d seconds.<br>Costs %d extra mana.";
    sections["SK_LIMIT"][21] = "Usable only while wielding a staff or a wand";
    yeln_dfm::DfmResourceBundle bundle;
    bundle.merge(sections);
    return bundle;
}

// The data, texts and character are made once, so the loop times only the building of the lines.
void BM_BuildSkillTooltip(benchmark::State& state) {
    const auto data = sample_data();
    const auto bundle = sample_bundle();
    const LearnedSkillLevels learned{{10301, 3}, {10304, 7}, {3103, 4}};
    SkillFormulaCharacter character;
    character.level = 60;
    character.int_value = 140;
    character.magic_attack = 420;
    for (auto _ : state) {
        auto lines = build_skill_tooltip_lines(bundle, SKILL, learned, character, data);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_BuildSkillTooltip);

// The same skill before it is learned: the requirement lines add two formulas.
void BM_BuildUnlearnedSkillTooltip(benchmark::State& state) {
    const auto data = sample_data();
    const auto bundle = sample_bundle();
    // With no learned levels and a default character, the formulas that ask for other skills or
    // attributes find none of the values set in the benchmark above.
    const LearnedSkillLevels learned;
    const SkillFormulaCharacter character;
    for (auto _ : state) {
        auto lines = build_skill_tooltip_lines(bundle, SKILL, learned, character, data);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_BuildUnlearnedSkillTooltip);

}  // namespace
