// A record's empty stem or texture names nothing: NPC placements, the looks
// of players (their worn pieces, cosmetics and mounts) and monsters read
// one as absent, so an NPC given "" for his mount stands on his own feet
// with the unmounted nameplate and hit shape, no stand-in mount under him.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <yeln_fixture/node_tree.hpp>

#include "../catalog_fixture.hpp"
#include "../characters/body_fixture.hpp"
#include "../support/server_event_fixture.hpp"
#include "characters/npc_activation.hpp"
#include "characters/npc_spawner/mounts.hpp"
#include "core/nameplate_anchor.hpp"
#include "engine/log/log.hpp"
#include "engine/transform/transform.hpp"
#include "world_events/arms/possessions.hpp"
#include "world_events/body_assembly.hpp"
#include "world_events/equipment_visuals.hpp"
#include "world_events/remote_entity.hpp"
#include "yeln_protocol/session.hpp"

namespace {

using namespace yeln_client::net::server_event_apply;
using yeln_client::client_state::ClientState;
using yeln_client::npc_activation::ActiveNpcVisual;
using yeln_protocol::npc::NpcBodyStems;
using yeln_protocol::npc::WorldNpcDto;
using yeln_protocol::server_to_client::ServerToClient;
using Field = std::optional<std::string> NpcBodyStems::*;

constexpr std::string_view SCENE = "MAP\\10300.SCE";

// A smith on a player-style body with every part, piece and override named.
WorldNpcDto smith() {
    WorldNpcDto r;
    r.id = "npc-smith";
    r.display_name = "Smith";
    r.body_mode = "player_body";
    r.scene_path = std::string(SCENE);
    r.position = {5.0f, 0.0f, 5.0f};
    auto& s = r.stems;
    s.player_body_stem = "M_BODY11001";
    s.player_body_texture = "M_BODY1100101";
    s.player_head_stem = "M_HEAD10001";
    s.player_head_texture = "M_HEAD1000101";
    s.player_hair_stem = "M_HAIR10001";
    s.player_hair_texture = "M_HAIR1000110";
    s.player_hand_stem = "M_HANDA11001";
    s.player_hand_texture = "M_HAND1100101";
    s.player_foot_stem = "M_FOOTA11001";
    s.player_foot_texture = "M_FOOT1100101";
    s.player_pants_stem = "M_PANTS11001";
    s.player_pants_texture = "M_PANTS1100101";
    s.player_cloak_stem = "M_CLOAK1";
    s.player_cloak_texture = "M_CLOAK1";
    s.player_shoulder_stem = "S11001";
    s.player_shoulder_texture = "S1100101";
    s.player_helmet_stem = "H11001";
    s.player_helmet_texture = "H1100101";
    s.player_weapon_stem = "W05A001";
    s.player_back_stem = "B11001";
    s.player_shield_stem = "W20E220";
    s.player_frame_prefix_override = "PH101";
    s.mount_body_stem = "MOUNT_BODY131";
    s.mount_armor_stem = "MOUNT_ARMOR131";
    s.mount_animation_override = "RIDE";
    s.npc_body_stem = "NPC_01000020";
    s.npc_body_texture = "NPC_0100002000";
    return r;
}

const std::string FRAME = "MESH\\BEING\\PLAYER\\FRAME\\";

// A player skeleton with a head, its clips on foot and riding, one body part
// and a mount with a seat: enough for the real spawner to seat a rider.
std::map<std::string, std::vector<std::uint8_t>> body_files() {
    using namespace yeln_fixture;
    TreeNode head = tree_node("Bip01_Head");
    head.with_words(0.0f, 1.6f, 0.0f);
    return {{FRAME + "PH1.ATF", atf_node_tree_file({tree_node("Bip01", {head})})},
            {FRAME + "PH101IDLE.ACT", body_fixture::still_clip()},
            {FRAME + "PM101IDLE.ACT", body_fixture::still_clip()},
            {"MESH\\BEING\\PLAYER\\BODY\\M_BODY11001.ATM", body_fixture::box_part("m_body")},
            {"MESH\\BEING\\MOUNT\\FRAME\\MOUNT131.ATF",
             atf_node_tree_file({tree_node("Bip01", {tree_node("link_ride01").with_words(0, 3, 0)})})},
            {"MESH\\BEING\\MOUNT\\BODY\\MOUNT_BODY131.ATM", body_fixture::box_part("m_horse")}};
}

// The dispatcher, NPC activation and a player beside the smith, on the body files.
struct NpcApp {
    engine::App app;
    std::shared_ptr<yeln_client_test::TestCatalog> catalog =
        std::make_shared<yeln_client_test::TestCatalog>(yeln_client_test::catalog_of(body_files()));

