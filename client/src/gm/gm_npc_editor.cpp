/*
 * Edits one placed NPC as a draft: the panel's buttons and name field change the draft, and
 * nothing reaches the server before Apply or a confirmed Delete. The same draft feeds three
 * outputs: the label texts, the update message, and a local preview body that stands in for the
 * hidden NPC. Button codes and label kinds are plain numbers that tie the spawned nodes to the
 * stepping and text functions, so the tables and switches must stay in step. After Apply, the
 * answer resource waits until a server event or a timeout settles it. Closing, Reset, leaving the
 * game state or losing the world connection drops the draft, and the preview system reacts to that
 * by removing its body and showing the NPC again.
 */
#include "gm/gm_npc_editor.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "core/said_once.hpp"
#include "engine/log/log.hpp"
#include "gm/panel_text.hpp"
#include "maps_pvp/map_data.hpp"
#include "yeln_content/appearance_catalog.hpp"
#include "yeln_protocol/session.hpp"
#include "core/client_panel.hpp"

namespace yeln_client::gm_npc_editor {

namespace c2s = yeln_protocol::client_to_server;
namespace catalog = yeln_content::appearance_catalog;

namespace {

constexpr const char* NOTHING = "------";
// The row nodes, the height of the rows' view and the scroll snapping share this value; if one of
// them used another, rows would show cut at the view's edges.
constexpr float ROW_HEIGHT = 26.0f;  // one wheel line scrolls the panel by a row
// Indices are zero-based, so 0 to 98 appear in the panel as "01" to "99".
constexpr std::size_t TEXTURE_MAX = 98;
// The panel's column at the window's right edge.
constexpr float NPC_PANEL_RIGHT = 10.0f, NPC_PANEL_WIDTH = 320.0f;
// Padding and border each take space at the top and at the bottom, so rows_view_height subtracts
// both twice.
constexpr float NPC_PANEL_PADDING = 8.0f, NPC_PANEL_BORDER = 1.0f;

// The optional index, its list and the maximum, per "<" code of the steppers 7..42.
struct Stepper {
    // A pointer to member lets one table drive both the stepping in apply_step and the hashing in
    // appearance_digest.
    std::optional<std::size_t> GmNpcDraft::* field;
    // The highest index allowed, itself included; stepping forward stops there and does not wrap.
    std::size_t max;
};
// Position is meaning here: an entry serves the codes 7 + 2 × position and the one after it. The
// PARTS rows in spawn_gm_npc_editor_ui follow the same order, with the body stepper (codes 5 and
// 6) put in front, so an entry added or moved here needs the same change there and in the label
// kinds.
constexpr Stepper STEPPERS[] = {
    {&GmNpcDraft::body_texture_index, TEXTURE_MAX},      // 7
    {&GmNpcDraft::head_index, 27},                       // 9
    {&GmNpcDraft::hair_index, 21},                       // 11
    {&GmNpcDraft::hair_color_index, 10},                 // 13
    {&GmNpcDraft::hand_index, 51},                       // 15
    {&GmNpcDraft::hand_texture_index, TEXTURE_MAX},      // 17
    {&GmNpcDraft::foot_index, 51},                       // 19
    {&GmNpcDraft::foot_texture_index, TEXTURE_MAX},      // 21
    {&GmNpcDraft::pants_index, 51},                      // 23
    {&GmNpcDraft::pants_texture_index, TEXTURE_MAX},     // 25
    {&GmNpcDraft::cloak_index, 343},                     // 27
    {&GmNpcDraft::shoulder_index, 103},                  // 29
    {&GmNpcDraft::shoulder_texture_index, TEXTURE_MAX},  // 31
    {&GmNpcDraft::helmet_index, 169},                    // 33
    {&GmNpcDraft::helmet_texture_index, TEXTURE_MAX},    // 35
    {&GmNpcDraft::weapon_index, 423},                    // 37
    {&GmNpcDraft::back_index, 17},                       // 39
    {&GmNpcDraft::shield_index, 9},                      // 41
};

// Turns the zero-based index into the two-digit number on the panel: 0 gives "01", 98 gives "99",
// and 99 would wrap to "01". An unset index also reads "01".
std::string texture_number(std::optional<std::size_t> index) {
    return fmt::format("{:02}", index ? *index % 99 + 1 : 1);
}

// An unset index and one the list has no stem for look the same on the panel: both give the
// dashes.
std::string stem_or_nothing(StemList list, std::optional<std::size_t> index) {
    return stem_at(list, index).value_or(NOTHING);
}

// Converting a float outside the integer's range is undefined behaviour in C++, so NaN and both
// ends are settled before the cast.
std::int32_t saturate_to_i32(float v) {
    if (std::isnan(v)) return 0;
    // The literal rounds to 2147483648 as a float, the first value that no longer fits, so the
    // comparison must include equality.
    if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    // The cast cuts toward zero: 89.9 becomes 89 and -0.5 becomes 0.
    return static_cast<std::int32_t>(v);
}

// The code points with the Unicode White_Space property. Zero-width characters such as U+200B are
// not among them, so trimmed keeps those.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The code point starting at `i` and its length in bytes; a stray byte counts as one.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
    // The byte must be unsigned before the shifts and comparisons, since a plain char may be
    // negative for values from 0x80 up.
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 110 means two bytes, 1110 three, 11110 four. A
    // continuation byte met at the start matches none of these and counts as one.
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the string is read as a single byte, so the loop below
    // stays inside the view.
    if (i + n > s.size()) return {b, 1};
    if (n == 1) return {b, 1};
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For the bytes C3 A9 this leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    char32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {c, n};
}

// Counts code points rather than bytes, which is the unit NAME_LIMIT is compared in. The loop ends
// because decode_at returns a length of at least one.
std::size_t character_count(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += decode_at(s, i).second) ++n;
    return n;
}

// Strips white space from both ends and keeps what lies between: "  a b " gives begin 2 and end 5,
// so "a b" remains. A string of nothing but white space gives an empty one.
std::string trimmed(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const auto [c, n] = decode_at(s, begin);
        if (!is_white_space(c)) break;
        begin += n;
    }
    // Tracks the byte just past the last visible character. Scanning forward keeps multi-byte
    // characters whole, which stepping back byte by byte from the end would not do by itself.
    std::size_t end = begin;
    for (std::size_t i = begin; i < s.size();) {
        const auto [c, n] = decode_at(s, i);
        i += n;
        if (!is_white_space(c)) end = i;
    }
    return std::string(s.substr(begin, end - begin));
}

// One FNV-1a round per byte: xor first, then multiply, with the 64-bit product wrapping. Calls
// chain through h, so the order of the calls is part of the result.
void fold_hash(std::uint64_t& h, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ULL;
    }
}

// Folds a presence word before the value, so an unset index and index 0 give different digests;
// the panel shows them differently too, as dashes against the first stem.
void hash_optional(std::uint64_t& h, std::optional<std::size_t> v) {
    const std::uint64_t present = v ? 1 : 0;
    fold_hash(h, &present, 8);
    if (v) {
        const std::uint64_t value = *v;
        fold_hash(h, &value, 8);
    }
}

}  // namespace

