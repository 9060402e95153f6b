/*
 * Reads item templates from JSON, adds blueprint templates made from a second, localisation
 * document, and checks the result. load_item_content_pack passes both embedded documents to
 * build_item_content_pack, which parses and validates the first, appends a template for each
 * usable blueprint record and validates the whole again. The record descriptions tie JSON keys to
 * struct members for from_text. Unreadable JSON comes back as a parse error, a broken rule as an
 * invalid-value error. Blueprint footprints come from a table built at compile time, behind the
 * same index check that blueprint creation uses.
 */
#include "yeln_content/item_content_pack.hpp"

#include <array>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "yeln_content/detail/identifiers.hpp"
#include "yeln_content/embedded.hpp"

namespace yeln_content::item_content_pack {

using namespace engine::json;

// The unnamed pointer argument is not read; its type alone selects the overload. The description
// and its field table are static, so the returned reference stays valid after the call.
const RecordDesc& json_record_desc(const ItemContentUseDefinition*) {
    using T = ItemContentUseDefinition;
    static constexpr FieldDesc fields[] = {
        required<&T::consume_quantity>("consume_quantity"),
        required<&T::effects>("effects"),
        required<&T::evidence_source>("evidence_source"),
        required<&T::confidence>("confidence"),
        defaulted<&T::reconstruction_notes>("reconstruction_notes"),
    };
    static constexpr RecordDesc desc = record("ItemContentUseDefinition", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ItemContentTemplate*) {
    using T = ItemContentTemplate;
    static constexpr FieldDesc fields[] = {
        required<&T::template_id>("template_id"),
        required<&T::display_name>("display_name"),
        required<&T::description>("description"),
        required<&T::icon_path>("icon_path"),
        required<&T::item_kind>("item_kind"),
        required<&T::max_stack>("max_stack"),
        optional<&T::mount_definition_id>("mount_definition_id"),
        optional<&T::cosmetic_definition_id>("cosmetic_definition_id"),
        required<&T::primary_alias>("primary_alias"),
        required<&T::aliases>("aliases"),
        optional_tail<&T::use_definition>("use_definition"),
    };
    static constexpr RecordDesc desc = record("ItemContentTemplate", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ItemContentPack*) {
    using T = ItemContentPack;
    static constexpr FieldDesc fields[] = {
        required<&T::schema_version>("schema_version"),
        required<&T::content_version>("content_version"),
        required<&T::templates>("templates"),
    };
    static constexpr RecordDesc desc = record("ItemContentPack", fields);
    return desc;
}

// This document uses camelCase keys, unlike the snake_case keys of the item pack, so the key
// strings differ from the member names.
const RecordDesc& json_record_desc(const RecoveredItemLocalizationRecord*) {
    using T = RecoveredItemLocalizationRecord;
    static constexpr FieldDesc fields[] = {
        required<&T::source_stem>("sourceStem"),
        optional_tail<&T::display_name>("displayName"),
        optional_tail<&T::description>("description"),
    };
    static constexpr RecordDesc desc = record("RecoveredItemLocalizationRecord", fields);
    return desc;
}

const RecordDesc& json_record_desc(const RecoveredItemLocalizationDocument*) {
    using T = RecoveredItemLocalizationDocument;
    static constexpr FieldDesc fields[] = {
        required<&T::records>("records"),
    };
    static constexpr RecordDesc desc = record("RecoveredItemLocalizationDocument", fields);
    return desc;
}

namespace {

constexpr std::string_view BLUEPRINT_ICON = "ICONS\\EQUIP\\3C3168.DDS";
constexpr std::string_view BLUEPRINT_KIND = "legion_blueprint";
constexpr std::uint32_t BLUEPRINT_STACK = 99;
// The largest signed 32-bit value, used as the upper limit for both stack sizes and consume
// quantities.
constexpr std::uint32_t MAX_COUNT = 2147483647;
// Sets both the size of FOOTPRINTS and the upper limit in legion_blueprint_index. If it is raised
// without new rows, the added indexes are accepted but have a footprint of 0 by 0.
constexpr std::uint16_t MAX_BLUEPRINT_INDEX = 111;

// Footprints by blueprint index (0 and the unused 12 to 14 stay empty).
constexpr auto FOOTPRINTS = [] {
    // One slot more than the highest index, so a blueprint index can be used directly as the array
    // position. The braces zero the entries that no row fills.
    std::array<std::pair<std::uint16_t, std::uint16_t>, MAX_BLUEPRINT_INDEX + 1> t{};
    // Each row holds the index and then the two footprint values. The 108 rows are indexes 1 to
    // 111 less the three unused ones.
    constexpr std::array<std::array<std::uint16_t, 3>, 108> rows = {{
        {1, 8, 8},   {2, 8, 8},   {3, 8, 8},    {4, 8, 8},   {5, 8, 8},   {6, 16, 16},  {7, 8, 8},   {8, 16, 16},
        {9, 16, 16}, {10, 8, 8},  {11, 8, 8},   {15, 4, 2},  {16, 3, 4},  {17, 1, 1},   {18, 3, 1},  {19, 3, 3},
        {20, 3, 4},  {21, 3, 7},  {22, 1, 2},   {23, 2, 2},  {24, 1, 1},  {25, 1, 1},   {26, 1, 1},  {27, 1, 1},
        {28, 9, 4},  {29, 1, 1},  {30, 1, 1},   {31, 1, 1},  {32, 1, 1},  {33, 1, 2},   {34, 3, 3},  {35, 3, 3},
        {36, 2, 3},  {37, 3, 3},  {38, 1, 2},   {39, 1, 1},  {40, 1, 1},  {41, 3, 1},   {42, 2, 2},  {43, 1, 1},
        {44, 1, 4},  {45, 2, 2},  {46, 4, 4},   {47, 4, 4},  {48, 2, 2},  {49, 1, 1},   {50, 1, 4},  {51, 3, 3},
        {52, 1, 5},  {53, 4, 4},  {54, 4, 4},   {55, 4, 4},  {56, 1, 4},  {57, 9, 2},   {58, 9, 1},  {59, 8, 8},
        {60, 1, 6},  {61, 1, 2},  {62, 2, 2},   {63, 4, 4},  {64, 5, 1},  {65, 3, 4},   {66, 2, 3},  {67, 1, 1},
        {68, 1, 1},  {69, 1, 1},  {70, 1, 1},   {71, 4, 4},  {72, 1, 2},  {73, 1, 3},   {74, 2, 2},  {75, 2, 4},
        {76, 2, 4},  {77, 2, 3},  {78, 2, 3},   {79, 2, 2},  {80, 7, 7},  {81, 5, 10},  {82, 4, 8},  {83, 4, 4},
        {84, 3, 3},  {85, 2, 2},  {86, 1, 1},   {87, 1, 1},  {88, 1, 1},  {89, 1, 1},   {90, 4, 4},  {91, 2, 2},
        {92, 2, 2},  {93, 4, 4},  {94, 1, 1},   {95, 1, 1},  {96, 1, 1},  {97, 1, 1},   {98, 1, 1},  {99, 1, 1},
        {100, 1, 1}, {101, 11, 9}, {102, 1, 1}, {103, 1, 1}, {104, 1, 1}, {105, 1, 1},  {106, 10, 10}, {107, 1, 1},
        {108, 1, 1}, {109, 2, 2}, {110, 2, 2},  {111, 2, 2},
    }};
    // Runs during compilation, so a row index beyond the end of the table stops the build instead
    // of writing out of bounds.
    for (const auto& r : rows) t[r[0]] = {r[1], r[2]};
    return t;
}();

ContentError invalid(std::string text) { return ContentError::invalid_value(std::move(text)); }

// Turns each <br> into a newline, so "a<br>b" becomes two lines. The match is exact: other
// spellings such as <BR> stay in the text.
std::string replace_line_breaks(std::string_view text) {
    constexpr std::string_view BREAK = "<br>";
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t hit = text.find(BREAK); hit != std::string_view::npos; hit = text.find(BREAK, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.push_back('\n');
        // Continuing after the marker keeps it out of the next copied piece. The append after the
        // loop then adds the tail, or the whole text if there was no marker.
        pos = hit + BREAK.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Checks one template apart from its template_id, which ItemContentPack::validate checks
// beforehand. The description is not tested, so it may be empty.
std::expected<void, ContentError> validate_template(const ItemContentTemplate& t) {
    using detail::is_blank;
    if (is_blank(t.display_name) || is_blank(t.icon_path) || is_blank(t.item_kind))
        return std::unexpected(invalid(fmt::format("item template {} has incomplete presentation metadata", t.template_id)));
    if (t.max_stack < 1 || t.max_stack > MAX_COUNT)
        return std::unexpected(invalid(fmt::format("item template {} has an invalid stack limit", t.template_id)));
    if (auto r = validate_identifier("primary alias", t.primary_alias); !r) return r;
    // Holds the aliases in ASCII lower case, so "Potion" and "potion" count as duplicates within
    // one template. Aliases are not compared between templates.
    std::unordered_set<std::string> folded;
    folded.reserve(t.aliases.size());
    for (const auto& alias : t.aliases) {
        if (auto r = validate_identifier("alias", alias); !r) return r;
        if (!folded.insert(engine::text::ascii_lower(alias)).second)
            return std::unexpected(invalid(fmt::format("item template {} has a duplicate alias", t.template_id)));
    }
    // Looked up in folded form as well, so the primary alias may differ in ASCII case from its
    // entry in the list. An empty alias list fails here.
    if (!folded.contains(engine::text::ascii_lower(t.primary_alias)))
        return std::unexpected(invalid(fmt::format("item template {} does not include its primary alias", t.template_id)));
    if (const auto& use = t.use_definition) {
        if (use->consume_quantity < 1 || use->consume_quantity > MAX_COUNT)
            return std::unexpected(invalid(fmt::format("item template {} has an invalid consume quantity", t.template_id)));
        // Only the shape is checked: effects must be an array with at least one element, and the
        // elements themselves are not inspected.
        if (!use->effects.is_array() || use->effects.size() == 0)
            return std::unexpected(invalid(fmt::format("item template {} has invalid use effects", t.template_id)));
        const bool known_confidence =
            use->confidence == "verified" || use->confidence == "inferred" || use->confidence == "placeholder";
        if (detail::is_blank(use->evidence_source) || !known_confidence)
            return std::unexpected(invalid(fmt::format("item template {} has invalid use evidence", t.template_id)));
    }
    return {};
}

// Needs a record that has a display_name, as it is dereferenced without a test;
// build_item_content_pack skips records without one. A missing description becomes an empty
// string.
ItemContentTemplate blueprint_template(const RecoveredItemLocalizationRecord& record, std::uint16_t index) {
    ItemContentTemplate t;
    t.template_id = record.source_stem;
    t.display_name = *record.display_name;
    t.description = record.description ? replace_line_breaks(*record.description) : std::string();
    t.icon_path = BLUEPRINT_ICON;
    t.item_kind = BLUEPRINT_KIND;
    t.max_stack = BLUEPRINT_STACK;
    t.primary_alias = engine::text::ascii_lower(record.source_stem);
    // Fn007409 has index 7 and gets the aliases fn007409 and legion_blueprint_007. The primary
    // alias has to be in this list or validate_template rejects the template.
    t.aliases = {t.primary_alias, fmt::format("legion_blueprint_{:03}", index)};
    return t;
}

}  // namespace

// The label only names the offending field in the message; the same rule applies to template ids
// and aliases.
std::expected<void, ContentError> validate_identifier(std::string_view label, std::string_view value) {
    if (detail::is_identifier(value)) return {};
    return std::unexpected(invalid(fmt::format("item content {} is invalid", label)));
}

std::expected<void, ContentError> ItemContentPack::validate() const {
    if (schema_version != 1)
        return std::unexpected(invalid(fmt::format("unsupported item content pack schema {}", schema_version)));
    if (detail::is_blank(content_version)) return std::unexpected(invalid("item content version is empty"));
    // Views into the templates' own strings, which is sound because this const method leaves the
    // vector unchanged while the set exists. Ids are compared exactly, so two that differ only in
    // case are distinct, unlike aliases.
    std::unordered_set<std::string_view> ids;
    ids.reserve(templates.size());
    for (const auto& t : templates) {
        if (auto r = validate_identifier("template", t.template_id); !r) return r;
        if (!ids.insert(t.template_id).second)
            return std::unexpected(invalid(fmt::format("duplicate item template {}", t.template_id)));
        if (auto r = validate_template(t); !r) return r;
    }
    return {};
}

std::expected<ItemContentPack, ContentError> parse_item_content_pack(std::string_view text) {
    auto pack = from_text<ItemContentPack>(text);
    if (!pack) return std::unexpected(ContentError::parse(pack.error().message()));
    // A pack that parses but breaks a rule is not returned, so callers of this function get
    // validated packs only.
    if (auto valid = pack->validate(); !valid) return std::unexpected(std::move(valid.error()));
    return std::move(*pack);
}

std::expected<ItemContentPack, ContentError> build_item_content_pack(std::string_view pack_text,
                                                                     std::string_view localization_text) {
    auto pack = parse_item_content_pack(pack_text);
    if (!pack) return pack;
    const auto localization = from_text<RecoveredItemLocalizationDocument>(localization_text);
    if (!localization) return std::unexpected(ContentError::parse(localization.error().message()));
    for (const auto& record : localization->records) {
        const auto index = legion_blueprint_index(record.source_stem);
        // The localisation document may hold records for other items; those without a valid
        // blueprint stem, or with no display name, are skipped without an error.
        if (!index || !record.display_name) continue;
        pack->templates.push_back(blueprint_template(record, *index));
    }
    // The first validation saw only the pack's own templates. This one also catches a blueprint
    // whose id is already in the pack, a record listed twice, or a blank localised name.
    if (auto valid = pack->validate(); !valid) return std::unexpected(std::move(valid.error()));
    return pack;
}

std::expected<ItemContentPack, ContentError> load_item_content_pack() {
    return build_item_content_pack(embedded::embedded_text(ITEM_PACK_DOCUMENT),
                                   embedded::embedded_text(ITEM_LOCALIZATION_DOCUMENT));
}

// Accepts "Fn", a three-character number and "409", in exactly that case. Fn015409 gives 15, while
// Fn013409 gives nothing because 12 to 14 are unused.
std::optional<std::uint16_t> legion_blueprint_index(std::string_view source_stem) {
    // The length test must come first: substr(5) throws on a text shorter than five characters.
    if (source_stem.size() != 8 || !source_stem.starts_with("Fn") || source_stem.substr(5) != "409") return std::nullopt;
    const auto number = engine::text::parse_int<std::uint16_t>(source_stem.substr(2, 3));
    if (!number || *number < 1 || *number > MAX_BLUEPRINT_INDEX || (*number >= 12 && *number <= 14)) return std::nullopt;
    return *number;
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> legion_blueprint_footprint(std::string_view source_stem) {
    const auto index = legion_blueprint_index(source_stem);
    if (!index) return std::nullopt;
    // The index check has already limited the value to 1 to 111 without the gap, so the access is
    // in range and finds a filled row. Fn016409 gives 3 and 4.
    return FOOTPRINTS[*index];
}

}  // namespace yeln_content::item_content_pack
