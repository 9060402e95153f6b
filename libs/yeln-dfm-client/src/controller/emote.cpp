/*
 * Turns typed emote shortcuts into "[emote:N]" marks and fills the two palette forms with buttons.
 * The text side scans a line from left to right and is called when a chat line is sent. The
 * palette side creates its buttons once a form is visible, and a click on an emote button adds the
 * same kind of mark to the chat box. Both sides number the emotes from 1 to 50, so the shortcut
 * table and the button tags must stay in step.
 */
#include "yeln_dfm_client/controller/emote.hpp"

#include <fmt/format.h>

#include <charconv>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/interaction.hpp"

namespace yeln_dfm_client::controller::emote {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A shortcut must not run on into a word or a number.
bool ends_cleanly(std::string_view text, std::size_t length) {
    // The end of the text counts as a clean end. ":D" is accepted in ":D!" but not in ":Dog".
    return length >= text.size() || !is_ascii_alnum(text[length]);
}

// Bytes of the UTF-8 character starting here; a stray byte counts as one.
std::size_t character_length(std::string_view text) {
    // Reads the first byte, so the text must not be empty.
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text counts as one byte. The result is at least 1 and
    // never more than what is left, so the scan moves on and stays within the text.
    return n <= text.size() ? n : 1;
}

constexpr std::uint32_t PALETTE_COMPONENT_ID = 9000;
constexpr std::int32_t PALETTE_Z = 650;

// "Emote12" (an optional plus allowed, nothing else) gives 12.
std::optional<std::uint32_t> palette_number(std::string_view control_name) {
    if (!control_name.starts_with("Emote")) return std::nullopt;
    std::string_view digits = control_name.substr(5);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Both tests are needed: the error code catches a number too large for 32 bits, and the end
    // pointer catches trailing characters, as in "Emote12a".
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

}  // namespace

// The position gives the number, the first entry being 1 and the last 50, so entries must not be
// moved or inserted. Case counts: ":p" is 18 and ":P" is 44.
const std::array<std::string_view, 50> EMOTE_SHORTCUTS = {
    ":|",  ":D",  "(K)", ":*",  "=P~", "(?)", "(C)", "(F)",  "(P)", ";)",  ":x",  ":L",   ":$",
    ":~",  ">@",  "3-|", ":+",  ":p",  ":O",  "(B)", ":@",   ":'(", "$-)", "(S)", ":bq:", ":-&",
    "(L)", "(@)", "(I)", "3$",  ":-?", "(N)", "b-(", "l-",   ":)]", "(Y)", ":-w", ">]",   "]:)",
    "8D",  "+o(", "^o)", ":-D", ":P",  "/bye", "(M)", "[-X", "/><", "@@~", ":Q",
};

std::optional<EmoteMatch> numeric_emote_shortcut_at(std::string_view text, std::string_view word) {
    // The word must be five letters long, as the length and the digit's position are fixed to
    // that.
    if (text.size() < 6 || !engine::text::ascii_iequals(text.substr(0, 5), word) || !is_ascii_digit(text[5]))
        return std::nullopt;
    std::uint32_t value = static_cast<std::uint32_t>(text[5] - '0');
    std::size_t length = 6;
    // At most two digits are read. "emote12" gives 12 with length 7 and "emote07" gives 7, while
    // "emote123" fails because a third digit follows and "emote51" because it is out of range.
    if (text.size() > 6 && is_ascii_digit(text[6])) {
        value = value * 10 + static_cast<std::uint32_t>(text[6] - '0');
        length = 7;
    }
    if (value < 1 || value > 50 || !ends_cleanly(text, length)) return std::nullopt;
    return EmoteMatch{value, length};
}

std::optional<EmoteMatch> chat_emote_shortcut_at(std::string_view text) {
    for (std::string_view word : {"emoji", "emote"})
        if (auto m = numeric_emote_shortcut_at(text, word)) return m;
    for (std::size_t i = 0; i < EMOTE_SHORTCUTS.size(); ++i) {
        const std::string_view shortcut = EMOTE_SHORTCUTS[i];
        // Just the end is checked, so a shortcut directly after a letter still counts.
        if (text.starts_with(shortcut) && ends_cleanly(text, shortcut.size()))
            return EmoteMatch{static_cast<std::uint32_t>(i + 1), shortcut.size()};
    }
    return std::nullopt;
}

// "Hi :D!" becomes "Hi [emote:2]!". A line holding just a mark such as "[emote:12]" comes out
// unchanged, because a colon and not a digit follows the word; marks added by the palette rely on
// this when the line is sent.
std::string normalize_chat_emote_shortcuts(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        if (auto m = chat_emote_shortcut_at(text)) {
            out += fmt::format("[emote:{}]", m->number);
            text.remove_prefix(m->length);
        } else {
            // Copies a whole character, so matching never starts in the middle of a valid UTF-8
            // sequence.
            const std::size_t n = character_length(text);
            out.append(text.substr(0, n));
            text.remove_prefix(n);
        }
    }
    return out;
}

