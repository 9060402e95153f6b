/*
 * Keeps a character's skill levels, free points and hotkey list in its stored record, and turns
 * request frames into changes to that record. Free points are derived: the character's level minus
 * the sum of its skill levels, recomputed after each change made here. A learn request goes
 * through the checks in learn and then echoes the whole record, raised or not, while hotkey and
 * summon requests get no reply from here.
 */
#include "skill_learning.hpp"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "engine/json/record.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/presence.hpp"

namespace yeln_test_game {

namespace {

using yeln_protocol::character::CharacterDto;

struct SampleSkill {
    std::uint32_t id;
    std::uint32_t level_max;
    std::uint32_t player_level;  // the level the character needs for it
};
// The sample game directory's skills (its SKILLDEF.TXT and study rules).
constexpr SampleSkill SAMPLE_SKILLS[] = {
    {101, 5, 1}, {102, 5, 1}, {103, 5, 2}, {104, 3, 1}, {105, 3, 3}, {106, 3, 1}, {1101, 5, 50},
};

// Longest assignment list kept: seven bars of ten.
constexpr std::size_t MAX_ASSIGNMENTS = 70;

// Each skill level costs one point, so the sum of levels is what has been spent, the starting
// skill included.
std::uint32_t spent_points(const CharacterDto& c) {
    return std::accumulate(c.skill_levels.begin(), c.skill_levels.end(), std::uint32_t{0},
                           [](std::uint32_t sum, const auto& s) { return sum + s.level; });
}

// A raise the server allows: a sample skill below its cap, a point left and the level reached.
void learn(CharacterDto& c, std::uint32_t skill_id) {
    const auto* skill = std::find_if(std::begin(SAMPLE_SKILLS), std::end(SAMPLE_SKILLS),
                                     [&](const SampleSkill& s) { return s.id == skill_id; });
    // The total spent may not exceed the character's level. At level 5, skill 105 (needs 3) can be
    // raised while fewer than 5 points are spent, but 1101 (needs 50) is refused.
    if (skill == std::end(SAMPLE_SKILLS) || c.level < skill->player_level || spent_points(c) >= c.level) return;
    auto it = std::find_if(c.skill_levels.begin(), c.skill_levels.end(),
                           [&](const auto& s) { return s.skill_id == skill_id; });
    if (it == c.skill_levels.end()) {
        // A first raise starts from an entry at level 0, so new and known skills share the cap
        // check and increment below. Each cap in the table is above 0, so this entry is not left
        // behind at 0.
        c.skill_levels.push_back({skill_id, 0});
        it = std::prev(c.skill_levels.end());
    }
    if (it->level >= skill->level_max) return;
    ++it->level;
    // Cannot wrap below zero: the check above left spent below level, and only one point was added
    // since.
    c.stats.skill_points = static_cast<std::int32_t>(c.level - spent_points(c));
}

}  // namespace

void give_starting_skills(CharacterDto& character) {
    character.level = std::max(character.level, STARTING_LEVEL);
    // Replaces whatever skills were there. At level 5 with one skill at level 1, this leaves 5 - 1
    // = 4 points.
    character.skill_levels = {{STARTING_SKILL, 1}};
    character.hotkey_assignments = {STARTING_SKILL};
    character.stats.skill_points = static_cast<std::int32_t>(character.level - spent_points(character));
}

bool is_skill_request(std::string_view type) {
    return type == "learnSkill" || type == "setHotkeyAssignments" || type == "summonCommand";
}

std::optional<std::string> answer_skill_request(std::string_view type, std::string_view frame,
                                                CharacterDto* character, yeln_protocol::world::WorldPlayerDto self) {
    namespace c2s = yeln_protocol::client_to_server;
    // Handled before the null check, so the command is logged for an unknown character too.
    if (type == "summonCommand") {
        std::fprintf(stderr, "[loopback] summonCommand %.*s\n", static_cast<int>(frame.size()), frame.data());
        return std::nullopt;
    }
    if (character == nullptr) return std::nullopt;
    if (type == "setHotkeyAssignments") {
        auto request = engine::json::from_text<c2s::SetHotkeyAssignments>(frame);
        // 70 entries are accepted and 71 are not; a refused list leaves the stored one as it was.
        if (!request || request->assignments.size() > MAX_ASSIGNMENTS) return std::nullopt;
        character->hotkey_assignments = std::move(request->assignments);
        return std::nullopt;
    }
    if (type != "learnSkill") return std::nullopt;
    // Answered even when the request is refused or unreadable: the record undoes the client's raise.
    if (const auto request = engine::json::from_text<c2s::LearnSkill>(frame)) learn(*character, request->skill_id);
    // Copied after learn has run, so the reply carries the new levels and points.
    self.character = *character;
    return world_message("characterUpdated", yeln_protocol::presence::CharacterUpdatedEvent{std::move(self)});
}

}  // namespace yeln_test_game