// Turns the NPC's stems and texture names back into list indices, the reverse of what draft_stems
// does. What cannot be matched becomes 0 or unset depending on the field, so a draft can differ
// from the NPC before a button is pressed.
GmNpcDraft draft_from_npc(const RemoteNpc& npc, std::uint32_t scene_id) {
    GmNpcDraft d;
    d.placement_id = npc.id;
    d.display_name = npc.display_name;
    d.scene_id = scene_id;
    // Any other body mode, an unknown one included, opens as an archetype.
    d.player_body_mode = npc.body_mode == "player_body";
    // The two body indices are plain numbers without an unset state, so an absent or unmatched
    // stem starts at 0.
    d.npc_body_index = npc.npc_body_stem ? catalog::find_npc_body_stem_index(*npc.npc_body_stem).value_or(0) : 0;
    d.player_body_index =
        npc.player_body_stem ? catalog::find_player_part_stem_index("body", *npc.player_body_stem).value_or(0) : 0;
    d.body_texture_index = player_texture_index_from_stem(npc.player_body_stem, npc.player_body_texture).value_or(0);
    // Parts may be missing, so an absent stem stays unset and shows as dashes. That keeps "wears
    // nothing here" apart from the first entry of the list.
    const auto find = [](StemList list, const std::optional<std::string>& stem) -> std::optional<std::size_t> {
        return stem ? find_stem_ignoring_case(list, *stem) : std::nullopt;
    };
    d.head_index = find(StemList::Head, npc.player_head_stem);
    d.hair_index = find(StemList::Hair, npc.player_hair_stem);
    d.hand_index = find(StemList::Hand, npc.player_hand_stem);
    d.foot_index = find(StemList::Foot, npc.player_foot_stem);
    d.pants_index = find(StemList::Pants, npc.player_pants_stem);
    d.cloak_index = find(StemList::Cloak, npc.player_cloak_stem);
    d.shoulder_index = find(StemList::Shoulder, npc.player_shoulder_stem);
    d.helmet_index = find(StemList::Helmet, npc.player_helmet_stem);
    d.weapon_index = find(StemList::Weapon, npc.player_weapon_stem);
    d.back_index = find(StemList::Back, npc.player_back_stem);
    d.shield_index = find(StemList::Shield, npc.player_shield_stem);
    // An absent or unmatched hair texture falls back to the first colour; the colour matters to
    // the result only when a hair stem is set.
    d.hair_color_index =
        (npc.player_hair_texture ? hair_color_index_from_texture(*npc.player_hair_texture) : std::nullopt).value_or(0);
    // Texture indices are given a value even when the part itself is unset, so a part chosen later
    // starts with the first texture.
    const auto texture = [](const std::optional<std::string>& stem, const std::optional<std::string>& tex) {
        return player_texture_index_from_stem(stem, tex).value_or(0);
    };
    d.hand_texture_index = texture(npc.player_hand_stem, npc.player_hand_texture);
    d.foot_texture_index = texture(npc.player_foot_stem, npc.player_foot_texture);
    d.pants_texture_index = texture(npc.player_pants_stem, npc.player_pants_texture);
    d.shoulder_texture_index = texture(npc.player_shoulder_stem, npc.player_shoulder_texture);
    d.helmet_texture_index = texture(npc.player_helmet_stem, npc.player_helmet_texture);
    d.mount_body_index = npc.mount_body_stem ? catalog::find_mount_body_stem_index(*npc.mount_body_stem) : std::nullopt;
    // The switch follows the lookup rather than the stem, so mount_enabled starts true only
    // together with a usable index.
    d.mount_enabled = d.mount_body_index.has_value();
    d.yaw_degrees = npc.record.yaw_degrees.value_or(0.0f);
    d.show_weapon = npc.show_weapon.value_or(false);
    return d;
}

// On an unset index the first press gives 0 in either direction. After that the value moves
// between 0 and max without wrapping, and stepping back from 0 stays at 0 instead of returning to
// unset.
void step_optional(std::optional<std::size_t>& index, bool forward, std::size_t max) {
    if (!index) index = 0;
    else if (forward) index = std::min(*index + 1, max);
    else if (*index > 0) --*index;
}

// Up to code 42 the pairs share one rule: the odd code steps back and the even code after it steps
// forward. The click handler takes Apply, Reset and Delete out before calling this.
void apply_step(GmNpcDraft& d, std::uint8_t code) {
    const auto plain = [&](std::size_t& v, std::size_t max) {
        if (code % 2 == 0) v = std::min(v + 1, max);
        else if (v > 0) --v;
    };
    // The body indices are not optional and so cannot sit in STEPPERS; they are handled before the
    // table lookup.
    if (code == 3 || code == 4) return plain(d.npc_body_index, 85);
    if (code == 5 || code == 6) return plain(d.player_body_index, 124);
    if (code >= 7 && code <= 42) {
        // Integer division sends both codes of a pair to one entry: 27 and 28 both give 10, the
        // cloak. The range check above keeps the position within the table's 18 entries.
        const auto& s = STEPPERS[(code - 7) / 2];
        return step_optional(d.*s.field, code % 2 == 0, s.max);
    }
    switch (code) {
        case CODE_MOUNT_TOGGLE:
            d.mount_enabled = !d.mount_enabled;
            // The first switch-on picks entry 0 so there is something to show. Later toggles keep
            // the index, so switching off and on again returns to the same mount.
            if (d.mount_enabled && !d.mount_body_index) d.mount_body_index = 0;
            return;
        case 44:
        case 45:
            // In this pair the parity is the other way round, 44 back and 45 forward, so the
            // direction is compared explicitly. Without an index the press is ignored, which keeps
            // the arrows from choosing a mount before the toggle has.
            if (d.mount_body_index) step_optional(d.mount_body_index, code == 45, 40);
            return;
        // Quarter turns that wrap: 270 + 90 gives 0. A placement that does not start on a quarter
        // keeps its remainder, so 45.5 becomes 135.5.
        case CODE_ROTATION: d.yaw_degrees = std::fmod(d.yaw_degrees + 90.0f, 360.0f); return;
        case CODE_WEAPON_TOGGLE: d.show_weapon = !d.show_weapon; return;
        case CODE_MODE_TOGGLE: d.player_body_mode = !d.player_body_mode; return;
        default: return;
    }
}

// Words one outcome for both the panel's answer line and the system messages. The server's own
// words are used for a refusal alone, and replace the stock sentence when there are some.
std::string apply_answer_text(ApplyOutcome outcome, std::string_view name, std::string_view server_words) {
    switch (outcome) {
        case ApplyOutcome::Waiting: return fmt::format("Sending the changes to {}...", name);
        case ApplyOutcome::Saved: return fmt::format("The server saved the changes to {}.", name);
        case ApplyOutcome::Refused:
            if (server_words.empty()) return fmt::format("The server refused the changes to {}.", name);
            return fmt::format("Not saved: {}", server_words);
        case ApplyOutcome::Unanswered:
            return fmt::format("The server did not answer; the changes to {} may not be saved.", name);
    }
    // Reached just by a value outside the enumerators; the switch has no default, so compilers
    // that check for it can warn when an outcome is added.
    return {};
}

