#pragma once
// Prohibition flags carried by a status effect.

namespace yeln_domain::combat::status {

struct StatusProhibitFlags {
    bool first_group = false;
    bool second_group = false;
};

}  // namespace yeln_domain::combat::status
