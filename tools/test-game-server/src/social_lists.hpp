#pragma once
// Friends, blacklists and a guild on the loopback server: every character
// starts with two friends and one blacklisted player; adding by name, or by
// the id of a player the server knows (the party companion, met in the
// world), puts the player on the list, and the next snapshot lists it. Every
// session hears one guild snapshot with the character as its leader.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yeln_test_game {

inline constexpr const char* SAMPLE_FRIENDS[] = {"Aldric", "Brena"};
inline constexpr const char* SAMPLE_BLOCKED = "Grimsel";
inline constexpr const char* SAMPLE_GUILD = "Lanternwardens";

class SocialBook {
  public:
    // The body of GET /api/game/social for the character.
    std::string snapshot_body(std::string_view character_id);
    // The name of a player by character id, none when the server knows no such player.
    using NameOf = std::function<std::optional<std::string>(std::string_view)>;
    // POST /api/game/social/relations and …/remove: status and body. An add by
    // "targetCharacterId" takes the player's name from `name_of`.
    std::pair<int, std::string> change(std::string_view path, std::string_view body, const NameOf& name_of = {});

  private:
    struct Entry {
        std::string id, name;
        int class_id = 0;
        unsigned level = 1;
    };
    struct Lists {
        std::vector<Entry> friends, blacklist;
    };
    Lists& lists_of(std::string_view character_id);
    std::map<std::string, Lists> lists_;
    unsigned next_id_ = 100;
};

// The "guildSnapshot" frame for a character named `name`.
std::string guild_snapshot_frame(std::string_view character_id, std::string_view name);

}  // namespace yeln_test_game
