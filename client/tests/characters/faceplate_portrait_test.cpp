// The faceplate portrait layers and the mask they cut with, and the party
// portrait slots.

#include <gtest/gtest.h>

#include <engine/log/log.hpp>
#include <engine/ui/node.hpp>
#include <yeln_dfm_client/controller/hud.hpp>
#include <yeln_dfm_client/form/lifecycle.hpp>
#include <yeln_dfm_client/widget/controls.hpp>
#include <yeln_fixture/dds.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_net_client/plugin.hpp>

#include "../catalog_fixture.hpp"
#include "characters/faceplate_portrait.hpp"
#include "characters/party_portraits.hpp"
#include "core/party_ui_state.hpp"
#include "core/render_layers.hpp"
#include "portrait_stage_fixture.hpp"
#include "scene/scene_state.hpp"

using namespace yeln_client;
using namespace yeln_client::faceplate_portrait;
using engine::Entity;
namespace hud = yeln_dfm_client::controller::hud;
using yeln_dfm_client::form::lifecycle::DfmFormRoot;
using yeln_dfm_client::widget::DfmControl;
using yeln_dfm_client::widget::DfmControlOwner;

namespace {

// The images stay in the fixture's own store and are not a resource of the world: the layers deal
// in handles, and the tests compare handles only.
struct Faceplates : ::testing::Test {
    engine::World w;
    engine::Assets<engine::Image> images;
    engine::Handle<engine::Image> mask = images.add(engine::Image::solid(0, 0, 0, 255));
    portrait_capture::PortraitRenderTarget portraits;

    // The mask and the portrait targets are deliberately left out of the world here; a test that
    // needs them adds them itself.
    void SetUp() override {
        w.insert_resource(engine::Assets<FaceplatePortraitMaterial>{});
        w.insert_resource(FaceplatePortraitAssets{});
        w.insert_resource(hud::DfmHeroHudState{});
        w.insert_resource(hud::DfmTargetHudState{});
        portraits.hero_portrait = images.add(engine::Image::new_target(128, 128));
        portraits.target_portrait = images.add(engine::Image::new_target(128, 128));
        for (auto& p : portraits.party_portraits) p = images.add(engine::Image::new_target(128, 128));
    }
    // Each call makes a form root of its own and ties the control to it twice, as owner and as
    // parent, so two controls never share a form.
    Entity control(std::string_view form, std::string name) {
        const Entity root = w.spawn(DfmFormRoot{.form_name = std::string(form)});
        return w.spawn(DfmControl{.name = std::move(name)}, DfmControlOwner{root}, engine::ChildOf{root});
    }
    void frame() { tick_faceplate_portrait_layers(w); }
    const FaceplatePortraitLayer* layer(Entity e) { return w.get<FaceplatePortraitLayer>(e); }
    // Dereferences the layer, so a test must first have asserted that the control has one.
    const FaceplatePortraitMaterial* material(Entity e) {
        return w.get_resource<engine::Assets<FaceplatePortraitMaterial>>()->get(layer(e)->material.id());
    }
};

}  // namespace

