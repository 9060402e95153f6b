/*
 * Parses the text of a form file into a tree of objects with properties, commands and nested
 * children. Bytes are first decoded to UTF-8, block comments are removed from the whole text, and
 * the rest is read line by line. A stack of open nodes follows the object and end lines, and other
 * lines go to the innermost open node, where three rules are tried in turn. Values are parsed
 * recursively, with list depth and object depth both limited. Unrecognised body lines are kept as
 * text instead of failing the parse.
 */
#include "yeln_dfm/parser.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "yeln_dfm/text.hpp"

namespace yeln_dfm {
inline namespace parser {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_dfm::parser";

std::string_view trim(std::string_view s) { return text::trim(s); }

// Drops /* … */ comments outside double quotes, line breaks inside included.
std::string strip_block_comments(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    // The quote state carries across line breaks here, unlike in cut_line_comment, which starts
    // afresh on each line. A comment that is never closed drops the rest of the text.
    bool quoted = false;
    bool comment = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (comment) {
            if (c == '*' && i + 1 < t.size() && t[i + 1] == '/') {
                comment = false;
                ++i;
            }
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            comment = true;
            ++i;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// Slashes inside quotes are kept, so a quoted "a//b" survives whole.
std::string_view cut_line_comment(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            return line.substr(0, i);
        }
    }
    return line;
}

std::string_view prepare_line(std::string_view line) {
    line = cut_line_comment(line);
    while (!line.empty() && line.back() == ';') line.remove_suffix(1);
    return trim(line);
}

struct Header {
    std::string name;
    std::string class_name;
};

std::optional<Header> parse_header(std::string_view line) {
    // Seven characters are the word itself plus at least one more, which is then decoded as a full
    // code point so that Unicode spaces count too. A line starting with "objects" is therefore no
    // header.
    if (line.size() < 7 || !engine::text::ascii_iequals(line.substr(0, 6), "object")) return std::nullopt;
    std::size_t pos = 6;
    const auto cp = engine::text::decode_utf8(line, pos);
    if (!cp || !engine::text::is_unicode_whitespace(*cp)) return std::nullopt;
    const std::string_view rest = text::trim_start(line.substr(6));
    // The last colon separates the class, so the name may contain colons: "object A:B:TForm" gives
    // the name A:B and the class TForm.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view name = trim(rest.substr(0, colon));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return Header{std::string(name), std::string(trim(rest.substr(colon + 1)))};
}

// Reads text that is_number accepted. Digit strings too long for a double give
// infinity, too small ones zero, as a decimal reader rounds them.
double read_number(std::string_view s) {
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc{} && ptr == s.data() + s.size()) return value;
    // Reached when from_chars reports a value out of range and leaves the result unset. A nonzero
    // digit before the point means the number was too large, otherwise it was too small; the sign
    // is kept in both cases.
    const bool negative = !s.empty() && s.front() == '-';
    bool nonzero_integer = false;
    for (char c : s) {
        if (c == '.') break;
        if (c >= '1' && c <= '9') nonzero_integer = true;
    }
    const double magnitude = nonzero_integer ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

// The tests run from the most specific form to the least: quoted text, list, boolean, number, and
// finally Raw, which keeps the trimmed text. Quotes are checked first, so "12" in quotes stays a
// string and "true" in quotes is no boolean.
DfmValue parse_value(std::string_view text, std::size_t depth) {
    text = trim(text);
    if (text.empty()) return DfmValue::raw({});
    if (text.size() > 1 && text.front() == '"' && text.back() == '"') {
        const std::string_view inner = text.substr(1, text.size() - 2);
        std::string out;
        out.reserve(inner.size());
        for (std::size_t i = 0; i < inner.size(); ++i) {
            // Only a backslash before a quote is an escape. Other backslashes are copied, so a
            // path such as "UI\A.DDS" keeps its separator.
            if (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '"') {
                out.push_back('"');
                ++i;
            } else {
                out.push_back(inner[i]);
            }
        }
        return DfmValue::string(std::move(out));
    }
    if (text.front() == '(' && text.back() == ')' && text.size() >= 2) {
        // Bounds the recursion: a list nested at the limit is kept whole as Raw text instead of
        // being opened.
        if (depth >= MAX_LIST_DEPTH) return DfmValue::raw(std::string(text));
        const std::string_view inner = trim(text.substr(1, text.size() - 2));
        DfmValue::List items;
        if (!inner.empty()) {
            // Each piece is parsed by the same rules one level deeper: (1, (2, x)) becomes a list
            // of the number 1 and a list holding the number 2 and the Raw text x. Empty
            // parentheses give an empty list.
            for (const auto& piece : split_top_level(inner)) items.push_back(parse_value(piece, depth + 1));
        }
        return DfmValue::list(std::move(items));
    }
    if (engine::text::ascii_iequals(text, "true")) return DfmValue::boolean(true);
    if (engine::text::ascii_iequals(text, "false")) return DfmValue::boolean(false);
    if (is_number(text)) return DfmValue::number(read_number(text));
    return DfmValue::raw(std::string(text));
}

std::vector<DfmValue> parse_arguments(std::string_view text) {
    std::vector<DfmValue> out;
    if (text.empty()) return out;
    for (const auto& piece : split_top_level(text)) out.push_back(parse_value(piece, 0));
    return out;
}

// The first `wanted` at or after `from` outside double quotes and outside
// parentheses; the scan starts outside quotes at depth zero.
std::size_t find_top_level(std::string_view text, char wanted, std::size_t from) {
    bool quoted = false;
    std::size_t depth = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth > 0) --depth;
        } else if (c == wanted && depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Rule "Name { value": true when the line was consumed; `skip_assignment` is set
// when a brace was found but the name is not an identifier.
bool try_brace_property(std::string_view line, MutableNode& node, bool& skip_assignment) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            if (line.substr(i + 1, close - i - 1).find('}') != std::string_view::npos) return false;
            i = close;
        } else if (c == '}') {
            return false;
        } else if (c == '{') {
            const std::string_view name = trim(line.substr(0, i));
            if (!is_valid_identifier(name)) {
                // In "A = {1" the text before the brace is "A =", which is no identifier. Without
                // this flag the assignment rule would then take the line as a property A; with it
                // the line ends in unparsed_lines.
                skip_assignment = true;
                return false;
            }
            node.properties.push_back({std::string(name), parse_value(line.substr(i + 1), 0)});
            return true;
        }
    }
    return false;
}