    // `near`: the player stands beside the NPCs, so their bodies are built.
    explicit NpcApp(bool near = true) {
        server_event_fixture::build_app(app, ClientState::InGame, SCENE, std::nullopt);
        yeln_client::scene_state::DurizIrirCatalog game;
        game.archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(catalog, &catalog->catalog);
        app.insert_resource(std::move(game));
        app.init_resource<engine::Assets<engine::StandardMaterial>>();
        app.add_plugins(engine::TransformPlugin{}, yeln_client::npc_activation::plugin);
        const glm::vec3 at = near ? glm::vec3(5.0f, 0.0f, 8.0f) : glm::vec3(5000.0f, 0.0f, 5000.0f);
        app.world().spawn(yeln_client::PlayerCharacter{}, engine::Transform::from_translation(at),
                          engine::GlobalTransform::from(engine::Transform::from_translation(at)));
    }
    engine::World& world() { return app.world(); }
    // The placement's change as the server echoes it, then a few frames for
    // the body to be torn down and built again.
    void send(WorldNpcDto npc) {
        yeln_protocol::session::NpcAppearanceChangedEvent e{npc.id, 10300, std::string(SCENE),
                                                            std::move(npc)};
        ASSERT_TRUE(server_event_fixture::send_world_events(app, {ServerToClient{std::move(e)}}));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(app.update());
    }
    // The first placement.
    engine::Entity placement() {
        for (auto [e, npc] : engine::query<engine::Entity, const RemoteNpc&>(world())) return e;
        ADD_FAILURE() << "no placement";
        return engine::Entity{};
    }
    const RemoteNpc& npc() { return *world().get<RemoteNpc>(placement()); }
    std::optional<engine::Entity> body() {
        const auto* visual = world().get<ActiveNpcVisual>(placement());
        if (!visual) return std::nullopt;
        return visual->root;
    }
    // Shapes drawn in a body's place of a model the archives lack.
    std::size_t stand_ins() {
        std::size_t n = 0;
        if (const auto root = body())
            for (const engine::Entity e : world().descendants(*root))
                if (const auto* name = world().get<engine::Name>(e); name && name->name == "StandInShape")
                    ++n;
        return n;
    }
    float nameplate_height() {
        const auto* anchor =
            world().get<yeln_client::dfm_nameplate_ui::CharacterNameplateAnchor>(placement());
        return anchor ? anchor->offset.y : -1.0f;
    }
};

// Each stem, texture and override of a placement record, given as "" or as
// white space, is what the record without it is: in the component that the
// NPC's body, nameplate, hit shape, quest marker and the GM editor's draft
// are all read from.
TEST(EmptyStems, AnNpcRecordsEmptyStemsAreThoseItLeavesOut) {
    const std::vector<std::pair<const char*, Field>> fields{
        {"mountBodyStem", &NpcBodyStems::mount_body_stem},
        {"mountArmorStem", &NpcBodyStems::mount_armor_stem},
        {"mountAnimationOverride", &NpcBodyStems::mount_animation_override},
        {"npcBodyStem", &NpcBodyStems::npc_body_stem},
        {"npcBodyTexture", &NpcBodyStems::npc_body_texture},
        {"playerBodyStem", &NpcBodyStems::player_body_stem},
        {"playerBodyTexture", &NpcBodyStems::player_body_texture},
        {"playerHeadStem", &NpcBodyStems::player_head_stem},
        {"playerHeadTexture", &NpcBodyStems::player_head_texture},
        {"playerHairStem", &NpcBodyStems::player_hair_stem},
        {"playerHairTexture", &NpcBodyStems::player_hair_texture},
        {"playerHandStem", &NpcBodyStems::player_hand_stem},
        {"playerHandTexture", &NpcBodyStems::player_hand_texture},
        {"playerFootStem", &NpcBodyStems::player_foot_stem},
        {"playerFootTexture", &NpcBodyStems::player_foot_texture},
        {"playerPantsStem", &NpcBodyStems::player_pants_stem},
        {"playerPantsTexture", &NpcBodyStems::player_pants_texture},
        {"playerCloakStem", &NpcBodyStems::player_cloak_stem},
        {"playerCloakTexture", &NpcBodyStems::player_cloak_texture},
        {"playerShoulderStem", &NpcBodyStems::player_shoulder_stem},
        {"playerShoulderTexture", &NpcBodyStems::player_shoulder_texture},
        {"playerHelmetStem", &NpcBodyStems::player_helmet_stem},
        {"playerHelmetTexture", &NpcBodyStems::player_helmet_texture},
        {"playerWeaponStem", &NpcBodyStems::player_weapon_stem},
        {"playerBackStem", &NpcBodyStems::player_back_stem},
        {"playerShieldStem", &NpcBodyStems::player_shield_stem},
        {"playerFramePrefixOverride", &NpcBodyStems::player_frame_prefix_override},
    };
    // One placement left without the field and one given it empty, for each field.
    NpcApp t(false);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& [key, field] : fields)
        for (const char* empty : {"", "  "}) {
            WorldNpcDto without = smith(), given = smith();
            without.id = std::string(key) + " left out " + std::to_string(pairs.size());
            given.id = std::string(key) + " = \"" + empty + "\"";
            (without.stems.*field).reset();
            given.stems.*field = empty;
            t.send(without);
            t.send(given);
            pairs.emplace_back(without.id, given.id);
        }
    // The component as a placement of any id would hold it.
    const auto look_of = [&](const std::string& id) {
        for (const RemoteNpc& npc : engine::query<const RemoteNpc&>(t.world()))
            if (npc.id == id) {
                RemoteNpc look = npc;
                look.id.clear();
                look.record.id.clear();
                return std::optional<RemoteNpc>(look);
            }
        return std::optional<RemoteNpc>();
    };
    for (const auto& [without, given] : pairs) {
        SCOPED_TRACE(given);
        const auto left_out = look_of(without), empty = look_of(given);
        ASSERT_TRUE(left_out && empty);
        EXPECT_EQ(*empty, *left_out);
    }
}

