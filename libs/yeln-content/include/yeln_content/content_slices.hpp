#pragma once
// The content slice manifest: for each slice of game content, how far it is
// built, where its data comes from and who owns, stores, replicates and
// authorizes it. A declaration read and validated, nothing more.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_content/error.hpp"

namespace yeln_content::content_slices {

struct ContentSliceContract {
    std::string slice_id;
    std::string domain;
    std::string implementation_status;  // "foundation", "evidence_only" or "active_runtime"
    std::vector<std::string> evidence_sources;
    std::string confidence;  // "verified", "recovered", "inferred" or "placeholder"
    std::string authoritative_owner;
    std::string persistence_boundary;
    std::string replication_boundary;
    std::string authorization_boundary;
    std::vector<std::string> test_evidence;
};
const engine::json::RecordDesc& json_record_desc(const ContentSliceContract*);

struct ContentSliceManifest {
    std::uint32_t schema_version = 0;
    std::string manifest_version;
    std::vector<ContentSliceContract> slices;

    std::expected<void, ContentError> validate() const;
};
const engine::json::RecordDesc& json_record_desc(const ContentSliceManifest*);

inline constexpr std::string_view CONTENT_SLICE_MANIFEST_DOCUMENT = "content_slices.json";

std::expected<ContentSliceManifest, ContentError> load_content_slice_manifest();
std::expected<ContentSliceManifest, ContentError> parse_content_slice_manifest(std::string_view text);
// Blank: "content slice {label} is empty"; over 120 bytes or holding white space: "… is invalid".
std::expected<void, ContentError> require_identifier(std::string_view label, std::string_view value);

}  // namespace yeln_content::content_slices
