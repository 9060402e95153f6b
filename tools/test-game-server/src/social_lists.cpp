/*
 * Holds friend lists and blacklists in memory per character and writes them, along with a fixed
 * sample guild, as hand-assembled JSON text. Reading and changing both go through lists_of, which
 * fills in a character's sample entries on first use, so either call may come first. A change is
 * checked step by step and answered with an HTTP-style status and body; its effect shows in the
 * next snapshot. Ids for players without one come from a counter shared by the whole book.
 */
#include "social_lists.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/text.hpp"
#include "engine/json/document.hpp"
#include "engine/json/writer.hpp"

namespace yeln_test_game {

namespace {

// Pads the number to twelve digits, giving 36 characters in UUID shape: 100 ends in 000000000100.
// Even the largest 32-bit value has ten digits, so the buffer holds it.
std::string made_up_id(unsigned n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "5a1e0000-0000-4000-8000-%012u", n);
    return buffer;
}

// Writes one key and string value without a comma; callers place the separators. Both go through
// append_string, which supplies the quotes.
void append_member(std::string& out, std::string_view key, std::string_view value) {
    engine::json::append_string(out, key);
    out += ':';
    engine::json::append_string(out, value);
}

// A missing key and a value that is not a string both give none, so callers treat them alike. An
// empty string is still returned as a value.
std::optional<std::string> text_member(const engine::json::Document& doc, std::string_view key) {
    const auto value = doc.root().find(key);
    if (!value || !value->is_string()) return std::nullopt;
    return std::string(value->as_string());
}

std::string member_json(std::string_view id, std::string_view name, std::string_view role, bool online, unsigned level) {
    std::string out = "{";
    append_member(out, "characterId", id);
    out += ',';
    append_member(out, "name", name);
    out += ",\"classId\":1,\"level\":" + std::to_string(level) + ",";
    append_member(out, "role", role);
    out += std::string(",\"contribution\":0,\"online\":") + (online ? "true" : "false") + "}";
    return out;
}

}  // namespace

SocialBook::Lists& SocialBook::lists_of(std::string_view character_id) {
    // Lowercased so that the same id in different letter case reaches the same lists.
    const std::string key = engine::text::ascii_lower(character_id);
    auto [it, fresh] = lists_.try_emplace(key);
    // Only a newly made entry is seeded, so removed sample friends do not come back. The first
    // character takes ids 100 and 101 for its friends and 102 for the blocked player.
    if (fresh) {
        for (const char* name : SAMPLE_FRIENDS) it->second.friends.push_back({made_up_id(next_id_++), name, 1, 12});
        it->second.blacklist.push_back({made_up_id(next_id_++), SAMPLE_BLOCKED, 2, 30});
    }
    return it->second;
}

std::string SocialBook::snapshot_body(std::string_view character_id) {
    const Lists& lists = lists_of(character_id);
    const auto list = [](const std::vector<Entry>& entries) {
        std::string out = "[";
        for (const auto& e : entries) {
            // The opening bracket makes the size 1, so a comma is added only from the second entry
            // on.
            if (out.size() > 1) out += ',';
            out += '{';
            append_member(out, "characterId", e.id);
            out += ',';
            append_member(out, "name", e.name);
            out += ",\"classId\":" + std::to_string(e.class_id) + ",\"level\":" + std::to_string(e.level) +
                   ",\"regionResId\":0}";
        }
        return out + "]";
    };
    return "{\"friendDetails\":" + list(lists.friends) + ",\"blacklistDetails\":" + list(lists.blacklist) + "}";
}

std::pair<int, std::string> SocialBook::change(std::string_view path, std::string_view body, const NameOf& name_of) {
    const auto doc = engine::json::Document::parse(body);
    if (!doc || !doc->root().is_object()) return {400, R"({"message":"bad_body"})"};
    const auto owner = text_member(*doc, "characterId");
    const auto type = text_member(*doc, "type");
    // Checked before lists_of, so a request with a bad owner or type creates no lists.
    if (!owner || !type || (*type != "friend" && *type != "blacklist")) return {400, R"({"message":"bad_relation"})"};
    auto& lists = lists_of(*owner);
    auto& list = *type == "friend" ? lists.friends : lists.blacklist;
    if (path.ends_with("/remove")) {
        const auto target = text_member(*doc, "targetCharacterId");
        if (!target) return {400, R"({"message":"bad_target"})"};
        // Removing an id that is not on the list changes nothing and still answers 200.
        std::erase_if(list, [&](const Entry& e) { return engine::text::ascii_iequals(e.id, *target); });
        return {200, "{}"};
    }
    // A player met in the world is named by id; one typed in, by name.
    std::optional<std::string> id = text_member(*doc, "targetCharacterId");
    std::optional<std::string> name = text_member(*doc, "targetName");
    if (id) {
        // The id wins over any "targetName" sent with it. With no lookup function given, an add by
        // id ends in 404.
        name = name_of ? name_of(*id) : std::nullopt;
        if (!name) return {404, R"({"message":"character_not_found"})"};
    }
    if (!name || name->empty()) return {400, R"({"message":"bad_target"})"};
    // Ids match whatever their letter case, names only exactly. A player already listed is not
    // added twice, and the answer is still 200.
    const bool known = std::ranges::any_of(list, [&](const Entry& e) {
        return id ? engine::text::ascii_iequals(e.id, *id) : e.name == *name;
    });
    // The fallback id is built even when the request brought one, so the counter moves on with
    // each entry added and the made-up ids may have gaps.
    if (!known) list.push_back({id.value_or(made_up_id(next_id_++)), *name, 3, 20});
    return {200, "{}"};
}

std::string guild_snapshot_frame(std::string_view character_id, std::string_view name) {
    std::string out = "{\"type\":\"guildSnapshot\",\"guild\":{";
    append_member(out, "name", SAMPLE_GUILD);
    out += ",\"level\":2,\"experience\":40,\"experienceRequired\":100,\"prestige\":40,\"dailyQuests\":3,"
           "\"maximumMembers\":24,";
    append_member(out, "bulletin", "Meet at the gate at dusk.");
    out += ",\"members\":[" + member_json(character_id, name, "leader", true, 10) + "," +
           member_json(made_up_id(1), "Aldric", "deputy", true, 12) + "," +
           member_json(made_up_id(2), "Corwen", "member", false, 8) + "]}}";
    return out;
}

}  // namespace yeln_test_game
