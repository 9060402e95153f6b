// yeln-sample-game-dir <directory>: writes every archive pair the client
// opens, with a few small scenes and a login form, into the directory (created if needed).
// Everything in it is synthetic; real game data replaces it file for file.

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_fixture/archive.hpp>
#include <yeln_fixture/lio.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>

#include "scene/scene_state.hpp"

namespace {

// The login scene, the default first scene and one more to pick from.
constexpr const char* SCENES[] = {"MAP\\100.SCE", "MAP\\10100.SCE", "MAP\\10300.SCE"};

// A gentle slope over 2 x 2 terrain cells, so the terrain loads and has a
// height range (the benchmark route flies over it), with a row of sample huts
// (one with a lamp) around its centre.
std::vector<std::uint8_t> small_scene() {
    std::vector<std::uint8_t> heights(17 * 17);
    for (std::size_t i = 0; i < heights.size(); ++i) heights[i] = static_cast<std::uint8_t>(4 + i % 17);
    const std::vector<std::array<std::uint8_t, 8>> cells(4, {0, 0, 0, 0, 0, 0, 0x01, 0});
    const std::vector<yeln_fixture::SceObjectDefinitionSpec> definitions{{1, 0, 0, "m_sample01"},
                                                                         {2, 0, 0, "m_sample02"}};
    std::vector<yeln_fixture::SceObjectPlacementSpec> placed;
    for (std::uint32_t i = 0; i < 6; ++i) {
        yeln_fixture::SceObjectPlacementSpec p;
        p.instance_id = i;
        p.definition_id = i == 0 ? 2 : 1;
        p.x = 5 * (256 - 118 - 4 * static_cast<std::int32_t>(i));  // SCE x runs opposite to world x
        p.z = 5 * 124;
        p.orientation = static_cast<std::int32_t>(i % 4);
        placed.push_back(p);
    }
    yeln_fixture::SceWriter w;
    w.zeros(3).heightmap(heights).terrain_cells(cells).placements(definitions, placed);
    return w.take();
}

// Each scene's terrain atlas: "MAPDATA\\<number>_TE.DDS", one flat colour.
std::string atlas_path(const std::string& scene_path) {
    const auto number = scene_path.substr(4, scene_path.size() - 8);  // "MAP\\" and ".SCE"
    return "MAPDATA\\" + number + "_TE.DDS";
}

// The sample huts: a textured box, and one with a lamp above it.
void add_static_things(yeln_fixture::ArchiveBuilder& archive) {
    yeln_fixture::AtmSection hut{"m_hut", yeln_fixture::box_geometry({-5, 0, -5}, {5, 8, 5})};
    hut.region = yeln_fixture::material_region({}, {yeln_fixture::material_record("m_sample_wood")});
    yeln_fixture::AtmSection lamp{"m_light01", yeln_fixture::box_geometry({-1, 9, -1}, {1, 11, 1})};
    lamp.region = yeln_fixture::material_region({}, {yeln_fixture::material_record("m_sample_glow")});
    archive.add_file("MESH\\BUILDING\\M_SAMPLE01.OBJ", yeln_fixture::atm_file(hut, {}));
    archive.add_file("MESH\\BUILDING\\M_SAMPLE02.OBJ", yeln_fixture::atm_file(hut, {lamp}));
    archive.add_file("MESH\\BUILDING\\M_SAMPLE_WOOD.DDS", yeln_fixture::solid_rgba_dds(8, 8, {150, 110, 70, 255}));
    archive.add_file("MESH\\BUILDING\\M_SAMPLE_GLOW.DDS", yeln_fixture::solid_rgba_dds(8, 8, {255, 220, 140, 255}));
    archive.add_file("LIGHTS\\LIGHT01.LIO", yeln_fixture::lio_file({}));
}

// A plain login form: the account and password boxes, the remember-account
// box, the login and exit buttons on the login panel.
constexpr std::string_view LOGIN_FORM = R"(object FormLogin: TFORM
  Width = 1024
  Height = 768
  object PanelLogin: GUIPANEL
    ComponentId = 5
    Left = 362
    Top = 300
    Width = 300
    Height = 200
    object EditID: GUIEDIT
      Left = 40
      Top = 30
      Width = 220
      Height = 24
    end
    object EditPassword: GUIEDIT
      Left = 40
      Top = 70
      Width = 220
      Height = 24
    end
    object CheckRemember: GUIBUTTON
      ComponentId = 1001
      Left = 40
      Top = 106
      Width = 16
      Height = 16
    end
    object ButtonLogin: GUIBUTTON
      ComponentId = 30
      Caption = "Login"
      Left = 40
      Top = 140
      Width = 100
      Height = 28
    end
    object ButtonExit: GUIBUTTON
      Caption = "Exit"
      Left = 160
      Top = 140
      Width = 100
      Height = 28
    end
  end
end
)";

