#pragma once
// The pet and mount form's state: the owned mounts and the one selected.
// Only what the keyboard shortcuts read lives here so far; the pet
// controller adds the rest of each entry.

#include <cstddef>
#include <string>
#include <vector>

namespace yeln_dfm_client::controller::pet {

struct DfmPetMountEntry {
    std::string instance_id;
    std::string name;
    bool operator==(const DfmPetMountEntry&) const = default;
};

struct DfmPetState {
    std::vector<DfmPetMountEntry> mounts;  // in the server's order
    std::size_t selected = 0;
    bool operator==(const DfmPetState&) const = default;
};

}  // namespace yeln_dfm_client::controller::pet