// The kind is the number stored in GmNpcLabel when the panel was built. Kinds 3 to 21 follow the
// order of the PARTS rows, and a kind unknown here gives an empty text. The answer line is not
// handled here, since its text comes from another resource.
std::string label_text(const GmNpcEditorState& state, std::uint8_t kind) {
    if (!state.draft) return {};
    const GmNpcDraft& d = *state.draft;
    switch (kind) {
        case 0: return fmt::format("{} ({})", d.display_name, d.placement_id);
        // The bar is a caret. It always stands at the end because typing appends and Backspace
        // removes from the end.
        case 1: return d.display_name + (state.name_editing ? "|" : "");
        case 2: return stem_or_nothing(StemList::NpcBody, d.npc_body_index);
        case 3: return stem_or_nothing(StemList::PlayerBody, d.player_body_index);
        case 4: return texture_number(d.body_texture_index);
        case 5: return stem_or_nothing(StemList::Head, d.head_index);
        case 6: return stem_or_nothing(StemList::Hair, d.hair_index);
        case 7:
            // The modulo keeps the lookup inside the colour table whatever index the draft holds.
            return d.hair_color_index
                       ? fmt::format("{:02}", HAIR_COLOR_CODES[*d.hair_color_index % HAIR_COLOR_CODES.size()])
                       : NOTHING;
        case 8: return stem_or_nothing(StemList::Hand, d.hand_index);
        case 9: return texture_number(d.hand_texture_index);
        case 10: return stem_or_nothing(StemList::Foot, d.foot_index);
        case 11: return texture_number(d.foot_texture_index);
        case 12: return stem_or_nothing(StemList::Pants, d.pants_index);
        case 13: return texture_number(d.pants_texture_index);
        case 14: return stem_or_nothing(StemList::Cloak, d.cloak_index);
        case 15: return stem_or_nothing(StemList::Shoulder, d.shoulder_index);
        case 16: return texture_number(d.shoulder_texture_index);
        case 17: return stem_or_nothing(StemList::Helmet, d.helmet_index);
        case 18: return texture_number(d.helmet_texture_index);
        case 19: return stem_or_nothing(StemList::Weapon, d.weapon_index);
        case 20: return stem_or_nothing(StemList::Back, d.back_index);
        case 21: return stem_or_nothing(StemList::Shield, d.shield_index);
        // A switched-off mount shows dashes although its index is still kept in the draft.
        case 22: return d.mount_enabled ? stem_or_nothing(StemList::MountBody, d.mount_body_index) : NOTHING;
        case 23: return fmt::format("{}°", saturate_to_i32(d.yaw_degrees));
        // The changed word is the game master's cue that the next press deletes.
        case 24: return state.delete_armed ? "Confirm Delete" : "Delete";
        case LABEL_MODE: return d.player_body_mode ? "player_body" : "npc_archetype";
        case LABEL_MOUNT_TOGGLE: return d.mount_enabled ? "mounted" : "none";
        case LABEL_WEAPON_TOGGLE: return d.show_weapon ? "visible" : "hidden";
        default: return {};
    }
}

// Resolves the draft's indices to the names that go to the server. The preview reads its parts
// from here as well, so for a player body it shows what Apply would send.
yeln_protocol::npc::NpcBodyStems draft_stems(const GmNpcDraft& d) {
    yeln_protocol::npc::NpcBodyStems s;
    // One body family is filled and the other stays unset. The parts below are filled in both
    // modes, so switching the mode keeps the outfit.
    if (d.player_body_mode) {
        s.player_body_stem = stem_at(StemList::PlayerBody, d.player_body_index);
        s.player_body_texture = player_texture_override(s.player_body_stem, d.body_texture_index);
    } else {
        s.npc_body_stem = stem_at(StemList::NpcBody, d.npc_body_index);
    }
    s.player_head_stem = stem_at(StemList::Head, d.head_index);
    s.player_hair_stem = stem_at(StemList::Hair, d.hair_index);
    // The texture's name is built from the hair stem, so without hair there is no colour to send.
    if (s.player_hair_stem) s.player_hair_texture = hair_texture_name(*s.player_hair_stem, d.hair_color_index);
    s.player_hand_stem = stem_at(StemList::Hand, d.hand_index);
    s.player_hand_texture = player_texture_override(s.player_hand_stem, d.hand_texture_index);
    s.player_foot_stem = stem_at(StemList::Foot, d.foot_index);
    s.player_foot_texture = player_texture_override(s.player_foot_stem, d.foot_texture_index);
    s.player_pants_stem = stem_at(StemList::Pants, d.pants_index);
    s.player_pants_texture = player_texture_override(s.player_pants_stem, d.pants_texture_index);
    s.player_cloak_stem = stem_at(StemList::Cloak, d.cloak_index);
    s.player_shoulder_stem = stem_at(StemList::Shoulder, d.shoulder_index);
    s.player_shoulder_texture = player_texture_override(s.player_shoulder_stem, d.shoulder_texture_index);
    s.player_helmet_stem = stem_at(StemList::Helmet, d.helmet_index);
    s.player_helmet_texture = player_texture_override(s.player_helmet_stem, d.helmet_texture_index);
    s.player_weapon_stem = stem_at(StemList::Weapon, d.weapon_index);
    s.player_back_stem = stem_at(StemList::Back, d.back_index);
    s.player_shield_stem = stem_at(StemList::Shield, d.shield_index);
    if (d.mount_enabled) {
        s.mount_body_stem = stem_at(StemList::MountBody, d.mount_body_index);
        // The armour follows from the mount's body and is not a choice of its own on the panel.
        if (s.mount_body_stem) s.mount_armor_stem = catalog::derive_mount_armor_stem(*s.mount_body_stem);
    }
    return s;
}

// Takes the draft by mutable reference because the name is trimmed in place: the panel, the
// message and the answer line then all use the same trimmed name.
c2s::NpcPlacementUpdate placement_update(GmNpcDraft& d) {
    d.display_name = trimmed(d.display_name);
    c2s::NpcPlacementUpdate u;
    u.placement_id = d.placement_id;
    u.scene_id = d.scene_id;
    u.body_mode = d.player_body_mode ? "player_body" : "npc_archetype";
    u.stems = draft_stems(d);
    if (!d.mount_enabled) {
        // Empty rather than absent: the server takes it as "no mount".
        u.stems.mount_body_stem = std::string();
        u.stems.mount_armor_stem = std::string();
    }
    u.yaw_degrees = d.yaw_degrees;
    u.show_weapon = d.show_weapon;
    u.display_name = d.display_name;
    return u;
}

// Appends typed text one code point at a time, so reaching the limit cannot leave half a character
// behind.
void append_to_name(std::string& name, std::string_view text) {
    std::size_t count = character_count(name);
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, n] = decode_at(text, i);
        const auto piece = text.substr(i, n);
        i += n;
        // Control characters are dropped and do not count toward the limit; some keys deliver them
        // as text.
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) continue;
        // The rest of the text is discarded once the limit is reached. A name that arrived longer
        // than the limit is left as it is and merely cannot grow.
        if (count >= NAME_LIMIT) return;
        name += piece;
        ++count;
    }
}

void erase_last_character(std::string& name) {
    if (name.empty()) return;
    // Walks back over continuation bytes, which have the form 10xxxxxx, to the lead byte. For
    // "aé", bytes 61 C3 A9, it moves from 2 to 1 and the erase leaves "a" instead of a broken
    // character.
    std::size_t at = name.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80) --at;
    name.erase(at);
}

// Covers what changes the look and nothing else: typing a name does not rebuild the preview. The
// placement id is left out as well, so code that puts another NPC into the draft must also set
// preview_dirty, or two NPCs that look alike would count as no change.
std::uint64_t appearance_digest(const GmNpcDraft& d) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    const std::uint8_t mode = d.player_body_mode;
    fold_hash(h, &mode, 1);
    // The indices are widened to 64 bits so that the eight bytes folded below exist whatever the
    // size of size_t.
    const std::uint64_t npc = d.npc_body_index, player = d.player_body_index;
    fold_hash(h, &npc, 8);
    fold_hash(h, &player, 8);
    // Walking the table means a stepper added to it joins the digest without a change here.
    for (const auto& s : STEPPERS) hash_optional(h, d.*s.field);
    const std::uint8_t mount = d.mount_enabled;
    fold_hash(h, &mount, 1);
    hash_optional(h, d.mount_body_index);
    std::uint32_t yaw_bits;
    // Hashes the exact bits of the float; memcpy is the well-defined way to read them, where a
    // pointer cast would break the aliasing rules.
    std::memcpy(&yaw_bits, &d.yaw_degrees, 4);
    fold_hash(h, &yaw_bits, 4);
    const std::uint8_t weapon = d.show_weapon;
    fold_hash(h, &weapon, 1);
    return h;
}

