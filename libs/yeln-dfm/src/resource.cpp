/*
 * Builds a lookup of localized texts, keyed by upper-cased section name and numeric index, from
 * language files in several encodings. For each language in fallback order, load reads the
 * candidate files, decode_language_file turns their bytes into UTF-8, parse_language_xml splits
 * them into sections, and merge adds just the entries still unset. Order therefore sets priority:
 * earlier languages win, and the universal table fills what is left. The parser is a tolerant tag
 * scanner, written once as a template over two finders, one indexed and one plain.
 */
#include "yeln_dfm/resource.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/text.hpp"
#include "engine/unicode/unicode.hpp"
#include "yeln_dfm/embedded.hpp"
#include "yeln_dfm/text.hpp"
#include "yeln_dfm/universal_localization.hpp"

namespace yeln_dfm {
inline namespace resource {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Closing tags longer than this are never matched; no language file has such
// names, and the bound keeps hostile input from costing quadratic time.
constexpr std::size_t MAX_INDEXED_TAG = 256;

// Judges a trial decoding by its markup. UTF-16LE text made of ASCII is valid UTF-8 too, but its
// NUL bytes split "<message", so the UTF-8 reading is turned down.
bool looks_like_language_file(std::string_view text) {
    return text.find("<message") != npos || text.find("<?xml") != npos;
}

// extract_xml_section over one text, with the searches cached so that a walk
// over hostile input stays near linear: the nearest '<' and '>' are remembered,
// and every closing tag is found through an index built once.
class ElementFinder {
public:
    // Stores closing-tag offsets by name in ascending order, which the binary search in next
    // needs. One '>' can serve several openings: in "</</a>" offset 0 gets the name "</a" and
    // offset 2 the name "a".
    explicit ElementFinder(std::string_view text) : text_(text) {
        std::size_t gt = npos;
        for (std::size_t i = text.find("</"); i != npos; i = text.find("</", i + 1)) {
            if (gt == npos || gt < i + 2) {
                gt = text.find('>', i + 2);
                if (gt == npos) break;
            }
            const std::size_t len = gt - (i + 2);
            if (len <= MAX_INDEXED_TAG) closings_[text.substr(i + 2, len)].push_back(i);
        }
    }

    // Same answer as extract_xml_section(text.substr(0, end), start).
    std::optional<XmlElement> next(std::size_t start, std::size_t end) {
        const std::size_t lt = find_cached(start, '<', lt_from_, lt_at_);
        const std::size_t gt = find_cached(start, '>', gt_from_, gt_at_);
        // Both searches begin at `start`, so a '>' ahead of the '<' fails the attempt, as does the
        // empty tag "<>".
        if (lt == npos || gt == npos || lt >= end || gt >= end || gt <= lt + 1) return std::nullopt;
        const std::string_view tag = text_.substr(lt + 1, gt - lt - 1);
        // These tags come back as an element without tag or content, so the caller steps past the
        // '>' instead of seeing a failure.
        if (tag.front() == '/' || tag.front() == '?' || tag.front() == '!') return XmlElement{{}, {}, gt + 1};
        auto it = closings_.find(tag);
        if (it == closings_.end()) return std::nullopt;
        const auto& positions = it->second;
        auto pos = std::lower_bound(positions.begin(), positions.end(), gt + 1);
        if (pos == positions.end()) return std::nullopt;
        // The 3 covers "</" and ">". In "<1>Hi</1>" the closing tag is at 5, the content is the 2
        // characters from offset 3, and close_end is 5 + 1 + 3 = 9.
        const std::size_t close_end = *pos + tag.size() + 3;
        if (close_end > end) return std::nullopt;
        return XmlElement{tag, text_.substr(gt + 1, *pos - gt - 1), close_end};
    }

    // Where to look next after a failed attempt at `start`: every position up
    // to the nearer of the two delimiters gives the same failure.
    std::size_t skip_after_failure(std::size_t start) {
        const std::size_t lt = find_cached(start, '<', lt_from_, lt_at_);
        const std::size_t gt = find_cached(start, '>', gt_from_, gt_at_);
        // npos is the largest size_t, so min picks whichever delimiter exists; if both are
        // missing, the npos result ends the loop in read_entries.
        const std::size_t nearer = std::min(lt, gt);
        return nearer == npos ? npos : nearer + 1;
    }

private:
    // A cached hit holds for a start between `from` and `at`, because no c lies in between; a
    // cached miss holds for any start from `from` on. Other starts need a new search.
    std::size_t find_cached(std::size_t start, char c, std::size_t& from, std::size_t& at) {
        if (from != npos && start >= from && (at == npos || start <= at)) return at;
        from = start;
        at = text_.find(c, start);
        return at;
    }

    // The map's keys and the returned elements are views into this text, so its buffer must
    // outlive them.
    std::string_view text_;
    std::unordered_map<std::string_view, std::vector<std::size_t>> closings_;
    std::size_t lt_from_ = npos, lt_at_ = npos;
    std::size_t gt_from_ = npos, gt_at_ = npos;
};

// Takes "12" and "Index12" alike. Only digits and one leading '+' get as far as parse_int, so "1a"
// or a bare "index" is not an entry.
std::optional<std::uint32_t> read_index(std::string_view tag) {
    std::string lower = engine::text::ascii_lower(tag);
    std::string_view digits = lower;
    if (digits.starts_with("index")) digits.remove_prefix(5);
    if (digits.empty()) return std::nullopt;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const char c = digits[i];
        if (!((c >= '0' && c <= '9') || (i == 0 && c == '+'))) return std::nullopt;
    }
    return engine::text::parse_int<std::uint32_t>(digits);
}

// Blank text gives nullopt, so the entry is left out and a later language can still supply it
// through merge.
std::optional<std::string> entry_text(std::string_view content) {
    std::string_view t = text::trim(content);
    // 12 is the 9 characters of the opening plus the 3 of "]]>", so the subtraction cannot wrap.
    // "<![CDATA[ Hi ]]>" has 16 characters, which leaves the 4 of " Hi " for the second trim.
    if (t.starts_with("<![CDATA[") && t.size() >= 12 && t.ends_with("]]>")) {
        t = text::trim(t.substr(9, t.size() - 12));
    }
    if (t.empty()) return std::nullopt;
    return decode_character_references(t);
}

// The plain walk: every failed position moves on by one.
class PlainFinder {
public:
    explicit PlainFinder(std::string_view text) : text_(text) {}
    std::optional<XmlElement> next(std::size_t start, std::size_t end) {
        return extract_xml_section(text_.substr(0, end), start);
    }
    std::size_t skip_after_failure(std::size_t start) { return start + 1; }

private:
    std::string_view text_;
};

// Collects the numbered texts in [begin, end). A failed attempt moves on instead of stopping, so a
// stray delimiter does not end the section; a repeated index keeps its last non-blank text.
template <class Finder>
DfmSection read_entries(Finder& finder, std::size_t begin, std::size_t end) {
    DfmSection entries;
    std::size_t pos = begin;
    while (pos < end) {
        auto element = finder.next(pos, end);
        if (!element) {
            pos = finder.skip_after_failure(pos);
            continue;
        }
        pos = element->end;
        const auto index = read_index(element->tag);
        if (!index) continue;
        if (auto text = entry_text(element->content)) entries[*index] = std::move(*text);
    }
    return entries;
}

// Returns nullopt without a complete "<message>" wrapper, but an empty map when the wrapper holds
// no entries.
template <class Finder>
std::optional<DfmSectionMap> parse_with(std::string_view text) {
    const std::size_t open = text.find("<message>");
    if (open == npos) return std::nullopt;
    const std::size_t body_begin = open + 9;
    const std::size_t close = text.find("</message>", body_begin);
    if (close == npos) return std::nullopt;
    const std::string_view body = text.substr(body_begin, close - body_begin);

    Finder finder(body);
    DfmSectionMap sections;
    std::size_t pos = 0;
    // Unlike read_entries, this walk stops at the first failed attempt and keeps the sections
    // found so far.
    while (auto element = finder.next(pos, body.size())) {
        const std::size_t content_begin = static_cast<std::size_t>(element->content.data() - body.data());
        auto entries = element->content.empty()
                           ? DfmSection{}
                           : read_entries(finder, content_begin, content_begin + element->content.size());
        // The upper-cased key matches the lookup in resolve. A repeated section replaces the
        // earlier one whole, unless the later one has no entries.
        if (!entries.empty()) sections[engine::unicode::to_upper(element->tag)] = std::move(entries);
        pos = element->end;
    }
    return sections;
}

std::optional<DfmSectionMap> parse_embedded(std::string_view name) {
    const auto bytes = embedded::embedded_file(name);
    if (!bytes) return std::nullopt;
    return parse_language_xml(decode_language_file(*bytes));
}

}  // namespace

