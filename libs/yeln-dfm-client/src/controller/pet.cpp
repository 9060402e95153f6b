/*
 * Keeps the state of the pet form: its tab, panel, flags and the paged list of mounts. Each
 * activation is applied to a copy of the state, which is stored only if it differs. The selected
 * index and page_start belong together: paging moves both, and replacing the roster clamps the
 * selection and derives the page from it.
 */
#include "yeln_dfm_client/controller/pet.hpp"

#include <algorithm>
#include <limits>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"

namespace yeln_dfm_client::controller::pet {

namespace {

constexpr std::uint32_t PET_FORM_COMPONENT = 10;
constexpr std::uint32_t NEXT_PAGE = 40, PREVIOUS_PAGE = 41, FIRST_MOUNT_SLOT = 47;

// Multiplies in 64 bits, where two 32-bit factors cannot overflow, and caps the result at the
// 32-bit maximum.
std::uint32_t saturating_product(std::uint32_t a, std::uint32_t b) {
    const std::uint64_t p = std::uint64_t{a} * b;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(p, std::numeric_limits<std::uint32_t>::max()));
}

// Which of the five flags a tag toggles.
std::optional<std::size_t> flag_of(std::uint32_t tag) {
    switch (tag) {
        case 18: return 0;
        case 19: return 1;
        // The tags are not in index order: 21 maps to flag 2 and 20 to flag 3.
        case 21: return 2;
        case 20: return 3;
        case 23: return 4;
        default: return std::nullopt;
    }
}

// Moves one page on (or back), wrapping; nothing with a single page.
void turn_page(DfmPetState& s, bool forward) {
    // Rounds up, so one mount more than a full page makes a second page.
    const std::uint64_t pages = (s.mounts.size() + MOUNTS_PER_PAGE - 1) / MOUNTS_PER_PAGE;
    if (pages <= 1) return;
    const std::uint64_t current = std::min<std::uint64_t>(s.page_start / MOUNTS_PER_PAGE, pages - 1);
    // Going back adds the page count before subtracting, because the numbers are unsigned: from
    // page 0 of 3 it gives (0 + 3 - 1) % 3 = 2.
    const std::uint64_t page = forward ? (current + 1) % pages : (current + pages - 1) % pages;
    s.page_start = s.selected = page * MOUNTS_PER_PAGE;
}

}  // namespace

DfmPetMountEntry DfmPetMountEntry::from_dto(const yeln_protocol::items::CharacterMountDto& m) {
    DfmPetMountEntry e;
    e.instance_id = m.instance_id;
    e.body_stem = e.current_body_stem = m.body_stem;
    e.body_texture_stem = e.current_body_texture_stem = m.body_texture_stem;
    e.name = m.name;
    e.mount_type = m.mount_type;
    e.gender = m.gender;
    e.relationship = m.relationship;
    e.temperament = m.temperament;
    e.level = m.level;
    e.speed = m.speed;
    e.meter = 0;
    e.meter_max = 10;
    // 30 of 40 points gives 3000 / 40 = 75. A maximum of zero gives 0 instead of a division by
    // zero.
    e.hp_percent = m.max_hp == 0 ? 0 : saturating_product(m.current_hp, 100) / m.max_hp;
    e.physical_attack = m.physical_attack;
    e.magic_attack = m.magic_attack;
    e.physical_defense = m.physical_defense;
    e.magic_defense = m.magic_defense;
    e.hp_full = m.current_hp >= m.max_hp;
    // Low means below a quarter: with a maximum of 40, 9 points count as low (36 < 40) and 10 do
    // not.
    e.hp_low = saturating_product(m.current_hp, 4) < m.max_hp;
    return e;
}

// Returns a copy, or a default entry when the index is out of range, as with an empty roster.
DfmPetMountEntry DfmPetState::selected_mount() const {
    return selected < mounts.size() ? mounts[selected] : DfmPetMountEntry{};
}

// Keeps the selected position, not the selected mount: if the new roster has another order, a
// different mount is selected. The page is set to the one that contains the selection.
void DfmPetState::replace_mounts(std::vector<DfmPetMountEntry> roster) {
    mounts = std::move(roster);
    selected = mounts.empty() ? 0 : std::min<std::uint64_t>(selected, mounts.size() - 1);
    page_start = selected - selected % MOUNTS_PER_PAGE;
}

void tick_pet_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                         engine::ResMut<DfmPetState> pets) {
    for (const auto& a : activations.read()) {
        if (!engine::text::ascii_iequals(a.form_name, "FormPet") || a.component_id != PET_FORM_COMPONENT || !a.tag)
            continue;
        const std::uint32_t tag = *a.tag;
        // Copied anew for each message, so several activations in one frame build on each other.
        DfmPetState next = *pets;
        if (tag >= 1 && tag <= 3) {
            next.tab = tag - 1;
        } else if (tag == 15) {
            next.panel_state = 0;
        } else if (tag == 17 || tag == 22) {
            next.tip_label = next.tip_label == "On" ? "Close" : "On";
        } else if (auto flag = flag_of(tag)) {
            next.flags[*flag] = !next.flags[*flag];
        } else if (tag == NEXT_PAGE || tag == PREVIOUS_PAGE) {
            turn_page(next, tag == NEXT_PAGE);
        } else if (tag >= FIRST_MOUNT_SLOT && tag < FIRST_MOUNT_SLOT + MOUNTS_PER_PAGE) {
            const std::uint64_t index = next.page_start + (tag - FIRST_MOUNT_SLOT);
            // A click on a slot past the end of the roster leaves the selection alone.
            if (index < next.mounts.size()) next.selected = index;
        } else {
            continue;
        }
        pets.set_if_neq(std::move(next));
    }
}

void plugin(engine::App& app) {
    app.insert_resource(DfmPetState{});
    app.add_systems(engine::Update, tick_pet_controller);
}

}  // namespace yeln_dfm_client::controller::pet
