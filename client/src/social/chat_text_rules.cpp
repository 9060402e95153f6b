/*
 * Turns chat text into pieces that can be laid out, and works out which frame and texture an emote
 * uses. Parsing first normalizes emote shortcuts, then yields text and emote parts, and the row
 * height estimate counts cells over those same parts. The sheet helpers give frame sizes and
 * counts, from which the animation helpers derive a frame index and its rectangle. No state is
 * kept between calls, and several results are views into the caller's text, which must stay alive
 * as long as they do.
 */
#include "social/chat_text_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "yeln_dfm_client/controller/emote.hpp"

namespace yeln_client::dfm_chat_palette_ui {

namespace {

constexpr std::string_view BRACKET_OPEN = "[emote:";
constexpr std::string_view ANGLE_OPEN = "<emote num=";
constexpr float ROW_PIXELS = 25.0f;
constexpr float MIN_ROW_HEIGHT = 23.0f;
// An emote takes as much room in the row estimate as five characters.
constexpr std::size_t EMOTE_CELLS = 5;
constexpr std::size_t MAX_SENDER_CHARS = 41;

// Entry n - 1 belongs to feeling number n: number 7 has 8 frames and number 12 has 10.
constexpr std::array<std::uint32_t, 53> FEELING_FRAMES{4, 4, 4, 4, 4,  4, 8, 5, 4, 2, 2, 10, 2, 1, 11, 7, 4, 2,
                                                       6, 6, 4, 2, 2,  2, 2, 2, 2, 5, 2, 4,  4, 7, 4,  2, 2, 2,
                                                       5, 8, 7, 2, 2,  8, 4, 2, 2, 2, 2, 2,  2, 2, 4,  3, 6};

// None for a number outside 1 to MAX_EMOTE, which makes the parser leave the markup as plain text.
std::optional<std::uint32_t> emote_number(std::string_view digits) {
    const auto value = engine::text::parse_int_exact<std::uint32_t>(digits);
    if (!value || *value < 1 || *value > MAX_EMOTE) return std::nullopt;
    return *value;
}

// `digits` is a minimum width: 7 at two digits gives "07", while 123 stays "123".
std::string padded(std::uint32_t number, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*u", digits, number);
    return buffer;
}

// Moves `pos` past the character it tests, whatever the answer, so a caller can walk the text with
// it. Bytes that don't decode count as not a space.
bool is_space_at(std::string_view text, std::size_t& pos) {
    std::size_t next = pos;
    const auto cp = engine::text::decode_utf8(text, next);
    const bool space = cp && engine::text::is_unicode_whitespace(*cp);
    pos = next;
    return space;
}

}  // namespace

std::vector<ChatPart> parse_emote_parts(std::string_view raw) {
    const std::string text = yeln_dfm_client::controller::emote::normalize_chat_emote_shortcuts(raw);
    std::vector<ChatPart> parts;
    // Empty text still gives one empty text part, so callers always get at least one part.
    if (text.empty()) {
        parts.emplace_back(std::string());
        return parts;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t bracket = rest.find(BRACKET_OPEN), angle = rest.find(ANGLE_OPEN);
        // npos is the largest value, so the minimum is the earlier marker, and npos only when
        // neither is present.
        const std::size_t at = std::min(bracket, angle);
        if (at == std::string_view::npos) {
            parts.emplace_back(std::string(rest));
            break;
        }
        if (at > 0) parts.emplace_back(std::string(rest.substr(0, at)));
        const bool is_bracket = at == bracket;
        const std::size_t open = is_bracket ? BRACKET_OPEN.size() : ANGLE_OPEN.size();
        const std::size_t close = rest.find(is_bracket ? ']' : '>', at + open);
        if (close != std::string_view::npos) {
            // In "hi [emote:5]!" the marker is at 3 and the bracket closes at 11, so the single
            // digit at 10 is read and "!" remains.
            if (const auto number = emote_number(rest.substr(at + open, close - at - open))) {
                parts.emplace_back(EmotePart{*number});
                rest.remove_prefix(close + 1);
                continue;
            }
        }
        // The opening character alone is text; the rest of the markup is scanned again.
        parts.emplace_back(std::string(rest.substr(at, 1)));
        // Dropping one character guarantees progress and still finds markup nested in a bad one:
        // "[emote:x[emote:5]" gives "[", "emote:x" and emote 5. Neighbouring text parts are
        // therefore possible.
        rest.remove_prefix(at + 1);
    }
    return parts;
}

// Cuts the text wherever it changes between whitespace and other characters, so "ab  c" gives
// "ab", the two spaces and "c". Nothing is dropped: the tokens joined together are the input.
std::vector<std::string_view> split_chat_text_tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t start = 0, pos = 0;
    // Unset until the first character is read, so no empty token is made at the start.
    std::optional<bool> run_is_space;
    while (pos < text.size()) {
        const std::size_t here = pos;
        const bool space = is_space_at(text, pos);
        if (run_is_space && *run_is_space != space) {
            tokens.push_back(text.substr(start, here - start));
            start = here;
        }
        run_is_space = space;
    }
    if (start < text.size()) tokens.push_back(text.substr(start));
    return tokens;
}