// Describes the body to build without building it. The empty alternative means the chosen index
// has no stem, and the caller then leaves the real NPC visible.
std::variant<std::monostate, npc_spawner::PlayerBodyRequest, ArchetypePreview> preview_body(const GmNpcDraft& d,
                                                                                           glm::vec3 position) {
    // The draft holds degrees, the spawn requests take radians: 90 becomes about 1.571.
    const float yaw = d.yaw_degrees * 0.017453292f;
    if (!d.player_body_mode) {
        const auto stem = stem_at(StemList::NpcBody, d.npc_body_index);
        if (!stem) return std::monostate{};
        // An archetype preview carries the stem, weapon flag, position and yaw alone; the draft's
        // parts and mount do not reach it.
        return ArchetypePreview{*stem, d.show_weapon, position, yaw};
    }
    const auto body = stem_at(StemList::PlayerBody, d.player_body_index);
    if (!body) return std::monostate{};
    // Going through draft_stems keeps the preview and the sent update under the same rules, such
    // as no hair texture without hair and no mount while it is switched off.
    const auto s = draft_stems(d);
    npc_spawner::PlayerBodyRequest r;
    r.body_stem = *body;
    r.body_texture = s.player_body_texture;
    r.head_stem = s.player_head_stem;
    r.hair_stem = s.player_hair_stem;
    r.hair_texture = s.player_hair_texture;
    r.hand_stem = s.player_hand_stem;
    r.hand_texture = s.player_hand_texture;
    r.foot_stem = s.player_foot_stem;
    r.foot_texture = s.player_foot_texture;
    r.pants_stem = s.player_pants_stem;
    r.pants_texture = s.player_pants_texture;
    r.cloak_stem = s.player_cloak_stem;
    r.shoulder_stem = s.player_shoulder_stem;
    r.shoulder_texture = s.player_shoulder_texture;
    r.helmet_stem = s.player_helmet_stem;
    r.helmet_texture = s.player_helmet_texture;
    r.weapon_stem = s.player_weapon_stem;
    r.back_stem = s.player_back_stem;
    r.shield_stem = s.player_shield_stem;
    r.mount_body_stem = s.mount_body_stem;
    r.mount_armor_stem = s.mount_armor_stem;
    r.show_weapon = d.show_weapon;
    r.position = position;
    r.yaw = yaw;
    return r;
}

// The builders used when PreviewAssets supplies none. The object is a function-local static, built
// on the first call, so the returned reference stays valid for the rest of the run.
const GmNpcPreviewSpawners& standard_preview_spawners() {
    static const GmNpcPreviewSpawners spawners{
        [](engine::Commands& commands, const npc_spawner::PlayerBodyStores& stores,
           const yeln_archive::catalog::LpqCatalog* archives,
           const npc_spawner::PlayerBodyRequest& request) -> std::optional<engine::Entity> {
            // Without loaded archives there is nothing to build from; the empty result takes the
            // caller's "cannot be built" path.
            if (!archives) return std::nullopt;
            return npc_spawner::spawn_npc_player_body(commands, stores, *archives, request);
        },
        [](engine::Commands& commands, const npc_spawner::PlayerBodyStores& stores,
           const yeln_archive::catalog::LpqCatalog* archives,
           const ArchetypePreview& body) -> std::optional<engine::Entity> {
            if (!archives) return std::nullopt;
            return npc_spawner::spawn_npc_archetype(commands, stores.body, *archives, body.stem, std::nullopt, {},
                                                    body.show_weapon, body.position, body.yaw);
        }};
    return spawners;
}

// --- systems --------------------------------------------------------------

float rows_view_height(float room, float header) {
    // Padding and border count at both ends. With a room of 600 and a header of 120, 600 - 120 -
    // 18 leaves 462.
    const float left = room - header - 2.0f * (NPC_PANEL_PADDING + NPC_PANEL_BORDER);
    // Written as a negated comparison so that NaN also ends here, as well as a header taller than
    // the room.
    if (!(left > 0.0f)) return 0.0f;
    // Rounds down to whole rows: 462 / 26 is 17.77, so the view is 17 rows or 442 pixels high and
    // no row is cut at its lower edge.
    return std::floor(left / ROW_HEIGHT) * ROW_HEIGHT;
}

void sync_gm_npc_editor_visibility(engine::Res<engine::State<client_state::ClientState>> client_state,
    engine::Res<GameMasterState> game_master, engine::Res<GmNpcEditorState> state,
    engine::Query<engine::Mut<engine::Node>, engine::With<GmNpcEditorRoot>> roots, gm_panel_place::FormBoxes forms,
    engine::Query<const engine::Window&> windows,
    engine::Query<const engine::ComputedNode&, engine::With<GmNpcEditorHeader>> headers,
    engine::Query<engine::Mut<engine::Node>, engine::With<GmNpcEditorRows>, engine::Without<GmNpcEditorRoot>> rows) {
    // All three conditions count in every frame, so losing the game-master role or leaving the
    // world hides the panel even while the state still says open.
    const bool shown =
        game_master->game_master && state->open && client_state->get() == client_state::ClientState::InGame;
    const auto room = shown ? gm_panel_place::panel_room(forms, windows, NPC_PANEL_RIGHT, NPC_PANEL_WIDTH) : gm_panel_place::PanelRoom{};
    std::optional<float> panel_height;
    for (auto node : roots) {
        engine::Node next = *node;
        next.display = shown ? engine::Display::Flex : engine::Display::None;
        if (shown) gm_panel_place::place_panel(next, 60.0f, room, 0.9f);
        // The node is spawned with a percentage as its maximum, which cannot be used for
        // arithmetic; the rows are sized once place_panel has given a pixel value.
        if (next.max_height.kind == engine::Val::Kind::Px) panel_height = next.max_height.value;
        // The node is edited as a copy and written back on a real difference, so an unchanged
        // frame does not touch it.
        if (next != *node) node.write() = next;
    }
    // The header as the last layout made it (its answer may take two lines).
    if (!shown || !panel_height) return;
    float header = 0.0f;
    // The computed size is in physical pixels; the inverse scale factor brings it to the logical
    // pixels that style values use.
    for (const engine::ComputedNode& computed : headers) header = computed.size.y * computed.inverse_scale_factor;
    // A panel that was hidden has no laid-out header yet. Sizing the rows is put off until a
    // layout has measured it.
    if (!(header > 0.0f)) return;
    const engine::Val view = engine::px(rows_view_height(*panel_height, header));
    for (auto node : rows)
        if (node->height != view) {
            engine::Node next = *node;
            next.height = view;
            node.write() = next;
        }
}

