/*
 * Keeps a roster of four horses in memory and turns riding, renaming and recolouring requests into
 * reply frames built from it. A request finds its mount by instance id, changes the stored record
 * or the ridden id, and the new state is then serialised, so the reply shows the change it
 * answers. The ridden mount is held as an id and looked up again on use, so a rename or recolour
 * needs no second copy updated. A refused request changes nothing and gets no frames.
 */
#include "mount_roster.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/text.hpp"
#include "engine/json/record.hpp"
#include "world_message.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/presence.hpp"

namespace yeln_test_game {

namespace {

namespace c2s = yeln_protocol::client_to_server;
using yeln_protocol::items::CharacterMountDto;

constexpr const char* HORSE = "MOUNT_HORSE01";
constexpr const char* UNKNOWN_MOUNT = "MOUNT_BODY900";
constexpr std::size_t LONGEST_NAME = 24;  // characters

// Derives the varying stats from n: horse(3, "Night", 2) gets id mount-3, level 13, speed 1050,
// 300 of 400 hit points and texture MOUNT_HORSE0102. An n above 4 would put current_hp over
// max_hp.
CharacterMountDto horse(int n, const char* name, std::uint32_t coat) {
    CharacterMountDto m;
    m.instance_id = "mount-" + std::to_string(n);
    m.definition_id = "horse";
    m.name = name;
    m.mount_type = "Horse";
    m.body_stem = HORSE;
    char texture[32];
    std::snprintf(texture, sizeof texture, "%s%02u", HORSE, coat);
    m.body_texture_stem = texture;
    m.level = 10 + static_cast<std::uint32_t>(n);
    m.speed = 900 + 50 * static_cast<std::uint32_t>(n);
    m.max_hp = 400;
    m.current_hp = 100 * static_cast<std::uint32_t>(n);
    m.gender = n % 2 ? "Male" : "Female";
    m.relationship = "Loyal";
    m.temperament = "Calm";
    m.physical_attack = 30 + static_cast<std::uint32_t>(n);
    m.magic_attack = 10;
    m.physical_defense = 25;
    m.magic_defense = 12;
    return m;
}

// Counts decoded characters, not bytes, so an accented letter uses up one of the name's 24 places;
// decode_utf8 moves pos forward.
std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); ++n) engine::text::decode_utf8(text, pos);
    return n;
}

}  // namespace

LoopbackMounts::LoopbackMounts(std::string character_id, bool unknown_mount)
    : character_id_(std::move(character_id)),
      mounts_{horse(1, "Chestnut", 0), horse(2, "Ash", 1), horse(3, "Night", 2), horse(4, "Snow", 3)} {
    if (!unknown_mount) return;
    mounts_.front().name = "Shapeless Steed";
    mounts_.front().body_stem = UNKNOWN_MOUNT;
    mounts_.front().body_texture_stem = std::string(UNKNOWN_MOUNT) + "00";
}

bool LoopbackMounts::is_mount_request(std::string_view type) {
    return type == "rideMount" || type == "renameMount" || type == "setMountChroma";
}

std::vector<std::string> LoopbackMounts::arrival_frames() const { return {roster_frame()}; }

std::string LoopbackMounts::roster_frame() const {
    return world_message("mountRoster", yeln_protocol::presence::MountRosterEvent{mounts_});
}

// An empty ridden_ matches no mount, since the ids all start with "mount-", so being on foot gives
// nullopt.
std::optional<CharacterMountDto> LoopbackMounts::ridden() const {
    for (const auto& m : mounts_)
        if (m.instance_id == ridden_) return m;
    return std::nullopt;
}

std::string LoopbackMounts::ride_frame() const {
    yeln_protocol::presence::MountRideStateEvent state;
    state.character_id = character_id_;
    state.mount = ridden();
    return world_message("mountRideState", state);
}

std::vector<std::string> LoopbackMounts::answer(std::string_view type, std::string_view frame) {
    const auto find = [&](const std::string& id) {
        return std::ranges::find_if(mounts_, [&](const CharacterMountDto& m) { return m.instance_id == id; });
    };
    if (type == "rideMount") {
        const auto ride = engine::json::from_text<c2s::RideMount>(frame);
        if (!ride || find(ride->instance_id) == mounts_.end()) return {};
        // Naming the mount already ridden clears the id, so sending mount-2 twice mounts and then
        // dismounts; naming mount-3 while on mount-2 switches straight over.
        ridden_ = ridden_ == ride->instance_id ? std::string() : ride->instance_id;
        return {ride_frame()};
    }
    if (type == "renameMount") {
        const auto rename = engine::json::from_text<c2s::RenameMount>(frame);
        if (!rename) return {};
        const auto it = find(rename->instance_id);
        const std::string_view name = engine::text::trim(rename->name);
        // The name is trimmed first, so one made of blanks is refused and outer spaces don't count
        // towards the limit.
        if (it == mounts_.end() || name.empty() || characters(name) > LONGEST_NAME) return {};
        it->name = std::string(name);
        return {roster_frame()};
    }
    if (type == "setMountChroma") {
        const auto chroma = engine::json::from_text<c2s::SetMountChroma>(frame);
        // The texture suffix has two digits, so 99 is the highest index; index 7 gives
        // MOUNT_HORSE0107.
        if (!chroma || chroma->variant_index > 99) return {};
        const auto it = find(chroma->instance_id);
        if (it == mounts_.end()) return {};
        char texture[32];
        std::snprintf(texture, sizeof texture, "%s%02u", HORSE, static_cast<unsigned>(chroma->variant_index));
        it->body_texture_stem = texture;
        std::vector<std::string> out{roster_frame()};
        if (ridden_ == it->instance_id) out.push_back(ride_frame());
        return out;
    }
    return {};
}

}  // namespace yeln_test_game
