// Stand-in HUD forms: the player's own faceplate (top left) and the selected
// target's (beside it), each with its "panelhpmp" panel carrying the portrait
// behind the cover and the vital bars, a portrait panel for the level, a name
// label and status icon panels; the experience bar along the bottom; the
// escape menu; and the resurrection dialog's backdrop.

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;

// The faceplate stands on the panel skin, so its name and status icons never
// sit on the bare sky. The ring picture is 112 wide: the party leader's icon
// goes on at 96, 96 of it, its lower right. The level caption keeps 34 from
// the right and 27 from the bottom of "panelportrait", which reaches below
// the ring so the level stands under the face, clear of the ring's rim.
constexpr int FACEPLATE_WIDTH = 320, FACEPLATE_HEIGHT = 136;

DfmObject faceplate(const char* root_name, int left) {
    DfmObject f = form(root_name, FACEPLATE_WIDTH, FACEPLATE_HEIGHT);
    f.num("Left", left).num("Top", 4).command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    f.child(group("panelhpmp", 6, 6, 112, 112))
        .child(group("panelportrait", 6, 6, 112, 156))
        .child(label("LabelName", 124, 8, 180, 20));
    return f;
}

DfmObject hero_faceplate() {
    DfmObject f = faceplate("FORMHERO", 4);
    f.child(group("PanelBuffIcon", 124, 32, 180, 32)).child(group("PanelDeBuffIcon", 124, 66, 180, 32));
    add_pvp_hero_controls(f);
    return f;
}

DfmObject target_faceplate() {
    return faceplate("FORMTARGET", 4 + FACEPLATE_WIDTH + 6).child(group("PanelIcon", 124, 32, 152, 62));
}

// The bar's panel is stretched over the whole window by the HUD.
DfmObject exp_bar() {
    DfmObject f = form("FORMEXPBAR", 1024, 11);
    f.num("Left", 0).num("Top", 789).raw("AnchorKind", "[akLeft, akBottom]");
    return f.child(group("panelexp", 0, 0, 1024, 11));
}

DfmObject esc_menu() {
    // A centred form keeps its offset from the middle of the 1024 x 768
    // layout: laid out there in the middle, it stays clear of the faceplates.
    DfmObject f = placed_dialog("FormEscMenu", 200, 200, (1024 - 200) / 2, (768 - 200) / 2);
    const char* buttons[][2] = {{"BtnHeroSel", "Character Select"}, {"BtnLogin", "Logout"},
                                {"BtnOption", "System Settings"},   {"BtnQuitGame", "Close Game"}};
    int top = 24;
    for (const auto& [name, caption] : buttons) {
        f.child(button(name, 20, top, 160, 24, caption));
        top += 40;
    }
    return f;
}

// The resurrection dialog's nine-slice backdrop.
RgbaCanvas input_backdrop() {
    RgbaCanvas c(64, 64, {18, 14, 10, 220});
    c.frame(0, 0, 64, 64, 2, GOLD).frame(3, 3, 58, 58, 1, BRONZE);
    return c;
}

}  // namespace

void add_faceplates(Archives& archives) {
    add_form(archives, "FORMHERO.DFM", hero_faceplate());
    add_form(archives, "FORMTARGET.DFM", target_faceplate());
    add_form(archives, "FORMEXPBAR.DFM", exp_bar());
    add_form(archives, "FORMESCMENU.DFM", esc_menu());
    archives.add(UI, "INTERFACE\\GCGENERAL\\GCINPUT.DDS", input_backdrop().dds());
}

}  // namespace yeln_sample