// Counts decoded characters rather than bytes, so an accented letter stored in two bytes counts
// once.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0, pos = 0;
    while (pos < text.size()) {
        engine::text::decode_utf8(text, pos);
        ++count;
    }
    return count;
}

// Keys are compared exactly; an unknown key, or one in other letter case, gets "Chat".
std::string_view chat_channel_label(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> LABELS{{
        {"say", "Say"}, {"tell", "Tell"}, {"area", "Area"}, {"party", "Party"}, {"kingdom", "Kingdom"},
        {"family", "Guild"}, {"army", "Legion"}, {"realm", "Realm"}, {"world", "World"}, {"friend", "Friend"},
        {"career", "Class"}, {"rumor", "Rumor"},
    }};
    for (const auto& [k, label] : LABELS)
        if (k == key) return label;
    return "Chat";
}

// "Bob: hi" splits into "Bob:", the space and "hi"; the three views joined give the whole part
// again.
std::optional<SenderSplit> split_sender(std::string_view part) {
    const std::size_t colon = part.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::size_t first = 0;
    if (is_space_at(part, first)) return std::nullopt;
    const std::string_view name = part.substr(0, colon);
    // The limit counts characters, not bytes, so a name of 41 is accepted in any script. A line
    // break before the colon means the text isn't a sender name.
    if (name.find_first_of("\r\n") != std::string_view::npos || char_count(name) > MAX_SENDER_CHARS)
        return std::nullopt;
    // Only spaces and tabs are taken as the gap; a line break stays at the front of the message.
    std::size_t end = colon + 1;
    while (end < part.size() && (part[end] == ' ' || part[end] == '\t')) ++end;
    return SenderSplit{part.substr(0, colon + 1), part.substr(colon + 1, end - colon - 1), part.substr(end)};
}

float estimate_chat_row_height(std::string_view label, std::string_view text, bool wide) {
    return estimate_chat_row_height(label, parse_emote_parts(text), wide);
}

float estimate_chat_row_height(std::string_view label, const std::vector<ChatPart>& parts, bool wide) {
    // Lines end at "\n", "\r" and "\r\n"; markup never spans a break, so
    // the parts of the whole text count as the parts of its lines.
    const std::uint64_t wrap = wide ? 58 : 29;
    // Charged again on every line, not just the first, because `end_line` resets to it.
    const std::uint64_t label_cells = char_count(label) + 3;
    std::uint64_t rows = 0, cells = label_cells;
    const auto end_line = [&] {
        // Division rounded up: label "Say" costs 6 cells, so 24 characters make 30, which at 29
        // per row needs 2 rows, or 50 pixels.
        rows += std::max<std::uint64_t>((cells + wrap - 1) / wrap, 1);
        cells = label_cells;
    };
    // Lives outside the loop over parts, so a CR ending one text part and an LF starting the next
    // still make one break.
    bool after_cr = false;
    for (const auto& part : parts) {
        if (std::holds_alternative<EmotePart>(part)) {
            cells += EMOTE_CELLS;
            after_cr = false;
            continue;
        }
        const std::string& text = std::get<std::string>(part);
        std::size_t pos = 0;
        while (pos < text.size()) {
            const char c = text[pos];
            if (c == '\n' && after_cr) {
                after_cr = false;  // the LF of a CR LF: one break
                ++pos;
                continue;
            }
            after_cr = c == '\r';
            if (c == '\n' || c == '\r') {
                end_line();
                ++pos;
                continue;
            }
            engine::text::decode_utf8(text, pos);
            ++cells;
        }
    }
    // The last line has no break to close it. Text ending in a break thus counts one more, empty
    // line.
    end_line();
    return std::max(static_cast<float>(std::max<std::uint64_t>(rows, 1)) * ROW_PIXELS, MIN_ROW_HEIGHT);
}

// Each line carries whether a break ended it. "a\r\nb" gives "a" with true and "b" with false; the
// last line is always added, so empty text gives one empty line.
std::vector<TextLine> split_text_lines(std::string_view text) {
    std::vector<TextLine> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back({text.substr(start, i - start), true});
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.push_back({text.substr(start), false});
    return lines;
}