void tick_gm_npc_editor(engine::Res<GameMasterState> game_master, engine::Res<GmNpcEditorState> state,
                        engine::Res<GmNpcApplyAnswer> answer,
                        engine::Query<engine::Mut<engine::Text>, const GmNpcLabel&> labels) {
    // Without a draft the labels keep their last texts.
    if (!game_master->game_master || !state->draft) return;
    // The answer line speaks of the placement being edited only.
    const bool answered_here = answer->placement_id == state->draft->placement_id;
    for (auto [text, label] : labels) {
        auto value = label.kind != LABEL_APPLY_ANSWER ? label_text(*state, label.kind)
                     : answered_here                  ? answer->text
                                                      : std::string();
        // Compares before writing, so texts that did not change are not marked as changed.
        if (text->text != value) text.write().text = std::move(value);
    }
}

void watch_gm_npc_apply_answer(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                               engine::Res<engine::Time<>> time, engine::ResMut<GmNpcApplyAnswer> answer,
                               engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages) {
    for (const auto& event : events.read()) {
        // Events that arrive while no Apply is pending are still read but ignored, so an old event
        // cannot answer a later Apply. The check sits inside the loop because the first matching
        // event clears waiting_since and the others must then be skipped.
        if (!answer->waiting_since) continue;
        const auto& payload = event.message.payload;
        if (const auto* changed = std::get_if<yeln_protocol::session::NpcAppearanceChangedEvent>(&payload)) {
            // Another placement's change, for example one made by a different game master, does
            // not answer this Apply.
            if (changed->placement_id != answer->placement_id) continue;
            auto& a = answer.write();
            a.waiting_since.reset();
            a.text = apply_answer_text(ApplyOutcome::Saved, a.name);
            messages.write().push(a.text);
        } else if (const auto* command = std::get_if<yeln_protocol::session::GameMasterCommandEvent>(&payload)) {
            // A grant is no answer; any other game-master word while the
            // change waits is the server's refusal of it.
            if (command->action == "granted" || command->action == "openTeleport") continue;
            auto& a = answer.write();
            a.waiting_since.reset();
            // A refusal sets the answer line alone; the saved and unanswered outcomes are also
            // pushed to the system messages.
            a.text = apply_answer_text(ApplyOutcome::Refused, a.name, command->message);
        }
    }
    // Checked after the events, so an answer arriving in the very frame the time runs out still
    // counts.
    if (answer->waiting_since && time->elapsed_secs_f64() - *answer->waiting_since >= APPLY_ANSWER_SECONDS) {
        auto& a = answer.write();
        a.waiting_since.reset();
        a.text = apply_answer_text(ApplyOutcome::Unanswered, a.name);
        messages.write().push(a.text);
    }
}

void handle_gm_npc_name_input(
    engine::Res<GameMasterState> game_master, engine::ResMut<GmNpcEditorState> state,
    engine::Query<const engine::Interaction&, engine::With<GmNpcNameField>, engine::Changed<engine::Interaction>> field,
    engine::MessageReader<engine::KeyboardInput> keys,
    engine::ResMut<yeln_dfm_client::focus::DfmKeyboardCaptured> captured, engine::Local<bool> captured_by_us) {
    if (!game_master->game_master || !state->open) {
        // Keys pressed while the panel is closed are consumed here, otherwise they could land in
        // the name once it opens.
        keys.mark_all_read();
    } else {
        // Field presses are handled before the keys, so a key from the same frame already goes
        // into the name.
        for (const engine::Interaction& i : field)
            if (i == engine::Interaction::Pressed && !state->name_editing) state.write().name_editing = true;
        for (const auto& key : keys.read()) {
            if (key.state != engine::ButtonState::Pressed || !state->name_editing) continue;
            auto& s = state.write();
            if (key.key_code == engine::KeyCode::Backspace) {
                if (s.draft) erase_last_character(s.draft->display_name);
            } else if (key.key_code == engine::KeyCode::Enter || key.key_code == engine::KeyCode::NumpadEnter ||
                       key.key_code == engine::KeyCode::Escape) {
                // Enter and Escape both just end the typing. The text is already in the draft, so
                // Escape does not bring the old name back.
                s.name_editing = false;
            } else if (s.draft && key.text) {
                append_to_name(s.draft->display_name, *key.text);
            }
        }
    }
    // While the name takes typing the field holds the keyboard, so the game keys stay quiet.
    const bool editing = state->name_editing && state->open && game_master->game_master;
    // The local flag remembers what this system last set. The shared capture is written when that
    // changes and not in each frame, so a capture set by another text field is left alone. The
    // value is worked out with the panel closed too, so closing it in mid-typing releases the
    // keyboard.
    if (editing != *captured_by_us) {
        *captured_by_us = editing;
        captured.set_if_neq(yeln_dfm_client::focus::DfmKeyboardCaptured{editing});
    }
}

namespace {

// Close and Reset end the opening: the panel shuts without its draft, and the
// answer line, which speaks of this opening's Apply, goes with it.
void end_opening(GmNpcEditorState& s, engine::ResMut<GmNpcApplyAnswer>& answer) {
    s.open = false;
    // Dropping the draft is also the signal to update_gm_npc_preview, which removes the preview
    // body and shows the NPC again.
    s.draft.reset();
    s.delete_armed = false;
    s.name_editing = false;
    // This clears waiting_since too, so an answer that arrives after the panel was closed is
    // ignored.
    answer.set_if_neq(GmNpcApplyAnswer{});
}

}  // namespace

void handle_gm_npc_editor_clicks(
    engine::Res<GameMasterState> game_master, engine::ResMut<GmNpcEditorState> state,
    engine::Query<const engine::Interaction&, engine::With<GmNpcEditorClose>, engine::Changed<engine::Interaction>>
        close,
    engine::Query<const engine::Interaction&, const GmNpcButton&, engine::Changed<engine::Interaction>> buttons,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> send, engine::Res<engine::Time<>> time,
    engine::ResMut<GmNpcApplyAnswer> answer) {
    if (!game_master->game_master) return;
    // Close comes first and returns, so a button pressed in the same frame has no effect.
    for (const engine::Interaction& i : close) {
        if (i != engine::Interaction::Pressed) continue;
        end_opening(state.write(), answer);
        return;
    }
    bool any_pressed = false;
    // The query also delivers hovers and releases. Without this check those would mark the state
    // as changed, end the typing and rebuild the preview.
    for (auto [i, b] : buttons) any_pressed |= i == engine::Interaction::Pressed;
    if (!any_pressed) return;
    auto& s = state.write();
    s.name_editing = false;
    if (!s.draft) return;
    // Works on a copy that is stored after the loop, so several presses in one frame are judged in
    // order.
    bool armed = s.delete_armed;
    bool reset = false;
    for (auto [interaction, button] : buttons) {
        if (interaction != engine::Interaction::Pressed) continue;
        // Any other button disarms Delete, so the two presses must follow one another directly.
        if (button.code != CODE_DELETE) armed = false;
        if (button.code == CODE_APPLY) {
            // Must run before the name is read below, because it trims the draft's name in place.
            auto update = placement_update(*s.draft);
            engine::log::info(LOG_TARGET, "CLIENT: Apply clicked for placement={}, scene={}", s.draft->placement_id,
                              s.draft->scene_id);
            send.write(yeln_net_client::SendWorldMessage{std::move(update)});
            // A name that is empty after trimming is replaced by the placement id, so the answer
            // line still says which NPC it means.
            const std::string& name = s.draft->display_name.empty() ? s.draft->placement_id : s.draft->display_name;
            // Starts the wait that watch_gm_npc_apply_answer ends. A second Apply overwrites the
            // first one's wait.
            answer.set_if_neq(GmNpcApplyAnswer{s.draft->placement_id, name,
                                               apply_answer_text(ApplyOutcome::Waiting, name),
                                               time->elapsed_secs_f64()});
        } else if (button.code == CODE_RESET) {
            // Carried out after the loop: end_opening destroys the draft, which a later button in
            // this same loop would still dereference.
            reset = true;
        } else if (button.code == CODE_DELETE) {
            // The first press just arms the button and turns its label into "Confirm Delete"; the
            // second one sends.
            if (!armed) {
                armed = true;
                continue;
            }
            engine::log::info(LOG_TARGET, "CLIENT: Delete confirmed for placement={}, scene={}",
                              s.draft->placement_id, s.draft->scene_id);
            send.write(yeln_net_client::SendWorldMessage{
                c2s::NpcPlacementDelete{s.draft->placement_id, s.draft->scene_id}});
            s.draft.reset();
            s.open = false;
            s.preview_dirty = true;
            s.delete_armed = false;
            s.name_editing = false;
            // The draft is gone, so the remaining buttons must not be handled.
            return;
        } else {
            apply_step(*s.draft, button.code);
        }
    }
    s.delete_armed = armed;
    // Set for any press, Apply included, which forces a rebuild even when the digest is the same.
    s.preview_dirty = true;
    if (reset) end_opening(s, answer);
}

