#include "yeln_dfm_client/controller/form_decoration.hpp"

#include <cstdint>

#include "engine/core/text.hpp"

namespace yeln_dfm_client::controller::form_decoration {

namespace {

struct TitleRow {
    std::string_view form;
    std::string_view section;
    std::uint32_t index;
};

constexpr TitleRow TITLE_ROWS[] = {
    {"FORMACHIEVEMENT.DFM", "FormAchievement", 0},
    {"FORMACTIVITY.DFM", "uicaption", 20},
    {"FORMARMYMANAGE.DFM", "FormArmyManage", 0},
    {"FORMAUTOREPLY.DFM", "uicaption", 10},
    {"FORMBACKPACK.DFM", "uicaption", 101},
    {"FORMBACKPACKEX.DFM", "uicaption", 101},
    {"FORMBACKPACKEX2.DFM", "uicaption", 101},
    {"FORMBUYCRYSTAL.DFM", "uicaption", 127},
    {"FORMCHATROOM.DFM", "uicaption", 16},
    {"FORMDAILYQUEST.DFM", "uicaption", 116},
    {"FORMDOEMOTION.DFM", "uicaption", 107},
    {"FORMEMOTE.DFM", "uicaption", 107},
    {"FORMEQUIP.DFM", "uicaption", 100},
    {"FORMESCMENU.DFM", "uicaption", 104},
    {"FORMFORGE.DFM", "uicaption", 122},
    {"FORMFORUM.DFM", "FormForum", 0},
    {"FORMHEROLOG.DFM", "FormHeroLog", 0},
    {"FORMINTRODUCTION.DFM", "uicaption", 11},
    {"FORMLADDER.DFM", "uicaption", 12},
    {"FORMLOGINMSG.DFM", "uicaption", 21},
    {"FORMMAIL.DFM", "uicaption", 123},
    {"FORMMAP.DFM", "uicaption", 7},
    {"FORMMSN.DFM", "uicaption", 106},
    {"FORMOPTIONPLUS.DFM", "uicaption", 117},
    {"FORMP2P.DFM", "uicaption", 112},
    {"FORMPET.DFM", "uicaption", 103},
    {"FORMPLAYERBROWSE.DFM", "uicaption", 118},
    {"FORMQUEST.DFM", "uicaption", 105},
    {"FORMSK2.DFM", "uicaption", 102},
    {"FORMSPCTRL.DFM", "uicaption", 110},
    {"FORMSTALL.DFM", "uicaption", 108},
    {"FORMWATCHPLAYER.DFM", "uicaption", 111},
    {"FORMWORLDMAP.DFM", "uicaption", 109},
};

}  // namespace

std::optional<std::string> form_window_title_caption(std::string_view form_name,
                                                     const yeln_dfm::DfmResourceBundle& bundle) {
    const std::string upper = engine::text::ascii_upper(form_name);
    for (const auto& row : TITLE_ROWS) {
        if (row.form != upper) continue;
        if (auto found = bundle.resolve(row.section, row.index)) return std::string(*found);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace yeln_dfm_client::controller::form_decoration
