/*
 * Declares the bard skill numbers by expanding a table of level formulas, one row for each number.
 * A row's floor and cap limit the level before its formula runs, so the formulas need no range
 * checks of their own.
 */
#pragma once
// Skill numbers of the bard skills.

#include <cstdint>
#include <optional>

#include "yeln_domain/combat/level_numbers.hpp"

// name, result, level floor, level cap, value of the limited level L
#define YELN_BARD_LEVEL_NUMBERS(X) \
    X(advanced_music_critical_rate_percent, Real, One, 8, L) \
    X(clap_of_thunder_absolute_damage_percent, Real, One, 8, 5*L) \
    X(clap_of_thunder_cooldown_seconds, Real, One, 8, 144 - 3*L) \
    X(clap_of_thunder_outgoing_damage_percent, Real, One, 8, 2 + L) \
    X(clap_of_thunder_resistance_percent, Real, One, 8, 4*L) \
    X(foggy_violin_accuracy_penalty_percent, Real, One, 6, 8 + 2*L) \
    X(foggy_violin_resistance_penalty_percent, Real, One, 6, 8 + 2*L) \
    X(hostile_song_duration_seconds, Real, One, 8, 10 + 2*L) \
    X(reconstructed_musical_mp_per_three_seconds, Int, One, 8, 4 + L) \
    X(requiem_resistance_percent, Real, One, 6, 40 + 10*L) \
    X(song_of_celts_attack_penalty_percent, Int, One, 8, 8 + 2*L) \
    X(song_of_celts_critical_penalty_percent, Real, One, 8, 8 + 2*L) \
    X(sonnet_attack_percent, Int, One, 8, L) \
    X(soul_stirring_confusion_chance_percent, Int, One, 10, 5 + 2*L) \
    X(wind_and_thunder_hit_count, Int, Any, NO_CAP, L < 4 ? 2 : 3)

namespace yeln_domain::combat::bard {

// The clap of thunder cooldown falls with the level and ends at 144 - 24 = 120 at the cap of 8.
// The wind and thunder hit count can do without a cap, since it steps only once: 2 hits at level
// 3, 3 from level 4 on.
YELN_BARD_LEVEL_NUMBERS(YELN_DECLARE_LEVEL_NUMBER)

}  // namespace yeln_domain::combat::bard
