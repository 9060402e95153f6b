// A stand-in pet window (FORMPET.DFM) with the controls the client addresses
// by component id and tag: three tabs and pages, the imamu labels, the
// mount list of three rows with its paging buttons, the mount's figures, the
// HP bar, the preview host, and the ride and rename buttons. Beside it three
// more coats of the loopback server's horse, so the colour swatches have
// variants to offer, and an icon per coat.

#include <string>

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;

DfmObject ride_page() {
    DfmObject page = with_ids(group("panel2", 0, 40, 520, 400), 30, 2);
    for (int row = 0; row < 3; ++row)
        page.child(with_ids(button("btnmount" + std::to_string(row), 12, 8 + 30 * row, 150, 26), 10, 47 + row));
    page.child(with_ids(arrow("btnnextpage", true, 138, 100), 10, 40))
        .child(with_ids(arrow("btnprevpage", false, 12, 100), 10, 41));
    // The preview and the colour swatches share this panel.
    page.child(with_ids(panel("panelpreview", 180, 8, 256, 128), 30, 4));
    const int figures[] = {90, 91, 92, 95, 96, 97, 98, 99, 104, 105, 106, 107, 108, 109};
    int line = 0;
    for (const int tag : figures) {
        const int column = line % 2, row = line / 2;
        page.child(with_ids(label("labelfigure" + std::to_string(tag), 12 + 250 * column, 144 + 20 * row, 240, 18), 20,
                            tag));
        ++line;
    }
    page.child(with_ids(label("labelhp", 12, 290, 80, 18), 20, 93));
    DfmObject bar("barhp", "GUIPROGRESSBAR");
    bar.bounds(96, 290, 160, 16);
    page.child(with_ids(std::move(bar), 40, 1)).child(with_ids(label("labelhppercent", 150, 290, 60, 18), 20, 100));
    page.child(with_ids(label("labelexp", 270, 290, 80, 18), 20, 94))
        .child(with_ids(label("labelexppercent", 350, 290, 60, 18), 20, 101))
        .child(with_ids(label("labelcapacity", 12, 314, 420, 18), 20, 102))
        .child(with_ids(label("labelselect", 12, 334, 420, 18), 20, 103));
    page.child(with_ids(button("btnride", 300, 360, 100, 26), 10, 42))
        .child(with_ids(button("btnrename", 410, 360, 100, 26, "Rename"), 10, 44));
    return page;
}

DfmObject pet_form() {
    DfmObject f = dialog("FORMPET", 520, 450);
    f.child(label("uicaption", 12, 8, 200, 20, "Imamu"));
    for (int tab = 1; tab <= 3; ++tab)
        f.child(with_ids(button("btntab" + std::to_string(tab - 1), 220 + 96 * (tab - 1), 8, 92, 26), 10, tab));
    DfmObject imamu = with_ids(group("panel0", 0, 40, 520, 400), 30, 0);
    for (int tag = 70; tag <= 75; ++tag) {
        DfmObject line = label("labelimamu" + std::to_string(tag), 12, 12 + 24 * (tag - 70), 400, 18);
        // The auto-recharge line's words are its box's.
        if (tag == 74) line.raw("FocusControl", "btnautorecharge");
        imamu.child(with_ids(line, 20, tag));
    }
    imamu.child(with_ids(check("btnautorecharge", 420, 108), 10, 21));
    DfmObject adopt = with_ids(group("panel1", 0, 40, 520, 400), 30, 1);
    adopt.child(with_ids(label("labelnorecords", 12, 12, 400, 18), 20, 120));
    f.child(imamu).child(adopt).child(ride_page());
    return f;
}

}  // namespace

void add_pets(Archives& archives) {
    add_form(archives, "FORMPET.DFM", pet_form());
    // Grey, black and white coats of the horse (its bay coat is variant 00).
    const Rgba coats[] = {{150, 150, 156, 255}, {34, 30, 30, 255}, {236, 232, 222, 255}};
    for (int i = 0; i < 3; ++i) {
        const std::string n = "0" + std::to_string(i + 1);
        RgbaCanvas c(16, 16, coats[i]);
        c.fill(0, 0, 16, 3, {40, 28, 20, 255});
        archives.add("mesh.bhl", "MESH\\BEING\\MOUNT\\TEX\\MOUNT_HORSE01" + n + ".DDS", c.dds());
    }
    // One icon per coat, as an item sheet would show it.
    for (int i = 0; i < 4; ++i)
        archives.add(UI, "ICONS\\MOUNT\\MOUNT_HORSE010" + std::to_string(i) + ".DDS",
                     RgbaCanvas(32, 32, {static_cast<std::uint8_t>(60 + 40 * i), 90, 140, 255}).dds());
}

}  // namespace yeln_sample