// The count runs up to the last frame with a visible pixel, so a blank frame between visible ones
// is still counted.
std::uint32_t detect_emote_frame_count(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height) {
    // A buffer shorter than the stated size would be read past its end below, so it counts as one
    // frame.
    if (static_cast<std::uint64_t>(width) * height * 4 > rgba.size()) return 1;
    const std::uint32_t frame_width = static_cast<std::uint32_t>(EMOTE_FRAME_WIDTH);
    // A sheet narrower than one frame still has one candidate, whose right edge is clipped to the
    // width below.
    const std::uint32_t candidates = std::max<std::uint32_t>(width / frame_width, 1);
    const std::uint32_t rows = std::min(height, EMOTE_FRAME_MAX_HEIGHT);
    std::uint32_t count = 1;
    for (std::uint32_t frame = 0; frame < candidates; ++frame) {
        const std::uint32_t x0 = frame * frame_width, x1 = std::min(x0 + frame_width, width);
        bool opaque = false;
        // Stops at the first pixel whose alpha, the fourth byte, is above 8; fainter ones count as
        // empty.
        for (std::uint32_t y = 0; y < rows && !opaque; ++y)
            for (std::uint32_t x = x0; x < x1 && !opaque; ++x)
                opaque = rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] > 8;
        if (opaque) count = frame + 1;
    }
    return count;
}

// Number 0 shares the entry of number 1, and numbers past 53 have none.
std::optional<std::uint32_t> feeling_table_frame_count(std::uint32_t number) {
    if (number > FEELING_FRAMES.size()) return std::nullopt;
    return FEELING_FRAMES[number == 0 ? 0 : number - 1];
}

FeelingSheetFrames feeling_sheet_frames(std::uint32_t number, std::uint32_t sheet_width, std::uint32_t sheet_height) {
    const float grid = static_cast<float>(FEELING_GRID);
    FeelingSheetFrames f;
    f.width = std::max(static_cast<float>(sheet_width) / grid, 1.0f);
    f.height = std::max(static_cast<float>(sheet_height) / grid, 1.0f);
    // Numbers outside the table get as many frames as fit across the sheet. The division is
    // evaluated even when the table answers, and the one-pixel minimum above keeps its divisor
    // from being zero.
    f.count = feeling_table_frame_count(number).value_or(
        std::max(engine::saturating_cast<std::uint32_t>(std::floor(static_cast<float>(sheet_width) / f.width)), 1u));
    return f;
}

FrameRect animation_frame_rect(std::uint32_t index, float w, float h, std::uint32_t columns, std::uint32_t rows) {
    // Zero columns means a single horizontal strip, where the index isn't wrapped.
    if (columns == 0) return {index * w, 0, (index + 1) * w, h};
    // Wraps past the last cell and treats zero rows as one. In a 4 by 4 grid of 32-pixel frames,
    // index 5 is column 1 of row 1, so its corner is (32, 32).
    const std::uint32_t cell = index % std::max<std::uint32_t>(columns * std::max<std::uint32_t>(rows, 1), 1);
    const float x = static_cast<float>(cell % columns) * w, y = static_cast<float>(cell / columns) * h;
    return {x, y, x + w, y + h};
}

std::uint32_t animation_frame_index(double elapsed, std::uint32_t frame_count) {
    // Also keeps a count of zero away from the modulo.
    if (frame_count < 2) return 0;
    // Each frame lasts 0.14 and the animation loops: at 1.0 with 4 frames, step 7 shows frame 3.
    return engine::saturating_cast<std::uint32_t>(elapsed / 0.14) % frame_count;
}

std::vector<std::string> emote_texture_paths(std::uint32_t number) {
    const std::string n = padded(number, 2);
    return {"INTERFACE\\GCGENERAL\\EM" + n + ".DDS", "INTERFACEUPDATE\\GCGENERAL\\EM" + n + ".DDS"};
}

// Feeling 7 is looked for as "emotionani007.dds" and "F0007.DDS", with both INTERFACE names listed
// before the INTERFACEUPDATE ones.
std::vector<std::string> feeling_texture_paths(std::uint32_t number) {
    const std::string three = padded(number, 3), four = padded(number, 4);
    return {"INTERFACE\\GCGENERAL\\emotionani" + three + ".dds", "INTERFACE\\GCGENERAL\\F" + four + ".DDS",
            "INTERFACEUPDATE\\GCGENERAL\\emotionani" + three + ".dds", "INTERFACEUPDATE\\GCGENERAL\\F" + four + ".DDS"};
}

// Everything after the prefix must be a number; its range isn't checked here, unlike in
// `emote_number`.
std::optional<std::uint32_t> palette_button_number(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    const auto value = engine::text::parse_int_exact<std::uint32_t>(name.substr(prefix.size()));
    if (!value) return std::nullopt;
    return *value;
}

}  // namespace yeln_client::dfm_chat_palette_ui
