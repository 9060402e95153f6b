/*
 * Renders the mount preview: a camera and a light in a small studio draw one mount into a texture,
 * which image nodes in the pet window and the watch panel both show. The camera setup creates the
 * texture and publishes its handle; the tick does nothing until that resource exists. From then on
 * each tick asks choose_mount_preview what to show, switches the camera, adds missing image nodes
 * and swaps the model when the wanted pair of stems differs. The stems kept on the model's root
 * are the only record of what is loaded.
 */
#include "maps_pvp/mount_preview.hpp"

#include <glm/gtc/quaternion.hpp>

#include "characters/npc_spawner/mounts.hpp"
#include "characters/portrait_operations.hpp"
#include "characters/stand_in_figure.hpp"
#include "core/render_layers.hpp"
#include "core/said_once.hpp"
#include "core/srgb_color.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/node.hpp"
#include "forms/dfm_control_query.hpp"
#include "maps_pvp/dfm_pet_ui.hpp"
#include "scene/scene_state.hpp"
#include "social/party_rules.hpp"
#include "yeln_protocol/stems.hpp"

namespace yeln_client::dfm_pet_ui {

namespace {

using engine::Entity;
using engine::World;
using net::server_event_apply::RemotePlayer;
using yeln_dfm_client::controller::pet::DfmPetState;

constexpr std::uint32_t STUDIO_LAYER = render_layers::EQUIPMENT_PREVIEW;  // shared with the equipment studio
// The model is placed relative to this point, while the camera and the light give their heights as
// plain numbers near -100, so those must move along with it.
constexpr glm::vec3 STUDIO_FLOOR{0.0f, -100.0f, 0.0f};
constexpr std::uint32_t WATCH_PANEL = 30, WATCH_PANEL_TAG = 1, WATCH_HOST = 200, WATCH_HOST_TAG = 38;
constexpr std::uint32_t PET_HOST_TAG = 4;
constexpr float MODEL_SCALE = 0.23f;
constexpr std::string_view LOG_TARGET = "yeln_client::dfm_pet_ui";

engine::gpu::Color linear(float r, float g, float b) {
    const glm::vec4 c = srgb_color::srgb_to_linear(glm::vec4(r, g, b, 1.0f));
    return {c.r, c.g, c.b, c.a};
}

using Children = engine::Query<const engine::Children&>;
using ControlQuery = engine::Query<const yeln_dfm_client::widget::DfmControl&>;

bool displayed(World& world, Entity e) {
    const auto* node = world.get<engine::Node>(e);
    return node && node->display != engine::Display::None;
}

std::optional<Entity> shown_form(World& world, std::string_view name) {
    for (auto [e, root, node] :
         engine::query<Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&, const engine::Node&>(world))
        if (root.form_name == name && node.display != engine::Display::None) return e;
    return std::nullopt;
}

std::optional<Entity> first_with_tag(World& world, Entity root, std::uint32_t component_id, std::uint32_t tag) {
    const auto children = engine::query<const engine::Children&>(world);
    const auto controls = engine::query<const yeln_dfm_client::widget::DfmControl&>(world);
    for (const auto& [e, t] : dfm_control_query::find_form_controls_by_component_id(root, component_id, children, controls))
        if (t == tag) return e;
    return std::nullopt;
}

template <class T>
bool any_with(World& world) {
    for (auto [e, c] : engine::query<Entity, const T&>(world)) return (void)e, true;
    return false;
}

// Marker is the type the tick looks for before spawning, so each window's image needs its own, or
// the second would not appear.
template <class Marker>
void spawn_image(portrait_capture::DeferredCommands& d, Entity host, const engine::Handle<engine::Image>& image) {
    engine::Node node;
    node.position_type = engine::PositionType::Absolute;
    node.left = engine::px(2);
    node.top = engine::px(2);
    node.width = engine::px(252);
    node.height = engine::px(124);
    d.commands.spawn(node, engine::ImageNode{image}, engine::ZIndex{2}, Marker{}, engine::ChildOf{host});
}

engine::Transform model_transform(std::string_view body_stem) {
    engine::Transform t = engine::Transform::from_translation(mount_preview_model_offset(body_stem) + STUDIO_FLOOR);
    // In w, x, y, z order this is a quarter turn about the y axis: 2 * acos(0.7071068) is 90
    // degrees.
    t.rotation = glm::quat(0.7071068f, 0.0f, 0.7071068f, 0.0f);
    t.scale = glm::vec3(MODEL_SCALE);
    return t;
}

void spawn_model(portrait_capture::DeferredCommands& d, const StemPair& wanted) {
    World& world = d.world;
    const Entity root = d.commands
                            .spawn(MountPreviewModel{wanted.first, wanted.second}, model_transform(wanted.first),
                                   engine::Visibility::Inherited, engine::RenderLayers::layer(STUDIO_LAYER),
                                   engine::Name{"MountPreviewModel"})
                            .id();
    const auto* catalog = world.get_resource<scene_state::DurizIrirCatalog>();
    auto* meshes = world.get_resource_mut<engine::Assets<engine::Mesh>>();
    auto* materials = world.get_resource_mut<engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial>>();
    auto* clips = world.get_resource_mut<engine::Assets<runtime_thing_asset::RuntimeAnimatedThingAsset>>();
    auto* images = world.get_resource_mut<engine::Assets<engine::Image>>();
    auto* scene_materials = world.get_resource_mut<engine::Assets<scene_mesh_material::SceneMeshMaterial>>();
    if (!catalog || !catalog->archives || !meshes || !materials || !clips || !images) return;
    const npc_spawner::MountStores stores{*meshes, *materials, *clips, *images};
    // A record's empty texture names none: the body's own applies.
    std::optional<std::string_view> texture;
    if (yeln_protocol::stems::named_stem(wanted.second)) texture = wanted.second;
    if (npc_spawner::spawn_mount(d.commands, stores, *catalog->archives, wanted.first, texture, std::nullopt,
                                 root))
        return;
    // The mount the server names is still shown: a stand-in stands in the studio.
    if (said_once::first_time("mount preview " + wanted.first))
        engine::log::warn(LOG_TARGET, "Mount {} has no model (missing: {}); the mount preview shows a stand-in.",
                          wanted.first,
                          npc_spawner::missing_mount_file(*catalog->archives, wanted.first)
                              .value_or("none; a file failed to decode"));
    // The shape hangs under the root, whose scale of 0.23 would shrink it; dividing the height by
    // that scale cancels this, so 1 unit goes in as about 4.35 and is drawn as 1.
    if (scene_materials)
        stand_in_figure::spawn_stand_in_shape(d.commands, {*meshes, *scene_materials, *images}, root,
                                              stand_in_figure::MOUNT_FIGURE_HEIGHT / MODEL_SCALE,
                                              stand_in_figure::MOUNT_FIGURE_WIDTH);
}

}  // namespace

// Decides from its arguments alone. The watch panel outranks the pet window for the model, as both
// show the same texture, while pet_preview_ready still reports the pet window so that its image
// node gets made. A result with shown set and wanted empty means a running camera on an empty
// studio: it comes from a watch panel with no target, a target not among the players or not
// riding, or a pet record without a body stem.
MountPreviewChoice choose_mount_preview(bool pet_window_shown, bool watch_panel_shown, const DfmPetState& pets,
                                        const party_ui::PartyUiState& party,
                                        const std::vector<const RemotePlayer*>& players) {
    MountPreviewChoice c;
    const bool selected = pets.selected < pets.mounts.size();
    c.pet_preview_ready = pet_window_shown && pets.tab == RIDE_PAGE && selected;
    if (watch_panel_shown) {
        c.shown = true;
        if (!party.observe_target) return c;
        for (const RemotePlayer* p : players) {
            if (p->character_id != party.observe_target->first) continue;
            if (yeln_protocol::stems::ridden_mount_body(p->active_mount))
                c.wanted = StemPair{p->active_mount->body_stem, p->active_mount->body_texture_stem};
            break;
        }
        return c;
    }
    c.shown = c.pet_preview_ready;
    if (c.shown) {
        const auto& entry = pets.mounts[pets.selected];
        // A mount whose record names no body has no model to show.
        if (yeln_protocol::stems::named_stem(entry.current_body_stem))
            c.wanted = StemPair{entry.current_body_stem, entry.current_body_texture_stem};
    }
    return c;
}

// The offsets are in world units, as the model's own scale doesn't touch its translation. One body
// is set 2.45 lower than the rest.
glm::vec3 mount_preview_model_offset(std::string_view body_stem) {
    return engine::text::ascii_iequals(body_stem, "mount_body070") ? glm::vec3(0.0f, -2.6f, 0.0f)
                                                                   : glm::vec3(0.0f, -0.15f, 0.0f);
}

void spawn_mount_preview_camera(engine::Commands& commands, engine::Assets<engine::Image>& images) {
    engine::Image image = engine::Image::new_target(MOUNT_PREVIEW_WIDTH, MOUNT_PREVIEW_HEIGHT);
    image.format = engine::gpu::TextureFormat::Rgba8UnormSrgb;
    image.data.assign(static_cast<std::size_t>(MOUNT_PREVIEW_WIDTH) * MOUNT_PREVIEW_HEIGHT * 4, 0);
    const engine::Handle<engine::Image> handle = images.add(std::move(image));

    engine::Camera camera;
    camera.order = -4;
    camera.is_active = false;
    camera.clear_color = engine::ClearColorConfig::custom(linear(0.02f, 0.04f, 0.08f));
    camera.target = engine::RenderTarget::to_image(handle);
    engine::Projection projection;
    // 0.5235988 rad is 30 degrees. From about 6 units away that shows some 3.2 units of height,
    // and the aspect ratio is taken from the target so the picture isn't stretched.
    projection.kind = engine::PerspectiveProjection{
        .fov = 0.5235988f,
        .aspect_ratio = static_cast<float>(MOUNT_PREVIEW_WIDTH) / static_cast<float>(MOUNT_PREVIEW_HEIGHT),
        .near = 0.01f,
        .far = 50.0f};
    // The eye sits 1.2 above the studio floor and 6 in front of its centre, looking slightly down
    // at a point 0.8 above the floor.
    const engine::Transform eye =
        engine::Transform::from_translation({0.0f, -98.8f, 6.0f}).looking_at({0.0f, -99.2f, 0.0f}, {0.0f, 1.0f, 0.0f});
    commands.spawn(engine::Camera3d{}, std::move(camera), projection, eye, engine::RenderLayers::layer(STUDIO_LAYER),
                   MountPreviewCamera{});
    commands.spawn(engine::DirectionalLight{.color = {1.0, 1.0, 1.0, 1.0}, .illuminance = 12000.0f},
                   engine::Transform::from_translation({-3.0f, -95.0f, 4.0f}).looking_at(STUDIO_FLOOR, {0.0f, 1.0f, 0.0f}),
                   engine::RenderLayers::layer(STUDIO_LAYER));
    commands.insert_resource(MountPreviewRenderTarget{handle});
}

void tick_mount_preview(World& world) {
    const auto* pets = world.get_resource<DfmPetState>();
    const auto* party = world.get_resource<party_ui::PartyUiState>();
    const auto* target = world.get_resource<MountPreviewRenderTarget>();
    if (!pets || !party || !target) return;
    portrait_capture::DeferredCommands d(world);

    const auto pet_window = shown_form(world, PET_FORM);
    std::optional<Entity> watch_panel;
    if (const auto watch = shown_form(world, WATCH_FORM))
        if (const auto panel = first_with_tag(world, *watch, WATCH_PANEL, WATCH_PANEL_TAG); panel && displayed(world, *panel))
            watch_panel = panel;
    // Filled only while the watch panel is shown, since the choice reads the players in no other
    // case. The pointers lead into the components and are used at once, before anything is
    // spawned.
    std::vector<const RemotePlayer*> players;
    if (watch_panel)
        for (const auto& p : engine::query<const RemotePlayer&>(world)) players.push_back(&p);
    const MountPreviewChoice choice = choose_mount_preview(pet_window.has_value(), watch_panel.has_value(), *pets,
                                                           *party, players);

    auto cameras = engine::query<Entity, engine::With<MountPreviewCamera>, engine::With<engine::Camera>>(world);
    if (const auto camera = cameras.single())
        if (auto c = world.get_mut<engine::Camera>(*camera); c && c->is_active != choice.shown)
            c.write().is_active = choice.shown;
    // Closing the preview stops the camera but leaves the model and the image nodes standing, so
    // reopening on the same mount loads nothing.
    if (!choice.shown) return;

    // Both image nodes may exist at once and show the same texture. A host that isn't found leaves
    // the node unmade, and the next tick that shows the preview looks again.
    if (choice.pet_preview_ready && !any_with<MountPreviewImage>(world))
        if (const auto host = first_with_tag(world, *pet_window, PAGES, PET_HOST_TAG))
            spawn_image<MountPreviewImage>(d, *host, target->image);
    if (watch_panel && !any_with<ObserveMountPreviewImage>(world))
        if (const auto host = first_with_tag(world, *watch_panel, WATCH_HOST, WATCH_HOST_TAG))
            spawn_image<ObserveMountPreviewImage>(d, *host, target->image);

    std::vector<std::pair<Entity, MountPreviewModel>> models;
    for (auto [e, model] : engine::query<Entity, const MountPreviewModel&>(world)) models.emplace_back(e, model);
    // The preview is open with no mount to draw: the old one must go, or it would stay in the
    // picture.
    if (!choice.wanted) {
        for (const auto& [e, model] : models) portrait_capture::despawn_recursive(d.commands, world, e);
        return;
    }
    const StemPair& wanted = *choice.wanted;
    const auto same = [&](const MountPreviewModel& m) {
        return m.body_stem == wanted.first && m.body_texture_stem == wanted.second;
    };
    // An exact, case-sensitive match keeps the model and just puts it back in its place if
    // something moved it.
    if (std::any_of(models.begin(), models.end(), [&](const auto& m) { return same(m.second); })) {
        const glm::vec3 at = mount_preview_model_offset(wanted.first) + STUDIO_FLOOR;
        for (const auto& [e, model] : models) {
            if (!same(model)) continue;
            if (auto t = world.get_mut<engine::Transform>(e); t && t->translation != at) t.write().translation = at;
        }
    } else {
        // A change of texture alone also replaces the model.
        for (const auto& [e, model] : models) portrait_capture::despawn_recursive(d.commands, world, e);
        spawn_model(d, wanted);
    }
    // Repeated on each tick for the kept model, so parts added below the root later also get the
    // studio's layer and lighting. A model spawned just now is not in the list and gets them on
    // the next tick.
    for (const auto& [e, model] : models) {
        if (!same(model)) continue;
        portrait_capture::set_layers_recursive(d.commands, world, e, engine::RenderLayers::layer(STUDIO_LAYER));
        portrait_capture::apply_preview_studio_lighting_recursive(world, e);
    }
}

}  // namespace yeln_client::dfm_pet_ui
