/*
 * Fills gaps in a loaded bundle from a JSON table of the form section, index, text. The embedded
 * table is parsed and its whole shape checked before the first write, and existing texts are never
 * replaced, so this step belongs after the language files are merged.
 */
#include "yeln_dfm/universal_localization.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "engine/unicode/unicode.hpp"
#include "yeln_dfm/embedded.hpp"

namespace yeln_dfm {
inline namespace universal_localization {

namespace {

// An index is '+'? digits, at most 4294967295.
std::optional<std::uint32_t> read_index(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return engine::text::parse_int<std::uint32_t>(text);
}

// Checks the whole document before anything is applied, so a bad table leaves
// the bundle untouched.
std::optional<std::string> shape_error(const boost::json::value& doc) {
    if (!doc.is_object()) return std::string("the document is not an object");
    for (const auto& section : doc.get_object()) {
        if (!section.value().is_object()) {
            return fmt::format("section \"{}\" is not an object", std::string_view(section.key()));
        }
        for (const auto& entry : section.value().get_object()) {
            if (!entry.value().is_string()) {
                return fmt::format("text \"{}\" of section \"{}\" is not a string", std::string_view(entry.key()),
                                   std::string_view(section.key()));
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> apply_universal_localization_text(DfmResourceBundle& bundle, std::string_view table_json) {
    boost::system::error_code ec;
    // With an error code passed in, malformed JSON is reported through ec instead of an exception.
    const boost::json::value doc = boost::json::parse(boost::json::string_view(table_json.data(), table_json.size()), ec);
    std::optional<std::string> error;
    if (ec) error = ec.message();
    else error = shape_error(doc);
    if (error) {
        engine::log::eprintln(fmt::format("[DFM] Failed to parse universal localization: {}", *error));
        return std::nullopt;
    }

    std::size_t applied = 0;
    // shape_error has already established the types that get_object and get_string rely on here.
    for (const auto& section : doc.get_object()) {
        auto& target = bundle.sections[engine::unicode::to_upper(std::string_view(section.key()))];
        for (const auto& entry : section.value().get_object()) {
            const auto index = read_index(std::string_view(entry.key()));
            // A key that is not an index, such as "index5" or "-1", is skipped without rejecting
            // the table.
            if (!index) continue;
            // try_emplace reports whether it inserted, so applied leaves out indexes that already
            // had a text.
            if (target.try_emplace(*index, std::string_view(entry.value().get_string())).second) ++applied;
        }
    }
    engine::log::eprintln(fmt::format("[DFM] Universal localization: applied {} fallback entries", applied));
    return applied;
}

void apply_universal_localization(DfmResourceBundle& bundle) {
    const auto table = embedded::embedded_file(embedded::UNIVERSAL_LOCALIZATION_FILE);
    // Without an embedded table, "{}" takes the normal path and applies 0 entries, with no parse
    // error logged.
    const std::string_view text =
        table ? std::string_view(reinterpret_cast<const char*>(table->data()), table->size()) : std::string_view("{}");
    apply_universal_localization_text(bundle, text);
}

}  // namespace universal_localization
}  // namespace yeln_dfm