bool try_assignment(std::string_view line, MutableNode& node) {
    // An equals sign inside parentheses does not count, so "Foo(a=1)" is left for the command
    // rule, which stores the argument a=1 as Raw. Later equals signs stay in the value.
    const std::size_t eq = find_top_level(line, '=', 0);
    if (eq == std::string_view::npos) return false;
    const std::string_view name = trim(line.substr(0, eq));
    if (!is_valid_identifier(name)) return false;
    node.properties.push_back({std::string(name), parse_value(line.substr(eq + 1), 0)});
    return true;
}

// Takes the first parenthesis outside quotes as the start of the arguments and requires the line
// to end with the closing one. "Move(1, 2)" gives the command Move with two numbers, and "Move()"
// gives no arguments.
bool try_command(std::string_view line, MutableNode& node) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '(') {
            if (line.back() != ')') return false;
            const std::string_view name = trim(line.substr(0, i));
            if (!is_valid_identifier(name)) return false;
            // i < size - 1 here: the last character is ')', this one is '('.
            const std::string_view args = trim(line.substr(i + 1, line.size() - 1 - (i + 1)));
            node.commands.push_back({std::string(name), parse_arguments(args)});
            return true;
        }
    }
    return false;
}

// The first rule that accepts the line wins and appends to the node, so their order decides
// ambiguous lines. Repeated names are appended too, not merged, and file order is kept.
void add_body_line(std::string_view line, MutableNode& node) {
    bool skip_assignment = false;
    if (try_brace_property(line, node, skip_assignment)) return;
    if (!skip_assignment && try_assignment(line, node)) return;
    if (try_command(line, node)) return;
    node.unparsed_lines.emplace_back(line);
}

}  // namespace

std::string decode_dfm_text(std::span<const std::uint8_t> bytes) {
    // Valid UTF-8 is accepted first, which also covers plain ASCII. Big5 applies only to bytes
    // that are neither valid UTF-8 nor introduced by a byte-order mark.
    if (text::is_valid_utf8(bytes)) {
        const std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return std::string(text::strip_leading_feff(utf8));
    }
    const std::string decoded = text::decode_by_bom(bytes, engine::unicode::Encoding::Big5);
    // The stripped view points into the local string, so it must be copied into a new string
    // before returning.
    return std::string(text::strip_leading_feff(decoded));
}