std::optional<XmlElement> extract_xml_section(std::string_view text, std::size_t start) {
    const std::size_t lt = text.find('<', start);
    const std::size_t gt = text.find('>', start);
    if (lt == npos || gt == npos || gt <= lt + 1) return std::nullopt;
    const std::string_view tag = text.substr(lt + 1, gt - lt - 1);
    if (tag.front() == '/' || tag.front() == '?' || tag.front() == '!') return XmlElement{{}, {}, gt + 1};
    const std::string closing = "</" + std::string(tag) + ">";
    const std::size_t close = text.find(closing, gt + 1);
    if (close == npos) return std::nullopt;
    return XmlElement{tag, text.substr(gt + 1, close - gt - 1), close + closing.size()};
}

std::string decode_character_references(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The cached ';' is good while i lies before it. A cached npos means that none follows, so
    // text full of '&' is not searched again and again.
    std::size_t semicolon_from = npos, semicolon_at = npos;  // cached search
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '&') {
            out.push_back(c);
            continue;
        }
        if (!(semicolon_from != npos && i >= semicolon_from && (semicolon_at == npos || i < semicolon_at))) {
            semicolon_from = i;
            semicolon_at = text.find(';', i + 1);
        }
        if (semicolon_at == npos) {
            out.push_back('&');
            continue;
        }
        const std::string_view name = text.substr(i + 1, semicolon_at - i - 1);
        std::optional<char32_t> decoded;
        if (name == "lt") decoded = U'<';
        else if (name == "gt") decoded = U'>';
        else if (name == "amp") decoded = U'&';
        else if (name == "quot") decoded = U'"';
        else if (name == "apos") decoded = U'\'';
        else if (name.starts_with('#')) {
            std::string_view digits = name.substr(1);
            if (digits.starts_with('+')) digits.remove_prefix(1);
            std::uint32_t value = 0;
            bool ok = !digits.empty();
            // Only decimal references pass: the 'x' of "&#x41;" is no digit, so that text stays as
            // written.
            for (char d : digits) {
                if (d < '0' || d > '9') {
                    ok = false;
                    break;
                }
                // Clamping at the first value past Unicode's range stops wrap-around:
                // "&#4294967361;" would otherwise wrap to 65 and come out as "A".
                value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(d - '0'), 0x110000);
            }
            if (ok && value < 0x110000 && !(value >= 0xD800 && value <= 0xDFFF)) decoded = static_cast<char32_t>(value);
        }
        // Only the '&' is copied, and scanning goes on right behind it, so a later reference
        // before the same ';' still counts: "&foo&lt;" becomes "&foo<".
        if (!decoded) {
            out.push_back('&');
            continue;
        }
        engine::text::append_utf8(out, *decoded);
        // Jumping to the ';' keeps decoded output from being decoded again: "&amp;lt;" becomes
        // "&lt;".
        i = semicolon_at;
    }
    return out;
}

