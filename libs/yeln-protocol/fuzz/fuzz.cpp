// Parses the input once and reads it as every record, from the parsed value
// and straight from the text; whatever decodes is written back out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_protocol/character.hpp"
#include "yeln_protocol/chat.hpp"
#include "yeln_protocol/crafting.hpp"
#include "yeln_protocol/crash_report.hpp"
#include "yeln_protocol/forging.hpp"
#include "yeln_protocol/guild.hpp"
#include "yeln_protocol/items.hpp"
#include "yeln_protocol/mob.hpp"
#include "yeln_protocol/npc.hpp"
#include "yeln_protocol/party.hpp"
#include "yeln_protocol/quest.hpp"
#include "yeln_protocol/trade.hpp"
#include "yeln_protocol/version.hpp"
#include "yeln_protocol/world.hpp"

namespace {

// Decodes T from the parsed document and again from the raw text, since the two are separate entry
// points. The results are not compared: a run fails only by crashing or by a sanitizer report.
// Errors have their message built so that this code is exercised too.
template <class T>
void read_as(std::string_view text, const engine::json::Document* doc) {
    // Null when the input is not valid JSON. The text path below still runs then, so its own
    // handling of broken input is reached.
    if (doc) {
        auto v = engine::json::from_value<T>(doc->root());
        if (v) {
            (void)engine::json::to_text(*v);
        } else {
            (void)v.error().message();
        }
    }
    auto t = engine::json::from_text<T>(text);
    if (!t) (void)t.error().message();
}

// The fold over the comma operator runs read_as for each type in the order listed. All of them
// share the one parsed document, so an input is parsed into a document once however many types are
// tried.
template <class... T>
void read_all(std::string_view text, const engine::json::Document* doc) {
    (read_as<T>(text, doc), ...);
}

}  // namespace

// Entry point that libFuzzer calls many times in one process. The bytes belong to the fuzzer and
// are valid only during the call, so nothing here may keep a view of them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace yeln_protocol;
    // The view has no terminating zero, so every reader has to stop at size. It may also be empty.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = engine::json::Document::parse(text);
    // Points into parsed, which must therefore stay alive until both read_all calls are done.
    const engine::json::Document* doc = parsed ? &*parsed : nullptr;
    read_all<yeln_types::WorldPosition, character::PositionWithYaw, character::PvpMode,
             character::CharacterSkillLevelDto, character::CharacterStatsDto, character::CharacterDto,
             std::vector<character::CharacterDto>, items::ItemRarity, items::EquipmentStatDto,
             items::EquipmentResonanceDto, items::EquipmentTooltipDto, items::EquippedItemDto,
             items::InventoryItemDto, items::CosmeticEquipmentDto, items::CharacterMountDto,
             crash_report::ClientCrashReport, world::WorldPlayerDto, world::ObservedPlayerDto,
             world::ObservedEquipmentDto, world::ObservedMountDto, world::ObservedCombatStatusDto,
             npc::WorldNpcDto, mob::WorldMobDto, std::vector<mob::WorldMobDto>, party::WorldPartySnapshotDto,
             party::WorldPartyMemberDto, party::WorldPartyInviteDto, trade::WorldTradeInviteDto,
             chat::WorldChatMessageDto>(text, doc);
    read_all<guild::PlayerOrganizationDto, guild::GuildSnapshotEvent, guild::GuildDto, guild::GuildMemberDto,
             guild::LegionDto, guild::LegionGuildDto, guild::LegionBuildingDto, guild::LegionResourceDto,
             quest::QuestStateEvent, quest::CharacterQuestDto, quest::QuestObjectiveDto, quest::QuestNpcMarkerDto,
             quest::QuestNoticeEvent, quest::QuestDialogueEvent, quest::QuestDialogueOption,
             crafting::CraftingStationOpenedEvent, crafting::CraftingCategoryDto, crafting::CraftingRecipeDto,
             crafting::CraftingMaterialRequirementDto, crafting::CraftingQualityOddsDto,
             crafting::CraftingCandidateDto, crafting::CraftEquipmentResultEvent,
             forging::EquipmentForgeStationOpenedEvent, forging::ForgeEquipmentResultEvent>(text, doc);
    (void)version::parse_protocol_version(text);
    (void)items::parse_item_rarity(text);
    // Returned for rejected input as well, so libFuzzer may keep such input in its corpus when it
    // reaches new code.
    return 0;
}
