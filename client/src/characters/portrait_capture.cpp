/*
 * Chooses how a portrait camera frames a body, and prepares mesh data and the party's portrait
 * list. A target key is split at its prefix, looked up among the given targets and turned into a
 * table row; a miss at any step ends in a default, so the caller always gets a profile. Profiles
 * are written in model space and are scaled, mirrored and lifted onto the stage just before they
 * reach a camera. The functions keep no state between calls.
 */
#include "characters/portrait_capture.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include <engine/core/text.hpp>

#include "statics/thing_vertex_conversion.hpp"

namespace yeln_client::portrait_capture {

namespace {

using engine::text::ascii_lower;
using engine::text::ascii_upper;
using engine::text::trim;

bool is_second_skeleton_key(std::string_view key) {
    return engine::text::ascii_iequals(key, "ph2");
}

// Eye and target move by the same amount, so the view slides sideways without turning.
PortraitProfile shifted_for(std::string_view key, PortraitProfile profile) {
    if (is_second_skeleton_key(key)) {
        profile.eye.x -= SECOND_SKELETON_SHIFT;
        profile.target.x -= SECOND_SKELETON_SHIFT;
    }
    return profile;
}

// "ph1", else "ph2", else the first row, else the player default.
PortraitProfile generic_profile(const PortraitSetConfig& config) {
    return config.player_profile().value_or(PLAYER_DEFAULT_PROFILE);
}

// A player-style body framed by its skeleton key.
PortraitProfile player_key_profile(const PortraitSetConfig& config, std::string_view key) {
    // The shift is applied to the key's own row and to the fallback alike.
    const PortraitProfile* row = config.get(key);
    return shifted_for(key, row ? *row : generic_profile(config));
}

// A missing stem becomes an empty string, which fails the prefix tests of the callers.
std::string trimmed_upper(const std::optional<std::string_view>& stem) {
    return stem ? ascii_upper(trim(*stem)) : std::string();
}

std::string trimmed_lower(const std::optional<std::string_view>& stem) {
    return stem ? ascii_lower(trim(*stem)) : std::string();
}

// Returns a pointer into the caller's span, or null when no id matches; the first match wins. The
// field is passed in because the id member is named differently across the target types.
template <class T>
const T* find_by_id(std::span<const T> items, std::string_view id, std::string_view T::*field) {
    const auto it = std::ranges::find_if(items, [&](const T& item) { return item.*field == id; });
    return it == items.end() ? nullptr : &*it;
}

// The profile of an NPC drawn by its own body, when the table holds its row.
std::optional<PortraitProfile> npc_body_profile(const PortraitSetConfig& config, const PortraitNpc& npc) {
    // The texture name is tried first and needs only the prefix; the body stem is the second
    // choice and must have the full eight-digit form. A texture with the prefix but no row ends
    // the search, and the stem is not tried.
    std::string candidate = trimmed_lower(npc.body_texture);
    if (candidate.size() < 4 || !(candidate.starts_with("npc_") || candidate.starts_with("mob_"))) {
        candidate = trimmed_lower(npc.body_stem);
        if (!is_original_portrait_profile_stem(candidate)) return std::nullopt;
    }
    if (const PortraitProfile* row = config.get(candidate)) return *row;
    return std::nullopt;
}

// The prefix picks the list and the rest is the id: "player:42" looks up player "42". None means
// that the caller should use its default.
std::optional<PortraitProfile> matched_target_profile(const PortraitSetConfig& config, std::string_view key,
                                                      const PortraitTargets& targets) {
    if (key.starts_with("player:")) {
        const auto* player = find_by_id(targets.players, key.substr(7), &PortraitPlayer::character_id);
        if (!player || !player->recipe) return std::nullopt;
        return player_key_profile(config, player_recipe_profile_key(*player->recipe));
    }
    if (key.starts_with("npc:")) {
        const auto* npc = find_by_id(targets.npcs, key.substr(4), &PortraitNpc::id);
        if (!npc) return std::nullopt;
        // An NPC on the player skeleton is framed like a player and always gets a profile; other
        // NPCs need a row of their own.
        if (npc->body_mode == "player_body") return player_key_profile(config, player_body_profile_key(*npc));
        return npc_body_profile(config, *npc);
    }
    if (key.starts_with("mob:")) {
        const auto* mob = find_by_id(targets.mobs, key.substr(4), &PortraitMob::id);
        if (!mob) return std::nullopt;
        const std::string candidate = trimmed_lower(mob->body_stem);
        if (!is_original_portrait_profile_stem(candidate)) return std::nullopt;
        if (const PortraitProfile* row = config.get(candidate)) return *row;
    }
    return std::nullopt;
}

}  // namespace

PortraitProfile resolve_profile_key(const PortraitSetConfig& config, std::string_view key) {
    return player_key_profile(config, key);
}

// Any one of the three signs is enough for the second skeleton: a frame prefix of "ph209" gives
// "ph2" even when both stems are missing. Case and outer spaces do not matter.
std::string_view player_recipe_profile_key(const CharacterAppearanceRecipe& recipe) {
    if (trimmed_upper(recipe.head_stem).starts_with("M_HEAD2")) return "ph2";
    if (trimmed_upper(recipe.body_stem).starts_with("M_BODY2")) return "ph2";
    if (trimmed_upper(recipe.frame_prefix).starts_with("PH2")) return "ph2";
    return "ph1";
}

std::string_view player_body_profile_key(const PortraitNpc& npc) {
    if (trimmed_upper(npc.player_head_stem).starts_with("M_HEAD2")) return "ph2";
    if (trimmed_upper(npc.player_body_stem).starts_with("M_BODY2")) return "ph2";
    return "ph1";
}

// Expects lower-case text: "npc_00000012" passes, while "NPC_00000012" and the seven-digit
// "npc_0000012" fail. The split is at the first underscore, so a second one lands among the digits
// and fails too.
bool is_original_portrait_profile_stem(std::string_view text) {
    const std::size_t underscore = text.find('_');
    if (underscore == std::string_view::npos) return false;
    const std::string_view head = text.substr(0, underscore);
    const std::string_view digits = text.substr(underscore + 1);
    return (head == "npc" || head == "mob") && digits.size() == 8 &&
           std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

PortraitProfile target_portrait_profile(const PortraitSetConfig& config, std::string_view target_key,
                                        const PortraitTargets& targets) {
    // The shortest prefixes have four characters, so a shorter key goes straight to the defaults.
    // An unknown "mob:9" gets the monster default, an unknown "npc:9" the generic player framing
    // without the shift.
    if (target_key.size() >= 4)
        if (auto matched = matched_target_profile(config, target_key, targets)) return *matched;
    if (target_key.starts_with("mob:")) return MONSTER_DEFAULT_PROFILE;
    return generic_profile(config);
}

// The height is added after scaling, so it is not scaled itself. With scale S and stage height H,
// the point (1, 2, 3) lands at (-S, 2S + H, 3S).
PortraitCameraPlacement portrait_camera_placement(const PortraitProfile& profile) {
    const auto to_stage = [](glm::vec3 p) {
        return glm::vec3(-PORTRAIT_MODEL_SCALE * p.x, PORTRAIT_MODEL_SCALE * p.y + PORTRAIT_STAGE_HEIGHT,
                         PORTRAIT_MODEL_SCALE * p.z);
    };
    return {to_stage(profile.eye), to_stage(profile.target)};
}

void apply_portrait_camera_from_profile(engine::Transform& transform, engine::Projection& projection,
                                        const PortraitProfile& profile) {
    const PortraitCameraPlacement placement = portrait_camera_placement(profile);
    // The position must be set before looking_at, which aims from the transform's own translation.
    transform.translation = placement.eye;
    transform = transform.looking_at(placement.target, {0.0f, 1.0f, 0.0f});
    // Other projection kinds keep their settings, as the profile's fov applies only to
    // perspective.
    if (auto* perspective = std::get_if<engine::PerspectiveProjection>(&projection.kind))
        perspective->fov = profile.fov;
}

std::vector<glm::vec3> preview_normals(std::span<const float> normals, bool mirror) {
    std::vector<glm::vec3> out;
    out.reserve(normals.size() / 3);
    // An incomplete triple at the end is dropped: seven floats give two normals.
    for (std::size_t i = 0; i + 3 <= normals.size(); i += 3) {
        glm::vec3 n{normals[i], normals[i + 1], normals[i + 2]};
        if (mirror) n.x = -n.x;
        // A zero-length normal makes r infinite, and the test below then stores a zero vector
        // instead of NaN values.
        const float r = 1.0f / glm::length(n);
        out.push_back(std::isfinite(r) && r > 0.0f ? n * r : glm::vec3(0.0f));
    }
    return out;
}

std::vector<std::uint32_t> equipment_triangle_indices(std::span<const std::uint16_t> indices,
                                                      std::uint8_t socket_kind) {
    // Rounds down to whole triangles, so eight indices become six.
    const std::vector<std::uint32_t> wide(indices.begin(), indices.begin() + (indices.size() / 3 * 3));
    // Socket kind 0 gets its triangle winding reversed; the other kinds keep the order they came
    // in.
    if (socket_kind != 0) return wide;
    std::vector<std::uint32_t> out;
    out.reserve(wide.size());
    thing_vertex_conversion::append_reversed_triangles(wide, out);
    return out;
}

namespace party {

std::vector<DesiredPartyPortrait> desired_party_portraits(std::span<const PartyPortraitMember> members,
                                                          std::optional<std::string_view> local_character_id,
                                                          std::size_t limit, std::uint32_t first_slot) {
    // Negative indexes become 0, since a plain cast would turn -1 into 4294967295.
    const auto index = [](std::int32_t v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
    std::vector<DesiredPartyPortrait> out;
    for (const PartyPortraitMember& member : members) {
        // The limit counts accepted members, so the skipped local player does not use up a place.
        if (out.size() >= limit) break;
        if (local_character_id && member.character_id == *local_character_id) continue;
        const character_appearance::AppearanceIndexes indexes{
            index(member.class_index),      index(member.gender_index), index(member.hair_index),
            index(member.hair_color_index), index(member.style_index),  index(member.style2_index),
            index(member.region_index)};
        // Slots follow the output size and so have no gaps: with the local player first, then A
        // and B, and first_slot 0, A gets slot 0 and B slot 1.
        out.push_back({member.character_id, character_appearance::resolve_create_appearance(indexes),
                       first_slot + static_cast<std::uint32_t>(out.size())});
    }
    return out;
}

}  // namespace party

}  // namespace yeln_client::portrait_capture