std::optional<DfmSectionMap> parse_language_xml(std::string_view text) { return parse_with<ElementFinder>(text); }

namespace detail {
std::optional<DfmSectionMap> parse_language_xml_plain(std::string_view text) { return parse_with<PlainFinder>(text); }
}  // namespace detail

// Tries UTF-8, then a byte-order mark or UTF-16LE, and accepts either only if markup shows up.
// Big5, again unless a mark says otherwise, comes last and is returned unchecked.
std::string decode_language_file(std::span<const std::uint8_t> bytes) {
    using engine::unicode::Encoding;
    if (text::is_valid_utf8(bytes)) {
        const std::string_view t = text::strip_leading_feff(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (looks_like_language_file(t)) return std::string(t);
    }
    if (bytes.size() < 2) return engine::unicode::decode_lossy(bytes, Encoding::Big5);
    {
        const std::string decoded = text::decode_by_bom(bytes, Encoding::Utf16Le);
        const std::string_view t = text::strip_leading_feff(decoded);
        if (looks_like_language_file(t)) return std::string(t);
    }
    const std::string decoded = text::decode_by_bom(bytes, Encoding::Big5);
    return std::string(text::strip_leading_feff(decoded));
}

// try_emplace keeps a text that is already there, so the order of calls in load decides which
// language wins.
void DfmResourceBundle::merge(const DfmSectionMap& parsed) {
    for (const auto& [name, entries] : parsed) {
        auto& section = sections[name];
        for (const auto& [index, text] : entries) section.try_emplace(index, text);
    }
}

DfmResourceBundle DfmResourceBundle::load(const DfmFileSource& source, DfmLanguageCode language) {
    DfmResourceBundle bundle;
    for (const DfmLanguageCode code : language.fallback_order()) {
        bool present = false;
        for (const auto& path : code.path_candidates()) {
            const auto bytes = source.read_file_by_path(path);
            if (!bytes) continue;
            // Set once a file can be read, even if it does not parse; the embedded bundle stands
            // in only for a language with no readable file.
            present = true;
            if (auto parsed = parse_language_xml(decode_language_file(*bytes))) bundle.merge(*parsed);
        }
        if (present) continue;
        if (const auto name = code.embedded_bundle_name()) {
            if (auto parsed = parse_embedded(*name)) bundle.merge(*parsed);
        }
    }
    // Has to follow the loop: it fills gaps only, and run earlier its texts would block those of
    // the language files.
    apply_universal_localization(bundle);
    return bundle;
}

// The view points into this bundle's own string, so it must not be used after that entry or the
// bundle is gone.
std::optional<std::string_view> DfmResourceBundle::resolve(std::string_view section, std::uint32_t index) const {
    const auto s = sections.find(engine::unicode::to_upper(section));
    if (s == sections.end()) return std::nullopt;
    const auto e = s->second.find(index);
    if (e == s->second.end()) return std::nullopt;
    return std::string_view(e->second);
}

}  // namespace resource
}  // namespace yeln_dfm
