/*
 * Follows scene mesh overrides from wire text to placed mesh. JSON frames either decode or fail
 * with an exact error text, a store folds decoded events into one override per scene and mesh, and
 * apply_override combines an override with an authored transform. The store and transform tests
 * build their inputs directly, so they do not depend on decoding. A last test fixes the diagnostic
 * text printed for single structs and whole messages.
 */
#include "yeln_protocol/scene_mesh_override.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "message_fixtures.hpp"
#include "yeln_protocol/debug_text.hpp"

namespace {

using namespace message_fixtures;
using namespace yeln_protocol::scene_mesh_override;
using yeln_protocol::server_to_client::decode_server_message;

TEST(SceneMeshOverride, DecodingRules) {
    const auto changed =
        payload<SceneMeshOverrideChangedEvent>(frame("sceneMeshOverrideChanged", {{"overrideData", mesh_override().text()}}));
    EXPECT_EQ(changed.override_data.mesh_id, "static:1:2:ROCK");
    EXPECT_EQ(changed.override_data.offset_x, 1.0f);
    EXPECT_EQ(changed.override_data.rotation_z_degrees, 90.0f);
    const auto tree = mesh_override().with("meshKind", q("tree"));
    struct Case {
        std::string text;
        std::string result;
    };
    // One bad element fails the whole list: the second override's sceneId of -1 rejects the frame
    // although the first is fine. 4294967296 is 2^32, one past the largest u32. A 1 does not pass
    // for a boolean, nor null for an empty list.
    const Case cases[] = {
        {frame("sceneMeshOverrideChanged", {{"overrideData", tree.text()}}), "ok"},
        {frame("sceneMeshOverrideChanged", {{"overrideData", mesh_override().without("meshName").text()}}),
         "missing field `meshName`"},
        {frame("sceneMeshOverrideChanged", {{"overrideData", mesh_override().with("isDeleted", "1").text()}}),
         "invalid type: integer `1`, expected a boolean"},
        {frame("sceneMeshOverrideChanged", {{"overrideData", "null"}}),
         "invalid type: null, expected struct SceneMeshOverrideDto"},
        {frame("sceneMeshOverrides", {{"sceneId", "7"}, {"overrides", "null"}}),
         "invalid type: null, expected a sequence"},
        {frame("sceneMeshOverrides",
               {{"sceneId", "7"}, {"overrides", "[" + mesh_override().text() + "," + mesh_override().with("sceneId", "-1").text() + "]"}}),
         "invalid value: integer `-1`, expected u32"},
        {frame("sceneMeshOverrideDeleted", {{"sceneId", "4294967296"}, {"meshId", q("m")}}),
         "invalid value: integer `4294967296`, expected u32"},
        {frame("sceneMeshOverrideDeleted", {{"sceneId", "1"}}), "missing field `meshId`"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.result) << c.text;
}

SceneMeshOverrideDto dto(std::uint32_t scene, std::string mesh, float offset_x = 0, bool deleted = false) {
    SceneMeshOverrideDto d;
    d.scene_id = scene;
    d.mesh_id = std::move(mesh);
    d.offset_x = offset_x;
    d.is_deleted = deleted;
    return d;
}

// The key is the scene id and mesh id of each override, and a set event first drops what the store
// holds for its own scene. Here 7/a and 8/b come first; the set removes 7/a, then adds 7/c and
// 8/d, which leaves three entries.
TEST(SceneMeshOverride, StoreKeepsOverridesByTheirOwnKey) {
    OverrideStore store;
    store.apply(SceneMeshOverrideChangedEvent{dto(7, "a", 1)});
    store.apply(SceneMeshOverrideChangedEvent{dto(8, "b", 2)});
    // The set of scene 7 carries an element of scene 8 and repeats a key.
    store.apply(SceneMeshOverridesEvent{7, {dto(7, "c", 3), dto(8, "d", 4), dto(7, "c", 5)}});
    EXPECT_EQ(store.find(7, "a"), nullptr);
    ASSERT_NE(store.find(7, "c"), nullptr);
    // A repeated key keeps its last value, 5, not the 3 that came first.
    EXPECT_EQ(store.find(7, "c")->offset.x, 5.0f);
    ASSERT_NE(store.find(8, "b"), nullptr);
    ASSERT_NE(store.find(8, "d"), nullptr);
    EXPECT_EQ(store.size(), 3u);

    // An empty set still clears its scene: 7/c goes, 8/b and 8/d stay.
    store.apply(SceneMeshOverridesEvent{7, {}});
    EXPECT_EQ(store.find(7, "c"), nullptr);
    EXPECT_EQ(store.size(), 2u);

    // Deleting a mesh with no override still hides it.
    store.apply(SceneMeshOverrideDeletedEvent{9, "never"});
    ASSERT_NE(store.find(9, "never"), nullptr);
    EXPECT_EQ(*store.find(9, "never"), (MeshOverride{{}, {}, true}));
    store.apply(SceneMeshOverrideDeletedEvent{8, "b"});
    // Deleting also resets the earlier offset of 2. The extra parentheses keep the macro from
    // splitting the braced value at its commas.
    EXPECT_EQ(*store.find(8, "b"), (MeshOverride{{}, {}, true}));
    EXPECT_EQ(store.find(8, "B"), nullptr);  // ids compare byte for byte
}

void expect_near(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(SceneMeshOverride, ApplyMovesAlongWorldAxesAndTurnsInOwnFrame) {
    MeshTransform authored;
    authored.position = {10, 0, 0};
    // Authored: a quarter turn about Y.
    authored.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    authored.scale = {2, 2, 2};

    const auto same = apply_override(authored, MeshOverride{});
    EXPECT_FALSE(same.hidden);
    EXPECT_EQ(same.transform.position, authored.position);
    EXPECT_EQ(same.transform.scale, authored.scale);
    // Rotations are compared by where they send an axis, since a quaternion and its negative are
    // the same rotation.
    expect_near(same.transform.rotation * glm::vec3(1, 0, 0), authored.rotation * glm::vec3(1, 0, 0));

    // The offset is not turned by the mesh's rotation.
    const auto moved = apply_override(authored, MeshOverride{{1, 2, 3}, {}, false});
    // An offset turned with the mesh would become (3, 2, -1) and end at (13, 2, -1). The authored
    // scale of 2 does not stretch it either.
    expect_near(moved.transform.position, {11, 2, 3});

    // A quarter turn about the mesh's own Z axis, after the authored turn: the
    // local X axis goes to the local Y axis, which the authored turn leaves as
    // world Y.
    const auto turned = apply_override(authored, MeshOverride{{}, {0, 0, 90}, false});
    // A turn about world Z would instead leave this axis at (0, 0, -1), where the authored turn
    // puts it.
    expect_near(turned.transform.rotation * glm::vec3(1, 0, 0), {0, 1, 0});
    // Turns compose as X, then the turned Y, then the twice-turned Z.
    const auto xy = apply_override(MeshTransform{}, MeshOverride{{}, {90, 90, 0}, false});
    // The Y turn takes Z to X, which the X turn then keeps. In the reverse order the result would
    // be (0, -1, 0).
    expect_near(xy.transform.rotation * glm::vec3(0, 0, 1), {1, 0, 0});
    expect_near(xy.transform.rotation * glm::vec3(0, 1, 0), {0, 0, 1});

    const auto removed = apply_override(authored, MeshOverride{{5, 5, 5}, {1, 2, 3}, true});
    EXPECT_TRUE(removed.hidden);
}

}  // namespace

namespace {

TEST(DiagnosticText, NamesMembersInSnakeCase) {
    using yeln_protocol::debug_text;
    SceneMeshOverrideDto d;
    d.scene_id = 7;
    d.mesh_id = "a:\"b\":c";
    d.rotation_x_degrees = 0.5f;
    EXPECT_EQ(debug_text(d),
              "SceneMeshOverrideDto {scene_id: 7, mesh_id: \"a:\\\"b\\\":c\", mesh_name: \"\", mesh_kind: \"\", "
              "offset_x: 0.0, offset_y: 0.0, offset_z: 0.0, rotation_x_degrees: 0.5, rotation_y_degrees: 0.0, "
              "rotation_z_degrees: 0.0, is_deleted: false}");
    const auto hit = decode_server_message(
        R"({"type":"mobDespawned","mobId":"m1","sceneId":3,"scenePath":"S"})");
    ASSERT_TRUE(hit);
    EXPECT_EQ(yeln_protocol::server_to_client::debug_text(*hit),
              "mobDespawned: MobDespawnedEvent {mob_id: \"m1\", scene_id: 3, scene_path: \"S\"}");
    // "self" has a name of its own; the plain camelCase conversion would leave it unchanged.
    EXPECT_EQ(yeln_protocol::member_name("self"), "self_player");
    EXPECT_EQ(yeln_protocol::member_name("taxiHostCharacterId"), "taxi_host_character_id");
}

}  // namespace
