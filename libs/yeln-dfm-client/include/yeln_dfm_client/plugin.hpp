#pragma once
// The form runtime as one engine plugin: the form layer's resources with
// their initial values, the form messages, and the runtime's per-frame
// systems with their ordering.

#include "engine/app/app.hpp"

namespace yeln_dfm_client::plugin {

struct DfmClientPlugin {
    // Clear to start from empty per-user files (headless tests).
    bool read_user_files = true;
    void build(engine::App& app);
};

}  // namespace yeln_dfm_client::plugin
