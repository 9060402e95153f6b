// The equipment window's stand-in forms, tooltip skins and a synthetic equipment model.

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

void add_equipment_screens(Archives& archives) { (void)archives; }

}  // namespace yeln_sample
