/*
 * Keeps at most one summoned wolf and turns two request types into the frames that show it. Using
 * the wolf skill creates the wolf or brings the present one back to the caster; a summon command
 * then changes its mode or dismisses it. The stored wolf_ links the two: commands get no frames
 * until a call has filled it, and dismissing empties it again. Other requests give an empty list.
 */
#include "summons.hpp"

#include "engine/json/record.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/snapshot.hpp"

namespace yeln_test_game {

namespace {

namespace c2s = yeln_protocol::client_to_server;
namespace snapshot = yeln_protocol::snapshot;

// Its body stem is the one whose portrait the sample's wolf icon is.
constexpr const char* WOLF_STEM = "mob_08007002";
constexpr std::int32_t WOLF_HP = 120;
// A step to the caster's side, so the wolf does not stand in the caster.
constexpr float BESIDE = 1.5f;

std::string_view mode_word(c2s::SummonCommand command) {
    switch (command) {
        case c2s::SummonCommand::Follow: return "follow";
        case c2s::SummonCommand::Station: return "station";
        case c2s::SummonCommand::Counterattack: return "counterattack";
        case c2s::SummonCommand::Attack: return "attack";
        case c2s::SummonCommand::Dismiss: return "dismiss";
    }
    // Reached only by a value outside the listed ones, since the switch returns for each of those.
    return "follow";
}

}  // namespace

std::vector<std::string> LoopbackSummons::answer(std::string_view type, std::string_view frame,
                                                 const yeln_protocol::world::WorldPlayerDto& self,
                                                 std::optional<yeln_types::WorldPosition> at) {
    if (type == "useSkill") {
        const auto use = engine::json::from_text<c2s::UseSkill>(frame);
        if (!use || use->skill_id != CALL_WOLF_SKILL || self.character.id.empty()) return {};
        // A second call brings no second wolf: the one there comes to the caster's side.
        yeln_protocol::mob::WorldMobDto wolf = wolf_.value_or(yeln_protocol::mob::WorldMobDto{});
        // The position passed in is preferred; the one in the player's record serves when there is
        // none. A caster at x = 10 gets the wolf at x = 11.5.
        const yeln_types::WorldPosition caster = at.value_or(self.position);
        wolf.id = SUMMONED_WOLF_ID;
        wolf.display_name = "Wolf";
        wolf.mob_body_stem = WOLF_STEM;
        wolf.level = self.character.level;
        // A repeated call also restores full health, as both values are set again.
        wolf.current_hp = wolf.max_hp = WOLF_HP;
        wolf.position = {caster.x + BESIDE, caster.y, caster.z};
        wolf.scene_id = self.scene_id;
        wolf.scene_path = self.scene_path;
        wolf.state = "idle";
        wolf.summon_owner_character_id = self.character.id;
        // Set only when absent, so a wolf told to "station" keeps that mode when called again.
        if (!wolf.summon_mode) wolf.summon_mode = "follow";
        // Stored before the move below, which may leave the local record emptied.
        wolf_ = wolf;
        return {world_message("mobSpawned", snapshot::MobSpawnedEvent{std::move(wolf)})};
    }
    if (type != "summonCommand" || !wolf_) return {};
    const auto command = engine::json::from_text<c2s::SummonCommandRequest>(frame);
    // A command naming another summon leaves the wolf unchanged.
    if (!command || command->summon_id != wolf_->id) return {};
    if (command->command == c2s::SummonCommand::Dismiss) {
        // Built before the reset, because it reads the id and scene from the stored wolf.
        snapshot::MobDespawnedEvent gone{wolf_->id, wolf_->scene_id, wolf_->scene_path};
        wolf_.reset();
        return {world_message("mobDespawned", gone)};
    }
    wolf_->summon_mode = std::string(mode_word(command->command));
    // A mode change is announced by sending the full record again under the same id.
    return {world_message("mobSpawned", snapshot::MobSpawnedEvent{*wolf_})};
}

}  // namespace yeln_test_game