void update_gm_npc_preview(engine::ResMut<GmNpcEditorState> state, engine::ResMut<GmNpcPreviewHash> hash,
                           engine::ResOpt<scene_state::DurizIrirCatalog> game, NpcQuery npcs,
                           engine::Query<engine::Entity, engine::With<NpcPreviewMarker>> previews, PreviewAssets assets,
                           engine::ResMutOpt<npc_activation::NpcActivationForcedPlacements> forced,
                           engine::Commands commands) {
    const bool dirty = state->preview_dirty;
    // The flag is taken down at once, whatever happens below, so one press causes one rebuild.
    if (dirty) state.write().preview_dirty = false;
    if (forced) {
        // Names the edited placement to the activation code while a draft is open, and clears the
        // name again as soon as the panel closes.
        auto wanted = state->open && state->draft ? std::optional(state->draft->placement_id) : std::nullopt;
        if (forced->editor_draft_id != wanted) forced.write().editor_draft_id = std::move(wanted);
    }
    // Only what this editor hid comes back: the edited NPC and its visual.
    const auto restore = [&](const std::optional<std::string>& hidden_id) {
        // Removes whatever carries the preview marker and does not rely on a stored entity.
        for (auto e : previews) commands.entity(e).try_despawn();
        if (!hidden_id) return;
        for (auto [entity, npc, transform, visual] : npcs) {
            if (npc.id != *hidden_id) continue;
            commands.entity(entity).try_insert(engine::Visibility::Inherited);
            if (visual) commands.entity(visual->root).try_insert(engine::Visibility::Inherited);
            break;
        }
    };
    if (!state->draft) {
        // An empty digest means nothing was previewed since the last cleanup, so the frames
        // without a draft end here.
        if (!hash->digest) return;
        restore(hash->hidden_placement_id);
        hash.write() = {};
        return;
    }
    const auto digest = appearance_digest(*state->draft);
    if (!dirty && hash->digest == digest) return;
    // The old preview goes and the hidden NPC comes back before anything new is tried; each early
    // return below therefore leaves the real NPC visible.
    restore(hash->hidden_placement_id);
    // The digest is stored before the build, so a body that cannot be built is not tried again in
    // each frame but after the next change or button press. The hidden id stays empty until
    // something really is hidden.
    hash.write() = {digest, std::nullopt};
    if (!game) return;
    for (auto [entity, npc, transform, visual] : npcs) {
        if (npc.id != state->draft->placement_id) continue;
        // The preview takes the NPC's place but the draft's yaw, so a rotation shows before it is
        // saved.
        const auto body = preview_body(*state->draft, transform.translation);
        if (std::holds_alternative<std::monostate>(body)) return;
        const npc_spawner::PlayerBodyStores stores{
            {assets.meshes.write(), assets.materials.write(), assets.clips.write(), assets.images.write()},
            assets.equipment_materials.write()};
        // Builders supplied through the assets take precedence over the standard ones.
        const auto& spawners = assets.spawners ? *assets.spawners : standard_preview_spawners();
        const auto* archives = game->archives.get();
        const auto root = std::holds_alternative<npc_spawner::PlayerBodyRequest>(body)
                              ? spawners.player_body(commands, stores, archives,
                                                     std::get<npc_spawner::PlayerBodyRequest>(body))
                              : spawners.archetype(commands, stores, archives, std::get<ArchetypePreview>(body));
        if (!root) {
            // The NPC stays as it was; without a word the editor's buttons would seem to do nothing.
            const auto& stem = std::holds_alternative<npc_spawner::PlayerBodyRequest>(body)
                                   ? std::get<npc_spawner::PlayerBodyRequest>(body).body_stem
                                   : std::get<ArchetypePreview>(body).stem;
            // Keyed by the body stem, so stepping back and forth over the same unusable body logs
            // it once.
            if (said_once::first_time("gm npc preview " + stem))
                engine::log::warn(LOG_TARGET,
                                  "No preview of NPC {} ({}): the body {} cannot be built from the game archives.",
                                  npc.display_name, npc.id, stem);
            return;
        }
        // The marker is what restore and later frames find the preview by; a body without it would
        // stay in the world.
        commands.entity(*root).try_insert(NpcPreviewMarker{}, engine::Name{"GM_NpcPreview"});
        commands.entity(entity).try_insert(engine::Visibility::Hidden);
        // The visual has a root entity of its own, so it is hidden, and later shown again, next to
        // the NPC entity.
        if (visual) commands.entity(visual->root).try_insert(engine::Visibility::Hidden);
        // Recorded last, once the NPC is hidden, so restore undoes exactly that and no more.
        hash.write().hidden_placement_id = npc.id;
        return;
    }
}

void scroll_gm_npc_editor(engine::MessageReader<engine::MouseWheel> wheel,
                          engine::Query<engine::Entity, engine::With<GmNpcEditorRoot>> roots,
                          engine::Query<engine::Mut<engine::ScrollPosition>, engine::With<GmNpcEditorRows>> rows,
                          engine::UiNodeHits hits) {
    float lines = 0.0f;
    // Devices that report pixels are converted to rows, so both units add up in the same sum.
    for (const auto& w : wheel.read()) lines += w.unit == engine::MouseScrollUnit::Line ? w.y : w.y / ROW_HEIGHT;
    if (lines == 0.0f) return;
    bool over = false;
    for (const engine::Entity root : roots) over = over || hits.under_pointer(root);
    // The wheel is read before this test, so turns made away from the panel do not pile up and
    // scroll it later.
    if (!over) return;
    for (auto scroll : rows) {
        // Whole rows, so none shows cut; layout clamps the far end to the rows' height.
        const float y = std::max(std::round((scroll->offset.y - lines * ROW_HEIGHT) / ROW_HEIGHT) * ROW_HEIGHT, 0.0f);
        if (y != scroll->offset.y) scroll.write().offset.y = y;
    }
}

void reset_gm_npc_editor(engine::ResMut<GmNpcEditorState> state, engine::ResMut<GmNpcApplyAnswer> answer) {
    // An Apply of the session that ended waits for nothing more.
    answer.set_if_neq(GmNpcApplyAnswer{});
    // An untouched state is not written, so it is not marked as changed.
    if (*state == GmNpcEditorState{}) return;
    // The draft's end lets the preview go and its NPC show again.
    state.write() = GmNpcEditorState{};
}

