#pragma once
// The rules of the rich chat log and its palettes as plain functions: emote
// markup, tokens, the sender prefix, row heights, the emote strip's frame
// count and where a frame of an animated sheet lies.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace yeln_client::dfm_chat_palette_ui {

inline constexpr std::uint32_t MAX_EMOTE = 50;

struct EmotePart {
    std::uint32_t number = 0;  // 1 to 50
    bool operator==(const EmotePart&) const = default;
};
using ChatPart = std::variant<std::string, EmotePart>;

// Text and emote pieces of a chat line; broken markup stays text.
std::vector<ChatPart> parse_emote_parts(std::string_view text);
// Alternating runs of white space and of other characters.
std::vector<std::string_view> split_chat_text_tokens(std::string_view text);
// Unicode scalar values.
std::size_t char_count(std::string_view text);

// The channel's label in the log; "Chat" for keys outside the table.
std::string_view chat_channel_label(std::string_view canonical_key);

// The sender prefix of a message's first text part: "Name:" and the blanks
// after it; none when the part does not start with a sender.
struct SenderSplit {
    std::string_view name;    // including the ":"
    std::string_view blanks;  // spaces and tabs after it, may be empty
    std::string_view rest;
};
std::optional<SenderSplit> split_sender(std::string_view part);

// The row's minimum height in pixels for a label and its text; the second
// form takes the text's parts as parse_emote_parts gave them.
float estimate_chat_row_height(std::string_view label, std::string_view text, bool wide);
float estimate_chat_row_height(std::string_view label, const std::vector<ChatPart>& parts, bool wide);

// One piece of a text part between line breaks, and whether a break follows it.
struct TextLine {
    std::string_view text;
    bool break_after = false;
};
// Splits at "\n", "\r" and "\r\n" (counted once).
std::vector<TextLine> split_text_lines(std::string_view text);

// The emote strip's frames are 24 pixels wide; the count runs to the last
// frame holding a pixel with alpha above 8 in its first `frame_height` rows.
// `rgba` holds width x height pixels, 4 bytes each.
std::uint32_t detect_emote_frame_count(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                       std::uint32_t height);
inline constexpr float EMOTE_FRAME_WIDTH = 24.0f;
inline constexpr std::uint32_t EMOTE_FRAME_MAX_HEIGHT = 32;

// Frames of feeling 1 to 53 (feeling 0 takes the first); none above.
std::optional<std::uint32_t> feeling_table_frame_count(std::uint32_t number);

// A feeling sheet cut into a 4 x 4 grid: each cell a quarter of the sheet's
// width and height (at least 1 pixel, fractions kept), and the table's frame
// count, else as many cells as fit across the sheet (at least 1).
struct FeelingSheetFrames {
    float width = 1, height = 1;
    std::uint32_t count = 1;
    bool operator==(const FeelingSheetFrames&) const = default;
};
FeelingSheetFrames feeling_sheet_frames(std::uint32_t number, std::uint32_t sheet_width, std::uint32_t sheet_height);

// Frame `index` of a sheet: strips (`columns` 0) step along their one row;
// a grid steps row-major, wrapping after its last cell.
struct FrameRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const FrameRect&) const = default;
};
inline constexpr std::uint32_t FEELING_GRID = 4;
FrameRect animation_frame_rect(std::uint32_t index, float frame_width, float frame_height, std::uint32_t columns,
                               std::uint32_t rows);
// The frame shown `elapsed` seconds into the run, 0.14 s each.
std::uint32_t animation_frame_index(double elapsed, std::uint32_t frame_count);

// Archive paths tried for an emote and a feeling, in order.
std::vector<std::string> emote_texture_paths(std::uint32_t number);
std::vector<std::string> feeling_texture_paths(std::uint32_t number);

// "Feeling12" with prefix "Feeling": 12. Exact case, optional "+", digits, 32 bits.
std::optional<std::uint32_t> palette_button_number(std::string_view name, std::string_view prefix);

}  // namespace yeln_client::dfm_chat_palette_ui
