/*
 * Reads dotted version text into three numbers and answers whether a version reaches a minimum.
 * The feature gates at the end all go through `protocol_version_at_least`, which parses both texts
 * on every call and keeps no state. Text that does not parse makes the answer false, so a
 * malformed version turns a feature off instead of raising an error.
 */
#include "yeln_protocol/version.hpp"

namespace yeln_protocol::version {

namespace {

std::optional<std::uint32_t> parse_part(std::string_view part) {
    // One leading plus is dropped, so "+14" reads as 14. "+" alone is then empty and fails, and
    // "++1" fails at its second plus.
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        // Leading zeros do no harm: "014" goes 0, 1, 14.
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;  // stops before 64-bit overflow too
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<ProtocolVersion> parse_protocol_version(std::string_view text) {
    std::uint32_t parts[3] = {0, 0, 0};
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        // For "3.14" the first dot is at 1, so the part is "3" and the next search starts at 2.
        // That finds no dot, so "14" is the last part and the third number stays 0.
        const auto dot = text.find('.', start);
        const auto part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // This must come before the write to `parts`, which has room for three numbers.
        if (count == 3) return std::nullopt;  // a fourth part, even an empty one
        const auto value = parse_part(part);
        if (!value) return std::nullopt;
        parts[count++] = *value;
        if (dot == std::string_view::npos) break;
        // After a trailing dot, as in "3.", `start` equals the text length. `substr` allows that
        // and gives an empty part, which is rejected.
        start = dot + 1;
    }
    return ProtocolVersion{parts[0], parts[1], parts[2]};
}

bool protocol_version_at_least(std::string_view version, std::string_view minimum) {
    const auto v = parse_protocol_version(version);
    if (!v) return false;
    const auto m = parse_protocol_version(minimum);
    if (!m) return false;
    return *v >= *m;
}

bool protocol_supports_wallet_events(std::string_view v) { return protocol_version_at_least(v, "3.0.0"); }
bool protocol_supports_rage_state(std::string_view v) { return protocol_version_at_least(v, "3.1.0"); }
bool protocol_supports_quest_events(std::string_view v) { return protocol_version_at_least(v, "3.2.0"); }
bool protocol_supports_compact_player_replication(std::string_view v) { return protocol_version_at_least(v, "3.3.0"); }
bool protocol_supports_compact_mob_replication(std::string_view v) { return protocol_version_at_least(v, "3.4.0"); }
bool protocol_supports_spatial_interest(std::string_view v) { return protocol_version_at_least(v, "3.5.0"); }
bool protocol_supports_combat_recipient_policy(std::string_view v) { return protocol_version_at_least(v, "3.6.0"); }
bool protocol_supports_crafting_events(std::string_view v) { return protocol_version_at_least(v, "3.7.0"); }
bool protocol_supports_equipment_crafting(std::string_view v) { return protocol_version_at_least(v, "3.9.0"); }
// Numbers are compared, not characters, so 3.10.0 ranks above 3.9.0 although it sorts below it as
// text.
bool protocol_supports_equipment_forging(std::string_view v) { return protocol_version_at_least(v, "3.10.0"); }
bool protocol_supports_guild_creation(std::string_view v) { return protocol_version_at_least(v, "3.11.0"); }
bool protocol_supports_guild_management(std::string_view v) { return protocol_version_at_least(v, "3.12.0"); }
bool protocol_supports_guild_roles(std::string_view v) { return protocol_version_at_least(v, "3.13.0"); }
bool protocol_supports_legion_creation(std::string_view v) { return protocol_version_at_least(v, "3.14.0"); }

}  // namespace yeln_protocol::version
