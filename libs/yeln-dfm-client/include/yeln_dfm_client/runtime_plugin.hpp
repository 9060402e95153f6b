#pragma once
// The form runtime as one engine plugin: the form layer's resources with
// their initial values, the form messages, and the per-frame systems of
// focus, the widgets and form placement.

#include "engine/app/app.hpp"

namespace yeln_dfm_client::plugin {

struct DfmRuntimePlugin {
    // Clear to start from an empty layout file (headless tests).
    bool read_user_files = true;
    void build(engine::App& app);
};

}  // namespace yeln_dfm_client::plugin
