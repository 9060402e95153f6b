/*
 * Extracts a table of numeric ids and 32-bit masks from a script without running it. The loader
 * decodes the first of two catalog files that can be read; the parser then finds one function by
 * name, cuts out its braced body and scans that for entries. Nothing here reports an error: a
 * missing file, function or body gives an empty table, and a malformed entry is skipped.
 */
#include "yeln_dfm_client/status_data.hpp"

#include <charconv>
#include <optional>

#include "engine/core/text.hpp"
#include "yeln_dfm_client/skill_data.hpp"

namespace yeln_dfm_client::status_data {

namespace {

constexpr std::string_view FUNCTION_HEAD = "\tfunction GetStatusProhibit";
constexpr std::string_view ENTRY = "SQStatusInfo";

// Optional "+", hexadecimal digits, fitting 32 bits.
std::optional<std::uint32_t> parse_hex_u32(std::string_view text) {
    // std::from_chars does not accept a leading plus sign, so it is removed here.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // All of the text must be used up, so "1G" is refused, and a value above 32 bits fails through
    // ec.
    if (ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Where the function's name ends a match: at the end of the text or before
// white space or "(".
bool name_ends_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return true;
    if (text[pos] == '(') return true;
    std::size_t next = pos;
    const auto cp = engine::text::decode_utf8(text, next);
    return cp && engine::text::is_unicode_whitespace(*cp);
}

// The body from its first "{" to its closing "}", both included.
std::optional<std::string_view> function_body(std::string_view text, std::size_t from) {
    long long depth = 0;
    std::size_t open = std::string_view::npos;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '{') {
            if (open == std::string_view::npos) open = i;
            ++depth;
        } else if (text[i] == '}') {
            // Only the brace that closes the outermost level ends the body: in "{a{b}c}" the depth
            // runs 1, 2, 1 and the last brace is the match. Text that ends first gives no body.
            if (open != std::string_view::npos && depth == 1) return text.substr(open, i - open + 1);
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace

StatusProhibitRules load_status_prohibit_rules(const yeln_dfm::DfmFileSource& catalog) {
    // The order is the priority. A file that exists but cannot be read falls through to the next
    // path, while one that is read settles the result even if it yields no rules.
    for (const std::string_view path : {"CONFIGUPDATE\\STATUSSHOW.NUT", "CONFIG\\STATUSSHOW.NUT"}) {
        if (!catalog.has_file_by_path(path)) continue;
        if (const auto bytes = catalog.read_file_by_path(path)) {
            return parse_status_prohibit_rules(skill_data::decode_config_text(*bytes));
        }
    }
    return {};
}

StatusProhibitRules parse_status_prohibit_rules(std::string_view text) {
    StatusProhibitRules rules;
    std::size_t head = 0;
    while (true) {
        head = text.find(FUNCTION_HEAD, head);
        if (head == std::string_view::npos) return rules;
        // A longer name that merely begins with the same words is passed over, and the search goes
        // on behind it.
        if (name_ends_at(text, head + FUNCTION_HEAD.size())) break;
        head += FUNCTION_HEAD.size();
    }
    const auto body = function_body(text, head);
    if (!body) return rules;
    std::size_t pos = 0;
    while ((pos = body->find(ENTRY, pos)) != std::string_view::npos) {
        pos += ENTRY.size();
        const auto open = body->find('(', pos);
        // Without a bracket pair ahead no later entry can be complete either, so the scan stops.
        // Faults inside a pair only skip that entry.
        if (open == std::string_view::npos) break;
        const auto close = body->find(')', open + 1);
        if (close == std::string_view::npos) break;
        const std::string_view args = body->substr(open + 1, close - open - 1);
        const auto comma = args.find(',');
        if (comma == std::string_view::npos) continue;
        // The mask is the second argument, and further ones are ignored. "SQStatusInfo(12, 0x1F,
        // 3)" gives id 12 and mask text "0x1F", which is stored as 31.
        std::string_view mask_text = args.substr(comma + 1);
        mask_text = engine::text::trim(mask_text.substr(0, mask_text.find(',')));
        const auto id =
            engine::text::parse_int_exact<std::uint32_t>(engine::text::trim(args.substr(0, comma)));
        if (!id) continue;
        while (mask_text.starts_with("0x")) mask_text.remove_prefix(2);
        // The "0x" has to be gone by now: in base 16 std::from_chars would stop at the x, and the
        // full-length check would refuse the mask.
        const auto mask = parse_hex_u32(mask_text);
        if (!mask) continue;
        // A repeated id keeps the mask of its last valid entry.
        rules.insert_or_assign(*id, *mask);
    }
    return rules;
}

}  // namespace yeln_dfm_client::status_data
