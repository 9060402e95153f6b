// The guild and legion forms, MBUILDING.XML and the 30400 map: stand-ins of
// the shop, the placement form and the building catalogue, with the two
// building kinds the loopback server's legion station holds.

#include <string>

#include <yeln_fixture/canvas.hpp>

#include "form_kit.hpp"
#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using namespace form_kit;
using yeln_fixture::RgbaCanvas;

const std::string MAP = "map.bhl";
const std::string CONFIG = "config.bhl";

// Type 0 answers blueprint index 1; the first Type 15 answers index 15.
constexpr const char* BUILDING_CATALOG =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MBUILDING>\n"
    "<MBA0><Type>0</Type><Model>m_box</Model><MeshClass>0</MeshClass><Width>8</Width><Height>8</Height></MBA0>\n"
    "<MBA1><Type>15</Type><Model>m_box</Model><MeshClass>0</MeshClass><Width>4</Width><Height>6</Height></MBA1>\n"
    "<MBA2><Type>15</Type><Model>m_box</Model><MeshClass>0</MeshClass><Width>6</Width><Height>6</Height></MBA2>\n"
    "</MBUILDING>\n";

DfmObject shop_form() {
    DfmObject f = dialog("FormShop", 234, 300);
    for (int tag = 0; tag < 4; ++tag) f.child(with_ids(button("BtnTab" + std::to_string(tag), 10 + 54 * tag, 30, 52, 22), 200, tag));
    for (int tag = 0; tag < 12; ++tag)
        f.child(with_ids(panel("Slot" + std::to_string(tag), 12 + 52 * (tag % 4), 60 + 52 * (tag / 4), 50, 50), 102, tag));
    for (int tag = 0; tag < 4; ++tag) f.child(with_ids(button("BtnShop" + std::to_string(tag), 10 + 54 * tag, 262, 52, 22), 201, tag));
    return f;
}

DfmObject layout_form() {
    DfmObject f = dialog("FormMBuildingLayout", 460, 550);
    return f.child(with_ids(button("BtnConfirm", 72, 510, 120, 28), 100, 0))
        .child(with_ids(button("BtnCancel", 268, 510, 120, 28), 100, 1));
}

}  // namespace

void add_guild(Archives& archives) {
    add_form(archives, "FORMSHOP.DFM", shop_form());
    add_form(archives, "FORMMBUILDINGLAYOUT.DFM", layout_form());
    archives.add(CONFIG, "CONFIG\\MBUILDING.XML", std::string_view(BUILDING_CATALOG));
    RgbaCanvas station(256, 256, {92, 120, 84, 255});
    station.fill(96, 96, 64, 64, {150, 140, 120, 255});
    archives.add(MAP, "MAP\\30400.DDS", station.dds());
    RgbaCanvas icon(40, 40, {120, 90, 40, 255});
    icon.frame(0, 0, 40, 40, 3, {230, 200, 120, 255});
    archives.add(UI, "ICONS\\EQUIP\\3C3168.DDS", icon.dds());
}

}  // namespace yeln_sample