TEST_F(Faceplates, LayersComeWithTheMaskFollowTheImageAndGoWithIt) {
    const Entity hero = control("FORMHERO.DFM", "panelhpmp");
    const Entity target = control("formtarget.dfm", "PanelHPMP");  // names compared without case
    // The right control name on the wrong form: both have to match before a layer is made.
    const Entity elsewhere = control("FORMCHAT.DFM", "panelhpmp");
    w.get_resource_mut<hud::DfmHeroHudState>()->portrait = portraits.hero_portrait;
    w.get_resource_mut<hud::DfmTargetHudState>()->portrait = portraits.target_portrait;
    w.get_resource_mut<hud::DfmTargetHudState>()->target_id = "mob:1";

    frame();  // no mask yet: nothing
    EXPECT_FALSE(layer(hero) || layer(target));

    w.get_resource_mut<FaceplatePortraitAssets>()->mask = mask;
    frame();
    ASSERT_TRUE(layer(hero) && layer(target));
    EXPECT_FALSE(layer(elsewhere));
    EXPECT_EQ(material(hero)->portrait, portraits.hero_portrait);
    EXPECT_EQ(material(hero)->mask, mask);
    // Remembered so that the later frames can tell an updated node from a rebuilt one.
    const Entity node = layer(hero)->node;
    EXPECT_EQ(w.parent(node), hero);
    EXPECT_EQ(w.get<engine::ZIndex>(node)->value, -1);
    EXPECT_EQ(w.get<engine::Node>(node)->width, engine::percent(100));
    EXPECT_EQ(w.get<engine::Node>(node)->position_type, engine::PositionType::Absolute);

    // Another hero image: same node and material, new handles.
    const auto material_handle = layer(hero)->material;
    const auto other = images.add(engine::Image::new_target(128, 128));
    w.get_resource_mut<hud::DfmHeroHudState>()->portrait = other;
    (void)w.get_resource_mut<engine::Assets<FaceplatePortraitMaterial>>()->drain_events();
    // The new portrait has to be written into the existing material. The unchanged node and
    // material handle show that nothing was despawned and spawned again for it.
    frame();
    EXPECT_EQ(layer(hero)->node, node);
    EXPECT_EQ(layer(hero)->material, material_handle);
    EXPECT_EQ(material(hero)->portrait, other);
    // A steady HUD re-prepares nothing.
    (void)w.get_resource_mut<engine::Assets<FaceplatePortraitMaterial>>()->drain_events();
    // The events were drained just before, so anything found after this frame comes from it alone.
    // An empty list means that the tick left the material untouched when neither portrait nor mask
    // had changed.
    frame();
    EXPECT_TRUE(w.get_resource_mut<engine::Assets<FaceplatePortraitMaterial>>()->drain_events().empty());

    // The target goes: its layer and node go; a later target gets a new one.
    const Entity target_node = layer(target)->node;
    // Only the id is cleared, while the target's portrait handle stays set. The id alone therefore
    // decides whether a target layer exists.
    w.get_resource_mut<hud::DfmTargetHudState>()->target_id.reset();
    frame();
    EXPECT_FALSE(layer(target));
    // Taking the layer component off the control is not enough: the node is an entity of its own
    // and would go on being drawn.
    EXPECT_FALSE(w.is_alive(target_node));
    w.get_resource_mut<hud::DfmTargetHudState>()->target_id = "npc:2";
    frame();
    ASSERT_TRUE(layer(target));
    EXPECT_NE(layer(target)->node, target_node);
}

TEST_F(Faceplates, PartySlotsShowOnlyTheirAssignedMember) {
    w.get_resource_mut<FaceplatePortraitAssets>()->mask = mask;
    struct Case {
        const char* form;
        std::uint32_t index;
        const char* member;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"FORMPARTY.DFM", 1, "c-b", true},
        {"FORMPARTY.DFM", 1, "c-a", false},  // stale: the slot now holds another member
        {"FORMPARTY.DFM", 3, "c-d", false},  // beyond the assignments
        {"FORMHERO.DFM", 0, "c-a", false},   // a slot outside the party frame
    };
    // Slot 0 holds c-a and slot 1 holds c-b. A control shows a portrait only if the member it
    // names is the one assigned at its index, so a picture never appears under another member's
    // name while the two are out of step.
    w.insert_resource(portrait_capture::party::PartyPortraitAssignments{{"c-a", "c-b"}});
    w.insert_resource(portraits);
    std::vector<Entity> controls;
    for (const Case& c : cases) {
        controls.push_back(control(c.form, "panelmember"));
        w.insert(controls.back(), party_ui::PartyMemberPortraitSlot{c.member, c.index});
    }
    frame();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layer(controls[i]) != nullptr, cases[i].shown);
    }
    // The slot index also picks the render target, so slot 1 reads the second party image.
    EXPECT_EQ(material(controls[0])->portrait, portraits.party_portraits[1]);
    // Without the render targets the party layers are removed.
    w.remove_resource<portrait_capture::PortraitRenderTarget>();
    frame();
    EXPECT_FALSE(layer(controls[0]));
}

