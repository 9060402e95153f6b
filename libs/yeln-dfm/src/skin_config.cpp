/*
 * Reads a skin script and maps each texture key to its list of nine rectangles. The text is first
 * stripped of comments; then the image table's body is cut out, while rectangle lists and aliases
 * are gathered from the whole script, so their position relative to the table does not matter.
 * Each "key = value" pair in the table is resolved to a list, through aliases if need be, and
 * stored under a normalized key. Most steps work on views into the cleaned text, which must stay
 * alive until the map is built.
 */
#include "yeln_dfm/skin_config.hpp"

#include <re2/re2.h>

#include <map>
#include <set>

#include "engine/core/text.hpp"
#include "yeln_dfm/text.hpp"
#include "engine/unicode/unicode.hpp"
#include "yeln_dfm/parser.hpp"

namespace yeln_dfm {
inline namespace skin_config {

namespace {

// Unicode word and white-space classes (RE2's \w and \s are ASCII only).
#define YELN_W "[\\p{L}\\p{M}\\p{Nd}\\p{Nl}\\p{Pc}\\x{200C}\\x{200D}]"
#define YELN_S "[\\t\\n\\x{0B}\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}]"

// (?s) lets the body span lines, and the lazy group ends at the first ']' that is followed by ';',
// so inner brackets do not cut the list short.
constexpr const char* RECT_LIST_PATTERN =
    "(?s)local" YELN_S "+(" YELN_W "+)" YELN_S "*=" YELN_S "*\\[(.*?)\\]" YELN_S "*;";
constexpr const char* ALIAS_PATTERN = "local" YELN_S "+(" YELN_W "+)" YELN_S "*=" YELN_S "*(" YELN_W "+)" YELN_S "*;";
// Needs neither "local" nor a separator, so pairs are found however the table is laid out.
constexpr const char* TABLE_LINE_PATTERN = "(" YELN_W "+)" YELN_S "*=" YELN_S "*(" YELN_W "+)";

#undef YELN_W
#undef YELN_S

using RectLists = std::map<std::string, std::vector<DfmSkinRect>, std::less<>>;
using Aliases = std::map<std::string, std::string, std::less<>>;

std::string strip_comments(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    bool in_string = false;
    bool in_comment = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        const char next = i + 1 < t.size() ? t[i + 1] : '\0';
        if (in_comment) {
            if (c == '*' && next == '/') {
                in_comment = false;
                ++i;
            }
            continue;
        }
        if (c == '"') {
            in_string = !in_string;
        } else if (!in_string && c == '/' && next == '*') {
            in_comment = true;
            ++i;
            continue;
        } else if (!in_string && c == '/' && next == '/') {
            const std::size_t lf = t.find('\n', i);
            if (lf == std::string_view::npos) break;
            i = lf - 1;  // the line feed itself is copied next
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// Accepts exactly four integers: "1, 2, 3, 4" gives a rectangle, while three or five values give
// nullopt.
std::optional<DfmSkinRect> parse_rect_arguments(std::string_view args) {
    std::int32_t v[4] = {};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = args.find(',', start);
        // After the last comma, comma is npos and the length is huge; substr cuts it to what
        // remains.
        const std::string_view piece = text::trim(args.substr(start, comma - start));
        // Checked before the write, so a fifth value never reaches v[4].
        if (count == 4) return std::nullopt;
        const auto n = engine::text::parse_int<std::int32_t>(piece);
        if (!n) return std::nullopt;
        v[count++] = *n;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (count != 4) return std::nullopt;
    return DfmSkinRect{v[0], v[1], v[2], v[3]};
}

std::vector<DfmSkinRect> scan_rects(std::string_view body) {
    std::vector<DfmSkinRect> rects;
    std::size_t pos = 0;
    while (pos < body.size()) {
        const std::size_t at = body.find("SQRECT", pos);
        if (at == std::string_view::npos) break;
        const std::size_t open = body.find('(', at);
        const std::size_t close = open == std::string_view::npos ? open : body.find(')', open);
        if (close == std::string_view::npos) {
            // Moves past the 6 letters of "SQRECT" so that the loop advances when no parentheses
            // follow.
            pos = at + 6;
            continue;
        }
        // Malformed arguments drop this rectangle only; the scan resumes after its ')'.
        if (auto r = parse_rect_arguments(body.substr(open + 1, close - open - 1))) rects.push_back(*r);
        pos = close + 1;
    }
    return rects;
}

RectLists read_rect_lists(std::string_view text) {
    static const RE2 pattern(RECT_LIST_PATTERN);
    RectLists lists;
    re2::StringPiece input(text.data(), text.size());
    std::string name;
    re2::StringPiece body_piece;
    while (RE2::FindAndConsume(&input, pattern, &name, &body_piece)) {
        // A doubled bracket leaves extras in the capture: "[[SQRECT(1,2,3,4)]];" is captured as
        // "[SQRECT(1,2,3,4)]", and the loops below trim both ends.
        std::string_view body(body_piece.data(), body_piece.size());
        while (body.starts_with('[')) body.remove_prefix(1);
        while (body.ends_with(';')) body.remove_suffix(1);
        while (body.ends_with(']')) body.remove_suffix(1);
        if (body.empty()) continue;
        auto rects = scan_rects(body);
        // A name without valid rectangles is not stored, so resolve can still look for it among
        // the aliases. A later list of the same name replaces the earlier one.
        if (!rects.empty()) lists[name] = std::move(rects);
    }
    return lists;
}

Aliases read_aliases(std::string_view text) {
    static const RE2 pattern(ALIAS_PATTERN);
    Aliases aliases;
    re2::StringPiece input(text.data(), text.size());
    std::string name;
    std::string target;
    while (RE2::FindAndConsume(&input, pattern, &name, &target)) aliases[name] = target;
    return aliases;
}

// The text between the table's opening brace and its matching close.
std::optional<std::string_view> table_body(std::string_view text) {
    const std::size_t at = text.find("local ImageRectTable");
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t open = text.find('{', at);
    if (open == std::string_view::npos || open + 1 >= text.size()) return std::nullopt;
    // Counts the opening brace already passed. In "{a {b} c}" the inner pair raises the level to 2
    // and back to 1, so the last '}' ends the body; unbalanced braces give nullopt.
    std::size_t level = 1;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '{') {
            ++level;
        } else if (text[i] == '}') {
            if (level == 1) return text.substr(open + 1, i - open - 1);
            --level;
        }
    }
    return std::nullopt;
}

// Follows aliases until a list turns up; a name that is both list and alias counts as a list. The
// result points into lists, which must outlive it.
const std::vector<DfmSkinRect>* resolve(const std::string& name, const RectLists& lists, const Aliases& aliases) {
    if (auto it = lists.find(name); it != lists.end()) return &it->second;
    std::set<std::string_view> visited;
    std::string_view current = name;
    // insert fails on a name seen before, so "A = B; B = A;" ends after two steps instead of
    // looping forever.
    while (visited.insert(current).second) {
        if (auto it = lists.find(current); it != lists.end()) return &it->second;
        auto alias = aliases.find(current);
        if (alias == aliases.end()) return nullptr;
        current = alias->second;
    }
    return nullptr;  // a cycle
}

}  // namespace

std::optional<std::string_view> strip_suffix_ignore_case(std::string_view text, std::string_view suffix) {
    // Must come first, or the size subtraction below would wrap.
    if (suffix.size() > text.size()) return std::nullopt;
    if (!engine::text::ascii_iequals(text.substr(text.size() - suffix.size()), suffix)) return std::nullopt;
    return text.substr(0, text.size() - suffix.size());
}

// Keeps the last path component, without ".dds" and in upper case: "Interface/Skin/Btn.dds"
// becomes "BTN". Lookups in the map need keys in this form.
std::string normalize_skin_config_key(std::string_view path_or_key) {
    std::string slashed(path_or_key);
    for (char& c : slashed) {
        if (c == '/') c = '\\';
    }
    std::string_view name = slashed;
    if (const std::size_t cut = name.rfind('\\'); cut != std::string_view::npos) name = name.substr(cut + 1);
    if (auto stem = strip_suffix_ignore_case(name, ".dds")) name = *stem;
    return engine::unicode::to_upper(name);
}

DfmSkinSetMap parse_skin_config_text(std::string_view text) {
    const std::string cleaned = strip_comments(text);
    DfmSkinSetMap map;
    const auto body = table_body(cleaned);
    if (!body) return map;
    const RectLists lists = read_rect_lists(cleaned);
    const Aliases aliases = read_aliases(cleaned);

    // Compiled on the first call and reused by later ones.
    static const RE2 line_pattern(TABLE_LINE_PATTERN);
    re2::StringPiece input(body->data(), body->size());
    std::string key;
    std::string value;
    while (RE2::FindAndConsume(&input, line_pattern, &key, &value)) {
        const auto* rects = resolve(value, lists, aliases);
        // Unresolved values and lists of any other length are skipped. Keys that normalize alike
        // share one slot, and the last one wins.
        if (rects != nullptr && rects->size() == 9) map[normalize_skin_config_key(key)] = *rects;
    }
    return map;
}

DfmSkinSetMap load_skin_config(const DfmFileSource& source) {
    const auto bytes = source.read_file_by_path(SKIN_CONFIG_PATH);
    // A missing file gives the same empty map as a script without a table.
    if (!bytes) return {};
    return parse_skin_config_text(decode_dfm_text(*bytes));
}

}  // namespace skin_config
}  // namespace yeln_dfm
