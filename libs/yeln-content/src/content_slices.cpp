/*
 * Reads the content slice manifest from JSON text and accepts it only if its entries obey a fixed
 * set of rules. The record descriptions tie JSON keys to struct members for the parser, and
 * validate then checks what those types cannot express, such as permitted words, blank text and
 * repeated ids. Loading feeds the embedded document through the same parse and validate path as
 * text from a caller, so a manifest returned by either function has passed both steps. Checking
 * stops at the first failure.
 */
#include "yeln_content/content_slices.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "yeln_content/detail/identifiers.hpp"
#include "yeln_content/embedded.hpp"

namespace yeln_content::content_slices {

using namespace engine::json;

// The unnamed pointer is never read; its type alone selects the overload. A new member needs an
// entry here to be read from JSON, and a rule in validate if its content matters.
const RecordDesc& json_record_desc(const ContentSliceContract*) {
    using T = ContentSliceContract;
    static constexpr FieldDesc fields[] = {
        required<&T::slice_id>("slice_id"),
        required<&T::domain>("domain"),
        required<&T::implementation_status>("implementation_status"),
        required<&T::evidence_sources>("evidence_sources"),
        required<&T::confidence>("confidence"),
        required<&T::authoritative_owner>("authoritative_owner"),
        required<&T::persistence_boundary>("persistence_boundary"),
        required<&T::replication_boundary>("replication_boundary"),
        required<&T::authorization_boundary>("authorization_boundary"),
        required<&T::test_evidence>("test_evidence"),
    };
    // Static, because the function returns a reference that must outlive the call.
    static constexpr RecordDesc desc = record("ContentSliceContract", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ContentSliceManifest*) {
    using T = ContentSliceManifest;
    static constexpr FieldDesc fields[] = {
        required<&T::schema_version>("schema_version"),
        required<&T::manifest_version>("manifest_version"),
        required<&T::slices>("slices"),
    };
    static constexpr RecordDesc desc = record("ContentSliceManifest", fields);
    return desc;
}

namespace {

ContentError invalid(std::string text) { return ContentError::invalid_value(std::move(text)); }

// Compares whole words exactly, so a different case or a stray space does not match.
bool is_one_of(std::string_view value, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), value) != words.end();
}

// The list itself must have at least one entry, and a single blank entry spoils it.
bool valid_entries(const std::vector<std::string>& entries) {
    return !entries.empty() && std::none_of(entries.begin(), entries.end(), [](const std::string& e) {
        return detail::is_blank(e);
    });
}

}  // namespace

// The blank test comes first so that empty or all-blank text is reported as "is empty"; a value
// such as "a b" then fails as "is invalid". The length limit counts bytes, not characters.
std::expected<void, ContentError> require_identifier(std::string_view label, std::string_view value) {
    if (detail::is_blank(value)) return std::unexpected(invalid(fmt::format("content slice {} is empty", label)));
    if (value.size() > detail::MAX_IDENTIFIER_BYTES || detail::contains_whitespace(value))
        return std::unexpected(invalid(fmt::format("content slice {} is invalid", label)));
    return {};
}

// Returns the error of the first broken rule, going through the slices in manifest order, so later
// problems show only once earlier ones are cured.
std::expected<void, ContentError> ContentSliceManifest::validate() const {
    if (schema_version != 1)
        return std::unexpected(invalid(fmt::format("unsupported content slice manifest schema {}", schema_version)));
    if (detail::is_blank(manifest_version)) return std::unexpected(invalid("content slice manifest version is empty"));
    if (slices.empty()) return std::unexpected(invalid("content slice manifest has no slices"));
    // The views point into the slices' own strings, which stay unchanged during this const call,
    // so no id is copied.
    std::unordered_set<std::string_view> ids;
    ids.reserve(slices.size());
    for (const auto& s : slices) {
        if (auto r = require_identifier("slice id", s.slice_id); !r) return r;
        if (auto r = require_identifier("domain", s.domain); !r) return r;
        // insert reports false when the id is already present. Ids compare byte for byte, so two
        // that differ only in case count as distinct. Domains may repeat.
        if (!ids.insert(s.slice_id).second)
            return std::unexpected(invalid(fmt::format("duplicate content slice {}", s.slice_id)));
        // A new status word must be added here before a manifest can use it; the confidence words
        // below work the same way.
        if (!is_one_of(s.implementation_status, {"foundation", "evidence_only", "active_runtime"}))
            return std::unexpected(
                invalid(fmt::format("content slice {} has an invalid implementation status", s.slice_id)));
        if (!is_one_of(s.confidence, {"verified", "inferred", "recovered", "placeholder"}))
            return std::unexpected(invalid(fmt::format("content slice {} has invalid confidence", s.slice_id)));
        if (!valid_entries(s.evidence_sources))
            return std::unexpected(invalid(fmt::format("content slice {} has invalid evidence sources", s.slice_id)));
        if (detail::is_blank(s.authoritative_owner))
            return std::unexpected(invalid("content slice authoritative owner is empty"));
        if (detail::is_blank(s.persistence_boundary))
            return std::unexpected(invalid("content slice persistence boundary is empty"));
        if (detail::is_blank(s.replication_boundary))
            return std::unexpected(invalid("content slice replication boundary is empty"));
        if (detail::is_blank(s.authorization_boundary))
            return std::unexpected(invalid("content slice authorization boundary is empty"));
        if (!valid_entries(s.test_evidence))
            return std::unexpected(invalid(fmt::format("content slice {} has invalid test evidence", s.slice_id)));
    }
    return {};
}

// Syntax and mapping failures are turned into parse errors, while errors from validate pass
// through unchanged, so a caller can tell malformed text from broken rules.
std::expected<ContentSliceManifest, ContentError> parse_content_slice_manifest(std::string_view text) {
    auto manifest = from_text<ContentSliceManifest>(text);
    if (!manifest) return std::unexpected(ContentError::parse(manifest.error().message()));
    if (auto valid = manifest->validate(); !valid) return std::unexpected(std::move(valid.error()));
    return std::move(*manifest);
}

// A document absent from the embedded files arrives here as empty text and goes to the parser like
// any other input.
std::expected<ContentSliceManifest, ContentError> load_content_slice_manifest() {
    return parse_content_slice_manifest(embedded::embedded_text(CONTENT_SLICE_MANIFEST_DOCUMENT));
}

}  // namespace yeln_content::content_slices
