#pragma once
// Small hero and multi-purpose forms, and the shared message box, for the PvP and realm
// screens' tests: the hero form's mode button, list host (with a row of its
// own), licence button, licence-only badge and logo; the box's prompt and two
// buttons; the four controls the realm teleporter dresses.

#include "../forms/form_test_kit.hpp"
#include "../social/msn_fixture.hpp"
#include "../support/character_screens_fixture.hpp"

namespace pvp_fixture {

using form_test_kit::DfmObject;
using msn_fixture::box;
using test_support::message_box_form;
inline DfmObject ids(DfmObject o, int id) { return o.num("ComponentId", id); }

inline DfmObject hero_form() {
    return DfmObject("FormHero", "TFORM")
        .num("Left", 600)
        .num("Top", 0)
        .num("Width", 300)
        .num("Height", 400)
        .child(ids(box("BtnSelectAtkType", "GUIBUTTON", 8, 8, 80, 20), 40))
        .child(ids(box("ListBoxAtkType", "GUILISTBOX", 8, 32, 114, 324), 50)
                   .child(box("OldRow", "GUILABEL", 0, 0, 100, 20)))
        .child(ids(box("pklicensebtn", "GUIBUTTON", 130, 8, 80, 20), 300))
        .child(ids(box("Badge", "GUILABEL", 130, 32, 40, 16), 400))
        .child(ids(box("button1", "GUIBUTTON", 260, 8, 20, 20), 20));
}

inline DfmObject multiuse_form() {
    return DfmObject("FormNewMultiUse", "TFORM")
        .num("Left", 300)
        .num("Top", 100)
        .num("Width", 300)
        .num("Height", 300)
        .child(box("LabelTitle", "GUILABEL", 10, 8, 280, 20))
        .child(box("LayoutMsg", "GUILABEL", 10, 30, 280, 60))
        .child(box("ReportList", "GUIPANEL", 10, 100, 340, 200))
        .child(box("PanelSelection", "GUIPANEL", 8, 340, 350, 44));
}

}  // namespace pvp_fixture
