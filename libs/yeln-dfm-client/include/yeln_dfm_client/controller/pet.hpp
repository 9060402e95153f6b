#pragma once
// The pet and mount form's state: the owned mounts, the one selected and the
// page of three shown, and the controller that pages and selects them on the
// player's clicks. The world events fill the mounts and the ridden one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/system_param.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_protocol/items.hpp"

namespace yeln_dfm_client::controller::pet {

// The defaults are what the form shows with no mount selected.
struct DfmPetMountEntry {
    std::string instance_id;
    std::string body_stem, body_texture_stem;
    std::string current_body_stem, current_body_texture_stem;  // the ridden mount's look
    std::string name = "-";
    std::string mount_type = "Please select your mount";
    std::string capacity_text = "Capacity: Mount for combat. Wear Equipment.";
    std::string gender = "-", relationship = "-";
    std::string temperament = "General";
    std::uint32_t level = 0, speed = 0;
    std::uint64_t meter = 0, meter_max = 0;  // the charge, and the HP a charge consumes
    std::uint32_t mount_charge = 0, hp_recovery = 0;
    std::uint32_t hp_percent = 0, exp_percent = 0;
    std::uint32_t physical_attack = 0, magic_attack = 0, physical_defense = 0, magic_defense = 0;
    bool hp_full = false;
    bool hp_low = false;

    static DfmPetMountEntry from_dto(const yeln_protocol::items::CharacterMountDto& mount);
    bool operator==(const DfmPetMountEntry&) const = default;
};

inline constexpr std::size_t MOUNTS_PER_PAGE = 3;

struct DfmPetState {
    std::string pet_text = "-";         // the imamu's name
    std::string tip_label = "Close";    // the imamu's status
    std::uint32_t imamu_level = 0, imamu_spirit = 0;
    std::vector<DfmPetMountEntry> mounts;  // in the server's order
    std::optional<std::string> active_mount_id;
    std::uint64_t selected = 0;
    std::uint64_t page_start = 0;  // a multiple of MOUNTS_PER_PAGE
    std::uint32_t tab = 0;
    std::uint32_t panel_state = 0;  // the imamu's available experience
    std::uint64_t reserved_count = 0;
    std::array<bool, 5> flags{false, false, true, false, false};

    // A copy of the selected entry, or the default one past the list.
    DfmPetMountEntry selected_mount() const;
    // A new roster from the server: the selection is kept inside the list
    // and its page is shown.
    void replace_mounts(std::vector<DfmPetMountEntry> roster);
    bool operator==(const DfmPetState&) const = default;
};

void tick_pet_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                         engine::ResMut<DfmPetState> pets);

// Registers this module's resources and systems; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::pet