// The loading form: the progress bar, the title lines and the three tips.
constexpr std::string_view LOADING_FORM = R"(object FormLoading: TFORM
  Width = 800
  Height = 600
  object LabelLoading: GUILABEL
    Left = 250
    Top = 520
    Width = 300
    Height = 16
  end
  object LabelLoading2: GUILABEL
    Left = 250
    Top = 540
    Width = 300
    Height = 16
  end
  object LabelLoadingArea: GUILABEL
    Left = 250
    Top = 40
    Width = 300
    Height = 16
  end
  object LabelLoadingTip1: GUILABEL
    Left = 40
    Top = 440
    Width = 720
    Height = 16
  end
  object LabelLoadingTip2: GUILABEL
    Left = 40
    Top = 460
    Width = 720
    Height = 16
  end
  object LabelLoadingTip3: GUILABEL
    Left = 40
    Top = 480
    Width = 720
    Height = 16
  end
  object LoadProgress: GUIPROGRESSBAR
    Left = 250
    Top = 560
    Width = 300
    Height = 10
  end
end
)";

// What entering the world shows: the loading form, the spinning emblem (four
// quarters), the two halves of each sample scene's loading picture, and the
// prologue's five pages with their story lines.
void add_world_entry(std::map<std::string, yeln_fixture::ArchiveBuilder>& archives) {
    auto& ui = archives["interface.bhl"];
    ui.add_file("INTERFACE\\FORMLOADING.DFM", std::vector<std::uint8_t>(LOADING_FORM.begin(), LOADING_FORM.end()));
    ui.add_file("INTERFACE\\GCGENERAL\\gcLoadingCircle.dds", yeln_fixture::solid_rgba_dds(64, 64, {230, 200, 90, 255}));
    // 10100 and 10300 take pictures 6 and 5, the login scene's 31.
    for (const char* number : {"005", "006", "031"}) {
        ui.add_file(std::string("INTERFACE\\GCGENERAL\\LoadingL") + number + ".dds",
                    yeln_fixture::solid_rgba_dds(256, 256, {40, 60, 90, 255}));
        ui.add_file(std::string("INTERFACE\\GCGENERAL\\LoadingR") + number + ".dds",
                    yeln_fixture::solid_rgba_dds(256, 256, {60, 40, 90, 255}));
    }
    for (int page = 1; page <= 5; ++page) {
        char name[64];
        std::snprintf(name, sizeof name, "INTERFACE\\GCGENERAL\\INTRO%04d.DDS", page);
        ui.add_file(name, yeln_fixture::solid_rgba_dds(256, 128, {static_cast<std::uint8_t>(30 * page), 20, 40, 255}));
        std::snprintf(name, sizeof name, "INTERFACE\\GCGENERAL\\INTROWORD%04d.DDS", page);
        ui.add_file(name, yeln_fixture::solid_rgba_dds(128, 32, {240, 240, 240, 255}));
    }
}

