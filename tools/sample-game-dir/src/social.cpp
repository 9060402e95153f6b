// The messenger, input and emote forms and the emote and feeling sheets.

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

void add_social(Archives& archives) {
    (void)archives;
}

}  // namespace yeln_sample
