// The backpack forms, item icons and money icons.

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

void add_backpack(Archives& archives) {
    (void)archives;
}

}  // namespace yeln_sample