// One control of a form, in form text.
void form_control(std::string& out, std::string_view name, std::string_view klass, int left, int top, int width,
                  int height, std::optional<int> component_id = std::nullopt, std::optional<int> tag = std::nullopt,
                  std::string_view caption = {}) {
    out += "  object " + std::string(name) + ": " + std::string(klass) + "\n";
    if (component_id) out += "    ComponentId = " + std::to_string(*component_id) + "\n";
    if (tag) out += "    Tag = " + std::to_string(*tag) + "\n";
    if (!caption.empty()) out += "    Caption = \"" + std::string(caption) + "\"\n";
    out += "    Left = " + std::to_string(left) + "\n    Top = " + std::to_string(top) + "\n";
    out += "    Width = " + std::to_string(width) + "\n    Height = " + std::to_string(height) + "\n  end\n";
}

// A panel around controls written by form_control, indented one level.
void form_panel(std::string& out, std::string_view name, int left, int top, int width, int height,
                const std::string& body) {
    out += "  object " + std::string(name) + ": GUIPANEL\n";
    out += "    Left = " + std::to_string(left) + "\n    Top = " + std::to_string(top) + "\n";
    out += "    Width = " + std::to_string(width) + "\n    Height = " + std::to_string(height) + "\n";
    std::size_t from = 0;
    while (from < body.size()) {
        const std::size_t to = body.find('\n', from);
        out += "  " + body.substr(from, to - from + 1);
        from = to + 1;
    }
    out += "  end\n";
}

// The character screens: the hero-select form (three slots with the select
// buttons, the details labels, the create panel and the two descriptions, in
// the panels the pre-game screens show and hide) and the message box that
// confirms a deletion.
void add_character_screens(yeln_fixture::ArchiveBuilder& archive) {
    std::string select;
    for (int i = 0; i < 3; ++i) form_control(select, "Slot" + std::to_string(i), "GUIPANEL", 10, 10 + 70 * i, 260, 56, 1110, i);
    const std::pair<const char*, int> buttons[] = {{"Play", 1120}, {"New", 1121}, {"Delete", 1122}, {"Back", 1123}};
    for (int i = 0; i < 4; ++i)
        form_control(select, std::string("Button") + buttons[i].first, "GUIBUTTON", 10 + 136 * (i % 2), 230 + 36 * (i / 2),
                     120, 28, buttons[i].second, std::nullopt, buttons[i].first);
    std::string info;
    for (int tag = 0; tag < 4; ++tag)
        form_control(info, "Detail" + std::to_string(tag), "GUILABEL", 10, 10 + 30 * tag, 280, 24, 1220, tag);

    std::string create;
    const int arrows[] = {2113, 2123, 2133, 2143, 2153, 2163, 2173};
    const char* values[] = {"GenderVal", "LabelHairVal", "PanelHairColorVal", "LabelStyleVal",
                            "LabelStyle2Val", "LabelClazzVal", "LabelRegionVal"};
    for (int i = 0; i < 7; ++i) {
        const int top = 10 + 34 * i;
        form_control(create, "ArrowPrev" + std::to_string(i), "GUIBUTTON", 10, top, 24, 24, arrows[i], 0, "<");
        form_control(create, values[i], i == 2 ? "GUIPANEL" : "GUILABEL", 40, top, 150, 24);
        form_control(create, "ArrowNext" + std::to_string(i), "GUIBUTTON", 196, top, 24, 24, arrows[i], 1, ">");
    }
    form_control(create, "EditCreateName", "GUIEDIT", 10, 250, 210, 24);
    form_control(create, "LabelNameErr", "GUILABEL", 10, 280, 260, 20);
    const char* create_buttons[] = {"Create", "Cancel", "Reset"};
    for (int tag = 0; tag < 3; ++tag)
        form_control(create, std::string("Button") + create_buttons[tag], "GUIBUTTON", 10 + 86 * tag, 310, 80, 28, 2190,
                     tag, create_buttons[tag]);
    std::string class_desc, region_desc;
    form_control(class_desc, "InfoDesc", "GUIPANEL", 0, 0, 300, 140);
    form_control(region_desc, "InfoDescRegion", "GUIPANEL", 0, 0, 300, 140);

    std::string hero = "object FormHeroSelect: TFORM\n  Width = 1024\n  Height = 768\n";
    form_panel(hero, "Panel_HeroSelect", 740, 300, 280, 310, select);
    form_panel(hero, "Panel_HeroInfo", 14, 500, 300, 140, info);
    form_panel(hero, "PanelCreate", 740, 250, 280, 350, create);
    form_panel(hero, "PanelDesc", 14, 100, 300, 140, class_desc);
    form_panel(hero, "PanelDescRegion", 14, 260, 300, 140, region_desc);
    hero += "end\n";

    std::string box = "object FormMessageBox: TFORM\n  Width = 320\n  Height = 140\n";
    form_control(box, "Info1", "GUILABEL", 20, 20, 280, 60);
    form_control(box, "button1", "GUIBUTTON", 40, 96, 100, 28);
    form_control(box, "button2", "GUIBUTTON", 180, 96, 100, 28);
    box += "end\n";

    archive.add_file("INTERFACE\\FORMHEROSELECT.DFM", std::vector<std::uint8_t>(hero.begin(), hero.end()));
    archive.add_file("INTERFACE\\FORMMESSAGEBOX.DFM", std::vector<std::uint8_t>(box.begin(), box.end()));
}

