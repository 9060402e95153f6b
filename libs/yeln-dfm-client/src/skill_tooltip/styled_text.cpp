// The coloured text of the tooltips, its template filling and its wraps.

#include "engine/core/text.hpp"
#include "yeln_dfm_client/skill_tooltip.hpp"

namespace yeln_dfm_client::skill_tooltip {

namespace {

// Characters counted by their lead bytes (a stray byte counts as one).
std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    // Bytes of the form 10xxxxxx continue a character and add nothing, so a two-byte letter counts
    // once.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

// Every character of the text with its code point; malformed bytes become U+FFFD.
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    // decode_utf8 moves `pos` forward itself, and the loop depends on that to end. The byte count
    // reserved above is an upper limit for the number of characters.
    std::size_t pos = 0;
    while (pos < text.size()) out.push_back(engine::text::decode_utf8(text, pos).value_or(U'\uFFFD'));
    return out;
}

// Greedy fill shared by both wraps: `length` measures a word, `open`, `add`
// and `close` build the lines. A word longer than the width stands alone.
template <class Word, class Length, class Open, class Add, class Close>
void fill_lines(const std::vector<Word>& words, Length length, Open open, Add add, Close close) {
    std::size_t line_length = 0;
    bool has_line = false;
    for (const auto& word : words) {
        const std::size_t n = length(word);
        // The 1 is the space that joins the word to the line. A line that comes out exactly as
        // long as the width is kept.
        if (has_line && line_length + 1 + n > TOOLTIP_WRAP_WIDTH) {
            close();
            has_line = false;
        }
        // The first word of a line is taken without a width check, which is how an overlong word
        // gets a line of its own.
        if (!has_line) {
            open(word);
            line_length = n;
            has_line = true;
        } else {
            add(word);
            line_length += 1 + n;
        }
    }
    // Flushes the last line. Without any words nothing was opened, so no line is made.
    if (has_line) close();
}

}  // namespace

// Spans are half-open and count characters, not bytes: adding "12" behind "ab" records 2 to 4. A
// piece that adds no character leaves no span.
void StyledText::push_colored(std::string_view piece, std::uint32_t color) {
    const std::size_t before = character_count(text);
    text.append(piece);
    const std::size_t after = character_count(text);
    if (after > before) spans.push_back({before, after, color});
}

StyledText colored_value_prefix(std::string_view value, std::string_view rest) {
    StyledText out;
    out.push_colored(value, VALUE_COLOR);
    out.text.append(rest);
    return out;
}

// Fills %d and %s alike with ready-made text, in order, and colours each value. "Deals %d%% to %s"
// with "50" and an empty second value gives "Deals 50% to %s", with a span from 6 to 8.
StyledText format_styled_template(std::string_view templ,
                                  const std::vector<std::optional<std::string>>& values) {
    StyledText out;
    std::size_t placeholder = 0;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        const char c = templ[i];
        // A percent sign at the very end has no partner and is copied as it is.
        if (c != '%' || i + 1 >= templ.size()) {
            out.text += c;
            continue;
        }
        const char next = templ[i + 1];
        if (next == 'd' || next == 's') {
            // With too few values, or an empty one, the placeholder stays visible in the text.
            if (placeholder < values.size() && values[placeholder]) {
                out.push_colored(*values[placeholder], VALUE_COLOR);
            } else {
                out.text.append(templ.substr(i, 2));
            }
            // Counted even when no value was filled in, so the later values keep their places.
            ++placeholder;
            ++i;
        } else if (next == '%') {
            out.text += '%';
            ++i;
        } else {
            out.text += c;  // the next character is copied on its own turn
        }
    }
    return out;
}

