/*
 * Fills the world at start-up with lights, cameras and the images that portraits are drawn into,
 * and queues the login scene and form. setup_scene_cameras spawns the world's lights and cameras,
 * then for each PortraitView makes an image and an inactive camera that draws into it. The handles
 * are gathered in one PortraitRenderTarget resource, through which other systems can reach the
 * images. Render layers keep two lighting set-ups apart: the world's directional lights sit on the
 * world layer, the portrait lights on the portrait layers.
 */
#include "shell/startup_systems.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "diagnostics/fly_camera.hpp"
#include "maps_pvp/mount_preview.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/kept_image.hpp"
#include "engine/transform/transform.hpp"
#include "scene/scene_markers.hpp"
#include "core/game_keys.hpp"
#include "core/render_layers.hpp"

namespace yeln_client {

namespace {

// Angles in radians: 24 × π / 180 = 0.41887903, and likewise for 18.
constexpr float DEG_24 = 0.41887903f;
constexpr float DEG_18 = 0.31415927f;

// The sRGB decoding curve: a short straight part near black, a power curve above it. A channel of
// 97 / 255 = 0.380 comes out at about 0.12, while 0.0 and 1.0 map to themselves.
double srgb_to_linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// Alpha is a coverage, not a light level, so it passes through unconverted.
engine::gpu::Color srgb(double r, double g, double b, double a = 1.0) {
    return {srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a};
}

// The direction is added to the position to get the point looked at, so it need not have unit
// length, but a zero direction would give no aim. From {128, 70, 220} along {0, -58, -92} the
// point is {128, 12, 128}.
engine::Transform looking_along(glm::vec3 at, glm::vec3 direction) {
    return engine::Transform::from_translation(at).looking_at(at + direction, {0.0f, 1.0f, 0.0f});
}

// The shape of the target decides the aspect, so tall previews are not squeezed.
engine::Projection portrait_projection(const PortraitView& view) {
    // The casts below keep the division from being an integer one: 256 by 600 gives about 0.427,
    // not 0.
    engine::Projection projection;
    projection.kind = engine::PerspectiveProjection{
        .fov = view.fov,
        .aspect_ratio = static_cast<float>(view.width) / static_cast<float>(view.height),
        .near = view.near,
        .far = view.far,
    };
    return projection;
}

engine::Projection main_projection() {
    engine::Projection projection;
    projection.kind = engine::PerspectiveProjection{.fov = 0.7853982f, .aspect_ratio = 1.0f, .near = 0.1f, .far = 5000.0f};
    return projection;
}

// The format is set before the image moves into the store. Being an sRGB format, it takes the
// linear colours of the render and encodes them on writing.
engine::Handle<engine::Image> add_portrait_image(engine::Assets<engine::Image>& images, const PortraitView& view) {
    auto image = engine::Image::new_target(view.width, view.height);
    image.format = engine::gpu::TextureFormat::Rgba8UnormSrgb;
    return images.add(std::move(image));
}

// Returns the new entity's commands so that the caller can add the marker that tells this camera
// from the others.
engine::EntityCommands spawn_portrait_camera(engine::Commands& commands, const PortraitView& view,
                                             engine::Handle<engine::Image> image, engine::Transform at) {
    engine::Camera camera;
    camera.order = view.order;
    // Off until something shows the image: an idle portrait costs no view.
    camera.is_active = false;
    camera.target = engine::RenderTarget::to_image(std::move(image));
    // Never the window's sky colour: black, opaque or see-through as the view says.
    camera.clear_color = engine::ClearColorConfig::custom({0.0, 0.0, 0.0, view.clear_alpha});
    // Portrait models are lit by the portrait lights and this ambient term only.
    return commands.spawn(engine::Camera3d{}, std::move(camera), portrait_projection(view), at,
                          engine::RenderLayers::layer(view.layer),
                          engine::AmbientLight{.color = {1.0, 1.0, 1.0, 1.0}, .brightness = 300.0f});
}

void spawn_directional(engine::Commands& commands, engine::gpu::Color color, float lux, glm::vec3 at,
                       glm::vec3 direction, engine::RenderLayers layers, auto marker) {
    commands.spawn(engine::DirectionalLight{.color = color, .illuminance = lux}, looking_along(at, direction), layers,
                   marker);
}

// Fills the marker parameter of spawn_directional for the portrait lights, which get no tag of
// their own.
struct NoMarker {};
}  // namespace

// Rows are found by position, not by layer. A closing 0.0 is the clear alpha and asks for a
// see-through background; each row has a draw order of its own.
const std::array<PortraitView, 5>& single_portrait_views() {
    static const std::array<PortraitView, 5> views = {{
        {128, 128, render_layers::HERO_PORTRAIT, -2, DEG_24, 0.001f, 100.0f},
        {128, 128, render_layers::TARGET_PORTRAIT, -3, DEG_24, 0.01f, 100.0f},
        {256, 600, render_layers::EQUIPMENT_PREVIEW, -1, DEG_18, 0.01f, 100.0f, 0.0f},
        {256, 600, render_layers::SECOND_PREVIEW, -12, DEG_18, 0.01f, 100.0f, 0.0f},
        {228, 372, render_layers::SELECTION_PREVIEW, -13, DEG_24, 0.01f, 100.0f, 0.0f},
    }};
    return views;
}

// Slot 0 gets order -4 and slot 7 gets -11, the last value before the second preview's -12; slot 8
// would share that one. The cast keeps the subtraction signed, where an unsigned slot would wrap
// it round to a huge number.
PortraitView party_portrait_view(std::uint32_t slot) {
    return {128, 128, render_layers::party_portrait(slot), -4 - static_cast<int>(slot), DEG_24, 0.01f, 100.0f};
}

void setup_scene_cameras(engine::Commands commands, engine::ResMut<engine::Assets<engine::Image>> images) {
    commands.spawn(engine::AmbientLight{.color = srgb(97.0 / 255, 114.0 / 255, 130.0 / 255), .brightness = 1.4f},
                   SceneAmbientLightRoot{});
    const engine::RenderLayers world = engine::RenderLayers::layer(render_layers::WORLD);
    spawn_directional(commands, srgb(243.0 / 255, 217.0 / 255, 161.0 / 255), 650.0f, {80, 120, 60}, {48, -120, 68},
                      world, SceneKeyLightRoot{});
    spawn_directional(commands, srgb(111.0 / 255, 164.0 / 255, 1.0), 220.0f, {-90, 80, -160}, {90, -80, 160}, world,
                      SceneFillLightRoot{});

    const engine::Transform eye = looking_along({128, 70, 220}, {0, -58, -92});
    engine::Camera main;
    main.order = 0;
    // The main camera draws the sky too, as its backdrop behind the scene's
    // opaque meshes, so the sky's pixels that the scene covers are never
    // shaded; the environment camera keeps its place and stays off.
    commands.spawn(engine::Camera3d{}, main, main_projection(), eye,
                   engine::RenderLayers::of(
                       {render_layers::WORLD, render_layers::WATER_SURFACE, render_layers::SCENE_ENVIRONMENT}),
                   MainCamera{},
                   fly_camera::FlyCamera{.yaw = 0.7f, .pitch = -0.55f, .speed = 30.0f});
    engine::Camera environment;
    environment.order = -1;
    environment.is_active = false;
    commands.spawn(engine::Camera3d{}, environment, main_projection(), eye,
                   engine::RenderLayers::layer(render_layers::SCENE_ENVIRONMENT), SceneEnvironmentCamera{});
    // Order 1 puts the interface after the main camera's 0, and clearing nothing keeps the scene
    // already drawn beneath it.
    engine::Camera ui;
    ui.order = 1;
    ui.clear_color = engine::ClearColorConfig::none();
    commands.spawn(ui, engine::Transform{}, UiCamera{});

    auto& store = images.write();
    portrait_capture::PortraitRenderTarget target;
    for (std::uint32_t slot = 0; slot < render_layers::PARTY_PORTRAIT_COUNT; ++slot) {
        const PortraitView view = party_portrait_view(slot);
        // The handle stays in target while a copy goes to the camera, so both name the same image.
        target.party_portraits[slot] = add_portrait_image(store, view);
        spawn_portrait_camera(commands, view, target.party_portraits[slot], engine::Transform{})
            .insert(portrait_capture::PartyPortraitCamera{slot});
    }
    // Same order as single_portrait_views and the switch below. A preview added or moved in one of
    // the three must change in all of them, or a camera would draw into another preview's image.
    std::array<engine::Handle<engine::Image>*, 5> singles = {&target.hero_portrait, &target.target_portrait,
                                                            &target.equipment_preview, &target.second_preview,
                                                            &target.selection_preview};
    for (std::size_t i = 0; i < singles.size(); ++i) {
        const PortraitView& view = single_portrait_views()[i];
        *singles[i] = add_portrait_image(store, view);
        // Only the selection preview is posed here, 4.2 units from the point {30, -50, 0} it looks
        // at. The other portrait cameras start at the identity transform, and nothing in this
        // function moves them.
        const bool placed_here = view.layer == render_layers::SELECTION_PREVIEW;
        auto camera = spawn_portrait_camera(
            commands, view, *singles[i], placed_here ? looking_along({30, -50, 4.2f}, {0, 0, -4.2f}) : engine::Transform{});
        switch (i) {
            // The faceplates' frozen portraits keep their picture until it changes.
            case 0: camera.insert(portrait_capture::HeroPortraitCamera{}, engine::KeepLastImage{}); break;
            case 1: camera.insert(portrait_capture::TargetPortraitCamera{}, engine::KeepLastImage{}); break;
            case 2: camera.insert(portrait_capture::EquipPreviewCamera{}); break;
            case 3: camera.insert(portrait_capture::ObservePreviewCamera{}); break;
            default: camera.insert(portrait_capture::EquipmentTooltipCamera{}); break;
        }
    }

    // Built up from an empty mask, so the two lights reach just the listed layers. Both aim at {0,
    // -50, 0}: {-1.84, -46.78, 2.76} plus {1.84, -3.22, -2.76} gives that point.
    engine::RenderLayers portraits = engine::RenderLayers::none();
    for (std::uint32_t layer : render_layers::PORTRAIT_LAYERS) portraits = portraits.with(layer);
    const engine::gpu::Color white{1.0, 1.0, 1.0, 1.0};
    spawn_directional(commands, white, 15000.0f, {-1.84f, -46.78f, 2.76f}, {1.84f, -3.22f, -2.76f}, portraits,
                      NoMarker{});
    spawn_directional(commands, white, 6000.0f, {2.07f, -48.62f, -2.3f}, {-2.07f, -1.38f, 2.3f}, portraits,
                      NoMarker{});
    // Moved out only now that every handle is filled in; target must not be read after this.
    commands.insert_resource(std::move(target));
    dfm_pet_ui::spawn_mount_preview_camera(commands, store);
}

// The screen state and the pending load are written only where they differ from what is stored.
// The form toggle has no such check, so each run of this system sends one.
void queue_login_screen_on_startup(
    engine::ResMut<yeln_dfm_client::controller::screen_state::DfmCurrentScreen> screen,
    engine::ResMut<scene_state::PendingSceneLoad> pending,
    engine::MessageWriter<dfm_loader::DfmFormToggled> toggles) {
    screen.set_if_neq(yeln_dfm_client::controller::screen_state::DfmCurrentScreen{
        yeln_dfm_client::controller::screen_state::DfmScreenState::Login});
    // Edited as a copy so that the finished value can be compared with the stored one; queueing
    // straight into the resource would leave nothing to compare.
    scene_state::PendingSceneLoad login = *pending;
    scene_state::queue_initial_scene(login, std::string(game_keys::LOGIN_SCENE_PATH));
    pending.set_if_neq(std::move(login));
    toggles.write(dfm_loader::DfmFormToggled{std::string(game_keys::LOGIN_FORM)});
}

}  // namespace yeln_client
