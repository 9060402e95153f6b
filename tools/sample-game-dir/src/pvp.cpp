// The PvP and realm parts: the hero form's mode button, licence button,
// licence-only badge, decorative logo and mode list host; the nine mode
// icons; and a stand-in multi-purpose form that the realm teleporter dresses.

#include <fmt/format.h>

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;

// One icon per mode, each its own shade so a wrong one shows.
RgbaCanvas mode_icon(int number) {
    const auto shade = static_cast<std::uint8_t>(40 + number * 22);
    RgbaCanvas c(32, 32, {shade, static_cast<std::uint8_t>(220 - number * 15), 90, 255});
    c.frame(0, 0, 32, 32, 2, GOLD);
    return c;
}

DfmObject multiuse_form() {
    DfmObject f = dialog("FormNewMultiUse", 366, 400);
    f.child(label("LabelTitle", 12, 8, 340, 20))
        .child(label("LayoutMsg", 12, 32, 340, 60))
        .child(group("ReportList", 12, 100, 340, 200))
        .child(group("PanelSelection", 8, 340, 350, 44));
    return f;
}

}  // namespace

// Along the faceplate's foot, right of the ring: the mode button, and in one
// place the licence button or (with the licence) its badge; the mode list
// hangs below the mode button, over whatever is there. Buttons are wide
// enough for their captions and the side margins the button caption keeps.
void add_pvp_hero_controls(DfmObject& hero_form) {
    hero_form.child(with_ids(button("BtnSelectAtkType", 124, 100, 96, 20), 40))
        .child(with_ids(button("pklicensebtn", 222, 100, 92, 20, "PvP Licence"), 300))
        .child(with_ids(label("LabelPkOn", 222, 100, 92, 20, "PvP"), 400))
        .child(with_ids(button("button1", 298, 8, 16, 16), 20))
        .child(with_ids(DfmObject("ListBoxAtkType", "GUILISTBOX").bounds(124, 124, 114, 324), 50));
}

void add_pvp_and_realms(Archives& archives) {
    for (int number = 1; number <= 9; ++number)
        archives.add(UI, fmt::format("INTERFACE\\GCGENERAL\\PKTYPE{:02}.DDS", number), mode_icon(number).dds());
    add_form(archives, "FORMNEWMULTIUSE.DFM", multiuse_form());
}

}  // namespace yeln_sample
