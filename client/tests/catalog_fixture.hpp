#pragma once
// A game directory holding one archive with the given files, opened as the
// catalog the client reads; the directory lives as long as the catalog.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/game_dir.hpp>

namespace yeln_client_test {

struct TestCatalog {
    yeln_fixture::TempGameDir dir;
    yeln_archive::catalog::LpqCatalog catalog;
};

inline TestCatalog catalog_of(const std::map<std::string, std::vector<std::uint8_t>>& files) {
    auto dir = yeln_fixture::GameDirBuilder().files("data.bhl", files).build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "test");
    EXPECT_TRUE(catalog) << catalog.error().message();
    return {std::move(dir), std::move(*catalog)};
}

}  // namespace yeln_client_test
