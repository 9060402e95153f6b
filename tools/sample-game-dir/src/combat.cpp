// What fighting needs: the target faceplate's extras, skill clips and cues for the sample's skills.

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

void add_combat(Archives& archives) { (void)archives; }

}  // namespace yeln_sample
