// The watch-player, party and trade forms. Stand-ins: the watch-player
// window its labels, preview host (component 30, tag 0) and close button,
// the party frame seven member panels (panel, portrait, name, two status
// rows) and the trade window its captions and buttons. The equipment window, whose
// "PanelPhoto" shows the dressed character, is the equipment part's.

#include <cstdio>
#include <string>

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;

// The player's preview stands 98 in from its host's left edge, 170 x 350; the
// texts and the mount's picture (252 x 124) stand in a column to its right,
// so neither picture covers the other, no text stands on a picture, and the
// window is low enough to open clear of the HUD. Everything stays inside the
// window's 16-pixel frame: the mount's picture used to run over its right edge.
DfmObject watch_player_form() {
    DfmObject f = dialog("FORMWATCHPLAYER", 560, 400);
    f.child(label("uicaption", 12, 8, 500, 20, "Watch")).child(button("BtnExit", 522, 16, 22, 22, "x"));
    f.child(with_ids(group("panelpreview", 0, 28, 280, 358), 30, 0));
    f.child(label("label1", 312, 40, 228, 18)).child(label("label2", 312, 60, 228, 18));
    for (int tag = 2; tag <= 5; ++tag)
        f.child(with_ids(label("mount" + std::to_string(tag), 312, 40 + 20 * tag, 228, 18), 10, tag));
    // The watched player's mount: the preview's picture goes in the host,
    // whose right edge (284 + 2 + 256) keeps 2 pixels off the frame.
    f.child(with_ids(group("panelmount", 284, 200, 260, 140), 30, 1)
                .child(with_ids(group("mountphoto", 2, 6, 256, 128), 200, 38)));
    return f;
}

DfmObject party_form() {
    // Below the hero faceplate (4 to 140), clear of its buttons.
    DfmObject f = form("FORMPARTY", 244, 7 * 80);
    f.num("Left", 4).num("Top", 140);
    for (int row = 0; row < 7; ++row) {
        const std::string n = std::to_string(row);
        DfmObject member = with_ids(group("panelmember" + n, 0, 0, 64, 80), 100, row);
        member.child(with_ids(group("panelphoto" + n, 0, 0, 64, 64), 102, row))
            .child(with_ids(label("labelname" + n, 0, 64, 64, 16), 101, row))
            .child(with_ids(group("panelbuff" + n, 70, 2, 170, 20), 110, row))
            .child(with_ids(group("paneldebuff" + n, 70, 24, 170, 20), 111, row));
        f.child(member);
    }
    return f;
}

// Stand-in trade window: the title, both names and the three buttons.
DfmObject trade_form() {
    DfmObject f = dialog("FORMP2P", 320, 240);
    f.child(label("LabelCaption", 12, 8, 296, 20))
        .child(label("LabelPlayerName1", 12, 36, 140, 18))
        .child(label("LabelPlayerName2", 168, 36, 140, 18))
        .child(button("GoldBtn", 12, 200, 90, 24))
        .child(button("ConfirmBtn", 115, 200, 90, 24))
        .child(button("CancelBtn", 218, 200, 90, 24));
    return f;
}

// Head-and-shoulders framing for the sample's bodies, whose faces (towards
// -z) are laid out 7.9 to 9.1 units high and built at the bodies' figure
// scale: the camera looks at the face, which fills the disc in the middle
// that the mask shows (file units: key, eye x y z, target x y z, fov).
std::string portrait_table() {
    const float face = 8.4f * BODY_FIGURE_SCALE, eye_z = -5.2f * BODY_FIGURE_SCALE;
    std::string table = "# stand-in framing of the sample bodies\r\n";
    for (const char* key : {"ph1", "ph2"}) {
        char row[96];
        std::snprintf(row, sizeof row, "%s, 0, %.3f, %.3f, 0, %.3f, 0, 0.41887903\r\n", key, face, eye_z, face);
        table += row;
    }
    return table;
}

}  // namespace

void add_portrait_forms(Archives& archives) {
    archives.add("config.bhl", "CONFIG\\PORTRAIT_SET.DAT", portrait_table());
    add_form(archives, "FORMWATCHPLAYER.DFM", watch_player_form());
    add_form(archives, "FORMPARTY.DFM", party_form());
    add_form(archives, "FORMP2P.DFM", trade_form());
    // The party leader's icon: a gold cell at the sheet's top left.
    archives.add(UI, "INTERFACE\\GCGENERAL\\TITLE0801.DDS", RgbaCanvas(32, 32, {236, 190, 60, 255}).dds());
}

}  // namespace yeln_sample
