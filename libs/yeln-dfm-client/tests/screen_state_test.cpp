/*
 * Checks how a character record from the protocol is turned into the player profile and the HUD
 * values, and how the small HUD calculations treat odd numbers. One helper builds the record that
 * the profile and faceplate tests start from, and tests change single fields of it. Applying
 * several records to one profile matters, because some values are replaced by each record while
 * the home region depends on what came before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"

using namespace yeln_dfm_client::controller;
using yeln_protocol::character::CharacterDto;

namespace {

// The attributes get different numbers, so two fields swapped on the way to the profile show up.
// The zero rank and region resource are there to be read as "none".
CharacterDto record(std::string name, std::int32_t region_index) {
    CharacterDto c;
    c.name = std::move(name);
    c.region_index = region_index;
    c.class_id = 212;
    c.level = 37;
    c.rank = 0;
    c.region_res_id = 0;
    c.experience = 900;
    c.experience_for_level = 500;
    c.experience_for_next_level = 1500;
    c.pvp_enabled = true;
    c.pvp_mode = yeln_protocol::character::PvpMode::Guild;
    auto& s = c.stats;
    s.current_hp = 50;
    s.max_hp = 200;
    s.current_mp = 7;
    s.max_mp = 70;
    s.str = 1;
    s.dex = 2;
    s.int_ = 3;
    s.sta = 4;
    s.con = 5;
    s.kar = 6;
    s.atk = 11;
    s.mdef = 14;
    s.critical_rate_percent = 3.25f;
    // One usable tag, one number outside the eight slots and one that is no number.
    s.god_power_values_by_tag = {{"+3", 7}, {"9", 5}, {"x", 1}};
    return c;
}

}  // namespace

TEST(PlayerProfile, RecordOverwritesTheStandInValues) {
    player_profile::DfmPlayerProfile profile;
    const auto c = record("Hero", 4);
    player_profile::update_profile_from_dto(profile, c);
    EXPECT_EQ(profile.name, "Hero");
    EXPECT_EQ(profile.rank, std::nullopt);           // rank 0
    EXPECT_EQ(profile.region_res_id, std::nullopt);  // regionResId 0
    EXPECT_EQ(profile.home_region_index, 4);
    EXPECT_EQ(profile.region_index, 4);
    EXPECT_EQ(profile.class_id, 212);
    EXPECT_EQ(profile.level, 37);
    EXPECT_EQ(profile.experience_for_next_level, 1500u);
    // The names differ between the two sides: con becomes willpower and kar becomes luck.
    EXPECT_EQ((std::array{profile.strength, profile.dexterity, profile.intelligence, profile.stamina,
                          profile.willpower, profile.luck}),
              (std::array{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(profile.physical_attack, 11);
    EXPECT_EQ(profile.magic_defense, 14);
    EXPECT_EQ(profile.critical_rate, 3.25f);
    // Only "+3" lands, putting 7 in slot 3; "9" and "x" are dropped without disturbing the others.
    EXPECT_EQ(profile.god_powers, (std::array<std::int32_t, 8>{0, 0, 0, 7, 0, 0, 0, 0}));
    EXPECT_TRUE(profile.pvp_enabled);
    EXPECT_EQ(profile.pvp_mode, 2);

    auto positive = record("Hero", 4);
    positive.rank = 3;
    positive.region_res_id = 9;
    // The profile still holds 1500 from the first record, so this shows that an absent value
    // clears the old one.
    positive.experience_for_next_level.reset();
    // Above the signed 32-bit maximum of 2147483647, so the profile must stop at that limit and
    // not wrap to a negative level.
    positive.level = 4000000000u;
    player_profile::update_profile_from_dto(profile, positive);
    EXPECT_EQ(profile.rank, 3);
    EXPECT_EQ(profile.region_res_id, 9);
    EXPECT_EQ(profile.experience_for_next_level, std::nullopt);
    EXPECT_EQ(profile.level, std::numeric_limits<std::int32_t>::max());
    // Negative means "none" just as zero does, and it must erase the 9 stored a moment ago.
    positive.region_res_id = -1;
    player_profile::update_profile_from_dto(profile, positive);
    EXPECT_EQ(profile.region_res_id, std::nullopt);
}

TEST(PlayerProfile, HomeRegionIsTakenOncePerCharacter) {
    player_profile::DfmPlayerProfile profile;
    player_profile::update_profile_from_dto(profile, record("Hero", 4));
    // The current region follows each record, but the home region stays at 4 while the name
    // matches without regard to case.
    player_profile::update_profile_from_dto(profile, record("hERO", 9));  // same character, other case
    EXPECT_EQ(profile.home_region_index, 4);
    EXPECT_EQ(profile.region_index, 9);
    player_profile::update_profile_from_dto(profile, record("Villain", 2));
    EXPECT_EQ(profile.home_region_index, 2);

    // The stand-in name does not count as a character: the first record always fills it.
    player_profile::DfmPlayerProfile fresh;
    // A new profile already carries this name. Comparing names alone would take the record for the
    // same character and leave the home region unfilled.
    player_profile::update_profile_from_dto(fresh, record("Adventurer", 6));
    EXPECT_EQ(fresh.home_region_index, 6);
}

TEST(PlayerProfile, GodPowerTags) {
    struct Case { std::string tag; int slot; };  // slot -1: ignored
    // A tag is an optional single plus and digits giving 0 to 7; leading zeros are fine. "-0"
    // shows that the minus sign itself is refused, and the long number that overflow doesn't wrap
    // into a slot.
    const Case cases[] = {{"0", 0}, {"+7", 7}, {"3", 3}, {"07", 7}, {"8", -1}, {"-1", -1}, {"-0", -1},
                          {"x", -1}, {"", -1}, {"+", -1}, {"-", -1}, {"++1", -1}, {" 1", -1},
                          {"1 ", -1}, {"99999999999999999999", -1}};
    for (const auto& c : cases) {
        const auto slots = player_profile::god_power_slots({{c.tag, 42}});
        std::array<std::int32_t, 8> want{};
        if (c.slot >= 0) want[static_cast<std::size_t>(c.slot)] = 42;
        EXPECT_EQ(slots, want) << "[" << c.tag << "]";
    }
}

TEST(HeroHud, RecordFillsFaceplateAndExperienceBar) {
    hud::DfmHeroHudState hero;
    // Old content that the record must clear, while the rage set next must survive.
    hero.secondary_text = "stale";
    hero.rage = 3.0;
    hud::DfmExpState exp;
    hud::update_hud_from_player(hero, exp, record("Hero", 1));
    EXPECT_EQ(hero.name, "Hero");
    EXPECT_EQ(hero.secondary_text, std::nullopt);
    EXPECT_EQ(hero.resource_name, "Vigor");
    EXPECT_EQ((std::array{hero.hp, hero.max_hp, hero.mp, hero.max_mp}), (std::array{50.0, 200.0, 7.0, 70.0}));
    EXPECT_EQ(hero.level, 37u);
    EXPECT_EQ(hero.rage, 3.0);  // not the record's to change
    // Progress within the level: 900 - 500 = 400 out of 1500 - 500 = 1000.
    EXPECT_EQ(exp, (hud::DfmExpState{400.0, 1000.0}));
}

TEST(HeroHud, ResourceNameByClass) {
    struct Case { std::int32_t class_id; std::string_view want; };
    // Neighbouring ids mark the borders: 213 is "Vigor" but 214 is not, and 239 still follows 23
    // while 240 falls to "Rage". "Rage" is also the answer for zero and negative ids.
    const Case cases[] = {{211, "Vigor"}, {213, "Vigor"}, {214, "Rage"}, {22, "Elemental Energy"},
                          {23, "Elemental Energy"}, {24, "Rage"}, {220, "Elemental Energy"},
                          {230, "Elemental Energy"}, {239, "Elemental Energy"}, {240, "Rage"},
                          {322, "Divine Power"}, {323, "Divine Power"}, {324, "Rage"}, {-212, "Rage"},
                          {0, "Rage"}, {11, "Rage"}};
    for (const auto& c : cases) EXPECT_EQ(hud::hero_resource_name(c.class_id), c.want) << c.class_id;
}

TEST(HeroHud, ExperienceBarClamps) {
    struct Case { std::uint64_t exp, for_level; std::optional<std::uint64_t> next; double current, span; };
    // The current value is exp minus the level's start, not below 0; the span is next minus start,
    // not below 1. In the second row 100 - 150 would be negative, so the span is 1 while the
    // current value is 200 - 150 = 50: it isn't capped to the span. The last row shows that the
    // full 64-bit range passes through.
    const Case cases[] = {
        {100, 150, 300, 0.0, 150.0},         // below the level's start
        {200, 150, std::nullopt, 50.0, 1.0},  // 100 stands in for the next level, span at least 1
        {0, 0, std::nullopt, 0.0, 100.0},
        {10, 10, 10, 0.0, 1.0},
        {~0ull, 0, ~0ull, 18446744073709551615.0, 18446744073709551615.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hud::exp_state_from(c.exp, c.for_level, c.next), (hud::DfmExpState{c.current, c.span}))
            << c.exp << " " << c.for_level;
    }
}

TEST(TargetHud, HpRatio) {
    struct Case { double current, maximum, want; };
    // The ratio is held between 0 and 1. A maximum of 0.5 gives 0 instead of a full bar, and NaN
    // on either side gives 0, so it never reaches drawing.
    const Case cases[] = {{50, 200, 0.25}, {300, 200, 1.0}, {-5, 200, 0.0}, {5, 0.5, 0.0},
                          {5, std::nan(""), 0.0}, {std::nan(""), 10, 0.0}, {10, 10, 1.0}};
    for (const auto& c : cases) EXPECT_EQ(hud::target_hp_ratio(c.current, c.maximum), c.want) << c.current;
}
