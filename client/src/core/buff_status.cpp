/*
 * Keeps the timed and permanent statuses of the local player and of other characters. The player's
 * own are split into a buff and a debuff list sorted by expiry, while each other character has one
 * mixed list in a map. Applying a status refreshes the matching entry or adds one, and queries
 * take the current time, so they skip inactive entries even before expire removes them. The shared
 * revision counter goes up when stored data is applied or removed, so readers can tell that their
 * copy is old.
 */
#include "core/buff_status.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/num.hpp"

namespace yeln_client::dfm_buff_status_ui {

namespace {

struct Timing {
    double expires_at;
    double duration;
    bool permanent;
};

Timing timing_of(double duration, double now, std::uint8_t kind) {
    // Any nonzero kind is permanent and ignores the duration: the infinite expiry lies after every
    // finite one.
    if (kind != 0) return {std::numeric_limits<double>::infinity(), 0.0, true};
    // std::max would return a NaN first argument, hence the separate test. A duration of 0.2 at
    // time 100 is raised to 1 and expires at 101.
    const double d = std::isnan(duration) ? 1.0 : std::max(duration, 1.0);
    return {now + d, d, false};
}

// Replaces timing and texts but leaves the skill id, debuff flag and speed modifier alone;
// apply_status sets the last itself.
void refresh(DfmBuffStatusEntry& e, const Timing& t, StatusTexts texts) {
    e.expires_at = t.expires_at;
    e.duration = t.duration;
    e.permanent = t.permanent;
    e.item_name = std::move(texts.item_name);
    e.item_description = std::move(texts.item_description);
    e.item_icon_path = std::move(texts.item_icon_path);
}

DfmBuffStatusEntry make_entry(std::uint32_t skill_id, const Timing& t, bool debuff, std::int32_t bonus,
                              StatusTexts texts) {
    DfmBuffStatusEntry e;
    e.skill_id = skill_id;
    e.debuff = debuff;
    e.movement_speed_modifier = bonus;
    refresh(e, t, std::move(texts));
    return e;
}

}  // namespace

std::uint64_t expiry_sort_key(double expires_at) {
    // Works in thousandths, and relies on saturation because a permanent entry's infinity has no
    // integer value.
    return engine::saturating_cast<std::uint64_t>(expires_at * 1000.0);
}

void DfmBuffStatusState::apply_status(std::uint32_t skill_id, double duration, double now, bool debuff,
                                      std::uint8_t kind, std::int32_t movement_speed_bonus, StatusTexts texts) {
    // ALWAYS_BUFF_SKILL goes to the buffs whatever the flag says. remove_status must choose its
    // list in the same way or it would miss the entry.
    auto& list = debuff && skill_id != ALWAYS_BUFF_SKILL ? own_debuffs : own_buffs;
    const Timing t = timing_of(duration, now, kind);
    const auto it = std::ranges::find(list, skill_id, &DfmBuffStatusEntry::skill_id);
    if (it != list.end()) {
        // A repeat restarts the time instead of adding to it: 10 seconds applied at 100 and again
        // at 104 end at 114.
        refresh(*it, t, std::move(texts));
        it->movement_speed_modifier = movement_speed_bonus;
    } else {
        list.push_back(make_entry(skill_id, t, debuff, movement_speed_bonus, std::move(texts)));
    }
    // A refresh can move an entry, so the list is sorted after either branch; equal keys keep
    // their order.
    std::ranges::stable_sort(list, {}, [](const DfmBuffStatusEntry& e) { return expiry_sort_key(e.expires_at); });
    ++revision;
}

void DfmBuffStatusState::remove_status(std::uint32_t skill_id, bool debuff) {
    auto& list = debuff && skill_id != ALWAYS_BUFF_SKILL ? own_debuffs : own_buffs;
    if (std::erase_if(list, [&](const DfmBuffStatusEntry& e) { return e.skill_id == skill_id; }) > 0) ++revision;
}

void DfmBuffStatusState::apply_target_status(const std::string& character_id, std::uint32_t skill_id,
                                             double duration, double now, bool debuff, std::uint8_t kind,
                                             StatusTexts texts) {
    auto& list = target_statuses[character_id];
    const Timing t = timing_of(duration, now, kind);
    // Buffs and debuffs share this list, so the flag is part of the match and one skill can have
    // an entry of each sort.
    const auto it = std::ranges::find_if(
        list, [&](const DfmBuffStatusEntry& e) { return e.skill_id == skill_id && e.debuff == debuff; });
    if (it != list.end()) refresh(*it, t, std::move(texts));
    else list.push_back(make_entry(skill_id, t, debuff, 0, std::move(texts)));
    ++revision;
}

void DfmBuffStatusState::remove_target_status(std::string_view character_id, std::uint32_t skill_id, bool debuff) {
    const auto found = target_statuses.find(character_id);
    if (found == target_statuses.end()) return;
    const auto removed = std::erase_if(
        found->second, [&](const DfmBuffStatusEntry& e) { return e.skill_id == skill_id && e.debuff == debuff; });
    // Characters without statuses are not kept in the map. This invalidates found, so the count
    // was taken beforehand.
    if (found->second.empty()) target_statuses.erase(found);
    if (removed > 0) ++revision;
}

std::vector<DfmBuffStatusEntry> DfmBuffStatusState::active_target_statuses(std::string_view character_id,
                                                                           bool debuff, double now) const {
    std::vector<DfmBuffStatusEntry> out;
    const auto found = target_statuses.find(character_id);
    if (found == target_statuses.end()) return out;
    for (const auto& e : found->second)
        if (e.debuff == debuff && e.active(now)) out.push_back(e);
    return out;
}

bool DfmBuffStatusState::target_has_active_skill(std::string_view character_id, std::uint32_t skill_id,
                                                 double now) const {
    const auto found = target_statuses.find(character_id);
    // Matches the skill as a buff or a debuff alike.
    return found != target_statuses.end() && std::ranges::any_of(found->second, [&](const DfmBuffStatusEntry& e) {
               return e.skill_id == skill_id && e.active(now);
           });
}

void DfmBuffStatusState::expire(double now) {
    const auto inactive = [now](const DfmBuffStatusEntry& e) { return !e.active(now); };
    bool changed = std::erase_if(own_buffs, inactive) > 0;
    // The erase stands left of the ||; the other way round, an earlier change would short-circuit
    // it and leave inactive entries behind.
    changed = std::erase_if(own_debuffs, inactive) > 0 || changed;
    for (auto it = target_statuses.begin(); it != target_statuses.end();) {
        changed = std::erase_if(it->second, inactive) > 0 || changed;
        // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
        it = it->second.empty() ? target_statuses.erase(it) : std::next(it);
    }
    if (changed) ++revision;
}

void DfmBuffStatusState::clear() {
    // Clearing an empty state returns early, so the revision does not signal a change that never
    // happened.
    if (own_buffs.empty() && own_debuffs.empty() && target_statuses.empty()) return;
    own_buffs.clear();
    own_debuffs.clear();
    target_statuses.clear();
    ++revision;
}

bool DfmBuffStatusState::has_active_skill(std::uint32_t skill_id, double now) const {
    const auto active = [&](const DfmBuffStatusEntry& e) { return e.skill_id == skill_id && e.active(now); };
    return std::ranges::any_of(own_buffs, active) || std::ranges::any_of(own_debuffs, active);
}

std::int32_t DfmBuffStatusState::active_movement_speed_modifier(double now) const {
    std::uint32_t sum = 0;  // unsigned: the sum wraps without overflow
    // Negative modifiers work through the wrap: 20 and -30 add up to 2^32 - 10, which the cast
    // back turns into -10.
    for (const auto* list : {&own_buffs, &own_debuffs})
        for (const DfmBuffStatusEntry& e : *list)
            if (e.active(now)) sum += static_cast<std::uint32_t>(e.movement_speed_modifier);
    return static_cast<std::int32_t>(sum);
}

}  // namespace yeln_client::dfm_buff_status_ui
