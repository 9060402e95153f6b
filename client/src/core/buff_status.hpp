#pragma once
// The statuses (buffs and debuffs) active on the local player and on the
// characters around it: written by the server's events, the local cast
// prediction and the session's end; asked by movement, the hotkeys, the
// combat prediction and the faceplate icon panels. Times are engine seconds.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace yeln_client::dfm_buff_status_ui {

// The skill whose statuses always count as the player's buffs, whatever
// their debuff flag says.
inline constexpr std::uint32_t ALWAYS_BUFF_SKILL = 2290;

struct DfmBuffStatusEntry {
    std::uint32_t skill_id = 0;
    bool permanent = false;    // a persistent kind: no expiry, no timer
    double expires_at = 0.0;   // +infinity when permanent
    std::int32_t movement_speed_modifier = 0;  // the server's bonus; 0 for others' statuses
    double duration = 0.0;     // at least 1 s when timed, 0 when permanent
    bool debuff = false;
    std::optional<std::string> item_name;
    std::optional<std::string> item_description;
    std::optional<std::string> item_icon_path;  // a catalog key

    bool active(double now) const { return permanent || now < expires_at; }
    bool operator==(const DfmBuffStatusEntry&) const = default;
};

// What the server tells of a status besides its skill and timing.
struct StatusTexts {
    std::optional<std::string> item_name;
    std::optional<std::string> item_description;
    std::optional<std::string> item_icon_path;
    bool operator==(const StatusTexts&) const = default;
};

// Expiry in whole milliseconds, the order the lists are kept in: saturating,
// so permanent statuses come last and NaN or negatives count as 0.
std::uint64_t expiry_sort_key(double expires_at);

struct DfmBuffStatusState {
    std::vector<DfmBuffStatusEntry> own_buffs;
    std::vector<DfmBuffStatusEntry> own_debuffs;
    // By character id, buffs and debuffs together in order of first application.
    std::map<std::string, std::vector<DfmBuffStatusEntry>, std::less<>> target_statuses;
    std::uint64_t revision = 0;  // moves whenever the contents change

    // `kind` 0 is timed, anything else persistent.
    void apply_status(std::uint32_t skill_id, double duration, double now, bool debuff, std::uint8_t kind,
                      std::int32_t movement_speed_bonus, StatusTexts texts = {});
    void remove_status(std::uint32_t skill_id, bool debuff);
    void apply_target_status(const std::string& character_id, std::uint32_t skill_id, double duration, double now,
                             bool debuff, std::uint8_t kind, StatusTexts texts = {});
    void remove_target_status(std::string_view character_id, std::uint32_t skill_id, bool debuff);
    std::vector<DfmBuffStatusEntry> active_target_statuses(std::string_view character_id, bool debuff,
                                                           double now) const;
    bool target_has_active_skill(std::string_view character_id, std::uint32_t skill_id, double now) const;
    // Drops every inactive entry (and characters left without any); moves the
    // revision when a count changed.
    void expire(double now);
    void clear();

    // A status of the skill that is permanent or expires after `now`, in
    // either own list.
    bool has_active_skill(std::uint32_t skill_id, double now) const;
    // The wrapping sum of the movement-speed modifiers of the active statuses.
    std::int32_t active_movement_speed_modifier(double now) const;
    bool operator==(const DfmBuffStatusState&) const = default;
};

}  // namespace yeln_client::dfm_buff_status_ui