// One child whose name has the prefix is taken as proof that the palette is there, which makes the
// call harmless on every tick. Columns and rows must be at least 1, for the division and for rows
// - 1.
void ensure_palette_buttons(engine::Commands& commands, engine::Entity form_root, const PaletteChildren& children,
                            const PaletteControls& controls, std::string_view kind, std::uint32_t count,
                            std::uint32_t columns, std::uint32_t rows) {
    const bool emotes = kind == "EM";
    const std::string_view prefix = emotes ? "Emote" : "Feeling";
    if (auto kids = children.get(form_root))
        for (engine::Entity child : **kids)
            if (auto control = controls.get(child); control && (*control)->name.starts_with(prefix)) return;
    const float cell = emotes ? 24.0f : 32.0f;
    constexpr engine::gpu::Color CLEAR{0.0, 0.0, 0.0, 0.0};
    for (std::uint32_t i = 1; i <= count; ++i) {
        const std::uint32_t column = (i - 1) % columns;
        // Numbers beyond the grid stay in the last row. In the 11 by 4 grid, button 43 lands in
        // column 9 and row 3, which is left 288 and top 96 with cells of 32.
        const std::uint32_t row = std::min((i - 1) / columns, rows - 1);
        engine::Node node;
        node.position_type = engine::PositionType::Absolute;
        node.left = engine::px(static_cast<float>(column) * cell);
        node.top = engine::px(static_cast<float>(row) * cell);
        node.width = engine::px(cell);
        node.height = engine::px(cell);
        const engine::Entity button =
            commands
                .spawn(widget::DfmControl{.class_name = "GUIButton",
                                          .name = fmt::format("{}{}", prefix, i),
                                          .component_id = PALETTE_COMPONENT_ID,
                                          .tag = i},
                       widget::DfmControlOwner{form_root}, widget::DfmButton{}, widget::DfmButtonState{},
                       engine::Interaction::None, node, engine::BackgroundColor{CLEAR}, engine::BorderColor{CLEAR},
                       engine::Name{fmt::format("{}{:02}", kind, i)})
                .id();
        commands.entity(form_root).add_child(button);
    }
}

void tick_chat_palette_controller(
    engine::Commands commands,
    engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&, const engine::Node&,
                  engine::Opt<const engine::ZIndex&>>
        roots,
    PaletteChildren children, PaletteControls controls,
    engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
    engine::Query<const widget::DfmControl&, engine::Mut<widget::DfmEdit>> edits) {
    for (const auto& [entity, root, node, z] : roots) {
        // Hidden forms are passed over, so the buttons are made when a form is first seen open.
        if (node.display == engine::Display::None) continue;
        const std::string_view name = root.object_name;
        if (engine::text::ascii_iequals(name, "formfeeling"))
            ensure_palette_buttons(commands, entity, children, controls, "FE", 43, 11, 4);
        else if (engine::text::ascii_iequals(name, "formemote"))
            ensure_palette_buttons(commands, entity, children, controls, "EM", 50, 10, 5);
        else
            continue;
        if (!z || z->value != PALETTE_Z) commands.entity(entity).insert(engine::ZIndex{PALETTE_Z});
    }
    for (const auto& a : activations.read()) {
        // Only the emote form adds text here; clicks on the "Feeling" buttons are left alone by
        // this loop.
        if (!engine::text::ascii_iequals(a.form_name, "formemote")) continue;
        const auto number = palette_number(a.control_name);
        if (!number) continue;
        for (auto [control, edit] : edits) {
            if (!engine::text::ascii_iequals(control.name, "editchat")) continue;
            edit.write().text += fmt::format("[emote:{}]", *number);
            // One chat box gets the mark, even if several controls carry the name.
            break;
        }
    }
}

void plugin(engine::App& app) { app.add_systems(engine::Update, tick_chat_palette_controller); }

}  // namespace yeln_dfm_client::controller::emote
