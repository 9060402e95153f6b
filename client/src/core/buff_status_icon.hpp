#pragma once
// A status icon of the faceplate panels: what the status panels draw it for
// and what the skill tooltip describes when the pointer rests on it.

#include <cstdint>
#include <optional>
#include <string>

namespace yeln_client::dfm_buff_status_ui {

struct DfmBuffStatusIcon {
    std::optional<std::string> item_name;
    std::optional<std::string> item_description;
    std::uint32_t skill_id = 0;
    bool operator==(const DfmBuffStatusIcon&) const = default;
};

}  // namespace yeln_client::dfm_buff_status_ui
