#pragma once
// The item content pack: hand-written item templates from the embedded pack
// document, plus one derived template for every legion building blueprint of
// the embedded item localization document, validated as a whole.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_content/error.hpp"
#include "yeln_content/json_value.hpp"

namespace yeln_content::item_content_pack {

struct ItemContentUseDefinition {
    std::uint32_t consume_quantity = 0;
    JsonValue effects;  // stored as read, not interpreted here
    std::string evidence_source;
    std::string confidence;
    std::string reconstruction_notes;
};
const engine::json::RecordDesc& json_record_desc(const ItemContentUseDefinition*);

struct ItemContentTemplate {
    std::string template_id;
    std::string display_name;
    std::string description;
    std::string icon_path;  // game path of a DDS icon
    std::string item_kind;
    std::uint32_t max_stack = 0;
    std::optional<std::string> mount_definition_id;
    std::optional<std::string> cosmetic_definition_id;
    std::string primary_alias;
    std::vector<std::string> aliases;
    std::optional<ItemContentUseDefinition> use_definition;
};
const engine::json::RecordDesc& json_record_desc(const ItemContentTemplate*);

struct ItemContentPack {
    std::uint32_t schema_version = 0;
    std::string content_version;
    std::vector<ItemContentTemplate> templates;  // document templates, then derived blueprints

    std::expected<void, ContentError> validate() const;
};
const engine::json::RecordDesc& json_record_desc(const ItemContentPack*);

struct RecoveredItemLocalizationRecord {
    std::string source_stem;
    std::optional<std::string> display_name;
    std::optional<std::string> description;
};
const engine::json::RecordDesc& json_record_desc(const RecoveredItemLocalizationRecord*);

struct RecoveredItemLocalizationDocument {
    std::vector<RecoveredItemLocalizationRecord> records;
};
const engine::json::RecordDesc& json_record_desc(const RecoveredItemLocalizationDocument*);

inline constexpr std::string_view ITEM_PACK_DOCUMENT = "item_content_pack.json";
inline constexpr std::string_view ITEM_LOCALIZATION_DOCUMENT = "item_localization.json";

// Builds the catalogue from the two embedded documents; any failure fails the whole load.
std::expected<ItemContentPack, ContentError> load_item_content_pack();
// The same from given document texts.
std::expected<ItemContentPack, ContentError> build_item_content_pack(std::string_view pack_text,
                                                                     std::string_view localization_text);
// Reads and validates one pack document.
std::expected<ItemContentPack, ContentError> parse_item_content_pack(std::string_view text);
// Non-blank, at most 120 bytes, no white space; else "item content {label} is invalid".
std::expected<void, ContentError> validate_identifier(std::string_view label, std::string_view value);

// "Fn" + three digits + "409" with an index 1 to 111 other than 12 to 14.
std::optional<std::uint16_t> legion_blueprint_index(std::string_view source_stem);
std::optional<std::pair<std::uint16_t, std::uint16_t>> legion_blueprint_footprint(std::string_view source_stem);

}  // namespace yeln_content::item_content_pack
