/*
 * Turns the portrait table's text into rows and keeps them for lookup by key.
 * load_portrait_set_config waits for the game archives, then load_portrait_set_into reads the
 * first available file, parses it line by line and inserts each row. Rows sit in a vector in order
 * of first appearance, and a map from lower-cased key to position finds them; the two must always
 * agree.
 */
#include "characters/portrait_set_config.hpp"

#include <array>
#include <cmath>

#include <engine/core/text.hpp>

namespace yeln_client::portrait_set_config {

namespace {

constexpr std::size_t PROFILE_FIELDS = 8;  // the key and seven numbers

// Expects the key, then eye, target and field of view: "PH1,0,1.6,3,0,1.5,0,0.5" gives key ph1,
// eye (0, 1.6, 3), target (0, 1.5, 0) and fov 0.5.
std::optional<PortraitSetRow> parse_line(std::string_view line) {
    std::array<std::string_view, PROFILE_FIELDS> fields{};
    std::size_t count = 0;
    for (;;) {
        const std::size_t comma = line.find(',');
        // Fields past the eighth are counted but not stored, so a line with extra columns is still
        // accepted.
        if (count < PROFILE_FIELDS) fields[count] = line.substr(0, comma);
        ++count;
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    if (count < PROFILE_FIELDS) return std::nullopt;

    std::array<float, 7> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto value = engine::text::parse_f32(engine::text::trim(fields[i + 1]));
        if (!value || !std::isfinite(*value)) return std::nullopt;
        numbers[i] = *value;
    }
    if (numbers[6] <= 0.0f) return std::nullopt;
    return PortraitSetRow{
        engine::text::ascii_lower(engine::text::trim(fields[0])),
        {{numbers[0], numbers[1], numbers[2]}, {numbers[3], numbers[4], numbers[5]}, numbers[6]}};
}

}  // namespace

// The pointer goes into the row vector, so a later insert that grows it leaves the pointer
// dangling.
const PortraitProfile* PortraitSetConfig::get(std::string_view key) const {
    const auto it = index_.find(engine::text::ascii_lower(key));
    return it == index_.end() ? nullptr : &rows_[it->second].second;
}

void PortraitSetConfig::insert(std::string_view key, const PortraitProfile& profile) {
    std::string lower = engine::text::ascii_lower(key);
    if (const auto it = index_.find(lower); it != index_.end()) {
        rows_[it->second].second = profile;
        return;
    }
    // The position is taken before the row is appended, so it equals the new row's index; lower is
    // copied here and moved only afterwards.
    index_.emplace(lower, rows_.size());
    rows_.emplace_back(std::move(lower), profile);
}

std::optional<PortraitProfile> PortraitSetConfig::player_profile() const {
    if (const auto* p = get("ph1")) return *p;
    if (const auto* p = get("ph2")) return *p;
    return first_profile();
}

std::optional<PortraitProfile> PortraitSetConfig::first_profile() const {
    if (rows_.empty()) return std::nullopt;
    return rows_.front().second;
}

std::vector<PortraitSetRow> parse_portrait_set(std::span<const std::uint8_t> bytes) {
    const std::string text = engine::text::to_valid_utf8_lossy(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::vector<PortraitSetRow> rows;
    // rest and each line are views into text, which must outlive the loop; the finished rows own
    // their keys.
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = engine::text::trim(line);
        if (line.empty() || line.front() == '#' || line.front() == '/') continue;
        if (auto row = parse_line(line)) rows.push_back(std::move(*row));
    }
    return rows;
}

bool load_portrait_set_into(PortraitSetConfig& config, const yeln_archive::catalog::LpqCatalog& catalog) {
    for (const std::string_view path : PORTRAIT_SET_PATHS) {
        const auto bytes = catalog.read_file_by_path(path);
        if (!bytes) continue;
        for (const PortraitSetRow& row : parse_portrait_set(*bytes)) config.insert(row.key, row.profile);
        // The first file that can be read wins, even if it yields no rows; the two files are never
        // merged. A key repeated within it keeps its last profile.
        return true;
    }
    return false;
}

void load_portrait_set_config(engine::ResMut<PortraitSetConfig> config,
                              engine::ResOpt<scene_state::DurizIrirCatalog> catalog) {
    // Until the archives are open this returns without setting the flag, so a later call can still
    // load.
    if (config->load_attempted || !catalog || !catalog->archives) return;
    PortraitSetConfig& table = config.write();
    table.load_attempted = true;  // set before the read: a failure is final
    (void)load_portrait_set_into(table, *catalog->archives);
}

}  // namespace yeln_client::portrait_set_config