std::expected<DfmDocument, DfmError> parse_dfm_document(std::string_view path, std::string_view text) {
    // Covers callers that pass text without going through decode_dfm_text; a leading mark would
    // keep the first line from being recognised as an object header.
    if (text.size() > 2 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::string cleaned = strip_block_comments(text);

    std::vector<MutableNode> open;
    std::optional<MutableNode> root;
    std::size_t skipped_depth = 0;  // open objects beyond MAX_OBJECT_DEPTH
    bool warned_depth = false;

    // The lines are views into the cleaned text, which must outlive the loop. Names and values are
    // copied into the nodes.
    std::string_view rest = cleaned;
    while (true) {
        const std::size_t lf = rest.find('\n');
        std::string_view raw_line = rest.substr(0, lf);
        if (lf != std::string_view::npos && raw_line.ends_with('\r')) raw_line.remove_suffix(1);
        const std::string_view line = prepare_line(raw_line);

        if (!line.empty()) {
            if (auto header = parse_header(line)) {
                if (skipped_depth > 0 || open.size() >= MAX_OBJECT_DEPTH) {
                    // Dropped objects are still counted so that their end lines are paired with
                    // them and do not close a kept ancestor. While the count is above zero, body
                    // lines are ignored as well.
                    ++skipped_depth;
                    if (!warned_depth) {
                        engine::log::warn(LOG_TARGET, "[DFM] {}: objects nested deeper than {} levels were dropped",
                                          path, MAX_OBJECT_DEPTH);
                        warned_depth = true;
                    }
                } else {
                    MutableNode node;
                    node.name = std::move(header->name);
                    node.class_name = std::move(header->class_name);
                    open.push_back(std::move(node));
                }
            } else if (engine::text::ascii_iequals(line, "end")) {
                if (skipped_depth > 0) {
                    // Ends are charged to dropped objects first, since those are the innermost
                    // ones. An end with nothing open is ignored.
                    --skipped_depth;
                } else if (!open.empty()) {
                    MutableNode done = std::move(open.back());
                    open.pop_back();
                    if (open.empty()) {
                        // An object closed with no parent becomes the root; a later top-level
                        // object replaces it.
                        root = std::move(done);
                    } else {
                        // A child joins its parent only when its end is read, so children are
                        // stored in the order in which they were closed.
                        open.back().children.push_back(std::move(done));
                    }
                }
            } else if (skipped_depth == 0 && !open.empty()) {
                add_body_line(line, open.back());
            }
        }

        // The test comes after the line is handled, so a last line without a line break is still
        // parsed.
        if (lf == std::string_view::npos) break;
        rest.remove_prefix(lf + 1);
    }

    if (!root) {
        // Fails only if no object was ever opened. A root object that merely lacks its final end
        // is still accepted, with what was read so far.
        if (open.empty()) {
            return std::unexpected(DfmError(DfmError::Kind::NoRootObject, "Failed to parse DFM document " +
                                                                              std::string(path) + ": no root object found."));
        }
        root = std::move(open.back());
    }
    return DfmDocument{std::string(path), freeze_node(std::move(*root))};
}

DfmValue parse_dfm_value(std::string_view text) { return parse_value(text, 0); }

// Empty pieces in the middle are kept while an empty last one is dropped: "1,,2" gives three
// pieces, "1," gives one. Commas in quotes or nested parentheses do not split, so "a,(b,c)" gives
// a and (b,c).
std::vector<std::string> split_top_level(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Each cut leaves the scan outside quotes at depth zero, so it restarts there.
    for (std::size_t comma = find_top_level(text, ',', 0); comma != std::string_view::npos;
         comma = find_top_level(text, ',', start)) {
        out.emplace_back(trim(text.substr(start, comma - start)));
        start = comma + 1;
    }
    const std::string_view last = trim(text.substr(start));
    if (!last.empty()) out.emplace_back(last);
    return out;
}

// ASCII letters, digits and underscores only, not starting with a digit. This is what rejects text
// with inner spaces as a property or command name.
bool is_valid_identifier(std::string_view text) {
    if (text.empty()) return false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!letter(text.front())) return false;
    for (char c : text) {
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

// Accepts an optional minus, digits and at most one point, with a digit required somewhere: "-.5"
// and "5." pass, while "-", ".", "+3" and "1e5" do not and stay Raw in parse_value.
bool is_number(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    bool digit = false;
    bool point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

}  // namespace parser
}  // namespace yeln_dfm
