#pragma once
// The equipment form's state. Only the tab page lives here so far; the
// equipment controller adds what it shows.

#include <cstdint>

namespace yeln_dfm_client::controller::equipment {

struct DfmEquipState {
    std::uint32_t page = 0;  // the form's tab page
    bool operator==(const DfmEquipState&) const = default;
};

}  // namespace yeln_dfm_client::controller::equipment