// The game master's Apply sends "" for "no mount", and a server may echo it
// as sent: the NPC stands on foot, with no stand-in mount and nothing said of
// a mount; given a mount he rides it, the nameplate and the hit shape taller;
// given "" again he is taken off it.
TEST(EmptyStems, AnNpcWhoseMountIsEmptyStandsOnFootAndIsTakenOffAMount) {
    NpcApp t;
    engine::log::Capture log;
    const auto on_foot = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(t.body());
        EXPECT_EQ(t.world().get<engine::Name>(*t.body())->name, "NPC_PB_M_BODY11001") << "no mount wrapper";
        EXPECT_EQ(t.world().get<yeln_client::npc_spawner::MountedPlayer>(*t.body()), nullptr);
        EXPECT_EQ(t.stand_ins(), 0u);
        EXPECT_FLOAT_EQ(t.nameplate_height(), 2.05f);
        // What a click's hit shape and the quest marker ask of him.
        EXPECT_FALSE(t.npc().mount_body_stem.has_value());
    };
    WorldNpcDto applied = smith();
    applied.stems = {};
    applied.stems.player_body_stem = "M_BODY11001";
    applied.stems.mount_body_stem = "";
    applied.stems.mount_armor_stem = "";
    t.send(applied);
    on_foot("applied without a mount");

    applied.stems.mount_body_stem = "MOUNT_BODY131";
    applied.stems.mount_armor_stem = std::nullopt;
    t.send(applied);
    ASSERT_TRUE(t.body());
    EXPECT_EQ(t.world().get<engine::Name>(*t.body())->name, "NPC_MOUNT_WRAPPER_M_BODY11001");
    EXPECT_NE(t.world().get<yeln_client::npc_spawner::MountedPlayer>(*t.body()), nullptr) << "he rides it";
    EXPECT_FLOAT_EQ(t.nameplate_height(), 5.25f);

    applied.stems.mount_body_stem = "";
    applied.stems.mount_armor_stem = "";
    t.send(applied);
    on_foot("applied without a mount again");
    EXPECT_EQ(log.count_containing("could not be spawned"), 0u);
}

