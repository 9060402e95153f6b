// The watch-player and party forms with their portrait panels. Stand-ins:
// the watch-player window its preview host (component 30, tag 0), and the
// party frame one portrait slot per member row. The equipment window, whose
// "PanelPhoto" shows the dressed character, is the equipment part's.

#include <string>

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;

DfmObject watch_player_form() {
    DfmObject f = dialog("FORMWATCHPLAYER", 300, 380);
    f.child(label("uicaption", 12, 8, 276, 20, "Watch"));
    f.child(with_ids(group("panelpreview", 0, 20, 300, 356), 30, 0));
    return f;
}

DfmObject party_form() {
    DfmObject f = form("FORMPARTY", 160, 7 * 56);
    f.num("Left", 4).num("Top", 96);
    for (int row = 0; row < 7; ++row)
        f.child(with_ids(group("panelmember" + std::to_string(row), 4, 4 + row * 56, 48, 48), 40, row));
    return f;
}

// Head-and-shoulders framing for the sample's bodies, whose heads stand
// 7.9 to 9.4 units high: the face fills the upper part the mask shows (file units: key, eye x y z, target x y z, fov).
constexpr const char* PORTRAIT_TABLE =
    "# stand-in framing of the sample bodies\r\n"
    "ph1, 0, 7.6, 5.2, 0, 7.6, 0, 0.41887903\r\n"
    "ph2, 0, 7.6, 5.2, 0, 7.6, 0, 0.41887903\r\n";

}  // namespace

void add_portrait_forms(Archives& archives) {
    archives.add("config.bhl", "CONFIG\\PORTRAIT_SET.DAT", PORTRAIT_TABLE);
    add_form(archives, "FORMWATCHPLAYER.DFM", watch_player_form());
    add_form(archives, "FORMPARTY.DFM", party_form());
}

}  // namespace yeln_sample
