// The loopback quests: the hut keeper's quest and the guild registrar.

#include "quests.hpp"

#include <utility>

#include "engine/core/text.hpp"
#include "engine/json/record.hpp"
#include "npcs_and_equipment.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/quest.hpp"

namespace yeln_test_game {

namespace {

namespace quest = yeln_protocol::quest;
namespace c2s = yeln_protocol::client_to_server;

// Builds the same record on every call; progress isn't tracked, so the objectives keep their
// default state however often the player talks to the NPCs. The first objective points at the
// registrar and the second back at the keeper.
quest::CharacterQuestDto lantern_quest() {
    quest::CharacterQuestDto q;
    q.id = SAMPLE_QUEST_ID;
    q.name = "The Lost Lantern";
    q.level = 3;
    q.category = "main";
    q.status = quest::QuestStatus::Active;
    q.description =
        "Hint: Follow the road west.\nThe keeper's lantern was last seen with the Guild Registrar by the road.";
    quest::QuestObjectiveDto talk;
    talk.text = "Ask about the lantern";
    talk.required_count = 1;
    talk.destination_npc_placement_id = REGISTRAR_PLACEMENT_ID;
    talk.destination_label = "Guild Registrar";
    quest::QuestObjectiveDto bring;
    bring.text = "Bring the lantern back";
    bring.required_count = 1;
    bring.destination_npc_placement_id = QUEST_NPC_PLACEMENT_ID;
    bring.destination_label = "Hut Keeper";
    q.objectives = {talk, bring};
    // Keep this equal to the reward_xp in the offer dialogue, or the player is promised one amount
    // and shown another.
    q.xp_reward = 150;
    return q;
}

std::string dialogue_frame(quest::QuestDialogueEvent event) { return world_message("questDialogue", event); }

}  // namespace

bool LoopbackQuests::is_quest_request(std::string_view type) {
    return type == "questInteract" || type == "questDecision";
}

// Derived from accepted_ alone, so it can be built again at any time. Until acceptance it holds a
// marker but no quest; a decline leaves it unchanged, which is why that answer carries no new
// state.
std::string LoopbackQuests::state_frame() const {
    quest::QuestStateEvent state;
    if (accepted_) {
        state.quests = {lantern_quest()};
        state.npc_markers = {{QUEST_NPC_PLACEMENT_ID, quest::QuestNpcMarkerKind::Proceed}};
    } else {
        state.npc_markers = {{QUEST_NPC_PLACEMENT_ID, quest::QuestNpcMarkerKind::Announce}};
    }
    return world_message("questState", state);
}

// The quest is taken in two frames: questInteract with the keeper sets offered_, then
// questDecision uses it up. The registrar's dialogue touches neither flag, so speaking to the
// registrar in between leaves the offer open.
std::vector<std::string> LoopbackQuests::answer(std::string_view type, std::string_view frame) {
    if (type == "questInteract") {
        const auto request = engine::json::from_text<c2s::QuestInteract>(frame);
        if (!request) return {};
        quest::QuestDialogueEvent d;
        if (engine::text::ascii_iequals(request->npc_placement_id, REGISTRAR_PLACEMENT_ID)) {
            d.quest_id = GUILD_AUTHORIZATION;
            d.speaker = "Guild Registrar";
            d.text = "Name your guild and it shall be written in the rolls.";
            return {dialogue_frame(std::move(d))};
        }
        if (!engine::text::ascii_iequals(request->npc_placement_id, QUEST_NPC_PLACEMENT_ID)) return {};
        d.quest_id = SAMPLE_QUEST_ID;
        d.speaker = "Hut Keeper";
        if (accepted_) {
            // A plain dialogue: its "Close" only says the player read it.
            d.text = "Have you found my lantern yet? The registrar may know where it went.";
        } else {
            d.text = "My lantern is gone, and the nights are long. Will you look for it?";
            d.decision = true;
            d.reward_xp = 150;
            d.accept_label = "Accept";
            d.cancel_label = "Decline";
            offered_ = true;
        }
        return {dialogue_frame(std::move(d))};
    }
    if (type == "questDecision") {
        const auto decision = engine::json::from_text<c2s::QuestDecision>(frame);
        // The id is checked before the offer is used up, so a decision about another quest doesn't
        // cost the player the open one.
        if (!decision || decision->quest_id != SAMPLE_QUEST_ID) return {};
        // Only an offered decision decides; a plain dialogue's answer is read, not a choice.
        if (!std::exchange(offered_, false) || accepted_) return {};
        quest::QuestNoticeEvent notice;
        // The offer is already spent here, so after a decline the keeper must be spoken to again
        // before an accept counts.
        if (!decision->accepted) {
            notice.text = "Quest declined: The Lost Lantern";
            return {world_message("questNotice", notice)};
        }
        // Set before state_frame runs, because that reads it; the other order would send the
        // announce marker and no quest.
        accepted_ = true;
        notice.text = "Quest accepted: The Lost Lantern";
        return {world_message("questNotice", notice), state_frame()};
    }
    return {};
}

// Other scenes get an empty list, and the scene path is matched without regard to case.
std::vector<yeln_protocol::npc::WorldNpcDto> quest_npcs(const std::string& scene_path) {
    if (!engine::text::ascii_iequals(scene_path, "MAP\\10300.SCE")) return {};
    yeln_protocol::npc::WorldNpcDto npc;
    npc.id = REGISTRAR_PLACEMENT_ID;
    npc.display_name = "Guild Registrar";
    npc.kind = "villager";
    // The sample's robed archetype; its player-style parts are what a game
    // master's switch to "player_body" wears.
    npc.body_mode = "npc_archetype";
    npc.stems = sample_player_body({"12001", "03", "10005", "15", "10009", "10"});
    // Set after the helper's result is assigned, because that assignment replaces the whole stems
    // record and would wipe an earlier value.
    npc.stems.npc_body_stem = "NPC_01000020";
    npc.scene_id = 10300;
    npc.scene_path = scene_path;
    npc.position = {REGISTRAR_X, 2.5f, REGISTRAR_Z};
    npc.yaw_degrees = 90.0f;
    return {npc};
}

}  // namespace yeln_test_game