// Stand-ins for the pre-game screens' settings files (login, character
// select, character create): fog, sun and time of day, and each screen's
// camera path over the login scene's huts, in the files' own units (x runs
// opposite to world x, five units to one).
void add_login_settings(yeln_fixture::ArchiveBuilder& archive) {
    const auto file = [&](const char* path, std::string_view fog, std::string_view keys) {
        std::string text = "// Stand-in: the game's own file replaces this one.\n"
                           "fixedtime\n720\nsunlightyaw\n45\nsunlightpitch\n40\nfog\n";
        text.append(fog).append("\ncamera\n").append(keys);
        archive.add_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
    };
    file("CONFIG\\LOGINSETTING1.TXT", "400 3000 170 190 210",
         "1 45 780 200 300 640 30 620\n6 40 640 150 450 640 30 620\n");
    file("CONFIG\\LOGINSETTING2.TXT", "300 2500 150 160 190",
         "0 45 700 120 480 640 30 620\n3 40 660 80 540 640 30 620\n");
    file("CONFIG\\LOGINSETTING3.TXT", "300 2500 190 170 150", "0 35 650 60 570 640 30 620\n");
}

bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string payload_name(const std::string& index_name) {
    return index_name.substr(0, index_name.size() - 4) + ".lpq";  // every listed name ends in ".bhl"
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    std::map<std::string, yeln_fixture::ArchiveBuilder> archives;
    for (const auto& name : yeln_client::scene_state::game_archive_index_names()) archives[name];
    const auto scene = small_scene();
    const auto atlas = yeln_fixture::solid_rgba_dds(512, 256, {90, 120, 30, 255});
    for (const char* path : SCENES) {
        archives["map.bhl"].add_file(path, scene);
        archives["map.bhl"].add_file(atlas_path(path), atlas);
    }
    add_static_things(archives["map.bhl"]);
    add_login_settings(archives["config.bhl"]);
    archives["interface.bhl"].add_file("INTERFACE\\FORMLOGIN.DFM",
                                       std::vector<std::uint8_t>(LOGIN_FORM.begin(), LOGIN_FORM.end()));
    add_world_entry(archives);
    add_character_screens(archives["interface.bhl"]);

    for (const auto& [name, builder] : archives) {
        const auto pair = builder.build();
        if (!write_file(dir / name, pair.bhl) || !write_file(dir / payload_name(name), pair.lpq)) {
            std::fprintf(stderr, "cannot write %s\n", (dir / name).string().c_str());
            return 1;
        }
    }
    std::printf("Wrote a sample game directory with %zu archives and %zu scenes to %s\n", archives.size(),
                std::size(SCENES), dir.string().c_str());
    return 0;
}
