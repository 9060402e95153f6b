#pragma once
// How a form window behaves, read from its root object.

namespace yeln_dfm_client::window {

struct DfmWindowCapabilities {
    bool can_drag = true;
    bool escapable = true;
    bool stay_on_top = false;
    bool operator==(const DfmWindowCapabilities&) const = default;
};

}  // namespace yeln_dfm_client::window
