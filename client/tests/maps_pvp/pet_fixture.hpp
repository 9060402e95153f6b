/*
 * Builds form trees in memory for tests to register in place of form files. `control` sets name,
 * class and geometry, `ids` adds component id and tag, and the two form functions nest the results
 * with `child`. Each call returns a new tree, so tests share no state through them. The pet form's
 * controls carry ids and tags, while those of the input form have names only.
 */
#pragma once
// The pet window and the shared input box built in code, with the controls
// the pet screens address (component ids and tags, control names).

#include <string>

#include "../forms/form_test_kit.hpp"

namespace pet_fixture {

using form_test_kit::DfmObject;

inline DfmObject control(std::string name, std::string klass, int l, int t, int w, int h) {
    DfmObject o(std::move(name), std::move(klass));
    o.num("Left", l).num("Top", t).num("Width", w).num("Height", h);
    return o;
}

// A tag is unique only within its component id: tag 1 is a tab button under id 10, a panel under
// 30 and the HP bar under 40.
inline DfmObject ids(DfmObject o, int id, int tag) {
    o.num("ComponentId", id).num("Tag", tag);
    return o;
}

inline DfmObject pet_form() {
    // Built first because the form takes it as a finished child at the end.
    DfmObject ride = ids(control("Panel2", "GUIPANEL", 0, 40, 480, 400), 30, 2);
    // Three rows with tags 47 to 49, at heights 8, 38 and 68.
    for (int row = 0; row < 3; ++row)
        ride.child(ids(control("BtnMount" + std::to_string(row), "GUIBUTTON", 8, 8 + 30 * row, 150, 26), 10, 47 + row));
    ride.child(ids(control("BtnNext", "GUIBUTTON", 8, 100, 24, 24), 10, 40))
        .child(ids(control("BtnPrev", "GUIBUTTON", 40, 100, 24, 24), 10, 41))
        .child(ids(control("PanelPreview", "GUIPANEL", 180, 8, 256, 128), 30, 4))
        .child(ids(control("BarHp", "GUIPROGRESSBAR", 8, 200, 160, 16), 40, 1))
        .child(ids(control("LabelHp", "GUILABEL", 100, 200, 60, 16), 20, 100))
        .child(ids(control("LabelCharge", "GUILABEL", 8, 230, 200, 16), 20, 96))
        .child(ids(control("LabelName", "GUILABEL", 8, 250, 200, 16), 20, 91))
        .child(ids(control("BtnRide", "GUIBUTTON", 300, 360, 100, 26), 10, 42))
        .child(ids(control("BtnRename", "GUIBUTTON", 410, 360, 60, 26), 10, 44));
    DfmObject form("FormPet", "TFORM");
    form.num("Width", 480).num("Height", 440);
    // Button tags start at 1 and panel tags at 0, so button 3 belongs to panel 2.
    for (int tab = 1; tab <= 3; ++tab)
        form.child(ids(control("BtnTab" + std::to_string(tab), "GUIBUTTON", 96 * tab, 4, 90, 26), 10, tab));
    form.child(ids(control("Panel0", "GUIPANEL", 0, 40, 480, 400), 30, 0)
                   .child(ids(control("LabelImamu", "GUILABEL", 8, 8, 300, 16), 20, 70))
                   .child(ids(control("BtnAuto", "GUIBUTTON", 8, 40, 16, 16).str("Caption", "Auto"), 10, 21)))
        .child(ids(control("Panel1", "GUIPANEL", 0, 40, 480, 400), 30, 1))
        .child(ride);
    return form;
}

inline DfmObject input_form() {
    DfmObject form("FormInput", "TFORM");
    form.num("Width", 300).num("Height", 120);
    form.child(control("LabelTitle", "GUILABEL", 8, 8, 280, 18))
        .child(control("EditString", "GUIEDIT", 8, 36, 280, 22))
        // The amount box of other screens, over the text box as in the game's form.
        .child(control("EditDigit", "GUIEDIT", 8, 36, 280, 22))
        .child(control("InfoMsg", "GUILABEL", 8, 60, 280, 16))
        .child(control("BtnOK", "GUIBUTTON", 40, 80, 90, 24))
        .child(control("BtnCancel", "GUIBUTTON", 170, 80, 90, 24));
    return form;
}

}  // namespace pet_fixture