// Joins neighbouring characters of one colour into spans. Each entry appends one character, so its
// index is also its position in the text. Two coloured characters, a plain one and a coloured one
// give the spans 0 to 2 and 3 to 4.
StyledText styled_from_characters(
    const std::vector<std::pair<char32_t, std::optional<std::uint32_t>>>& characters) {
    StyledText out;
    std::optional<ColorSpan> run;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const auto& [cp, color] = characters[i];
        engine::text::append_utf8(out.text, cp);
        // The old run has to be closed before the current character can start a new one; otherwise
        // two colours would share a span.
        if (run && (!color || *color != run->color)) {
            out.spans.push_back(*run);
            run.reset();
        }
        if (color) {
            if (!run) run = ColorSpan{i, i, *color};
            run->end = i + 1;
        }
    }
    // A run that reaches the end of the text has no following character to close it.
    if (run) out.spans.push_back(*run);
    return out;
}

// Wraps each paragraph on its own, so a line feed always breaks the line. Runs of whitespace
// shrink to one space, and an empty paragraph gives no line: "a\n\nb" becomes two lines.
std::vector<std::string> wrap_line(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // `start` may equal the size after a trailing line feed; the paragraph is then empty and the
    // loop ends at the break.
    while (start <= text.size()) {
        const auto feed = text.find('\n', start);
        const std::string_view paragraph =
            text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
        std::vector<std::string_view> words;
        std::size_t pos = 0;
        std::size_t word_start = std::string_view::npos;
        while (pos < paragraph.size()) {
            const std::size_t here = pos;
            const auto cp = engine::text::decode_utf8(paragraph, pos);
            // A malformed byte is not whitespace, so it stays part of its word.
            const bool space = cp && engine::text::is_unicode_whitespace(*cp);
            if (space && word_start != std::string_view::npos) {
                words.push_back(paragraph.substr(word_start, here - word_start));
                word_start = std::string_view::npos;
            } else if (!space && word_start == std::string_view::npos) {
                word_start = here;
            }
        }
        if (word_start != std::string_view::npos) words.push_back(paragraph.substr(word_start));
        std::string line;
        // Lengths are measured in bytes here, whereas wrap_styled_text counts characters.
        fill_lines(
            words, [](std::string_view w) { return w.size(); }, [&](std::string_view w) { line.assign(w); },
            [&](std::string_view w) {
                line += ' ';
                line.append(w);
            },
            [&] { lines.push_back(std::move(line)); });
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    return lines;
}

// Gives each character its colour, splits at whitespace and rebuilds the spans line by line, so
// span positions start at 0 in each line. Line feeds are ordinary whitespace here and force no
// break.
std::vector<StyledText> wrap_styled_text(const StyledText& text) {
    using Character = std::pair<char32_t, std::optional<std::uint32_t>>;
    std::vector<Character> characters;
    for (const char32_t cp : code_points(text.text)) characters.emplace_back(cp, std::nullopt);
    for (const auto& span : text.spans) {
        // Clamps the span to the text, so a span past the end colours nothing. Where spans
        // overlap, the later one wins.
        const std::size_t end = std::min(span.end, characters.size());
        for (std::size_t i = std::min(span.start, end); i < end; ++i) characters[i].second = span.color;
    }
    std::vector<std::vector<Character>> words;
    bool in_word = false;
    for (const auto& c : characters) {
        if (engine::text::is_unicode_whitespace(c.first)) {
            in_word = false;
            continue;
        }
        if (!in_word) words.emplace_back();
        words.back().push_back(c);
        in_word = true;
    }
    std::vector<StyledText> lines;
    std::vector<Character> line;
    fill_lines(
        words, [](const std::vector<Character>& w) { return w.size(); },
        [&](const std::vector<Character>& w) { line = w; },
        [&](const std::vector<Character>& w) {
            // The joining space has no colour, so one span over "10 20" comes back as two, 0 to 2
            // and 3 to 5.
            line.emplace_back(U' ', std::nullopt);
            line.insert(line.end(), w.begin(), w.end());
        },
        [&] { lines.push_back(styled_from_characters(line)); });
    return lines;
}

// Returns an owned string, so the result does not depend on the lifetime of the bundle or of the
// fallback.
std::string resolve_text(const yeln_dfm::DfmResourceBundle& bundle, std::string_view section,
                         std::uint32_t index, std::string_view fallback) {
    if (auto found = bundle.resolve(section, index)) return std::string(*found);
    return std::string(fallback);
}

}  // namespace yeln_dfm_client::skill_tooltip
