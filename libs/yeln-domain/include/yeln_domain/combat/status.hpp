#pragma once
// Prohibition flags carried by a status effect.

#include "engine/json/record.hpp"

namespace yeln_domain::combat::status {

struct StatusProhibitFlags {
    bool first_group = false;
    bool second_group = false;
};
const engine::json::RecordDesc& json_record_desc(const StatusProhibitFlags*);

}  // namespace yeln_domain::combat::status
