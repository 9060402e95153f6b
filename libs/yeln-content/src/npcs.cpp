/*
 * Builds the NPC placements of each scene from an embedded JSON database and a fixed set of
 * station NPCs. load_npc_placements hands the text to parse_npc_placements, which deserialises it,
 * has resolve turn each raw entry into a cleaned definition, adds the station's NPCs and sorts
 * each scene's list. Mesh and texture names share one clean-up, with extra rules for mount armour,
 * back pieces, shields and NPC bodies. A JSON error ends the parse, while an entry with an
 * unusable scene id is just left out.
 */
#include "yeln_content/npcs.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <tuple>

#include <fmt/format.h>

#include "engine/core/text.hpp"
#include "engine/unicode/unicode.hpp"
#include "yeln_content/embedded.hpp"

namespace yeln_content::npcs {

using namespace engine::json;

const EnumDesc& json_enum_desc(const NpcBodyMode*) {
    // The strings stand without their enumerators, so their order is what ties them to the values
    // of NpcBodyMode.
    static constexpr std::string_view wire[] = {"npc_archetype", "player_body"};
    static constexpr EnumDesc desc = enumeration("NpcBodyMode", wire);
    return desc;
}

// The stems member is flattened in three places, each listing the keys that belong at that point.
// Its keys therefore sit among the entry's own keys instead of inside a nested object.
const RecordDesc& json_record_desc(const NpcPlacementDatabaseEntry*) {
    using T = NpcPlacementDatabaseEntry;
    // The body keys where the database's schema puts them.
    static constexpr auto fields = field_table(
        optional<&T::body_mode>("bodyMode"),
        optional<&T::client_placement_id>("clientPlacementId"),
        required<&T::icon_id>("iconId"),
        optional<&T::kind>("kind"),
        required<&T::map_x>("mapX"),
        required<&T::map_y>("mapY"),
        required<&T::name>("name"),
        optional<&T::name_override>("nameOverride"),
        flatten<&T::stems>({"npcBodyTexture"}),
        optional<&T::npc_id>("npcId"),
        required<&T::placement_id>("placementId"),
        flatten<&T::stems>({"playerBodyStem", "playerBodyTexture", "playerCloakStem", "playerCloakTexture",
                            "playerFootStem", "playerFootTexture", "playerFramePrefixOverride",
                            "playerHairStem", "playerHairTexture", "playerHandStem", "playerHandTexture",
                            "playerHeadStem", "playerHeadTexture", "playerPantsStem", "playerPantsTexture",
                            "playerShoulderStem", "playerShoulderTexture", "playerHelmetStem",
                            "playerHelmetTexture", "playerWeaponStem", "playerBackStem", "playerShieldStem"}),
        optional<&T::rotation_degrees>("rotationDegrees"),
        required<&T::scene_id>("sceneId"),
        optional<&T::show_weapon>("showWeapon"),
        defaulted<&T::hidden_mesh_names>("hiddenMeshNames"),
        flatten<&T::stems>({"mountAnimationOverride", "mountArmorStem", "mountBodyStem"}),
        optional<&T::source_path>("sourcePath"),
        optional<&T::source_tooltip>("sourceTooltip"));
    static constexpr RecordDesc desc = record("NpcPlacementDatabaseEntry", fields);
    return desc;
}

const RecordDesc& json_record_desc(const NpcPlacementDatabaseScene*) {
    using T = NpcPlacementDatabaseScene;
    static constexpr FieldDesc fields[] = {required<&T::placements>("placements")};
    static constexpr RecordDesc desc = record("NpcPlacementDatabaseScene", fields);
    return desc;
}

const RecordDesc& json_record_desc(const NpcPlacementDatabaseDocument*) {
    using T = NpcPlacementDatabaseDocument;
    static constexpr FieldDesc fields[] = {required<&T::scenes>("scenes")};
    static constexpr RecordDesc desc = record("NpcPlacementDatabaseDocument", fields);
    return desc;
}

std::string NpcPlacementError::message() const {
    return "failed to parse embedded NPC placement database: " + json_.message();
}

// Makes absent, empty and blank text the same: no value. Callers can then test for presence alone,
// without a second test for emptiness.
std::optional<std::string> normalize_string(std::optional<std::string> text) {
    if (!text) return std::nullopt;
    // A view into text, so the return below copies it into a new string before the parameter goes
    // away.
    const auto trimmed = engine::text::trim(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// Scene 30400 gives MAP\30400.SCE.
std::string format_scene_path(std::uint32_t scene_id) {
    return fmt::format("MAP\\{}.SCE", scene_id);
}

namespace {

// Also the beginning of MOUNT_ARMOR, which is why mount_armor_stem has to test for both.
constexpr std::string_view MOUNT = "MOUNT";
constexpr std::string_view MOUNT_ARMOR = "MOUNT_ARMOR";

// Rules S and T: normalised, the extension stripped (exact case) as often as
// it ends the text, then ASCII upper case.
std::optional<std::string> asset_name(const std::optional<std::string>& text, std::string_view extension) {
    auto s = normalize_string(text);
    if (!s) return s;
    while (s->ends_with(extension)) s->resize(s->size() - extension.size());
    // Upper-casing comes after the stripping, so a lower-case extension is not removed:
    // "m_body1.ATM" becomes M_BODY1, but "m_body1.atm" becomes M_BODY1.ATM.
    return engine::text::ascii_upper(*s);
}
std::optional<std::string> mesh_stem(const std::optional<std::string>& text) {
    return asset_name(text, ".ATM");
}
std::optional<std::string> texture_name(const std::optional<std::string>& text) {
    return asset_name(text, ".DDS");
}

// Replaces each match of from, which must not be empty: an empty one would match at the same
// position forever.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    for (auto hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // Moves on in the source text, so inserted text is not searched again. That matters when
        // to contains from, as with MOUNT and MOUNT_ARMOR.
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// Armour stems are written with the mount's own prefix in places.
std::optional<std::string> mount_armor_stem(const std::optional<std::string>& text) {
    auto s = mesh_stem(text);
    // MOUNT_BODY401 becomes MOUNT_ARMOR_BODY401. A stem that already starts with MOUNT_ARMOR is
    // left alone, as a second pass would double the ARMOR part.
    if (s && s->size() >= MOUNT.size() && s->starts_with(MOUNT) && !s->starts_with(MOUNT_ARMOR))
        return replace_all(*s, MOUNT, MOUNT_ARMOR);
    return s;
}

// A stem beginning with "B" is a back piece, whichever slot it was written in.
void back_and_shield(const NpcBodyStems& from, NpcBodyStems& to) {
    // A back stem that isn't blank wins. Only without one is the shield slot considered as a
    // source for the back piece.
    if (normalize_string(from.player_back_stem)) {
        to.player_back_stem = mesh_stem(from.player_back_stem);
    } else if (const auto& shield = from.player_shield_stem;
               shield && !shield->empty() && (shield->front() == 'B' || shield->front() == 'b')) {
        to.player_back_stem = engine::unicode::to_upper(*shield);
    }
    to.player_shield_stem = mesh_stem(from.player_shield_stem);
    // Keeps a back piece from being shown as a shield too: a shield slot of "b12" with no back
    // stem gives back B12 and no shield. The reset also applies when the back stem came from its
    // own slot.
    if (to.player_shield_stem && to.player_shield_stem->starts_with('B')) to.player_shield_stem.reset();
}

// True for an empty text as well, so callers check the length along with it.
bool all_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "01001074", "NPC_01001074" and "MOB_02000004" in any case and with stray
// underscores or ".ATM"; none for anything else.
std::optional<std::string> archetype_stem(const std::optional<std::string>& npc_id) {
    if (!npc_id) return std::nullopt;
    const auto s = replace_all(engine::text::ascii_upper(engine::text::trim(*npc_id)), ".ATM", "");
    if (s.empty()) return std::nullopt;
    // A bare eight-digit id carries no prefix and is taken to be an NPC, never a MOB.
    if (s.size() == 8 && all_digits(s)) return "NPC_" + s;
    std::string t;
    // Dropping all underscores first lets one comparison handle each spelling: " npc_0100_1074.atm
    // " is trimmed, upper-cased and reduced to NPC01001074, then rebuilt as NPC_01001074.
    std::copy_if(s.begin(), s.end(), std::back_inserter(t), [](char c) { return c != '_'; });
    for (std::string_view prefix : {"NPC", "MOB"}) {
        // The minimum keeps substr from throwing when the text is shorter than the prefix. The
        // length test on the next line then rejects such a text.
        const std::string_view digits = std::string_view(t).substr(std::min(t.size(), prefix.size()));
        if (t.size() == prefix.size() + 8 && t.starts_with(prefix) && all_digits(digits))
            return fmt::format("{}_{}", prefix, digits);
    }
    return std::nullopt;
}

// Takes the first of the override and the tooltip that isn't blank, then the trimmed name, which
// may be empty.
std::string display_name(const NpcPlacementDatabaseEntry& e) {
    for (const auto* candidate : {&e.name_override, &e.source_tooltip}) {
        if (auto n = normalize_string(*candidate)) return std::move(*n);
    }
    return std::string(engine::text::trim(e.name));
}

// Turns a raw entry into a definition and uses the entry up: several of its strings are moved out,
// so it must not be read afterwards.
NpcPlacementDefinition resolve(NpcPlacementDatabaseEntry&& e, std::uint32_t scene_id) {
    NpcPlacementDefinition d;
    d.placement_id = std::move(e.placement_id);
    d.client_placement_id = normalize_string(std::move(e.client_placement_id));
    d.scene_id = scene_id;
    d.scene_path = format_scene_path(scene_id);
    // Has to run before source_tooltip is moved out near the end, because display_name may fall
    // back to it.
    d.display_name = display_name(e);
    // The default applies only when the key is absent; a kind that is present is kept as written,
    // even if empty.
    d.kind = e.kind ? std::move(*e.kind) : std::string("npc");
    d.icon_id = e.icon_id;
    d.map_x = e.map_x;
    d.map_y = e.map_y;
    // The map's y becomes the world's z, and the height is set to 0.
    d.position = glm::vec3(static_cast<float>(e.map_x), 0.0f, static_cast<float>(e.map_y));
    d.rotation_degrees = e.rotation_degrees;
    // A player body stem that isn't blank is enough to choose the player body, even if the entry's
    // mode says otherwise or is absent.
    const bool player_body =
        e.body_mode == NpcBodyMode::PlayerBody || normalize_string(e.stems.player_body_stem);
    d.body_mode = player_body ? NpcBodyMode::PlayerBody : NpcBodyMode::NpcArchetype;
    d.show_weapon = e.show_weapon;
    for (auto& name : e.hidden_mesh_names) {
        // Blank names are dropped and the rest are trimmed, in their original order.
        if (auto n = normalize_string(std::move(name))) d.hidden_mesh_names.push_back(std::move(*n));
    }
    auto& to = d.stems;
    auto& from = e.stems;
    // Player bodies get no archetype stem. For the others an npc_id in an unknown form also leaves
    // it unset.
    if (!player_body) to.npc_body_stem = archetype_stem(e.npc_id);
    to.npc_body_texture = texture_name(from.npc_body_texture);
    to.mount_animation_override = normalize_string(std::move(from.mount_animation_override));
    to.mount_armor_stem = mount_armor_stem(from.mount_armor_stem);
    to.mount_body_stem = mesh_stem(from.mount_body_stem);
    to.player_body_stem = mesh_stem(from.player_body_stem);
    to.player_cloak_stem = mesh_stem(from.player_cloak_stem);
    to.player_foot_stem = mesh_stem(from.player_foot_stem);
    to.player_hair_stem = mesh_stem(from.player_hair_stem);
    to.player_hand_stem = mesh_stem(from.player_hand_stem);
    to.player_head_stem = mesh_stem(from.player_head_stem);
    to.player_pants_stem = mesh_stem(from.player_pants_stem);
    to.player_shoulder_stem = mesh_stem(from.player_shoulder_stem);
    to.player_helmet_stem = mesh_stem(from.player_helmet_stem);
    to.player_weapon_stem = mesh_stem(from.player_weapon_stem);
    to.player_body_texture = texture_name(from.player_body_texture);
    to.player_cloak_texture = texture_name(from.player_cloak_texture);
    to.player_foot_texture = texture_name(from.player_foot_texture);
    to.player_hair_texture = texture_name(from.player_hair_texture);
    to.player_hand_texture = texture_name(from.player_hand_texture);
    to.player_head_texture = texture_name(from.player_head_texture);
    to.player_pants_texture = texture_name(from.player_pants_texture);
    to.player_shoulder_texture = texture_name(from.player_shoulder_texture);
    to.player_helmet_texture = texture_name(from.player_helmet_texture);
    to.player_frame_prefix_override = normalize_string(std::move(from.player_frame_prefix_override));
    // Needs the raw back and shield stems, which the lines above leave untouched, and sets both of
    // those slots itself.
    back_and_shield(from, to);
    d.source_path = normalize_string(std::move(e.source_path));
    d.source_tooltip = normalize_string(std::move(e.source_tooltip));
    return d;
}

// The text members are views, which suits the string literals in the table below; other sources
// would have to outlive the entry.
struct Placeholder {
    std::string_view placement_id;
    std::string_view display_name;
    std::uint32_t map_x;
    std::uint32_t map_y;
    float rotation_degrees;
    std::string_view npc_body_stem;
};

// The legion station's NPCs come from its building configuration, not from
// the map icons the database is built from.
constexpr std::array<Placeholder, 11> LEGION_STATION = {{
    {"30400:70:90:16:lumber-yard-overseer", "Lumber Yard Overseer", 70, 90, 180.0f, "NPC_01001074"},
    {"30400:80:114:16:quarry-overseer", "Quarry Overseer", 80, 114, 270.0f, "NPC_01001075"},
    {"30400:80:134:16:iron-mine-overseer", "Iron Mine Overseer", 80, 134, 270.0f, "NPC_01001075"},
    {"30400:101:145:16:alchemist", "Alchemist", 101, 145, 180.0f, "NPC_01000063"},
    {"30400:122:123:16:armourer", "Armourer", 122, 123, 180.0f, "NPC_01001077"},
    {"30400:126:155:16:jeweller", "Jeweller", 126, 155, 180.0f, "NPC_01000034"},
    {"30400:76:143:16:clay-mine-overseer", "Clay Mine Overseer", 86, 154, 270.0f, "NPC_01001075"},
    {"30400:99:100:16:defence-captain", "Defence Captain", 99, 100, 180.0f, "NPC_01001078"},
    {"30400:149:77:16:material-master", "Material Master", 141, 93, 180.0f, "NPC_01001111"},
    {"30400:161:77:16:legion-adjutant", "Legion Adjutant", 153, 93, 180.0f, "NPC_01001081"},
    {"30400:170:118:16:encampment-teleporter", "Encampment Teleporter", 170, 118, 90.0f, "NPC_01001100"},
}};
// A zero-based position in LEGION_STATION, so it must change whenever an entry is added or removed
// before the adjutant's.
constexpr std::size_t LEGION_ADJUTANT = 9;

// The adjutant rides, armed, on a player-style body.
void mount_legion_adjutant(NpcPlacementDefinition& d) {
    // Overwrites the mode and weapon flag that legion_station_placeholder_npc sets, so it must run
    // after that function.
    d.body_mode = NpcBodyMode::PlayerBody;
    d.show_weapon = true;
    auto& s = d.stems;
    // Clears the stem taken from the table, so that the definition follows the rule in resolve: a
    // player body has no archetype stem.
    s.npc_body_stem.reset();
    s.mount_body_stem = "MOUNT_BODY401";
    s.player_body_stem = "M_BODY12001";
    s.player_body_texture = "M_BODY1200132";
    s.player_head_stem = "M_HEAD10003";
    s.player_hand_stem = "M_HANDA12001";
    s.player_hand_texture = "M_HAND1200101";
    s.player_foot_stem = "M_FOOTA11002";
    s.player_foot_texture = "M_FOOT1100201";
    s.player_pants_stem = "M_PANTS12001";
    s.player_pants_texture = "M_PANTS1200104";
    s.player_shoulder_stem = "S11001";
    s.player_shoulder_texture = "S1100108";
    s.player_helmet_stem = "H11005";
    s.player_helmet_texture = "H1100553";
    s.player_weapon_stem = "W17A007";
    s.player_shield_stem = "W20E220";
}

}  // namespace

// Fills a definition directly, without the clean-up in resolve, so the arguments must already be
// trimmed and the stem in its final form. The scene, icon, kind and source path are the same for
// each station NPC.
NpcPlacementDefinition legion_station_placeholder_npc(std::string_view placement_id, std::string_view display_name,
                                                      std::uint32_t map_x, std::uint32_t map_y, float rotation_degrees,
                                                      std::string_view npc_body_stem) {
    NpcPlacementDefinition d;
    d.placement_id = placement_id;
    d.display_name = display_name;
    d.scene_id = LEGION_STATION_SCENE;
    d.scene_path = format_scene_path(LEGION_STATION_SCENE);
    d.kind = "npc";
    d.icon_id = 16;
    d.map_x = map_x;
    d.map_y = map_y;
    d.position = glm::vec3(static_cast<float>(map_x), 0.0f, static_cast<float>(map_y));
    d.rotation_degrees = rotation_degrees;
    d.body_mode = NpcBodyMode::NpcArchetype;
    d.show_weapon = false;
    d.stems.npc_body_stem = std::string(npc_body_stem);
    d.source_path = "CONFIG\\MBUILDINGNPC.XML";
    d.source_tooltip = std::string(display_name);
    return d;
}

std::expected<NpcPlacements, NpcPlacementError> parse_npc_placements(std::string_view text) {
    auto document = from_text<NpcPlacementDatabaseDocument>(text);
    if (!document) return std::unexpected(NpcPlacementError(std::move(document.error())));
    NpcPlacements placements;
    // The key that names a scene is not used: entries are grouped by their own scene_id, so one
    // scene object may feed several lists.
    for (auto& [name, scene] : document->scenes) {
        for (auto& entry : scene.placements) {
            // An entry whose scene is not a number has nowhere to go.
            const auto scene_id = engine::text::parse_int_exact<std::uint32_t>(engine::text::trim(entry.scene_id));
            if (!scene_id) continue;
            // The number was parsed into its own variable, so it stays usable when the entry,
            // including its scene_id text, is moved away.
            placements[*scene_id].push_back(resolve(std::move(entry), *scene_id));
        }
    }
    // Creates the list if the database has none for this scene, so a successful parse includes the
    // station. The station's NPCs are added to any database entries, not put in their place.
    auto& station = placements[LEGION_STATION_SCENE];
    station.reserve(station.size() + LEGION_STATION.size());
    for (std::size_t i = 0; i < LEGION_STATION.size(); ++i) {
        const auto& p = LEGION_STATION[i];
        auto d = legion_station_placeholder_npc(p.placement_id, p.display_name, p.map_x, p.map_y, p.rotation_degrees,
                                                p.npc_body_stem);
        if (i == LEGION_ADJUTANT) mount_legion_adjutant(d);
        station.push_back(std::move(d));
    }
    // Runs after the station's NPCs have been added, so they are sorted in among the database
    // entries.
    for (auto& [scene_id, list] : placements) {
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            // Orders by map_y, then map_x, then icon_id. The Material Master at 141, 93 precedes
            // the Legion Adjutant at 153, 93, since their y is equal. Full ties keep the order in
            // which they were added, which puts database entries before station ones.
            return std::tie(a.map_y, a.map_x, a.icon_id) < std::tie(b.map_y, b.map_x, b.icon_id);
        });
    }
    return placements;
}

std::expected<NpcPlacements, NpcPlacementError> load_npc_placements() {
    return parse_npc_placements(embedded::embedded_text(NPC_PLACEMENT_DOCUMENT));
}

}  // namespace yeln_content::npcs
