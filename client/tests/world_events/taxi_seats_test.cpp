// A taxi passenger sits on its host's mount: the seat's pose scaled by the
// mount, carried into the host's space, mirrored in X; the host found among
// the other players first, then the local player.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/app/app.hpp"
#include "world_events/taxi_seats.hpp"

namespace {

using namespace yeln_client;
using net::server_event_apply::RemotePlayer;
using npc_spawner::MountedPlayer;
using runtime_thing_asset::AnimatedThingInstance;
using runtime_thing_asset::AnimatedThingPose;
using runtime_thing_asset::RuntimeAnimatedThingAsset;
using runtime_thing_asset::RuntimeAssetStore;
using taxi::TaxiPassenger;

// The id of the selected session. The local player's entity carries no id of its own here, so this
// is what a passenger's host id is compared with.
const std::string LOCAL_ID = "00000000-0000-0000-0000-0000000000aa";

// The order of the steps matters: the mount's scale shrinks the seat's offset first, and the
// host's scale, rotation and position are applied to the result.
TEST(TaxiSeatMaths, SeatScaledByTheMountInTheHostSpaceMirroredInX) {
    const glm::mat4 two_up = glm::translate(glm::mat4(1.0f), {0, 2, 0});
    // The same place, two units up, but with X already flipped in the matrix.
    const glm::mat4 mirrored = glm::scale(two_up, {-1, 1, 1});
    struct Case {
        const char* name;
        glm::mat4 seat;
        float mount_scale_x;
        engine::Transform host;
        glm::vec3 translation;
    };
    engine::Transform turned_host;
    turned_host.translation = {10, 0, 5};
    // A quarter turn about Z takes +Y to -X. The last case then goes: two up, halved to (0, 1, 0),
    // doubled by the host to (0, 2, 0), turned to (-2, 0, 0) and moved by (10, 0, 5) to (8, 0, 5).
    turned_host.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    turned_host.scale = glm::vec3(2.0f);
    const Case cases[] = {
        {"mount scale 0.5 halves a seat 2 up", two_up, 0.5f, engine::Transform{}, {0, 1, 0}},
        {"a mirrored seat matrix", mirrored, 0.5f, engine::Transform{}, {0, 1, 0}},
        {"the host's rotation and scale apply after", two_up, 0.5f, turned_host, {8, 0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const engine::Transform placed = taxi::taxi_seat_transform(c.seat, c.mount_scale_x, c.host);
        EXPECT_NEAR(placed.translation.x, c.translation.x, 1e-4f);
        EXPECT_NEAR(placed.translation.y, c.translation.y, 1e-4f);
        EXPECT_NEAR(placed.translation.z, c.translation.z, 1e-4f);
        // The sign is forced rather than multiplied in: a second flip would turn the mirrored
        // seat's X positive again.
        EXPECT_LT(placed.scale.x, 0.0f) << "X stays negative whatever the seat's sign";
        EXPECT_GT(placed.scale.y, 0.0f);
    }
}

TEST(TaxiSeatMaths, SeatNodeNameIgnoresCase) {
    std::vector<runtime_thing_asset::RuntimePoseNode> nodes(3);
    nodes[0].name = "Bip01";
    nodes[1].name = "link_ride01";
    nodes[2].name = "LINK_RIDE03";
    // Only the third node is a seat: link_ride01 shares most of the name but is not taken. The
    // result is the node's index, which also picks its matrix from the pose.
    EXPECT_EQ(taxi::taxi_seat_node(nodes), 2u);
    // The whole name must match; one letter more and there is no seat, which is an empty result
    // and not index 0.
    nodes[2].name = "link_ride03x";
    EXPECT_FALSE(taxi::taxi_seat_node(nodes));
}

// Runs the seat system alone, with one passenger of "host". The passenger starts at (-5, -5, -5),
// a place no seat here yields, so finding it there means that the system did not move it.
struct SeatApp {
    engine::App app;
    engine::Entity passenger;
    explicit SeatApp(std::uint8_t seat_index = 0) {
        app.insert_resource(yeln_net_client::SelectedCharacterSession{yeln_types::CharacterId::parse(LOCAL_ID)});
        app.init_resource<RuntimeAssetStore>();
        app.add_systems(engine::Update, taxi::sync_taxi_passenger_seats);
        passenger = app.world().spawn(TaxiPassenger{"host", seat_index}, engine::Transform::from_xyz(-5, -5, -5));
    }
    // A mount whose seat node sits `up` units above its origin.
    engine::Entity mount(float up) {
        RuntimeAnimatedThingAsset asset;
        asset.nodes.resize(2);
        asset.nodes[0].name = "Bip01";
        asset.nodes[1].name = "LINK_RIDE03";
        auto handle = app.world().get_resource_mut_untracked<RuntimeAssetStore>()->add(std::move(asset));
        // The matrices stand in the order of the nodes, so the second one, raised by `up`, belongs
        // to LINK_RIDE03.
        AnimatedThingPose pose{{glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), {0, up, 0})}};
        return app.world().spawn(AnimatedThingInstance{handle}, std::move(pose), engine::Transform{});
    }
    // Each call runs one more frame before it reads the position. The check is not an ASSERT
    // because that cannot be used in a function that returns a value.
    glm::vec3 seat() {
        EXPECT_TRUE(app.update());
        return app.world().get<engine::Transform>(passenger)->translation;
    }
};

// The host is searched by id among the remote players and then compared with the local id. In each
// block the expected seat is the host's position plus the height of its mount's seat node.
TEST(TaxiSeatSystem, FindsTheHostAndItsMount) {
    {
        SCOPED_TRACE("a remote host of that id wins over the local player");
        SeatApp t;
        t.app.world().spawn(RemotePlayer{.character_id = "host"}, engine::Transform::from_xyz(1, 0, 0),
                            MountedPlayer{t.mount(2), engine::Entity{}});
        // A decoy: its position (50) and its mount's height (4) both differ from the remote
        // host's, so taking either from the wrong player changes the result.
        t.app.world().spawn(PlayerCharacter{}, engine::Transform::from_xyz(50, 0, 0),
                            MountedPlayer{t.mount(4), engine::Entity{}});
        EXPECT_EQ(t.seat(), glm::vec3(1, 2, 0));
    }
    {
        SCOPED_TRACE("the local player hosts when its id is the host's");
        SeatApp t;
        // Written before the first frame, so the passenger is never looked up under "host" in this
        // block.
        t.app.world().get_mut<TaxiPassenger>(t.passenger).write().host_character_id = LOCAL_ID;
        t.app.world().spawn(PlayerCharacter{}, engine::Transform::from_xyz(50, 0, 0),
                            MountedPlayer{t.mount(4), engine::Entity{}});
        EXPECT_EQ(t.seat(), glm::vec3(50, 4, 0));
    }
    {
        SCOPED_TRACE("seat 1 is not placed");
        // The host and its mount are complete here, so the seat index is the only reason for the
        // passenger to stay where it started.
        SeatApp t(1);
        t.app.world().spawn(RemotePlayer{.character_id = "host"}, engine::Transform{},
                            MountedPlayer{t.mount(2), engine::Entity{}});
        EXPECT_EQ(t.seat(), glm::vec3(-5, -5, -5));
    }
    {
        SCOPED_TRACE("a host that dismounts leaves the passenger where it sat");
        SeatApp t;
        const engine::Entity host = t.app.world().spawn(RemotePlayer{.character_id = "host"}, engine::Transform{},
                                                        MountedPlayer{t.mount(2), engine::Entity{}});
        EXPECT_EQ(t.seat(), glm::vec3(0, 2, 0));
        t.app.world().remove<MountedPlayer>(host);
        // The host moves away after dismounting. If the passenger still followed, it would be at x
        // = 30; it must keep the last seat, (0, 2, 0).
        t.app.world().get_mut<engine::Transform>(host).write().translation = {30, 0, 0};
        EXPECT_EQ(t.seat(), glm::vec3(0, 2, 0));
    }
}

}  // namespace
