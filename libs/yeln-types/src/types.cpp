/*
 * Supplies the JSON field table for world positions and the text and hash forms of character ids.
 * Parsing chooses the expected shape from the text's length, checks and strips any wrapper, then
 * hands 32 or 36 characters to one digit reader that fills the UUID bytes in text order. Text that
 * fits no shape gives an empty optional.
 */
#include <boost/uuid/uuid_io.hpp>

#include "yeln_types/character_id.hpp"
#include "yeln_types/world_position.hpp"

namespace yeln_types {

// The pointer is never read; its type alone selects this overload.
const engine::json::RecordDesc& json_record_desc(const WorldPosition*) {
    using namespace engine::json;
    static constexpr FieldDesc fields[] = {
        required<&WorldPosition::x>("x"),
        required<&WorldPosition::y>("y"),
        required<&WorldPosition::z>("z"),
    };
    static constexpr RecordDesc desc = record("WorldPosition", fields);
    return desc;
}

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads 32 hex digits, skipping hyphens exactly where the hyphenated form has them.
std::optional<CharacterId> parse_digits(std::string_view s, bool hyphenated) {
    boost::uuids::uuid u{};
    std::size_t byte = 0;
    bool high = true;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (s[i] != '-') return std::nullopt;
            continue;
        }
        const int h = hex_value(s[i]);
        // After 32 digits byte is 16, so this stops a further digit from being written past the
        // array.
        if (h < 0 || byte >= 16) return std::nullopt;
        if (high) {
            // The high digit comes first: "3f" stores 0x30, then ORs in 0x0f to make 0x3f.
            u.data[byte] = static_cast<std::uint8_t>(h << 4);
        } else {
            u.data[byte] = static_cast<std::uint8_t>(u.data[byte] | h);
            ++byte;
        }
        high = !high;
    }
    if (byte != 16) return std::nullopt;
    return CharacterId(u);
}
}  // namespace

std::optional<CharacterId> CharacterId::parse(std::string_view text) {
    // 38 is the hyphenated form plus two braces, and 45 is that form plus the nine-character
    // prefix.
    switch (text.size()) {
        case 32: return parse_digits(text, false);
        case 36: return parse_digits(text, true);
        case 38:
            if (text.front() != '{' || text.back() != '}') return std::nullopt;
            return parse_digits(text.substr(1, 36), true);
        case 45:
            if (!text.starts_with("urn:uuid:")) return std::nullopt;
            return parse_digits(text.substr(9), true);
        default: return std::nullopt;
    }
}

std::string CharacterId::to_string() const { return boost::uuids::to_string(uuid_); }

}  // namespace yeln_types

std::size_t std::hash<yeln_types::CharacterId>::operator()(const yeln_types::CharacterId& id) const noexcept {
    std::size_t h = 1469598103934665603ull;
    // XOR before multiply makes the result depend on byte order; the unsigned product simply
    // wraps.
    for (auto b : id.uuid().data) h = (h ^ b) * 1099511628211ull;
    return h;
}