void reset_gm_npc_editor_on_disconnect(engine::MessageReader<yeln_net_client::WorldDisconnected> lost,
                                       engine::ResMut<GmNpcEditorState> state,
                                       engine::ResMut<GmNpcApplyAnswer> answer) {
    // Reading also consumes the messages, so one lost connection causes one reset.
    if (!lost.read().is_empty()) reset_gm_npc_editor(std::move(state), std::move(answer));
}

// --- the panel ------------------------------------------------------------

namespace {

using gm_panel_text::srgb;
using gm_panel_text::text_of;
constexpr engine::gpu::Color WHITE{1, 1, 1, 1};
constexpr engine::gpu::Color GREY{0.7, 0.7, 0.7, 1};
constexpr engine::gpu::Color YELLOW{0.9, 0.85, 0.5, 1};
constexpr engine::gpu::Color GREEN{0.5, 0.85, 0.6, 1};
constexpr engine::gpu::Color AMBER{0.9, 0.75, 0.4, 1};

// Spawns the text and hangs it under the parent; the returned id lets callers add a GmNpcLabel to
// texts that change later.
engine::Entity text_node(engine::Commands& c, engine::Entity parent, std::string s, float size,
                         engine::gpu::Color color) {
    const auto e = c.spawn(engine::Node{}, text_of(std::move(s), size, color)).id();
    c.entity(parent).add_child(e);
    return e;
}

engine::Entity new_row(engine::Commands& c, engine::Entity root, const char* caption) {
    // A row's height is the scroll's step: a row a wheel line, each whole.
    const auto r = c.spawn(engine::Node{.width = engine::percent(100),
                                        .height = engine::px(ROW_HEIGHT),
                                        .align_items = engine::AlignItems::Center,
                                        .flex_direction = engine::FlexDirection::Row,
                                        .flex_shrink = 0.0f,
                                        .column_gap = engine::px(4)})
                       .id();
    // The grey goes by the exact caption, both leading spaces included, so rewording the mount
    // stepper's caption would turn it white.
    text_node(c, r, caption, 13, std::string_view(caption) == "  Mount: " ? GREY : WHITE);
    c.entity(root).add_child(r);
    return r;
}

// The code stored in the button is all the click handler gets; it must be one that apply_step
// knows.
void arrow(engine::Commands& c, engine::Entity row, std::uint8_t code, const char* caption) {
    const auto b = c.spawn(engine::Node{.width = engine::px(24),
                                        .height = engine::px(24),
                                        .align_items = engine::AlignItems::Center,
                                        .justify_content = engine::JustifyContent::Center},
                           engine::Interaction::None, engine::BackgroundColor{srgb(0.2, 0.22, 0.25, 0.95)},
                           GmNpcButton{code})
                       .id();
    text_node(c, b, caption, 13, WHITE);
    c.entity(row).add_child(b);
}

// Lays out "<", the value and ">" in a row. The right arrow gets back + 1, so a stepper's two
// codes must be neighbours, with the backward one first.
void stepper(engine::Commands& c, engine::Entity root, const char* caption, std::uint8_t back, std::uint8_t kind,
             const char* initial, engine::gpu::Color color) {
    const auto r = new_row(c, root, caption);
    arrow(c, r, back, "<");
    // The value grows to fill the row, which keeps the ">" arrows aligned at the right edge
    // whatever the text's length.
    const auto value =
        c.spawn(engine::Node{.flex_grow = 1.0f}, text_of(initial, 13, color), GmNpcLabel{kind}).id();
    c.entity(r).add_child(value);
    arrow(c, r, static_cast<std::uint8_t>(back + 1), ">");
}

// The label passed in is the text until the first draft arrives. With a kind, tick_gm_npc_editor
// then keeps it current; without one it stays fixed.
void toggle(engine::Commands& c, engine::Entity root, const char* caption, std::uint8_t code, const char* label,
            engine::gpu::Color background, std::optional<std::uint8_t> kind = std::nullopt) {
    const auto r = new_row(c, root, caption);
    const auto b = c.spawn(engine::Node{.min_height = engine::px(22),
                                        .align_items = engine::AlignItems::Center,
                                        .padding = engine::UiRect::px(8, 8, 0, 0)},
                           engine::Interaction::None, engine::BackgroundColor{background}, GmNpcButton{code})
                       .id();
    const auto t = text_node(c, b, label, 12, WHITE);
    if (kind) c.entity(t).insert(GmNpcLabel{*kind});
    c.entity(r).add_child(b);
}

void action(engine::Commands& c, engine::Entity bar, std::uint8_t code, const char* label, float width,
            engine::gpu::Color background, std::optional<std::uint8_t> kind = std::nullopt) {
    const auto b = c.spawn(engine::Node{.width = engine::px(width),
                                        .height = engine::px(28),
                                        .align_items = engine::AlignItems::Center,
                                        .justify_content = engine::JustifyContent::Center},
                           engine::Interaction::None, engine::BackgroundColor{background}, GmNpcButton{code})
                       .id();
    const auto t = text_node(c, b, label, 14, WHITE);
    if (kind) c.entity(t).insert(GmNpcLabel{*kind});
    c.entity(bar).add_child(b);
}

}  // namespace

