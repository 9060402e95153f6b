// Scanning MBUILDING.XML: split at "<MBA", match the closing tag by suffix,
// read five values by literal tag. The index keeps the first answer a file
// gives for each blueprint index, so a lookup never scans again.

#include "social/building_catalog.hpp"

#include <limits>

#include "engine/core/text.hpp"
#include "yeln_content/item_content_pack.hpp"

namespace yeln_client::dfm_legion_blueprint_ui {

namespace {

// Has no closing '>' on purpose: what follows up to the '>' is the suffix that the closing tag
// must repeat.
constexpr std::string_view ELEMENT_OPEN = "<MBA";
// Serves twice: as the Type shared by every decoration and as the first blueprint index that
// refers to one.
constexpr std::uint16_t DECORATION_TYPE = 15;

// The limit is tested after each digit, so the 64-bit value can't overflow however long the text
// is. For 16 bits "65536" fails on its last digit, and a lone "+" fails because nothing is left.
template <class U>
std::optional<U> catalog_unsigned(std::string_view text) {
    text = engine::text::trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<U>::max()) return std::nullopt;
    }
    return static_cast<U>(value);
}

// The building of an element body; none when a value is missing or bad.
std::optional<BuildingDefinition> read_definition(std::string_view body) {
    const auto model = xml_tag(body, "Model");
    if (!model) return std::nullopt;
    // A missing tag and a bad number both end as none here, so one test below covers both.
    const auto mesh_class = xml_tag(body, "MeshClass").and_then(catalog_u32);
    const auto width = xml_tag(body, "Width").and_then(catalog_u16);
    const auto height = xml_tag(body, "Height").and_then(catalog_u16);
    if (!mesh_class || !width || !height) return std::nullopt;
    return BuildingDefinition{std::string(engine::text::trim(*model)), *mesh_class, *width, *height};
}

}  // namespace

// The name must match exactly, case included, and a tag with attributes isn't found. The result is
// a view into `text`, which must outlive it.
std::optional<std::string_view> xml_tag(std::string_view text, std::string_view name) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const auto start = text.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    const auto value = start + open.size();
    const auto end = text.find(close, value);
    if (end == std::string_view::npos) return std::nullopt;
    return text.substr(value, end - value);
}

std::optional<std::uint16_t> catalog_u16(std::string_view text) { return catalog_unsigned<std::uint16_t>(text); }
std::optional<std::uint32_t> catalog_u32(std::string_view text) { return catalog_unsigned<std::uint32_t>(text); }

std::optional<BuildingDefinition> BuildingCatalogFile::lookup(std::uint16_t blueprint_index) const {
    // Index 3 reads Type 2. The flattening makes a Type that was not found and one whose first
    // element was unusable both answer none.
    if (blueprint_index >= 1 && blueprint_index <= 11) return first_of_type[blueprint_index - 1].value_or(std::nullopt);
    if (blueprint_index < DECORATION_TYPE) return std::nullopt;
    // Index 15 is the first decoration and index 20 the sixth; 12 to 14 were turned away above.
    const std::size_t k = blueprint_index - DECORATION_TYPE;
    return k < decorations.size() ? decorations[k] : std::nullopt;
}

// The views below point into the local copy `text`; the result may outlive it because definitions
// own their model string.
BuildingCatalogFile scan_building_catalog_text(std::string_view bytes) {
    const std::string text = engine::text::to_valid_utf8_lossy(bytes);
    const std::string_view all(text);
    BuildingCatalogFile out;
    auto at = all.find(ELEMENT_OPEN);
    while (at != std::string_view::npos) {
        const auto start = at + ELEMENT_OPEN.size();
        const auto next = all.find(ELEMENT_OPEN, start);
        // Advances before any `continue`, so a malformed element is skipped instead of being
        // scanned forever.
        at = next;
        // Elements never nest: everything stays before the next "<MBA".
        const std::string_view piece = all.substr(start, next == std::string_view::npos ? all.npos : next - start);
        const auto gt = piece.find('>');
        if (gt == std::string_view::npos) continue;
        // For "<MBA12>" the piece starts with "12>", so the element must end with "</MBA12>".
        const std::string close = "</MBA" + std::string(piece.substr(0, gt)) + ">";
        const auto body_end = piece.find(close, gt + 1);
        if (body_end == std::string_view::npos) continue;
        const std::string_view body = piece.substr(gt + 1, body_end - gt - 1);
        const auto type = xml_tag(body, "Type").and_then(catalog_u16);
        // An element without a readable Type takes no place among the decorations.
        if (!type) continue;
        if (*type == DECORATION_TYPE) {
            // An unusable decoration is still stored, as none, since the position is the blueprint
            // index; dropping it would shift every later one.
            out.decorations.push_back(read_definition(body));
        } else if (*type < out.first_of_type.size() && !out.first_of_type[*type]) {
            // Even an unusable definition fills the slot, so a later element of the same Type
            // can't replace it.
            out.first_of_type[*type] = read_definition(body);
        }
    }
    return out;
}

// The first file with a usable entry wins; none from one file moves on to the next.
std::optional<BuildingDefinition> BuildingCatalog::lookup(std::uint16_t blueprint_index) const {
    for (const auto& file : files)
        if (auto found = file.lookup(blueprint_index)) return found;
    return std::nullopt;
}

// An unreadable file adds no entry, so a position in `files` doesn't tell which path it came from.
BuildingCatalog scan_building_catalog(const yeln_dfm::DfmFileSource& source) {
    BuildingCatalog out;
    for (const std::string_view path : BUILDING_CATALOG_PATHS)
        if (const auto bytes = source.read_file_by_path(path))
            out.files.push_back(scan_building_catalog_text(
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
    return out;
}

std::optional<BuildingDefinition> blueprint_definition(std::string_view template_id, const BuildingCatalog& catalog) {
    const auto index = yeln_content::item_content_pack::legion_blueprint_index(template_id);
    if (!index) return std::nullopt;
    return catalog.lookup(*index);
}

// Indices below 15 and the gap from 62 to 78 fall through to 3.
std::uint64_t blueprint_category(std::uint16_t blueprint_index) {
    if (blueprint_index >= 49 && blueprint_index <= 61) return 0;
    if (blueprint_index >= 79) return 1;
    if (blueprint_index >= 15 && blueprint_index <= 48) return 2;
    return 3;
}

}  // namespace yeln_client::dfm_legion_blueprint_ui
