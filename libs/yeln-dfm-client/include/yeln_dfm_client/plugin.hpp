#pragma once
// The forms as one engine plugin: a group of the form runtime's plugin, the
// window drag's and each built-in controller's, which register their own
// resources, messages and per-frame systems.

#include "engine/app/app.hpp"

namespace yeln_dfm_client::plugin {

struct DfmClientPlugin {
    // Clear to start from empty per-user files (headless tests).
    bool read_user_files = true;
    void build(engine::App& app);
};

}  // namespace yeln_dfm_client::plugin
