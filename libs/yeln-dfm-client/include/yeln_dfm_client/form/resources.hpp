#pragma once
// The form layer's shared data: the skin table and the language bundles.

#include "yeln_dfm/resource.hpp"
#include "yeln_dfm/skin_config.hpp"

namespace yeln_dfm_client::form {

struct DfmSkinConfig {
    yeln_dfm::DfmSkinSetMap map;
};

// The bundle the form spawner resolves captions with.
struct DfmResources {
    yeln_dfm::DfmResourceBundle bundle;
};

// The same bundle for the form decoration and the screens; replaced as a
// whole at start-up and at a language switch.
struct DfmSharedResources {
    yeln_dfm::DfmResourceBundle bundle;
};

}  // namespace yeln_dfm_client::form
