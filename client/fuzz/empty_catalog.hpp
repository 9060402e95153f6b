#pragma once
// One empty archive, opened once per fuzz process: every lookup in it misses.

#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/game_dir.hpp>

namespace yeln_client_fuzz {

inline const yeln_archive::catalog::LpqCatalog& empty_catalog() {
    static const auto dir = yeln_fixture::GameDirBuilder().files("data.bhl", {}).build();
    static const auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "fuzz");
    return *catalog;
}

}  // namespace yeln_client_fuzz
