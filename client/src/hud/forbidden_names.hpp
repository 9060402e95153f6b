#pragma once
// The terms that character (and guild) names must not contain, read once at
// start-up from the game data, with a built-in list when none is there.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm/archive.hpp"

namespace yeln_client::forbidden_names {

// Engine resource. Terms from the game data are lower case, unique and in
// byte order; the built-in list keeps its own order.
struct ForbiddenNameTerms {
    std::vector<std::string> terms;
};

inline constexpr std::array<std::string_view, 6> BUILTIN_FORBIDDEN_TERMS{"admin", "moderator", "gamemaster",
                                                                         "gm",    "root",      "system"};

// The archive paths of the term list, in the order they are tried.
inline constexpr std::array<std::string_view, 8> FORBIDDEN_TERM_PATHS{
    "CONFIG\\MASKNAME.TXT",   "CONFIG\\MASKNAME.NUT",      "MASKNAME.TXT",       "CONFIG\\FORBIDNAME.TXT",
    "CONFIG\\FORBIDNAME.NUT", "CONFIG\\FORBIDDENNAME.TXT", "CONFIG\\FORBIDNAME", "CONFIG\\FORBID_NAME.TXT",
};

// The terms of the first path that yields any; the built-in list otherwise.
std::vector<std::string> load_forbidden_name_terms(const yeln_dfm::DfmFileSource& catalog);

// Start-up system: inserts `ForbiddenNameTerms` from the game archives.
void load_forbidden_names_on_startup(engine::Commands commands,
                                     engine::ResOpt<scene_state::DurizIrirCatalog> game_data);

}  // namespace yeln_client::forbidden_names
