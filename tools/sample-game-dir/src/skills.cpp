// The skill, class, automatic-skill, hotkey and summon forms, a class layout and skill icons.

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

void add_skills(Archives& archives) { (void)archives; }

}  // namespace yeln_sample
