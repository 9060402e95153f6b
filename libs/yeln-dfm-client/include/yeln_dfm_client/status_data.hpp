#pragma once
// The prohibit mask of each status id, read from the status-display script
// (scanned as text, never run).

#include <cstdint>
#include <map>
#include <string_view>

#include "yeln_dfm/archive.hpp"

namespace yeln_dfm_client::status_data {

// Status id to prohibit mask; empty means no rules.
using StatusProhibitRules = std::map<std::uint32_t, std::uint32_t>;

// The update folder's script when it can be read, else the base folder's;
// empty when neither can. Never fails.
StatusProhibitRules load_status_prohibit_rules(const yeln_dfm::DfmFileSource& catalog);

// The "SQStatusInfo(id, mask)" entries of the function "GetStatusProhibit".
StatusProhibitRules parse_status_prohibit_rules(std::string_view text);

}  // namespace yeln_dfm_client::status_data
