// The radar, area and world maps, their textures and the scene route table.

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

void add_maps(Archives& archives) {
    (void)archives;
}

}  // namespace yeln_sample
