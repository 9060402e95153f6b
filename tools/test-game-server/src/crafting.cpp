/*
 * Plays two crafting stations, a smith who makes a sword and a forge master who raises an item's
 * stars, on a backpack the caller passes in. Talking to either one first stocks the backpack with
 * the materials it lacks and then opens the station. A craft or forge request is checked in full
 * before anything is taken, so a refusal leaves the backpack untouched and sends only a result. An
 * accepted request spends the materials, changes the items and sends the result followed by a new
 * snapshot. The object itself keeps just two counters, which number the crafted swords and decide
 * whether a forging succeeds.
 */
#include "crafting.hpp"

#include <algorithm>

#include "engine/core/text.hpp"
#include "engine/json/record.hpp"
#include "npcs_and_equipment.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/crafting.hpp"
#include "yeln_protocol/forging.hpp"

namespace yeln_test_game {

namespace {

namespace c2s = yeln_protocol::client_to_server;
using yeln_protocol::items::InventoryItemDto;

// The stocked shards carry this id and the forge tests for it, as does the shard stack a new
// backpack starts with.
constexpr const char* SHARD_TEMPLATE = "forge_mithril_shard";
constexpr std::uint32_t SMITH_FEE = 1500;
// The sample's copper sword (the recipe's level-5 sword picture).
constexpr const char* SWORD_ICON = "ICONS\\EQUIP\\01AA01.DDS";

// Leaves the slot unset; stock chooses one when it puts the item in.
InventoryItemDto material(const char* id, const char* template_id, const char* name, const char* icon,
                          std::uint32_t quantity) {
    InventoryItemDto i;
    i.instance_id = id;
    i.template_id = template_id;
    i.display_name = name;
    i.description = "A crafting material of the sample.";
    i.icon_path = std::string("ICONS\\ITEM\\") + icon + ".DDS";
    i.item_kind = "material";
    i.rarity = yeln_protocol::items::ItemRarity::White;
    i.quantity = quantity;
    return i;
}

// What the sample's stations need, put into a backpack that lacks it.
void stock(LoopbackBackpack& backpack) {
    const auto give = [&](InventoryItemDto item) {
        // Goes by instance id alone, so a partly used stack is not topped up, while one that is
        // used up comes back at the next visit. Six ores and three logs make three swords, and the
        // next talk brings new stacks.
        if (backpack.find(item.instance_id)) return;
        const auto slot = backpack.free_slot();
        // With no free slot the material is left out and the station opens all the same.
        if (!slot) return;
        item.slot_index = *slot;
        backpack.put(std::move(item));
    };
    give(material("item-copper-ore-1", "ore_copper_1", "Copper Ore Lv. 1", "STANDIN_ORE", 6));
    give(material("item-oak-log", "log_oak", "Oak Log", "STANDIN_LOG", 3));
    give(material("item-mithril-shards", SHARD_TEMPLATE, "Mithril Shard", "STANDIN_SHARD", 12));
}

// Built anew for each call and used both to show the recipe and to check a request, so the
// materials shown are the ones demanded.
yeln_protocol::crafting::CraftingStationOpenedEvent smith_station() {
    yeln_protocol::crafting::CraftingStationOpenedEvent s;
    s.npc_placement_id = SMITH_PLACEMENT_ID;
    s.station_name = "Sample Smith";
    s.dialogue = "Bring ore and timber, and I will make you a blade.";
    s.scene_id = 10300;
    s.equipment_level_cap = 120;
    s.categories = {{"sword", "Swords"}, {"shield", "Shields"}};
    yeln_protocol::crafting::CraftingRecipeDto sword;
    sword.recipe_id = SMITH_RECIPE_ID;
    sword.display_name = "Copper Sword";
    sword.equipment_level = 5;
    sword.category_id = "sword";
    sword.materials = {{"Copper Ore", 2, true}, {"Oak Log", 1, false}};
    sword.fee_soul_crowns = SMITH_FEE;
    sword.crafting_enabled = true;
    s.recipes = {sword};
    // Shown to the client only: craft reads none of these numbers and takes a fixed winner.
    s.quality_odds = {{1, 60, 25, 10, 5, true}};
    return s;
}

std::vector<std::string> open_station(std::string_view placement, LoopbackBackpack& backpack) {
    // Comes before the snapshot is made, so the client knows the materials by the time the station
    // opens.
    stock(backpack);
    if (engine::text::ascii_iequals(placement, SMITH_PLACEMENT_ID))
        return {backpack.snapshot_frame(), world_message("craftingStationOpened", smith_station())};
    // Whatever is not the smith is taken for the forge master, so the caller has to let only these
    // two ids through.
    yeln_protocol::forging::EquipmentForgeStationOpenedEvent forge{.npc_placement_id = FORGE_MASTER_PLACEMENT_ID,
                                                                  .station_name = "Sample Forge Master",
                                                                  .scene_id = 10300};
    return {backpack.snapshot_frame(), world_message("equipmentForgeStationOpened", forge)};
}

// Takes `count` units of a stack; false when it holds fewer.
bool spend(LoopbackBackpack& backpack, std::string_view instance_id, std::uint32_t count) {
    // The stack is taken out, reduced and put back, because find would only give a copy. It keeps
    // its slot index but moves to the end of the list.
    auto item = backpack.take(instance_id);
    if (!item) return false;
    if (item->quantity < count) {
        backpack.put(std::move(*item));
        return false;
    }
    item->quantity -= count;
    // An emptied stack is not put back, which frees its slot.
    if (item->quantity > 0) backpack.put(std::move(*item));
    return true;
}

std::vector<std::string> craft(const c2s::CraftEquipmentRequest& request, LoopbackBackpack& backpack,
                               std::uint32_t& crafted) {
    yeln_protocol::crafting::CraftEquipmentResultEvent result;
    const auto station = smith_station();
    // Refers into the local station, which therefore has to stay alive as long as the recipe is
    // used.
    const auto& recipe = station.recipes.front();
    // The number of materials is part of the test, because the loops below use the recipe's index
    // on the request's list. The placement id has to match exactly here, while opening the station
    // ignores case.
    const bool known = request.npc_placement_id == SMITH_PLACEMENT_ID && request.recipe_id == recipe.recipe_id &&
                       request.material_instance_ids.size() == recipe.materials.size();
    bool enough = known;
    // The client's ids have to follow the recipe's order: the ore first, then the log.
    for (std::size_t i = 0; enough && i < recipe.materials.size(); ++i) {
        const auto item = backpack.find(request.material_instance_ids[i]);
        // The name only has to begin with the family, ignoring case, so "Copper Ore Lv. 1" passes
        // for "Copper Ore" and other levels of the ore would too.
        enough = item && item->quantity >= recipe.materials[i].quantity &&
                 engine::text::ascii_lower(item->display_name)
                     .starts_with(engine::text::ascii_lower(recipe.materials[i].material_family));
    }
    // The free slot is required before anything is spent, even if spending would empty a stack and
    // make room.
    if (!enough || !backpack.free_slot()) {
        result.message = known ? "You lack the materials." : "The smith does not know that recipe.";
        return {world_message("craftEquipmentResult", result)};
    }
    // The results can be ignored, since the loop above has found enough of each material.
    for (std::size_t i = 0; i < recipe.materials.size(); ++i)
        spend(backpack, request.material_instance_ids[i], recipe.materials[i].quantity);
    // Counts only accepted crafts and goes into the instance id, so two swords from the same
    // station object never share one.
    ++crafted;
    static constexpr yeln_protocol::items::ItemRarity RARITIES[] = {
        yeln_protocol::items::ItemRarity::White, yeln_protocol::items::ItemRarity::Blue,
        yeln_protocol::items::ItemRarity::Yellow, yeln_protocol::items::ItemRarity::Green};
    // The rarities repeat in fours, so candidates 0, 4 and 8 are white, 1, 5 and 9 blue, and so
    // on.
    for (std::uint32_t i = 0; i < 12; ++i) {
        yeln_protocol::crafting::CraftingCandidateDto c;
        c.rarity = RARITIES[i % 4];
        c.display_name = "Copper Sword (" + std::string(yeln_protocol::items::item_rarity_text(c.rarity)) + ")";
        // The copper sword's own picture, the one its recipe shows; the
        // shards' icon made a crafted sword look like a shard in the backpack.
        c.icon_path = SWORD_ICON;
        c.equipment.equipment_type = "Long Sword";
        c.equipment.required_level = 5;
        result.candidates.push_back(std::move(c));
    }
    // Fixed, so a test knows the outcome in advance. The index has to stay below the 12
    // candidates, as the next line uses it unchecked.
    result.winner_index = CRAFT_WINNER_INDEX;
    const auto& won = result.candidates[CRAFT_WINNER_INDEX];
    // Takes its name, icon, rarity and equipment data from the winning candidate, so the backpack
    // shows the same sword as the result.
    InventoryItemDto sword;
    sword.instance_id = "item-crafted-sword-" + std::to_string(crafted);
    sword.template_id = "sword-copper";
    sword.display_name = won.display_name;
    sword.description = "Made at the sample smith.";
    sword.icon_path = won.icon_path;
    sword.item_kind = "equipment";
    sword.rarity = won.rarity;
    sword.equipment = won.equipment;
    sword.quantity = 1;
    // Has a value for certain: a slot was free before the spending, and spending can only free
    // more.
    sword.slot_index = *backpack.free_slot();
    backpack.put(sword);
    result.success = true;
    result.message = won.display_name + " crafted";
    result.crafted_item_instance_id = sword.instance_id;
    return {world_message("craftEquipmentResult", result), backpack.snapshot_frame()};
}

std::vector<std::string> forge(const c2s::ForgeEquipmentRequest& request, LoopbackBackpack& backpack,
                               std::uint32_t& forged) {
    yeln_protocol::forging::ForgeEquipmentResultEvent result;
    // A copy from before the forging, which still supplies the old star level and the name for the
    // message after the item has changed.
    auto item = backpack.find(request.equipment_instance_id);
    const auto shards = backpack.find(request.mithril_instance_id);
    // Each lookup is tested before it is used, so the order of the conditions matters. One to four
    // shards are accepted, and an item of 11 stars is the last that can be forged.
    if (request.npc_placement_id != FORGE_MASTER_PLACEMENT_ID || !item || !item->equipment || !shards ||
        shards->template_id != SHARD_TEMPLATE || request.mithril_shards < 1 || request.mithril_shards > 4 ||
        shards->quantity < request.mithril_shards || item->equipment->star_level >= 12) {
        result.message = "The forge master shakes his head.";
        return {world_message("forgeEquipmentResult", result)};
    }
    // Paid before the outcome is known, so a failed forging costs the shards too.
    spend(backpack, request.mithril_instance_id, request.mithril_shards);
    // Every second forging fails, so both outcomes show.
    ++forged;
    result.attempted = true;
    result.previous_star_level = item->equipment->star_level;
    // Odd attempts succeed: the first works, the second fails, the third works. Refused requests
    // returned earlier and do not count, so a test can rely on the sequence.
    result.success = forged % 2 == 1;
    if (result.success) {
        // Taken out and put back to change the stored item. It is certain to be there, since it
        // was found above and only shards have been spent since.
        auto raised = *backpack.take(request.equipment_instance_id);
        ++raised.equipment->star_level;
        backpack.put(raised);
    }
    // A sword of 3 stars goes to 4 on the first attempt; the second fails and reports 4 both
    // before and after.
    result.resulting_star_level = result.previous_star_level + (result.success ? 1 : 0);
    result.message = result.success ? "Forging succeeded: " + item->display_name + " is now " +
                                          std::to_string(result.resulting_star_level) + " stars"
                                    : "Forging failed; the shards are spent.";
    return {world_message("forgeEquipmentResult", result), backpack.snapshot_frame()};
}

}  // namespace

// "questInteract" is listed although it may name some other NPC, so a true answer here does not
// promise any frames.
bool LoopbackStations::is_station_request(std::string_view type) {
    return type == "questInteract" || type == "craftEquipment" || type == "forgeEquipment";
}

std::vector<std::string> LoopbackStations::answer(std::string_view type, std::string_view frame,
                                                  LoopbackBackpack& backpack) {
    if (type == "questInteract") {
        const auto request = engine::json::from_text<c2s::QuestInteract>(frame);
        // Talking to an NPC other than these two gives no frames and leaves the backpack
        // unstocked.
        if (!request || (!engine::text::ascii_iequals(request->npc_placement_id, SMITH_PLACEMENT_ID) &&
                         !engine::text::ascii_iequals(request->npc_placement_id, FORGE_MASTER_PLACEMENT_ID)))
            return {};
        return open_station(request->npc_placement_id, backpack);
    }
    if (type == "craftEquipment") {
        const auto request = engine::json::from_text<c2s::CraftEquipmentRequest>(frame);
        // The counter goes in by reference and so carries on from one request to the next.
        return request ? craft(*request, backpack, crafted_) : std::vector<std::string>{};
    }
    if (type == "forgeEquipment") {
        const auto request = engine::json::from_text<c2s::ForgeEquipmentRequest>(frame);
        return request ? forge(*request, backpack, forged_) : std::vector<std::string>{};
    }
    return {};
}

std::vector<yeln_protocol::npc::WorldNpcDto> station_npcs(const std::string& scene_path) {
    // Both stations stand in this one scene; any other path gives an empty list.
    if (!engine::text::ascii_iequals(scene_path, "MAP\\10300.SCE")) return {};
    std::vector<yeln_protocol::npc::WorldNpcDto> out;
    // Bodies of the sample's, so they stand drawn like the other NPCs: the
    // smith in the first class's red, the forge master in the second's blue.
    const struct {
        const char* id;
        const char* name;
        float x, z;
        SampleLook look;
    } stations[] = {{SMITH_PLACEMENT_ID, "Sample Smith", 136.0f, 150.0f, {"11002", "03", "10005", "15", "10007", "04"}},
                    {FORGE_MASTER_PLACEMENT_ID, "Sample Forge Master", 120.0f, 150.0f,
                     {"12001", "01", "10022", "18", "10009", "10"}}};
    // The ids are the constants the requests are checked against, so an NPC the client clicks
    // leads back to its own station.
    for (const auto& s : stations) {
        yeln_protocol::npc::WorldNpcDto npc;
        npc.id = s.id;
        npc.display_name = s.name;
        npc.kind = "merchant";
        npc.body_mode = "player_body";
        npc.show_weapon = true;
        // Turns the look from the table into the body's parts, through the helper shared with the
        // other NPCs.
        npc.stems = sample_player_body(s.look);
        npc.scene_id = 10300;
        npc.scene_path = scene_path;
        npc.position = {s.x, 2.5f, s.z};
        npc.yaw_degrees = 180.0f;
        out.push_back(std::move(npc));
    }
    return out;
}

}  // namespace yeln_test_game