// Every piece a player's look is read from (another player's observed
// equipment and mount, the local player's cosmetics and ridden mount) given
// with an empty stem and texture builds the body of a player without it.
TEST(EmptyStems, APlayersEmptyPiecesAndMountAreThoseHeDoesNotWear) {
    using yeln_protocol::items::CharacterMountDto;
    using yeln_protocol::world::ObservedEquipmentDto;
    const CharacterAppearanceRecipe recipe = yeln_client::character_appearance::resolve_create_appearance({});
    const auto plan = [&](const CharacterBodyVisuals& v) {
        return plan_character_body(v, recipe, glm::vec3(0.0f));
    };
    const auto same_plan = [&](const CharacterBodyVisuals& a, const CharacterBodyVisuals& b) {
        const auto pa = plan(a), pb = plan(b);
        if (pa.index() != pb.index()) return false;
        if (const auto* r = std::get_if<yeln_client::npc_spawner::PlayerBodyRequest>(&pa)) {
            const auto& s = std::get<yeln_client::npc_spawner::PlayerBodyRequest>(pb);
            return std::tie(r->body_stem, r->body_texture, r->hand_stem, r->foot_stem, r->pants_stem,
                            r->cloak_stem, r->helmet_stem, r->weapon_stem, r->back_stem, r->shoulder_stem,
                            r->shield_stem, r->mount_body_stem, r->mount_texture, r->frame_prefix_override) ==
                   std::tie(s.body_stem, s.body_texture, s.hand_stem, s.foot_stem, s.pants_stem, s.cloak_stem,
                            s.helmet_stem, s.weapon_stem, s.back_stem, s.shoulder_stem, s.shield_stem,
                            s.mount_body_stem, s.mount_texture, s.frame_prefix_override);
        }
        return true;
    };
    // Another player wearing a weapon, and one more piece that names nothing.
    const std::vector<ObservedEquipmentDto> armed{{"weapon", "W05A001", "W05A00101", false}};
    for (const char* slot : {"body", "armor", "head", "helmet", "right_hand", "weapon", "back", "gloves",
                             "boots", "belt", "cape", "shoulders", "shield"}) {
        SCOPED_TRACE(slot);
        std::vector<ObservedEquipmentDto> with_empty{{slot, "", "", false}};
        with_empty.insert(with_empty.end(), armed.begin(), armed.end());
        EXPECT_TRUE(same_plan(remote_body_visuals(with_empty, std::nullopt, std::nullopt, recipe),
                              remote_body_visuals(armed, std::nullopt, std::nullopt, recipe)));
        // Alone it makes no composite body at all: the recipe is drawn.
        const std::vector<ObservedEquipmentDto> alone{{slot, "", "", false}};
        EXPECT_TRUE(std::holds_alternative<RecipeOnlyBody>(
            plan(remote_body_visuals(alone, std::nullopt, std::nullopt, recipe))));
    }
    CharacterMountDto nameless;
    nameless.instance_id = "mount-1";
    EXPECT_EQ(mount_visual(nameless), SlotVisual{}) << "an empty mount body is no mount";
    nameless.body_texture_stem = "MOUNT_BODY13100";
    EXPECT_EQ(mount_visual(nameless), SlotVisual{}) << "a texture alone names no mount";
    EXPECT_TRUE(same_plan(remote_body_visuals(armed, nameless, std::nullopt, recipe),
                          remote_body_visuals(armed, std::nullopt, std::nullopt, recipe)));
    CharacterMountDto bare{.body_stem = "MOUNT_BODY131"};
    EXPECT_EQ(mount_visual(bare), (SlotVisual{"MOUNT_BODY131", std::nullopt}))
        << "an empty texture is the body's own";

    // The local player's cosmetics, and the mount the pet screen says he rides.
    CosmeticsBySlot cosmetics;
    for (const char* slot : {"head", "back", "body", "right_hand", "weapon", "gloves"})
        cosmetics[slot] = yeln_protocol::items::CosmeticEquipmentDto{.slot_key = slot};
    const ItemsBySlot items{
        {"weapon", yeln_protocol::items::EquippedItemDto{.slot_key = "weapon", .equipment_stem = "W05A001"}}};
    EXPECT_TRUE(same_plan(local_equipment_visuals(cosmetics, items, true, SlotVisual{}),
                          local_equipment_visuals({}, items, true, SlotVisual{})));
    yeln_dfm_client::controller::pet::DfmPetState pets;
    pets.mounts.push_back(yeln_dfm_client::controller::pet::DfmPetMountEntry::from_dto(nameless));
    pets.active_mount_id = "mount-1";
    EXPECT_EQ(active_mount_visual(pets), SlotVisual{});
}

// The local player's equipment is taken in without its empty stems: the
// screens, the previews and the body all read an absent one.
TEST(EmptyStems, TheLocalEquipmentKeepsNoEmptyStem) {
    engine::App app;
    server_event_fixture::build_app(app, ClientState::InGame, SCENE, std::nullopt);
    yeln_protocol::inventory::EquipmentSnapshotEvent e;
    e.items.push_back({.slot_key = "helmet", .equipment_stem = "", .equipment_texture_stem = ""});
    e.items.push_back({.slot_key = "weapon", .equipment_stem = "W05A001", .equipment_texture_stem = " "});
    ASSERT_TRUE(server_event_fixture::send_world_events(app, {ServerToClient{e}}));
    const auto& worn = app.world().get_resource<yeln_client::dfm_equip_ui::EquippedItemsState>()->items;
    ASSERT_EQ(worn.size(), 2u) << "the items themselves are kept";
    EXPECT_EQ(worn.at("helmet").equipment_stem, std::nullopt);
    EXPECT_EQ(worn.at("helmet").equipment_texture_stem, std::nullopt);
    EXPECT_EQ(worn.at("weapon").equipment_stem, "W05A001");
    EXPECT_EQ(worn.at("weapon").equipment_texture_stem, std::nullopt);
}

}  // namespace
