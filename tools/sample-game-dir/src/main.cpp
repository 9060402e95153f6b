// yeln-sample-game-dir <directory>: writes every archive pair the client
// opens, with a few flat scenes and a login form, into the directory (created if needed).
// Everything in it is synthetic; real game data replaces it file for file.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_fixture/archive.hpp>
#include <yeln_fixture/sce.hpp>

#include "scene/scene_state.hpp"

namespace {

// The login scene, the default first scene and one more to pick from.
constexpr const char* SCENES[] = {"MAP\\100.SCE", "MAP\\10100.SCE", "MAP\\10300.SCE"};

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

std::vector<std::uint8_t> flat_scene() {
    const std::vector<std::uint8_t> heights(16 * 16, 0);
    return yeln_fixture::SceWriter().zeros(16).heightmap(heights).take();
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
    const auto scene = flat_scene();
    for (const char* path : SCENES) archives["map.bhl"].add_file(path, scene);
    archives["interface.bhl"].add_file("INTERFACE\\FORMLOGIN.DFM",
                                       std::vector<std::uint8_t>(LOGIN_FORM.begin(), LOGIN_FORM.end()));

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