// Builds the panel once at startup, hidden. It is never rebuilt: opening and closing just switch
// its display, and the label system fills in the texts.
void spawn_gm_npc_editor_ui(engine::Commands commands) {
    // An opaque backing: blended in linear light, even a few per cent of
    // what lies under the panel (the system buttons' words, a bright sky)
    // shows through a dark backing.
    auto& c = commands;
    // Nothing in it shrinks below its content (the layout's flex items
    // would): the header keeps its lines whole and the rows' view, sized to
    // whole rows, scrolls under it.
    const auto root = c.spawn(engine::Node{.display = engine::Display::None,
                                           .position_type = engine::PositionType::Absolute,
                                           .overflow = engine::Overflow::clip_y(),
                                           .right = engine::px(NPC_PANEL_RIGHT),
                                           .top = engine::px(60),
                                           .width = engine::px(NPC_PANEL_WIDTH),
                                           .max_height = engine::percent(90),
                                           .padding = engine::UiRect::all(engine::px(NPC_PANEL_PADDING)),
                                           .border = engine::UiRect::all(engine::px(NPC_PANEL_BORDER)),
                                           .flex_direction = engine::FlexDirection::Column},
                              engine::BackgroundColor{srgb(0.055, 0.06, 0.07, 1.0)},
                              engine::BorderColor{srgb(0.4, 0.65, 0.85, 1)}, engine::ZIndex{25000}, engine::FocusPolicy::Block,
                              GmNpcEditorRoot{}, client_panel::ClientPanel{})
                          .id();
    // The marker lets sync_gm_npc_editor_visibility measure this block; the rows get the height it
    // leaves over.
    const auto header = c.spawn(engine::Node{.width = engine::percent(100),
                                             .flex_direction = engine::FlexDirection::Column,
                                             .flex_shrink = 0.0f},
                                GmNpcEditorHeader{})
                            .id();
    c.entity(root).add_child(header);
    const auto title = c.spawn(engine::Node{.width = engine::percent(100),
                                            .height = engine::px(32),
                                            .align_items = engine::AlignItems::Center,
                                            .justify_content = engine::JustifyContent::SpaceBetween,
                                            .flex_direction = engine::FlexDirection::Row,
                                            .flex_shrink = 0.0f})
                           .id();
    text_node(c, title, "NPC Editor", 16, srgb(0.4, 0.65, 0.85, 1));
    const auto close = c.spawn(engine::Node{.width = engine::px(24),
                                            .height = engine::px(24),
                                            .align_items = engine::AlignItems::Center,
                                            .justify_content = engine::JustifyContent::Center},
                               engine::Interaction::None, engine::BackgroundColor{srgb(0.25, 0.12, 0.1, 0.95)},
                               GmNpcEditorClose{})
                           .id();
    text_node(c, close, "X", 13, WHITE);
    c.entity(title).add_child(close);
    c.entity(header).add_child(title);
    const auto status = c.spawn(engine::Node{.width = engine::percent(100), .flex_shrink = 0.0f},
                                text_of("No NPC selected", 13, GREY), GmNpcLabel{0})
                            .id();
    c.entity(header).add_child(status);
    // The actions and their answer stay in the header: the rows below are
    // taller than a 768-pixel window, and only they scroll.
    const auto bar = c.spawn(engine::Node{.width = engine::percent(100),
                                          .height = engine::px(36),
                                          .align_items = engine::AlignItems::Center,
                                          .justify_content = engine::JustifyContent::SpaceAround,
                                          .margin = engine::UiRect::px(0, 0, 4, 4),
                                          .flex_direction = engine::FlexDirection::Row,
                                          .flex_shrink = 0.0f})
                         .id();
    action(c, bar, CODE_APPLY, "Apply", 82, srgb(0.15, 0.45, 0.2, 0.95));
    action(c, bar, CODE_RESET, "Reset", 82, srgb(0.4, 0.15, 0.12, 0.95));
    // Wider than its neighbours because label kind 24 swaps in the longer "Confirm Delete".
    action(c, bar, CODE_DELETE, "Delete", 118, srgb(0.55, 0.05, 0.04, 0.95), 24);
    c.entity(header).add_child(bar);
    c.entity(header).add_child(c.spawn(engine::Node{.width = engine::percent(100),
                                                    .margin = engine::UiRect::px(0, 0, 0, 4),
                                                    .flex_shrink = 0.0f},
                                       text_of("", 13, YELLOW), GmNpcLabel{LABEL_APPLY_ANSWER})
                                   .id());
    // No height is given here; sync_gm_npc_editor_visibility sets it to whole rows once the header
    // has been laid out.
    const auto rows = c.spawn(engine::Node{.overflow = engine::Overflow::scroll_y(),
                                           .width = engine::percent(100),
                                           .flex_direction = engine::FlexDirection::Column,
                                           .flex_shrink = 0.0f},
                              engine::ScrollPosition{}, GmNpcEditorRows{})
                          .id();
    c.entity(root).add_child(rows);

    const auto name_row = new_row(c, rows, "Name: ");
    const auto field = c.spawn(engine::Node{.height = engine::px(24),
                                            .align_items = engine::AlignItems::Center,
                                            .padding = engine::UiRect::px(6, 6, 0, 0),
                                            .flex_grow = 1.0f},
                               engine::Interaction::None, engine::BackgroundColor{srgb(0.1, 0.12, 0.14, 0.95)},
                               GmNpcNameField{})
                           .id();
    c.entity(field).add_child(c.spawn(engine::Node{}, text_of("", 13, YELLOW), GmNpcLabel{1}).id());
    c.entity(name_row).add_child(field);
    toggle(c, rows, "Mode: ", CODE_MODE_TOGGLE, "npc_archetype", srgb(0.15, 0.3, 0.45, 0.95), LABEL_MODE);
    // Codes 3 and 4 with label kind 2. The archetype body stands outside PARTS because it is drawn
    // in another colour.
    stepper(c, rows, "NPC ID: ", 3, 2, NOTHING, YELLOW);
    struct Row {
        const char* caption;
        const char* initial;
    };
    // The order carries the codes and label kinds computed in the loop below, so it must match
    // STEPPERS from the second row on, and label_text from kind 3 on.
    static constexpr Row PARTS[] = {
        {"Body: ", NOTHING},      {"Body Tex: ", "01"},  {"Head: ", NOTHING},     {"Hair: ", NOTHING},
        {"Hair Color: ", NOTHING}, {"Hands: ", NOTHING}, {"Gloves Tex: ", "01"},  {"Feet: ", NOTHING},
        {"Boots Tex: ", "01"},    {"Pants: ", NOTHING},  {"Pants Tex: ", "01"},   {"Cloak: ", NOTHING},
        {"Shoulder: ", NOTHING},  {"Shoulder Tex: ", "01"}, {"Helmet: ", NOTHING}, {"Helmet Tex: ", "01"},
        {"Weapon: ", NOTHING},    {"Back: ", NOTHING},   {"Shield: ", NOTHING},
    };
    // For the cloak, i is 11: codes 27 and 28 and label kind 14, which are the cloak's in
    // apply_step and label_text. The last row, Shield, gets 41 and 42 with kind 21.
    for (std::uint8_t i = 0; i < std::size(PARTS); ++i)
        stepper(c, rows, PARTS[i].caption, static_cast<std::uint8_t>(5 + 2 * i), static_cast<std::uint8_t>(3 + i),
                PARTS[i].initial, GREEN);
    toggle(c, rows, "Mount: ", CODE_MOUNT_TOGGLE, "none", srgb(0.15, 0.3, 0.15, 0.95), LABEL_MOUNT_TOGGLE);
    // Here the back code is even, 44, which is why apply_step treats this pair apart from the
    // others.
    stepper(c, rows, "  Mount: ", 44, 22, NOTHING, AMBER);
    const auto rotation_row = new_row(c, rows, "Rotation: ");
    // The value itself is the button. There are no arrows, since rotation goes one way and wraps
    // after four presses.
    const auto rotation = c.spawn(engine::Node{.min_height = engine::px(22),
                                               .align_items = engine::AlignItems::Center,
                                               .flex_grow = 1.0f},
                                  engine::Interaction::None, engine::BackgroundColor{srgb(0.08, 0.09, 0.1, 0.6)},
                                  GmNpcButton{CODE_ROTATION})
                              .id();
    c.entity(rotation).add_child(c.spawn(engine::Node{}, text_of("0°", 13, YELLOW), GmNpcLabel{23}).id());
    c.entity(rotation_row).add_child(rotation);
    toggle(c, rows, "Weapon: ", CODE_WEAPON_TOGGLE, "hidden", srgb(0.15, 0.3, 0.15, 0.95), LABEL_WEAPON_TOGGLE);
}

void plugin(engine::App& app) {
    // A state inserted before the plugin runs is kept, whereas the preview hash starts empty in
    // any case.
    app.insert_resource_if_absent(GmNpcEditorState{});
    app.insert_resource(GmNpcPreviewHash{});
    app.init_resource<GmNpcApplyAnswer>();
    app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    app.add_systems(engine::Startup, spawn_gm_npc_editor_ui);
    app.add_systems(engine::Update, sync_gm_npc_editor_visibility, tick_gm_npc_editor, handle_gm_npc_name_input,
                    handle_gm_npc_editor_clicks, update_gm_npc_preview,
                    reset_gm_npc_editor_on_disconnect, scroll_gm_npc_editor);
    // The answer line shows what the frame's answer said.
    app.add_systems(engine::Update, engine::system(watch_gm_npc_apply_answer)
                                        .after(handle_gm_npc_editor_clicks)
                                        .before(tick_gm_npc_editor));
    // Together with the disconnect system this covers both ways a session can end; running both is
    // harmless, as the second finds the state already reset.
    app.add_systems(engine::OnExit{client_state::ClientState::InGame}, reset_gm_npc_editor);
}

}  // namespace yeln_client::gm_npc_editor