TEST(PortraitMask, TheFirstPathThatDecodesWinsAndMissesBackOff) {
    engine::World w;
    w.insert_resource(engine::Assets<engine::Image>{});
    // The file exists but its three bytes are no image, so each attempt fails in the decoder and
    // not in the lookup.
    auto missing = std::make_shared<yeln_client_test::TestCatalog>(
        yeln_client_test::catalog_of({{"INTERFACE\\GCGENERAL\\GCPORTRAITMASK.DDS", {1, 2, 3}}}));
    // The pointer aims at the catalog inside the fixture but shares ownership of the whole
    // fixture, which keeps everything the catalog belongs to alive as long as the resource.
    w.insert_resource(scene_state::DurizIrirCatalog{
        .archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(missing, &missing->catalog)});
    engine::log::Capture logs;
    // Thirty calls in a row stand for thirty frames. They may log a single line, and fewer than
    // ten may count as failed attempts, so most calls return without reading the file again.
    for (int i = 0; i < 30; ++i) load_portrait_mask(w);
    EXPECT_FALSE(w.get_resource<FaceplatePortraitAssets>()->mask);
    EXPECT_EQ(logs.count_containing("GCPORTRAITMASK"), 1u);
    EXPECT_LT(w.get_resource<MaskLoadState>()->retry.failures, 10u);

    // The first path does not decode; the second does.
    auto present = std::make_shared<yeln_client_test::TestCatalog>(yeln_client_test::catalog_of(
        {{"INTERFACE\\GCGENERAL\\GCPORTRAITMASK.DDS", {1, 2, 3}},
         {"INTERFACE\\GCPORTRAITMASK.DDS", yeln_fixture::solid_rgba_dds(8, 4, {0, 0, 0, 128})}}));
    // Calls the reader directly, without the retry state, so the outcome depends only on the order
    // of the paths.
    const auto image = read_portrait_mask(present->catalog);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 8u);
    EXPECT_EQ(image->height, 4u);
    // Byte 3 is the alpha of the first RGBA pixel. The half-transparent 128 has to come through as
    // it is, since the portrait is cut by this mask.
    EXPECT_EQ(image->data[3], 128);
}

// ---- party portraits --------------------------------------------------------------

namespace {

// Only the id and the hair matter to these tests: the id decides the slot, and another hair index
// is a change of look.
party_ui::PartyMember member(std::string id, std::int32_t hair = 0) {
    party_ui::PartyMember m;
    m.character_id = std::move(id);
    m.hair_index = hair;
    return m;
}

struct PartyPortraitSlots : ::testing::Test {
    portrait_stage::Stage s;
    std::vector<Entity> cameras;
    const std::string own = "00000000-0000-0000-0000-000000000001";
    // The stage hands out hero cameras, so each one has that marker taken off and a party marker
    // with its slot put on. Left in place, it would make the camera count as the hero's too.
    void SetUp() override {
        for (std::uint32_t slot = 0; slot < 7; ++slot) {
            cameras.push_back(s.camera<portrait_capture::HeroPortraitCamera>());
            s.world.remove<portrait_capture::HeroPortraitCamera>(cameras.back());
            s.world.insert(cameras.back(), portrait_capture::PartyPortraitCamera{slot});
        }
        s.world.insert_resource(yeln_net_client::SelectedCharacterSession{yeln_types::CharacterId::parse(own)});
    }
    // Replaces the whole party state with a new snapshot, so a member left out of the list has
    // left the party.
    void party(std::vector<party_ui::PartyMember> members) {
        yeln_protocol::party::WorldPartySnapshotDto snapshot;
        for (const auto& m : members) {
            yeln_protocol::party::WorldPartyMemberDto row;
            row.character.id = m.character_id;
            row.character.hair_index = m.hair_index;
            snapshot.members.push_back(row);
        }
        s.world.insert_resource(party_ui::PartyUiState{.party = snapshot});
    }
    void frame() { portrait_capture::party::tick_party_portrait_cameras(s.world); }
    // Returns a copy, so a list taken before a frame still holds the old assignments after it.
    std::vector<std::optional<std::string>> assigned() {
        return s.world.get_resource<portrait_capture::party::PartyPortraitAssignments>()->character_ids;
    }
};

}  // namespace

