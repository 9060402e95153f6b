#pragma once
// A login form as the login screen tests need it: the two boxes, two buttons
// named for login (component ids 31 and 30), the remember-account box and the
// login panel.

#include "../forms/form_test_kit.hpp"

namespace test_support {

inline form_test_kit::DfmObject login_form() {
    using form_test_kit::DfmObject;
    return DfmObject("FormLogin", "TFORM")
        .num("Width", 1024)
        .num("Height", 768)
        .child(DfmObject("PanelLogin", "GUIPANEL")
                   .num("ComponentId", 5)
                   .child(DfmObject("EditID", "GUIEDIT"))
                   .child(DfmObject("EditPassword", "GUIEDIT"))
                   .child(DfmObject("ButtonLogin", "GUIBUTTON").num("ComponentId", 31))
                   .child(DfmObject("buttonlogin", "GUIBUTTON").num("ComponentId", 30))
                   .child(DfmObject("CheckRemember", "GUIBUTTON").num("ComponentId", 1001)));
}

}  // namespace test_support
