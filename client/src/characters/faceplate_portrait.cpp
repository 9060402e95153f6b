/*
 * Lays a masked portrait over the faceplates of the hero, target and party forms. One system loads
 * the mask image from the archives, retrying until it succeeds; the other does nothing until that
 * mask exists. Each tick the second system decides which image every faceplate control should
 * show, then creates, updates or removes a child UI node to match. The FaceplatePortraitLayer
 * component on the control records that node, its material and the images last put into it, so
 * unchanged controls are skipped.
 */
#include "characters/faceplate_portrait.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <engine/core/text.hpp>
#include <engine/log/log.hpp>
#include <engine/ui/node.hpp>
#include <yeln_dds/dds.hpp>
#include <yeln_dfm_client/controller/hud.hpp>
#include <yeln_dfm_client/form/lifecycle.hpp>
#include <yeln_dfm_client/widget/controls.hpp>

#include "characters/portrait_capture.hpp"
#include "characters/portrait_operations.hpp"
#include "core/party_ui_state.hpp"
#include "scene/base_scene_shaders.hpp"
#include "scene/scene_state.hpp"

namespace yeln_client::faceplate_portrait {

namespace {

using engine::Entity;
using engine::World;
using engine::text::ascii_iequals;
using yeln_dfm_client::controller::hud::DfmHeroHudState;
using yeln_dfm_client::controller::hud::DfmTargetHudState;

// The image a control should show; none for a control that is no faceplate.
std::optional<engine::Handle<engine::Image>> chosen_image(World& world, std::string_view form, bool panel,
                                                          const party_ui::PartyMemberPortraitSlot* slot) {
    if (panel && ascii_iequals(form, "FORMHERO.DFM")) {
        const auto* hero = world.get_resource<DfmHeroHudState>();
        return hero ? hero->portrait : std::nullopt;
    }
    if (panel && ascii_iequals(form, "FORMTARGET.DFM")) {
        const auto* target = world.get_resource<DfmTargetHudState>();
        // Without a current target no portrait is given, even if the HUD state still holds one.
        if (!target || !target->target_id) return std::nullopt;
        return target->portrait;
    }
    if (slot && ascii_iequals(form, "FORMPARTY.DFM")) {
        const auto* portraits = world.get_resource<portrait_capture::PortraitRenderTarget>();
        const auto* assignments = world.get_resource<portrait_capture::party::PartyPortraitAssignments>();
        if (!portraits || !assignments) return std::nullopt;
        const std::size_t i = slot->slot;
        // The slot number indexes two separate arrays, so it is checked against both.
        if (i >= assignments->character_ids.size() || i >= portraits->party_portraits.size()) return std::nullopt;
        const auto& assigned = assignments->character_ids[i];
        // The capture slot may be assigned to another character than the one this control stands
        // for; showing nothing then avoids a wrong face.
        if (!assigned || *assigned != slot->character_id) return std::nullopt;
        return portraits->party_portraits[i];
    }
    return std::nullopt;
}

}  // namespace

engine::UiMaterialInfo FaceplatePortraitMaterial::info() {
    engine::UiMaterialInfo i;
    i.name = "yeln::FaceplatePortraitMaterial";
    i.fragment_module = "yeln::faceplate_portrait";
    i.modules = {{"yeln::faceplate_portrait", base_scene_shaders::shader_source("faceplate_portrait.glsl")}};
    // Slots 0 and 1 hold the portrait and its sampler, 2 and 3 the mask and its sampler. The
    // texture slots must agree with bind(), and all four with the shader.
    i.bindings = {engine::MaterialBinding::texture(0, true), engine::MaterialBinding::sampler(1),
                  engine::MaterialBinding::texture(2, true), engine::MaterialBinding::sampler(3)};
    return i;
}

void FaceplatePortraitMaterial::bind(engine::MaterialValues& values) const {
    values.texture(0, portrait);
    values.texture(2, mask);
}

std::optional<engine::Image> read_portrait_mask(const yeln_archive::catalog::LpqCatalog& catalog) {
    // Paths are tried in order; a file that is missing, does not decode or has no pixels just
    // passes the search to the next one.
    for (std::string_view path : MASK_PATHS) {
        const auto bytes = catalog.read_file_by_path(path);
        if (!bytes) continue;
        auto decoded = yeln_dds::decode_dds_to_rgba(std::span<const std::uint8_t>(bytes->data(), bytes->size()));
        if (!decoded || decoded->width == 0 || decoded->height == 0) continue;
        return engine::Image::from_rgba8(decoded->width, decoded->height, std::move(decoded->rgba), true);
    }
    return std::nullopt;
}

void load_portrait_mask(World& world) {
    // Creating missing resources here is what lets the lookups below be dereferenced without a
    // null check.
    if (!world.contains_resource<FaceplatePortraitAssets>()) world.insert_resource(FaceplatePortraitAssets{});
    if (!world.contains_resource<MaskLoadState>()) world.insert_resource(MaskLoadState{});
    if (world.get_resource<FaceplatePortraitAssets>()->mask) return;
    const auto* catalog = world.get_resource<scene_state::DurizIrirCatalog>();
    if (!catalog || !catalog->archives) return;  // the game data is not open yet
    auto& retry = world.get_resource_mut_untracked<MaskLoadState>()->retry;
    // Checked before any archive read, so a missing mask is not searched for on every tick.
    // Waiting for the catalog returns earlier and does not count as a failed attempt.
    if (!retry.due()) return;
    auto image = read_portrait_mask(*catalog->archives);
    auto* images = world.get_resource_mut<engine::Assets<engine::Image>>();
    if (!image || !images) {
        // failed() records the attempt and its result decides whether this failure is logged.
        if (retry.failed())
            engine::log::warn(portrait_capture::LOG_TARGET,
                              "[PORTRAIT] The portrait mask GCPORTRAITMASK.DDS is missing or does not decode; "
                              "faceplates show no portraits until it loads.");
        return;
    }
    retry.succeeded();
    world.get_resource_mut<FaceplatePortraitAssets>()->mask = images->add(std::move(*image));
}

void tick_faceplate_portrait_layers(World& world) {
    const auto* assets = world.get_resource<FaceplatePortraitAssets>();
    if (!assets || !assets->mask) return;
    const engine::Handle<engine::Image> mask = *assets->mask;
    auto* materials = world.get_resource_mut_untracked<engine::Assets<FaceplatePortraitMaterial>>();
    if (!materials) return;
    // Spawns, despawns and component changes are queued and reach the world only at queue.apply,
    // after both loops are done.
    engine::CommandQueue queue;
    engine::Commands commands(world, queue);

    struct Control {
        Entity entity;
        std::optional<engine::Handle<engine::Image>> image;
    };
    // The controls are gathered first, so the changes below do not happen while the query is being
    // walked.
    std::vector<Control> controls;
    for (auto [e, control, owner] :
         engine::query<Entity, const yeln_dfm_client::widget::DfmControl&,
                       const yeln_dfm_client::widget::DfmControlOwner&>(world)) {
        const auto* root = world.get<yeln_dfm_client::form::lifecycle::DfmFormRoot>(owner.form_root);
        if (!root) continue;
        const bool panel = ascii_iequals(control.name, "panelhpmp");
        const auto* slot = world.get<party_ui::PartyMemberPortraitSlot>(e);
        // A party slot counts only inside the party form; elsewhere the control must be named
        // panelhpmp to be considered.
        const bool party = slot && ascii_iequals(root->form_name, "FORMPARTY.DFM");
        if (!panel && !party) continue;
        // A matching panel on some other form is still added, but with no image, so a layer it
        // might carry is taken down.
        controls.push_back({e, chosen_image(world, root->form_name, panel, party ? slot : nullptr)});
    }
    for (const Control& c : controls) {
        const auto* layer = world.get<FaceplatePortraitLayer>(c.entity);
        if (!c.image) {
            // Node and component go together: a layer left behind would make later ticks update a
            // node that no longer exists instead of spawning a new one.
            if (layer) {
                portrait_capture::despawn_recursive(commands, world, layer->node);
                commands.entity(c.entity).try_remove<FaceplatePortraitLayer>();
            }
            continue;
        }
        if (!layer) {
            auto material = materials->add(FaceplatePortraitMaterial{*c.image, mask});
            // The node is taken out of the layout flow and stretched over the whole control, so it
            // does not move the control's other children; the negative z index places it below
            // them.
            engine::Node node;
            node.position_type = engine::PositionType::Absolute;
            node.left = engine::px(0);
            node.top = engine::px(0);
            node.width = engine::percent(100);
            node.height = engine::percent(100);
            const Entity child = commands
                                     .spawn(std::move(node), engine::MaterialNode<FaceplatePortraitMaterial>{material},
                                            engine::ZIndex{-1}, engine::ChildOf{c.entity})
                                     .id();
            // The child's id is already known although its spawn is still queued, so it can be
            // stored now. From the next tick on the control is found with its layer.
            commands.entity(c.entity).try_insert(FaceplatePortraitLayer{material, *c.image, mask, child});
            continue;
        }
        // The usual case once a portrait is up: neither image changed, so component and material
        // are left alone.
        if (layer->portrait == *c.image && layer->mask == mask) continue;
        auto updated = world.get_mut<FaceplatePortraitLayer>(c.entity);
        // The record must change along with the material, or the comparison above would see a
        // difference on every tick.
        updated.write().portrait = *c.image;
        updated.write().mask = mask;
        if (auto* m = materials->get_mut(layer->material.id())) {
            m->portrait = *c.image;
            m->mask = mask;
        }
    }
    queue.apply(world);
}

void plugin(engine::App& app) {
    app.add_plugins(engine::UiMaterialPlugin<FaceplatePortraitMaterial>{});
    app.insert_resource(FaceplatePortraitAssets{});
    app.insert_resource(MaskLoadState{});
    // Chained so that a mask loaded in this update can be used by the layers in the same one.
    app.add_systems(engine::Update, engine::chain(load_portrait_mask, tick_faceplate_portrait_layers));
}

}  // namespace yeln_client::faceplate_portrait
