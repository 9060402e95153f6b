/*
 * Loads the forbidden name terms at start-up and publishes them as a resource. The archives are
 * wrapped as a DfmFileSource, and the loader tries the known paths in order until one yields
 * terms.
 */
#include "hud/forbidden_names.hpp"

#include <algorithm>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "yeln_content/forbidden_terms.hpp"

namespace yeln_client::forbidden_names {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::forbidden_names";

// The game archives seen through the form layer's two reads.
class ArchiveSource final : public yeln_dfm::DfmFileSource {
  public:
    // Borrows the catalog, which must outlive this object. Null is allowed: both reads then report
    // that nothing is there.
    explicit ArchiveSource(const yeln_archive::catalog::LpqCatalog* archives) : archives_(archives) {}
    std::optional<std::vector<std::uint8_t>> read_file_by_path(std::string_view path) const override {
        if (!archives_) return std::nullopt;
        auto bytes = archives_->read_file_by_path(path);
        if (!bytes) return std::nullopt;
        return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    }
    bool has_file_by_path(std::string_view path) const override {
        return archives_ && archives_->has_file_by_path(path);
    }

  private:
    const yeln_archive::catalog::LpqCatalog* archives_;
};

// Broken UTF-8 is repaired rather than refused, and a failed parse becomes an empty list, which
// the loader treats like an absent file.
std::vector<std::string> terms_of(std::span<const std::uint8_t> bytes) {
    const std::string text = engine::text::to_valid_utf8_lossy(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    auto terms =
        yeln_content::forbidden_terms::parse_forbidden_terms(text).value_or(std::vector<std::string>{});
    std::ranges::sort(terms);
    return terms;
}

}  // namespace

std::vector<std::string> load_forbidden_name_terms(const yeln_dfm::DfmFileSource& catalog) {
    for (const std::string_view path : FORBIDDEN_TERM_PATHS) {
        if (!catalog.has_file_by_path(path)) continue;
        const auto bytes = catalog.read_file_by_path(path);
        if (!bytes) continue;
        auto terms = terms_of(*bytes);
        // A file without terms does not end the search, and lists are not merged: the first one
        // with a term wins.
        if (terms.empty()) continue;
        engine::log::info(LOG_TARGET, "Loaded {} forbidden name terms from {}", terms.size(), path);
        return terms;
    }
    engine::log::warn(LOG_TARGET,
                      "MASKNAME/FORBIDNAME config not found in archives; using built-in fallback list");
    return {BUILTIN_FORBIDDEN_TERMS.begin(), BUILTIN_FORBIDDEN_TERMS.end()};
}

void load_forbidden_names_on_startup(engine::Commands commands,
                                     engine::ResOpt<scene_state::DurizIrirCatalog> game_data) {
    // Without game data the source is null, each path fails and the built-in list is inserted, so
    // the resource exists either way.
    const ArchiveSource source(game_data ? game_data->archives.get() : nullptr);
    commands.insert_resource(ForbiddenNameTerms{load_forbidden_name_terms(source)});
}

}  // namespace yeln_client::forbidden_names
