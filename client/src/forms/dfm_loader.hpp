#pragma once
// Requests to the form runtime.

#include <string>

namespace yeln_client::dfm_loader {

// Opens the form named by its file name, or closes it when it is open.
struct DfmFormToggled {
    std::string form;
    bool operator==(const DfmFormToggled&) const = default;
};

}  // namespace yeln_client::dfm_loader
