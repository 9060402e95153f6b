/*
 * Turns the worn cosmetics and items into the visuals the local player's body is built from, and
 * rebuilds that body when they may have changed. Slot lookups feed small selection rules,
 * local_equipment_visuals gathers the results into one value, and the respawn functions hand that
 * value to the body spawner before the new body takes over from the old one. Two systems start a
 * rebuild: one for a freshly marked body, one for a moved settings counter. The taxi prefix is
 * settled last, because it depends on the seat and on the recipe read from the existing body.
 */
#include "world_events/equipment_visuals.hpp"

#include <utility>

#include <engine/render/camera.hpp>

#include "characters/npc_spawner/npc_spawner.hpp"
#include "yeln_protocol/stems.hpp"

namespace yeln_client::net::server_event_apply {

namespace {

using yeln_protocol::items::CosmeticEquipmentDto;
using yeln_protocol::items::EquippedItemDto;

// A cosmetic whose record names no model is not worn: its stem is required
// on the wire, so an empty one is how a record says none. An item is worn
// even without a model of its own (a helmet still covers the hair).
bool worn(const CosmeticEquipmentDto& cosmetic) {
    return yeln_protocol::stems::named_stem(cosmetic.equipment_stem).has_value();
}
bool worn(const EquippedItemDto&) { return true; }

// Gives null both for a missing key and for an entry that is not worn, so callers fall through to
// their next choice in either case. The pointer refers into the map and must not outlive it.
template <class Map>
const typename Map::mapped_type* find_slot(const Map& slots, const std::string& key) {
    const auto it = slots.find(key);
    if (it == slots.end() || !worn(it->second)) return nullptr;
    return &it->second;
}

SlotVisual visual_of(const CosmeticEquipmentDto& cosmetic) {
    return slot_visual(cosmetic.equipment_stem, cosmetic.equipment_texture_stem);
}
// Takes the pointer find_slot returns as it is; null becomes an empty SlotVisual, which means
// nothing is shown for the slot.
SlotVisual visual_of(const EquippedItemDto* item) {
    return item ? slot_visual(item->equipment_stem, item->equipment_texture_stem) : SlotVisual{};
}

// The cosmetic of a slot wins whole over the item of the same kind.
SlotVisual cosmetic_or_item(const CosmeticsBySlot& cosmetics, const std::string& cosmetic_key,
                            const ItemsBySlot& items, const std::string& item_key) {
    if (const auto* cosmetic = find_slot(cosmetics, cosmetic_key)) return visual_of(*cosmetic);
    return visual_of(find_slot(items, item_key));
}

}  // namespace

SlotVisual equipped_helmet_visual(const CosmeticsBySlot& cosmetics, const ItemsBySlot& items) {
    return cosmetic_or_item(cosmetics, "head", items, "helmet");
}

SlotVisual equipped_glove_visual(const CosmeticsBySlot& cosmetics, const ItemsBySlot& items) {
    return cosmetic_or_item(cosmetics, "gloves", items, "gloves");
}

AdditionalEquipmentVisuals additional_equipment_visuals(const ItemsBySlot& items) {
    AdditionalEquipmentVisuals extras;
    extras.boots = visual_of(find_slot(items, "boots"));
    extras.belt = visual_of(find_slot(items, "belt"));
    extras.cape = visual_of(find_slot(items, "cape"));
    // At most one shoulder piece is taken. The keys are tried in this order and the first hit ends
    // the search, so with both "shoulder_left" and "shoulder_right" filled the left one supplies
    // the visual.
    for (const char* key : {"shoulder_left", "shoulder_right", "shoulders"}) {
        if (const auto* item = find_slot(items, key)) {
            extras.shoulders = visual_of(item);
            break;
        }
    }
    // Only the stem of a shield is passed on; its texture stem goes no further.
    if (const auto* shield = find_slot(items, "shield")) extras.shield_stem = visual_of(shield).stem;
    return extras;
}

// The first rule that finds its slot filled decides, even when its answer is false: a body costume
// in costume mode, then a helmet item, then a head cosmetic. A costume with hide_hair false
// therefore keeps the hair although a helmet item is equipped.
bool equipped_headwear_hides_hair(const CosmeticsBySlot& cosmetics, const ItemsBySlot& items,
                                  bool costume_mode) {
    if (costume_mode) {
        if (const auto* body = find_slot(cosmetics, "body")) return body->hide_hair;
    }
    // A helmet always covers the hair, whatever a head cosmetic says.
    if (find_slot(items, "helmet")) return true;
    if (const auto* head = find_slot(cosmetics, "head")) return head->hide_hair;
    return false;
}

std::optional<std::string> taxi_frame_prefix(const std::optional<std::string>& taxi_host_character_id,
                                             const CharacterAppearanceRecipe& recipe) {
    if (!taxi_host_character_id) return std::nullopt;
    // Only the digit '2' selects the first prefix. Whatever else the recipe's body stem yields
    // gets the second, so a seated player is never without one.
    return npc_spawner::player_gender_digit(recipe.body_stem) == '2' ? "PM201TAXI_" : "PM101TAXI_";
}

// Body and weapon cosmetics count only in costume mode, while head, gloves and back cosmetics show
// regardless of it. The result depends on the arguments alone, so it can be computed before any
// body exists.
LocalAppearanceVisuals local_equipment_visuals(const CosmeticsBySlot& cosmetics, const ItemsBySlot& items,
                                               bool costume_mode, const SlotVisual& mount) {
    LocalAppearanceVisuals v;
    v.head = equipped_helmet_visual(cosmetics, items);
    if (const auto* back = find_slot(cosmetics, "back")) v.back = visual_of(*back);

    const auto* body_costume = costume_mode ? find_slot(cosmetics, "body") : nullptr;
    if (body_costume) {
        v.body = visual_of(*body_costume);
        // Records which branch was taken, since the visual itself does not tell a costume from
        // armor.
        v.body_costume = true;
    } else {
        v.body = visual_of(find_slot(items, "armor"));
    }

    const CosmeticEquipmentDto* weapon_costume = nullptr;
    if (costume_mode) {
        // A "right_hand" cosmetic is preferred to a "weapon" one. If neither is worn, the pointer
        // stays null and the weapon item below is used, as it is outside costume mode.
        weapon_costume = find_slot(cosmetics, "right_hand");
        if (!weapon_costume) weapon_costume = find_slot(cosmetics, "weapon");
    }
    if (weapon_costume) {
        v.weapon = visual_of(*weapon_costume);
        // Taken from the record's own slot_key, not from the map key it was found under. For a
        // weapon that comes from an item the flag keeps its default.
        v.weapon_from_weapon_slot = weapon_costume->slot_key == "weapon";
    } else {
        v.weapon = visual_of(find_slot(items, "weapon"));
    }

    v.gloves = equipped_glove_visual(cosmetics, items);
    v.extras = additional_equipment_visuals(items);
    v.hides_hair = equipped_headwear_hides_hair(cosmetics, items, costume_mode);
    v.mount = mount;
    return v;
}

LocalAppearanceVisuals local_appearance_visuals(const CosmeticsBySlot& cosmetics, const ItemsBySlot& items,
                                                bool costume_mode, const SlotVisual& mount,
                                                const std::optional<std::string>& taxi_host_character_id,
                                                const CharacterAppearanceRecipe& recipe) {
    LocalAppearanceVisuals v = local_equipment_visuals(cosmetics, items, costume_mode, mount);
    v.taxi_prefix = taxi_frame_prefix(taxi_host_character_id, recipe);
    return v;
}

bool costume_mode_of(const yeln_dfm_client::controller::option_plus::DfmOptionPlusState& options) {
    // The option is known only by its position, so the first entry of this list has to stay the
    // costume toggle.
    return options.settings.others_toggles_2000[0];
}

SlotVisual active_mount_visual(const yeln_dfm_client::controller::pet::DfmPetState& pets) {
    if (!pets.active_mount_id) return {};
    for (const auto& entry : pets.mounts)
        if (entry.instance_id == *pets.active_mount_id)
            return mount_visual(entry.body_stem, entry.body_texture_stem);
    return {};
}

void respawn_local_player_for_appearance(engine::Commands& commands, const LocalPlayerQueries& queries,
                                         const BodyAssets& assets,
                                         const yeln_archive::catalog::LpqCatalog& catalog,
                                         LocalAppearanceVisuals visuals, const TaxiRequest& taxi) {
    auto first = queries.roots.begin();
    if (first == queries.roots.end()) return;
    const auto [first_root, transform, built_from, passenger, recipe, name] = *first;
    // The recipe is what a new body is built from, so a root without one is left as it is.
    if (!recipe) return;

    // What the new body inherits is copied out of the query row before anything is spawned. A root
    // without a transform hands on a default one.
    engine::Transform kept;
    if (transform) kept = *transform;
    const std::optional<std::string> kept_name = name ? std::optional<std::string>(name->name) : std::nullopt;
    const CharacterAppearanceRecipe kept_recipe = recipe->recipe;

    // A GivenTaxiSeat wins over the seat the old body holds, even when its fields are empty, in
    // which case the new body has no host. With KeepTaxiSeat the seat is read from the passenger
    // component, and stays empty if there is none.
    GivenTaxiSeat seat;
    if (const auto* given = std::get_if<GivenTaxiSeat>(&taxi)) {
        seat = *given;
    } else if (passenger) {
        std::tie(seat.host_character_id, seat.seat_index) = detail::taxi_seat_of(*passenger);
    }

    // Replaces any prefix the caller's visuals came with, so that the body is built for the same
    // host that is passed to adopt_local_body below.
    visuals.taxi_prefix = taxi_frame_prefix(seat.host_character_id, kept_recipe);
    const auto root =
        spawn_composite_or_base_character(commands, assets, catalog, kept.translation, visuals, kept_recipe);
    // Without a new body the old one stays: a missing file must not leave
    // the player invisible.
    if (!root) return;

    // The spawn above was given only the translation, so the facing is restored here. The scale is
    // not inherited but chosen again, depending on whether the new look has a mount stem.
    const engine::Transform placed{kept.translation, kept.rotation,
                                   detail::local_player_scale(visuals.mount.stem.has_value())};
    detail::adopt_local_body(commands, queries, *root, placed, kept_name, kept_recipe, seat.host_character_id,
                             seat.seat_index);
}

void respawn_local_player_from_equipment_state(engine::Commands& commands, const LocalPlayerQueries& queries,
                                               const BodyAssets& assets,
                                               const yeln_archive::catalog::LpqCatalog& catalog,
                                               const LocalLookScreens& screens) {
    respawn_local_player_from_equipment_state(commands, queries, assets, catalog, *screens.cosmetics,
                                              *screens.equipment, *screens.options, *screens.pets);
}

void respawn_local_player_from_equipment_state(engine::Commands& commands, const LocalPlayerQueries& queries,
                                               const BodyAssets& assets,
                                               const yeln_archive::catalog::LpqCatalog& catalog,
                                               const dfm_equip_ui::EquippedCosmeticsState& cosmetics,
                                               const dfm_equip_ui::EquippedItemsState& equipment,
                                               const yeln_dfm_client::controller::option_plus::DfmOptionPlusState& options,
                                               const yeln_dfm_client::controller::pet::DfmPetState& pets) {
    auto visuals = local_equipment_visuals(cosmetics.items, equipment.items, costume_mode_of(options),
                                           active_mount_visual(pets));
    // A change of equipment does not move the player off a taxi, so the seat is kept. The prefix
    // missing from these visuals is filled in by the callee.
    respawn_local_player_for_appearance(commands, queries, assets, catalog, std::move(visuals),
                                        KeepTaxiSeat{});
}

void sync_new_local_player_equipment_appearance(
    engine::Commands commands,
    engine::Query<engine::Entity, engine::With<NeedsEquipmentAppearanceSync>> marked,
    LocalPlayerQueries queries, LocalLookScreens screens, BodyAssets assets,
    engine::Res<scene_state::DurizIrirCatalog> catalog) {
    const auto first = marked.begin();
    if (first == marked.end()) return;
    // Removed before the archives are looked at, so one mark leads to one attempt at most and not
    // to a try every frame.
    commands.entity(*first).remove<NeedsEquipmentAppearanceSync>();
    if (!catalog->archives) return;
    respawn_local_player_from_equipment_state(commands, queries, assets, *catalog->archives, screens);
}

void sync_main_costume_setting(engine::Commands commands, LocalLookScreens screens,
                               LocalPlayerQueries queries, BodyAssets assets,
                               engine::Res<scene_state::DurizIrirCatalog> catalog,
                               engine::Local<std::optional<std::uint64_t>> last_revision) {
    const std::uint64_t revision = screens.options->change_counter;
    // The stored revision moves on in each run, whatever happens afterwards, so one settings
    // change causes at most one respawn.
    const std::optional<std::uint64_t> before = std::exchange(*last_revision, revision);
    // The first run only learns the revision the settings were loaded with.
    if (!before || *before == revision) return;
    if (!catalog->archives) return;
    respawn_local_player_from_equipment_state(commands, queries, assets, *catalog->archives, screens);
}

}  // namespace yeln_client::net::server_event_apply
