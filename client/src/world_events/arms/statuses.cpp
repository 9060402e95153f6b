/*
 * Sorts one buff event by two questions, whether it is the local player's and whether it has
 * ended, into one of four calls on the status state. The outer function adds the check that the
 * state exists and asks for write access only then.
 */
#include "world_events/arms/statuses.hpp"

#include "engine/core/text.hpp"

namespace yeln_client::net::server_event_apply {

void apply_status_event(dfm_buff_status_ui::DfmBuffStatusState& state,
                        const yeln_protocol::combat::BuffAppliedEvent& applied,
                        const std::optional<std::string>& local_character_id, double now) {
    const bool debuff = applied.kind == yeln_protocol::StatusKind::Debuff;
    // Persistent wins over the duration, so a persistent status with duration 0 is still running.
    // The negated comparison also treats a NaN duration as ended.
    const bool ended = !applied.persistent && !(applied.duration_seconds > 0.0f);
    const std::uint8_t kind = applied.persistent ? 1 : 0;
    // The action's name names the item only when the status comes with an item icon.
    dfm_buff_status_ui::StatusTexts texts{
        applied.item_icon_path ? std::optional<std::string>(applied.action_name) : std::nullopt,
        applied.item_description, applied.item_icon_path};
    const bool own =
        local_character_id && engine::text::ascii_iequals(*local_character_id, applied.target_character_id);
    // Removal passes the debuff flag along with the skill id, as applying does, so both address
    // the same list.
    if (own && ended) state.remove_status(applied.skill_id, debuff);
    else if (own)
        state.apply_status(applied.skill_id, applied.duration_seconds, now, debuff, kind,
                           applied.movement_speed_bonus, std::move(texts));
    else if (ended) state.remove_target_status(applied.target_character_id, applied.skill_id, debuff);
    else
        state.apply_target_status(applied.target_character_id, applied.skill_id, applied.duration_seconds, now,
                                  debuff, kind, std::move(texts));
}

void apply_buff_applied(const yeln_protocol::combat::BuffAppliedEvent& applied, const StatusArmContext& ctx) {
    if (ctx.statuses) apply_status_event(ctx.statuses.write(), applied, ctx.local_character_id, ctx.now);
}

}  // namespace yeln_client::net::server_event_apply
