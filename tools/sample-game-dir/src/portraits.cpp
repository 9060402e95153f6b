// The equipment, watch-player and party forms with their portrait panels.

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

void add_portrait_forms(Archives& archives) {
    (void)archives;
}

}  // namespace yeln_sample
