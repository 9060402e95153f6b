// Stand-in faceplates: the player's own (top left) and the selected
// target's (beside it). Their "panelhpmp" panel carries the portrait behind
// the cover and the vital bars.

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;

DfmObject faceplate(const char* root_name, int left) {
    DfmObject f = form(root_name, 200, 80);
    f.num("Left", left).num("Top", 4);
    return f.child(group("panelhpmp", 8, 8, 64, 64));
}

}  // namespace

void add_faceplates(Archives& archives) {
    add_form(archives, "FORMHERO.DFM", faceplate("FORMHERO", 4));
    add_form(archives, "FORMTARGET.DFM", faceplate("FORMTARGET", 220));
}

}  // namespace yeln_sample
