// The guild and legion forms, MBUILDING.XML and the 30400 map.

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

void add_guild(Archives& archives) { (void)archives; }

}  // namespace yeln_sample
