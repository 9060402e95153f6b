#pragma once
// The sample's form kit: the skin references and colours of the stand-in
// sheets, and builders for the controls every stand-in form is made of.

#include <optional>
#include <string>
#include <string_view>

#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/dfm.hpp>

#include "sample_parts.hpp"

namespace yeln_sample::form_kit {

using yeln_fixture::DfmObject;
using yeln_fixture::Rgba;
using yeln_fixture::RgbaCanvas;

inline const std::string UI = "interface.bhl";

constexpr Rgba GOLD{214, 178, 104, 255};
constexpr Rgba BRONZE{120, 84, 44, 255};
constexpr Rgba DARK{24, 20, 18, 255};
constexpr Rgba INK{12, 10, 10, 255};

// Texture references as forms write them (the resolver adds "INTERFACE\").
constexpr const char* PANEL_SKIN = "GCGENERAL/gcFormImg01.dds";
constexpr const char* EDIT_SKIN = "GCGENERAL/gcEdit.dds";
constexpr const char* BUTTON_SKIN = "GCGENERAL/gcButton.dds";
constexpr const char* ARROW_SKIN = "GCGENERAL/gcArrow.dds";
constexpr const char* CHECK_SKIN = "GCGENERAL/gcCheck.dds";
constexpr const char* LOGO_PICTURE = "GCGENERAL/gcLogoStandin.dds";
constexpr const char* SLOT_SKIN = "GCGENERAL/gcHotkeySlot.dds";
constexpr const char* KEY_SET_SKIN = "GCGENERAL/gcHotkeySet.dds";

// ---- controls ---------------------------------------------------------------

inline std::string quoted(const char* reference) {
    return yeln_fixture::dfm_quoted(reference);
}

inline DfmObject panel(std::string name, int left, int top, int width, int height) {
    DfmObject p(std::move(name), "GUIPANEL");
    p.bounds(left, top, width, height)
        .command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    return p;
}

// A panel that only groups its children (no skin of its own).
inline DfmObject group(std::string name, int left, int top, int width, int height) {
    DfmObject p(std::move(name), "GUIPANEL");
    p.bounds(left, top, width, height);
    return p;
}

inline DfmObject label(std::string name, int left, int top, int width, int height, std::string_view caption = {}) {
    DfmObject l(std::move(name), "GUILABEL");
    if (!caption.empty()) l.str("Caption", caption);
    l.bounds(left, top, width, height);
    return l;
}

inline DfmObject edit(std::string name, int left, int top, int width, int height) {
    DfmObject e(std::move(name), "GUIEDIT");
    e.bounds(left, top, width, height).command("BkImage9", quoted(EDIT_SKIN) + ", 0, 0, 8, 8, 4, 4, 4, 4");
    return e;
}

inline DfmObject button(std::string name, int left, int top, int width, int height, std::string_view caption = {}) {
    DfmObject b(std::move(name), "GUIBUTTON");
    if (!caption.empty()) b.str("Caption", caption);
    b.bounds(left, top, width, height).command("BkImageHorz", quoted(BUTTON_SKIN) + ", 0, 0, 8, 24, 16, 8");
    return b;
}

inline DfmObject arrow(std::string name, bool next, int left, int top) {
    DfmObject a(std::move(name), "GUIBUTTON");
    a.bounds(left, top, 24, 24)
        .command("BkImage", quoted(ARROW_SKIN) + (next ? ", 24" : ", 0") + ", 0, 24, 24");
    return a;
}

// The check sheet's frames are the game's 22 x 22; a box may be drawn smaller.
inline DfmObject check(std::string name, int left, int top, int side = 16) {
    DfmObject c(std::move(name), "GUIBUTTON");
    c.bounds(left, top, side, side).command("BkImage", quoted(CHECK_SKIN) + ", 0, 0, 22, 22");
    return c;
}

inline DfmObject with_ids(DfmObject object, int component_id, std::optional<int> tag = std::nullopt) {
    object.num("ComponentId", component_id);
    if (tag) object.num("Tag", *tag);
    return object;
}

inline DfmObject form(std::string name, int width, int height) {
    DfmObject f(std::move(name), "TFORM");
    f.num("Width", width).num("Height", height);
    return f;
}

// The room the sample's HUD leaves free in the 1024 x 768 design screen:
// right of the chat log, left of the radar, below the faceplates and above
// the chat's input box. A dialog no larger than this opens clear of the HUD.
constexpr int FREE_LEFT = 254, FREE_RIGHT = 820, FREE_TOP = 140, FREE_BOTTOM = 659;

// A centred dialog with the panel skin on its root. A form's Left and Top
// are its place in the design screen, and centring keeps its offset from the
// middle. The position is written here once: a second Left or Top would not
// count, since the form's first one is read.
inline DfmObject placed_dialog(std::string name, int width, int height, int left, int top) {
    DfmObject f = form(std::move(name), width, height);
    f.num("Left", left)
        .num("Top", top)
        .raw("AnchorKind", "[akCenter]")
        .command("BkImage9", quoted(PANEL_SKIN) + ", 0, 0, 32, 32, 16, 16, 16, 16");
    return f;
}

// A dialog in the middle of the free room at 1024 x 768, and just as far
// from the centre in a larger window.
inline DfmObject dialog(std::string name, int width, int height) {
    return placed_dialog(std::move(name), width, height, (FREE_LEFT + FREE_RIGHT - width) / 2,
                         (FREE_TOP + FREE_BOTTOM - height) / 2);
}

inline void add_form(Archives& archives, const char* file_name, const DfmObject& root) {
    archives.add(UI, std::string("INTERFACE\\") + file_name, root.text());
}

}  // namespace yeln_sample::form_kit
