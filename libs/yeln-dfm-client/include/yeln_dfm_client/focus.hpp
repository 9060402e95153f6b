#pragma once
// Controls that can take keyboard focus.

namespace yeln_dfm_client::focus {

struct DfmFocusable {};

}  // namespace yeln_dfm_client::focus
