/*
 * Keeps the state behind the equipment window: builds it from a player profile and changes it when
 * controls of that window are activated. Construction, from_profile and refresh_from_profile all
 * go through fill; a refresh then puts back what the user had chosen. For each activation
 * tick_equip_interactions edits a copy of the shared state and hands it back at the end, so a case
 * that leaves with continue keeps the state as it was.
 */
#include "yeln_dfm_client/controller/equipment.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "fmt/format.h"

namespace yeln_dfm_client::controller::equipment {

namespace {

constexpr std::uint32_t TITLE_SWITCH = 500, ATTRIBUTE_PLUS = 1212, TITLE_PICK = 2000, TITLE_CATEGORY = 2050,
                        NEXT_OUTFIT = 3201, NAME_OUTFIT = 3204;
// Shares its component with the category tags 0 to 2, so it has to stay outside that range.
constexpr std::uint32_t CLEAR_TITLE_TAG = 10;

// The profile keeps signed values; the form shows none below 0.
std::uint32_t shown(std::int32_t v) { return v < 0 ? 0u : static_cast<std::uint32_t>(v); }

// Returns a pointer into s, so the caller can raise the value in place; it must not outlive s. Tag
// 0, which also stands for a missing tag, gives null.
std::uint32_t* attribute(DfmEquipState& s, std::uint32_t tag) {
    switch (tag) {
        case 1: return &s.strength;
        case 2: return &s.dexterity;
        case 3: return &s.intelligence;
        case 4: return &s.stamina;
        case 5: return &s.willpower;
        case 6: return &s.luck;
        default: return nullptr;
    }
}

}  // namespace

// mode counts from 1: 1 reads "Party" and 8 reads "All". The range test comes first because mode -
// 1 would fall outside the array for 0 or 9.
std::string pvp_mode_label(bool pvp_enabled, std::uint8_t mode) {
    static constexpr std::array<std::string_view, 8> MODES{"Party",    "Guild",              "Legion",  "Alliance",
                                                           "Realm",    "Alliance Territory", "Justice", "All"};
    if (!pvp_enabled || mode < 1 || mode > MODES.size()) return "Peace";
    return std::string(MODES[mode - 1]);
}

DfmEquipState::DfmEquipState() { fill(player_profile::DfmPlayerProfile{}); }

DfmEquipState DfmEquipState::from_profile(const player_profile::DfmPlayerProfile& profile) {
    DfmEquipState s;
    s.fill(profile);
    return s;
}

// Also resets the title, page and selections, so running it on a state in use loses them unless
// the caller saves them, as refresh_from_profile does.
void DfmEquipState::fill(const player_profile::DfmPlayerProfile& p) {
    name = p.name;
    title.clear();
    realm_name = "Razazod";
    // The player's own groups where the server named them: a guild member
    // read "Guild: -" in his own equipment window.
    const auto named = [](const std::optional<std::string>& n) {
        // A name made only of spaces and tabs counts as missing and reads "-".
        return n && n->find_first_not_of(" \t") != std::string::npos ? *n : std::string("-");
    };
    guild_name = named(p.organization.guild_name);
    legion_name = named(p.organization.legion_name);
    kingdom_name = named(p.organization.kingdom_name);
    faith = "No Faith";
    // The qualifier is needed: inside the class the bare name means the field, not the function.
    pvp_mode_label = equipment::pvp_mode_label(p.pvp_enabled, p.pvp_mode);
    peerage = "Commoner";
    ranking = p.rank ? fmt::format("#{}", *p.rank) : "-";
    outfits = {"Outfit 1", "Outfit 2", "Outfit 3", "Outfit 4", "Outfit 5"};
    title_categories = {"Realm", "Honor", "Event"};
    titles = {{"Realm Hero", "Realm Defender", "Dormant Dragon Champion"},
              {"Peerless Vanguard", "Divine Scholar", "Battle Sage"},
              {"Treasure Hunter", "Fishing Master", "Arena Victor"}};
    selected_title = 0;
    for (std::size_t i = 0; i < god_powers.size(); ++i) god_powers[i] = shown(p.god_powers[i]);
    class_id = shown(p.class_id);
    level = shown(p.level);
    strength = shown(p.strength);
    dexterity = shown(p.dexterity);
    intelligence = shown(p.intelligence);
    stamina = shown(p.stamina);
    willpower = shown(p.willpower);
    luck = shown(p.luck);
    remaining_points = shown(p.remaining_attribute_points);
    physical_attack = shown(p.physical_attack);
    physical_defense = shown(p.physical_defense);
    magic_attack = shown(p.magic_attack);
    magic_defense = shown(p.magic_defense);
    adventure_score = shown(p.adventure_score);
    grace = p.grace;
    sin_value = p.sin_value;
    merit = shown(p.merit);
    activity_points = shown(p.activity_points);
    battle_power = shown(p.battle_power);
    critical_rate = p.critical_rate;
    hit_rate = p.hit_rate;
    evasion_rate = p.evasion_rate;
    block_rate = p.block_rate;
    title_category = 0;
    outfit_index = 0;
    page = 0;
    title_shown = false;
}

void DfmEquipState::refresh_from_profile(const player_profile::DfmPlayerProfile& profile,
                                         std::uint32_t fallback_class_id, bool reset) {
    const DfmEquipState kept = *this;
    fill(profile);
    page = kept.page;
    selected_title = kept.selected_title;
    title_category = kept.title_category;
    outfit_index = kept.outfit_index;
    title = kept.title;
    title_shown = kept.title_shown;
    // Attributes and remaining points are kept or replaced together, or points would appear or
    // vanish. With 10 strength and 5 points in the profile and two points spent here, reset false
    // keeps 12 and 3, reset true goes back to 10 and 5.
    if (!reset) {
        strength = kept.strength;
        dexterity = kept.dexterity;
        intelligence = kept.intelligence;
        stamina = kept.stamina;
        willpower = kept.willpower;
        luck = kept.luck;
        remaining_points = kept.remaining_points;
    }
    // Class 0 counts as unset; a fallback of 0 is raised to 1, so class_id never ends at 0.
    if (class_id == 0) class_id = std::max<std::uint32_t>(fallback_class_id, 1);
}

void tick_equip_interactions(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                             engine::ResMut<DfmEquipState> equip,
                             engine::Query<engine::Mut<widget::DfmComboBox>> combos) {
    for (const auto& a : activations.read()) {
        if (!engine::text::ascii_iequals(a.form_name, "FormEquip") || !a.component_id) continue;
        // A missing tag acts as tag 0, so it toggles the title switch or resets an outfit's name
        // but raises no attribute.
        const std::uint32_t tag = a.tag.value_or(0);
        // Copied anew for each activation, so the second of two plus clicks in one run sees the
        // point count the first one left.
        DfmEquipState next = *equip;
        switch (*a.component_id) {
            case TITLE_SWITCH:
                if (tag != 0) continue;
                next.title_shown = !next.title_shown;
                if (next.title_shown) next.title = "Realm King";
                break;
            case ATTRIBUTE_PLUS:
                if (auto* value = attribute(next, tag); value && next.remaining_points > 0) {
                    --next.remaining_points;
                    ++*value;
                }
                break;
            case TITLE_PICK:
                // The category is tested first because the second test indexes titles with it.
                if (next.title_category < next.titles.size() && tag < next.titles[next.title_category].size()) {
                    next.selected_title = tag;
                    next.title = next.titles[next.title_category][tag];
                }
                break;
            case TITLE_CATEGORY:
                if (tag <= 2) {
                    next.title_category = tag;
                    next.selected_title = 0;
                } else if (tag == CLEAR_TITLE_TAG) {
                    next.title.clear();
                }
                break;
            case NEXT_OUTFIT:
                // A combo box on the activated control leads and outfit_index follows it; without
                // one the state's own list is cycled.
                if (auto combo = combos.get(a.control)) {
                    const auto& box = **combo;
                    if (box.items.empty()) continue;  // nothing to select
                    // Wraps at the end: with 5 items, 4 goes to 0; no selection starts at 0.
                    const std::size_t selection = box.selected ? (*box.selected + 1) % box.items.size() : 0;
                    if (box.selected != selection) combo->write().selected = selection;
                    next.outfit_index = static_cast<std::uint32_t>(selection);
                } else if (!next.outfits.empty()) {
                    next.outfit_index = static_cast<std::uint32_t>((next.outfit_index + 1ull) % next.outfits.size());
                }
                break;
            case NAME_OUTFIT:
                // outfit_index may come from a combo box with more items than outfits, hence the
                // bound.
                if (tag == 0 && next.outfit_index < next.outfits.size())
                    next.outfits[next.outfit_index] = fmt::format("Outfit {}", next.outfit_index + 1ull);
                break;
            default: continue;
        }
        equip.set_if_neq(std::move(next));
    }
}

void plugin(engine::App& app) {
    app.insert_resource(DfmEquipState{});
    app.add_systems(engine::Update, tick_equip_interactions);
}

}  // namespace yeln_dfm_client::controller::equipment