TEST_F(PartyPortraitSlots, SlotsSkipTheLocalPlayerAndHoldAtMostSeven) {
    // The local player heads the list. If he were not skipped, he would take slot 0 and push c-6
    // out of the last one.
    std::vector<party_ui::PartyMember> members{member(own)};
    for (int i = 0; i < 10; ++i) members.push_back(member("c-" + std::to_string(i)));
    party(members);
    frame();
    // All seven models are requested in the first frame; c-7 to c-9 find no slot and cost no
    // build.
    EXPECT_EQ(s.calls.size(), 7u);
    frame();
    const auto slots = assigned();
    ASSERT_EQ(slots.size(), 7u);
    EXPECT_EQ(slots[0], "c-0");
    EXPECT_EQ(slots[6], "c-6");
    // Each model has to be on the render layer of its own slot, children included, or one camera
    // would picture another slot's member.
    for (std::uint32_t slot = 0; slot < 7; ++slot) {
        for (auto [e, model] : engine::query<Entity, const yeln_client::portrait_capture::party::PartyPortraitModel&>(s.world))
            if (model.slot == slot)
                EXPECT_TRUE(s.tree_on(e, engine::RenderLayers::layer(render_layers::party_portrait(slot))));
    }

    // A leaver shifts the rest up: their models are rebuilt in their new slots.
    members.erase(members.begin() + 1);
    // With c-0 gone every remaining member moves down by one index, and c-7, which had no slot
    // before, takes the last.
    party(members);
    frame();
    frame();
    EXPECT_EQ(assigned()[0], "c-1");
    EXPECT_EQ(assigned()[6], "c-7");
}

// A member the game data has no model for is pictured as the world shows
// him: the grey stand-in, captured like any model, and built once.
TEST_F(PartyPortraitSlots, AMemberWithoutAModelIsPicturedByTheStandIn) {
    s.fail = true;  // no model builds; a stand-in still does
    party({member("c-0")});
    for (int i = 0; i < 12; ++i) frame();
    ASSERT_EQ(s.calls.size(), 2u);
    EXPECT_EQ(s.calls[0].kind, "character");
    EXPECT_EQ(s.calls[1].kind, "stand_in");
    EXPECT_FALSE(s.calls[1].colour) << "grey, as in the world";
    EXPECT_EQ(assigned()[0], "c-0");
    std::size_t models = 0;
    for (auto [e, model] : engine::query<Entity, const yeln_client::portrait_capture::party::PartyPortraitModel&>(s.world)) {
        ++models;
        EXPECT_TRUE(s.tree_on(e, engine::RenderLayers::layer(render_layers::party_portrait(0))));
    }
    EXPECT_EQ(models, 1u);
}

TEST_F(PartyPortraitSlots, CamerasCaptureEightFramesAfterEveryNewLook) {
    party({member("c-0")});
    // Counts in how many of twelve frames the first camera is on. Twelve is more than the eight
    // expected, so a camera that never switched off would be noticed.
    const auto rendered_frames = [&] {
        int n = 0;
        for (int i = 0; i < 12; ++i) {
            frame();
            n += s.active(cameras[0]);
        }
        return n;
    };
    EXPECT_EQ(rendered_frames(), 8);
    // The model is built once and kept; the frames after that only render it or leave it alone.
    EXPECT_EQ(s.calls.size(), 1u);
    party({member("c-0", 2)});  // a look change
    // The new hair index causes one more build and starts the count again from the beginning, even
    // though the camera had already stopped.
    EXPECT_EQ(rendered_frames(), 8);
    EXPECT_EQ(s.calls.size(), 2u);
    EXPECT_FALSE(s.active(cameras[1]));
    s.world.insert_resource(party_ui::PartyUiState{});
    frame();
    // With no party the list keeps its seven entries and each is empty; it does not shrink to
    // nothing.
    EXPECT_EQ(assigned(), std::vector<std::optional<std::string>>(7));
}
