#include "shell/app_assembly.hpp"

#include <memory>
#include <utility>

#include "characters/character_preview.hpp"
#include "characters/equipment.hpp"
#include "characters/hero_portrait_image.hpp"
#include "characters/mount_effects.hpp"
#include "characters/faceplate_portrait.hpp"
#include "characters/party_portraits.hpp"
#include "characters/portrait_models.hpp"
#include "characters/npc_activation.hpp"
#include "characters/npc_spawner/mounts.hpp"
#include "characters/npc_spawner/player_bodies.hpp"
#include "diagnostics/benchmark_route.hpp"
#include "diagnostics/fly_camera.hpp"
#include "diagnostics/fps_probe.hpp"
#include "diagnostics/frame_limiter.hpp"
#include "diagnostics/material_workload_probe.hpp"
#include "diagnostics/perf_overlay.hpp"
#include "diagnostics/render_phase_probe.hpp"
#include "diagnostics/renderer_info.hpp"
#include "diagnostics/scripted_input.hpp"
#include "engine/app/core_plugins.hpp"
#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render.hpp"
#include "engine/text/plugin.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/ui.hpp"
#include "form_controllers/dfm_button_tooltip.hpp"
#include "form_controllers/dfm_hotkeys.hpp"
#include "form_controllers/ui_fonts.hpp"
#include "forms/dfm_caption_render.hpp"
#include "forms/dfm_loader.hpp"
#include "forms/dfm_scrollbar.hpp"
#include "hud/auth_scene/camera_path.hpp"
#include "inventory/equipment_photo.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "control/game_cursor.hpp"
#include "control/map_travel.hpp"
#include "control/charged_skills.hpp"
#include "control/plugin.hpp"
#include "hud/auth_scene/plugin.hpp"
#include "hud/character_create_interaction.hpp"
#include "hud/combat_notices.hpp"
#include "core/buff_status.hpp"
#include "hud/dfm_character_select_ui.hpp"
#include "hud/dfm_create_name.hpp"
#include "hud/dfm_create_ui.hpp"
#include "hud/dfm_language_ui.hpp"
#include "core/dfm_system_message.hpp"
#include "hud/forbidden_names.hpp"
#include "gm/game_master_ui.hpp"
#include "gm/gm_mesh_editor.hpp"
#include "gm/gm_npc_editor.hpp"
#include "control/gm_npc_right_click.hpp"
#include "maps_pvp/dfm_pvp_ui.hpp"
#include "maps_pvp/map_data.hpp"
#include "maps_pvp/dfm_pet_ui.hpp"
#include "maps_pvp/map_plugin.hpp"
#include "maps_pvp/realm_invasion_ui.hpp"
#include "hud/hud_plugin.hpp"
#include "hud/level_up_feedback.hpp"
#include "core/game_master.hpp"
#include "net/net_event_log.hpp"
#include "net/net_integration.hpp"
#include "scene/animated_scene_material.hpp"
#include "scene/embedded_assets.hpp"
#include "scene/loading_screen.hpp"
#include "scene/gpu_animated_thing_material.hpp"
#include "scene/legacy_effect_material.hpp"
#include "scene/scene_audio.hpp"
#include "scene/scene_audio_options.hpp"
#include "scene/scene_environment.hpp"
#include "scene/scene_lighting.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_mesh_material.hpp"
#include "scene/scene_visibility.hpp"
#include "scene/scrolling_uv.hpp"
#include "scene/terrain.hpp"
#include "scene/terrain_water.hpp"
#include "scene/vegetation.hpp"
#include "session/character_flow.hpp"
#include "session/engine_splash.hpp"
#include "session/gameplay_enter.hpp"
#include "session/gameplay_leave.hpp"
#include "session/menu_leave.hpp"
#include "session/prologue.hpp"
#include "skills/dfm_hotkey_ui.hpp"
#include "skills/skills_plugin.hpp"
#include "inventory/plugin.hpp"
#include "social/dfm_system_message_ui.hpp"
#include "core/client_state.hpp"
#include "shell/startup_systems.hpp"
#include "social/dfm_chat_palette_ui.hpp"
#include "social/dfm_msn_ui.hpp"
#include "social/dfm_party_ui.hpp"
#include "social/dfm_guild_management_ui.hpp"
#include "social/dfm_guild_ui.hpp"
#include "social/dfm_legion_blueprint_ui.hpp"
#include "quests/quest_runtime.hpp"
#include "core/dfm_system_message.hpp"
#include "statics/static_thing_spawner.hpp"
#include "statics/thing_billboard.hpp"
#include "statics/tree_spawner.hpp"
#include "world_objects/anim_validation.hpp"
#include "world_objects/animated_thing_hooks.hpp"
#include "world_objects/animated_thing_instances.hpp"
#include "world_objects/gpu_pose_palette.hpp"
#include "world_objects/portal_visuals.hpp"
#include "core/runtime_thing_asset.hpp"
#include "world_objects/thing_animation_system.hpp"
#include "world_objects/thing_gpu_animation_system.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_dfm_client/controller/screen_state.hpp"
#include "yeln_dfm_client/plugin.hpp"
#include "yeln_dfm_client/widget/interaction.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::app_assembly {

namespace {
namespace option_plus = yeln_dfm_client::controller::option_plus;
using engine::pending_system;

// The log plugin's replacement: the engine's filter from the environment,
// plus the layer that copies records into the client log.
struct ClientLogPlugin {
    std::shared_ptr<engine::log::Layer> layer;
    void build(engine::App& app) {
        engine::log::init_from_env();
        if (layer) app.insert_resource(ClientLogLayer(layer));
    }
};
}  // namespace

ClientLogLayer::ClientLogLayer(std::shared_ptr<engine::log::Layer> layer)
    : id_(engine::log::add_layer(std::move(layer))), owned_(true) {}
ClientLogLayer::~ClientLogLayer() {
    if (owned_) engine::log::remove_layer(id_);
}
ClientLogLayer::ClientLogLayer(ClientLogLayer&& other) noexcept
    : id_(other.id_), owned_(std::exchange(other.owned_, false)) {}

std::string window_title(std::string_view scene_path) { return "YELN \u2014 " + std::string(scene_path); }

engine::Window primary_window(bool windowed, std::string_view initial_scene) {
    engine::Window window;
    window.title = window_title(initial_scene);
    window.resolution = engine::WindowResolution(1280.0f, 720.0f);
    window.mode = windowed ? engine::WindowMode::Windowed : engine::WindowMode::BorderlessFullscreen;
    window.present_mode = engine::PresentMode::AutoVsync;
    window.visible = false;
    window.cursor_options.visible = false;
    window.cursor_options.grab_mode = engine::CursorGrabMode::None;
    return window;
}

engine::gpu::SamplerDescriptor default_image_sampler() {
    engine::gpu::SamplerDescriptor sampler;
    sampler.label = "default";
    sampler.address_mode_u = sampler.address_mode_v = sampler.address_mode_w = engine::gpu::AddressMode::ClampToEdge;
    sampler.mag_filter = sampler.min_filter = sampler.mipmap_filter = engine::gpu::FilterMode::Nearest;
    sampler.lod_min_clamp = 0.0f;
    sampler.lod_max_clamp = 32.0f;
    sampler.anisotropy_clamp = 1;
    return sampler;
}

void add_default_plugins(engine::App& app, const DefaultPluginSettings& settings) {
    app.add_plugins(ClientLogPlugin{settings.file_log_layer}, engine::core_plugins, engine::InputPlugin{},
                    engine::WindowPlugin{.primary_window = primary_window(settings.windowed, settings.initial_scene),
                                         .backend = settings.window_backend,
                                         .graphics = settings.backends},
                    engine::TransformPlugin{}, engine::VisibilityPlugin{});
    app.insert_resource(AssetRoot{settings.asset_root});
    app.add_plugins(engine::RenderPlugin{.backends = settings.backends});
    app.insert_resource(engine::DefaultImageSampler{default_image_sampler()});
    app.add_plugins(engine::text::TextPlugin{}, engine::UiPlugin{}, engine::AudioPlugin{});
}

namespace {

namespace hud = yeln_dfm_client::controller::hud;
namespace screen_state = yeln_dfm_client::controller::screen_state;

// The groups below run in this order and keep, within each, the order of
// their calls: moving a call between groups can change the run order of
// systems that nothing else orders.

// The developer tools, the form framework, the materials and the game data.
void add_program_plugins(engine::App& app, Assembly& assembly) {
    app.add_plugins(fly_camera::plugin, benchmark_route::plugin, frame_limiter::plugin, fps_probe::plugin,
                    material_workload_probe::plugin, render_phase_probe::plugin, perf_overlay::plugin);
    // Registers nothing unless an end-to-end test names a script.
    app.add_plugins(scripted_input::plugin);
    app.add_plugins(yeln_dfm_client::plugin::DfmClientPlugin{});
    // Then the material plugins to the radar map material, the runtime
    // animated-thing asset type, and the game data.
    app.add_plugins(engine::MaterialPlugin<legacy_effect_material::LegacyEffectMaterial>{},
                    engine::MaterialPlugin<animated_scene_material::AnimatedSceneMaterial>{},
                    animated_scene_material::plugin);
    app.add_plugins(dfm_gameplay_map_ui::material_plugin);
    app.add_plugins(engine::MaterialPlugin<gpu_animated_thing_material::GpuAnimatedThingMaterial>{},
                    gpu_pose_palette::GpuPosePalettePlugin{});
    app.init_asset<runtime_thing_asset::RuntimeAnimatedThingAsset>();
    app.insert_resource(std::move(assembly.catalog));
    app.add_plugins(vegetation::plugin);
}

// The network client, its game side, the top-level state and the session's screens.
void add_session_plugins(engine::App& app) {
    app.add_plugins(yeln_net_client::YelnNetClientPlugin{});
    app.add_plugins(net::YelnClientNetIntegrationPlugin{});
    app.init_state<client_state::ClientState>();
    // The boot splash shows the hidden window and hides the login scene while it is built.
    app.add_plugins(engine_splash::plugin);
    // The prologue, entering and leaving the world.
    app.add_plugins(prologue::plugin, gameplay_enter::plugin, gameplay_leave::plugin);
    app.add_plugins(game_master_ui::plugin);
    // The escape menu's way out of the world, and the server's answer to it.
    app.add_plugins(esc_menu::plugin, menu_leave::plugin);
    // The game's own mouse pointer, on every screen.
    app.add_plugins(game_cursor::plugin);
    // The game-master editors, after the teleport panel and the pointer.
    app.add_plugins(gm_npc_editor::plugin, gm_mesh_editor::plugin);
    app.add_systems(engine::Update, gm_npc_editor::handle_gm_npc_right_click);
    // Plugins from the prologue's neighbours to the scene portals go here.
}

// The first shared resources, with the audio settings' follower between them.
void add_shared_resources(engine::App& app, Assembly& assembly) {
    app.init_resource<CameraMode>();
    app.init_resource<scene_audio::AudioSettings>();
    app.insert_resource(option_plus::DfmOptionPlusState{.settings = assembly.options, .change_counter = 0});
    app.add_systems(engine::Update, engine::system(sync_audio_settings_from_options)
                                        .after(pending_system("yeln_client::scene_audio::update_scene_ambient_audio"))
                                        .after(pending_system("yeln_client::scene_audio::update_bgm_audio"))
                                        .after(pending_system("yeln_client::scene_audio::play_sfx_system")));
    app.insert_resource(std::move(assembly.scenes));
    app.init_resource<scene_state::ScenePickerState>();
    app.init_resource<scene_state::PendingSceneLoad>();
    app.init_resource<scene_state::PendingGameplaySpawnOverride>();
    app.init_resource<auth_scene::AuthCameraPlayback>();
    app.init_resource<auth_scene::AuthCreateViewState>();
    app.insert_resource_if_absent(anim_validation::validation_settings_from_env());
}

// The scene, static scenery and the animated world, and the plugins that
// follow them up to the world entry's loading screen.
void add_world_systems(engine::App& app) {
    // The create screen's view follows the camera path and the mouse.
    app.add_systems(engine::Update,
                    engine::system(character_preview::sync_create_view_from_camera_playback)
                        .after(auth_scene::load_auth_camera_frames)
                        .before(auth_scene::tick_auth_camera_playback),
                    character_preview::tick_create_view_mouse_orbit);
    // The base scene: its materials, the terrain, water, sky and scene audio.
    app.add_plugins(scene_mesh_material::plugin, terrain::plugin, terrain_water::plugin, scene_environment::plugin,
                    scene_audio::plugin);
    app.add_plugins(scene_visibility::plugin, scene_loader::plugin, scene_lighting::plugin);
    // Static scenery and trees: the loader's two spawning stages, the tree
    // material, the card turning and the legion station refresh.
    app.add_plugins(tree_spawner::plugin, static_thing_spawner::plugin);
    app.add_systems(engine::Update, thing_billboard::tick_thing_billboards);
    // The animated scenery: the loader's AnimatedThings stage and the material animations.
    app.add_plugins(animated_thing_spawner::plugin, scrolling_uv::plugin);
    // The animated world: node animation, the GPU poses and their check, and
    // the equipment that follows the bones of this frame's poses.
    app.add_systems(engine::Update,
                    engine::system(thing_animation_system::tick_thing_animations_system)
                        .after(pending_system("yeln_client::animated_thing_spawner::update_animated_thing_lods")));
    app.add_systems(engine::Update, thing_gpu_animation_system::tick_thing_gpu_animations_system,
                    anim_validation::validate_gpu_animations_system);
    // Levels of detail, effect cards and particle emitters of the animated things.
    app.add_plugins(animated_thing_spawner::detail_plugin);
    app.add_systems(engine::Update, engine::system(equipment::tick_equipment_bone_trackers)
                                        .after(thing_gpu_animation_system::tick_thing_gpu_animations_system));
    // Riders sit on their mount's pose of this frame; new mounts get their born effects.
    app.add_systems(engine::Update, engine::system(npc_spawner::tick_mount_seats)
                                        .after(thing_gpu_animation_system::tick_thing_gpu_animations_system));
    app.add_plugins(mount_effects::plugin);
    app.add_systems(engine::Update, npc_spawner::sync_player_cloak_visibility);
    // NPC bodies near the player come and go.
    app.add_plugins(npc_activation::plugin);
    // The world entry's loading screen and the scene portals that share it.
    app.add_plugins(loading_screen::plugin, scene_portals::plugin);
    // Player control: movement, the follow camera and click-to-move.
    app.add_plugins(player_control::plugin);
    // Charged skills: the charge, its release and its bar.
    app.add_plugins(charge::plugin);
    // Plugins from scene portals to the realm invasion screen go here.
    app.add_plugins(dfm_gameplay_map_ui::plugin);
    dfm_gameplay_map_ui::add_map_walk_systems(app);
    // The pet window, its ride, rename and colour requests and the mount preview.
    app.add_plugins(dfm_pet_ui::plugin);
}

// The screens' resources and systems: previews, portraits, the pre-game
// screens, scrollbars, captions, hotkeys and tooltips.
void add_screen_systems(engine::App& app) {
    app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    app.init_resource<character_preview::CharacterPreviewState>();
    // The previews stand where the camera left them this frame, then face it.
    app.add_systems(engine::Update, engine::chain(character_preview::tick_character_preview,
                                                  character_create_interaction::tick_character_preview_orientation)
                                        .after(engine::set<fly_camera::FlyCameraSystems>()));
    app.add_plugins(dfm_loader::DfmLoaderPlugin{});
    // The portrait and preview models, then the faceplates that show them.
    app.add_plugins(portrait_capture::plugin, portrait_capture::party::plugin, faceplate_portrait::plugin);
    // After the form's labels, so the caption it takes off is not put back in the same frame.
    app.add_systems(engine::Update,
                    engine::system(dfm_equip_ui::prepare_equipment_photo)
                        .after(yeln_dfm_client::controller::form_decoration::tick_form_labels_on_language_change));
    app.add_systems(engine::Update,
                    engine::system(assign_hero_portrait_image)
                        .after(portrait_capture::tick_hero_portrait_model)
                        .after(portrait_capture::tick_equip_preview_model)
                        .after(portrait_capture::tick_observe_preview_model)
                        .before(faceplate_portrait::tick_faceplate_portrait_layers));
    app.add_systems(engine::Update, engine::system(assign_target_portrait_image)
                                        .after(portrait_capture::tick_target_portrait_camera)
                                        .before(faceplate_portrait::tick_faceplate_portrait_layers));
    app.add_systems(engine::Update, handle_net_events_system);
    // The pre-game screens' forms, the login scene's dressing and its camera
    // path: after the loader, before the fly camera; and the login form's language button.
    app.add_plugins(auth_scene::plugin);
    app.configure_sets(engine::Update, engine::set<auth_scene::AuthCameraSystems>()
                                           .after(scene_loader::load_scene)
                                           .before(engine::set<fly_camera::FlyCameraSystems>()));
    app.add_systems(engine::Update, dfm_language_ui::ensure_login_language_button);
    // The character select and create screens' texts, slots and name field.
    app.init_resource<dfm_create_ui::CreateDescriptionScrollSetup>();
    app.add_systems(engine::Startup, dfm_character_select_ui::load_hero_slot_textures,
                    forbidden_names::load_forbidden_names_on_startup);
    app.add_systems(engine::Update, dfm_character_select_ui::tick_character_select_ui,
                    dfm_create_ui::tick_create_ui_labels, dfm_create_name::tick_create_name_field);
    app.add_systems(engine::Update, dfm_language_ui::tick_login_language_toggle);
    app.add_systems(engine::Update, dfm_language_ui::sync_language_from_login_preferences);
    app.add_systems(engine::Update, dfm_language_ui::sync_ui_font_language_from_login_preferences);

    // The renderer's facts exist once the device does, in the first frame.
    app.add_systems(engine::Update, log_renderer_info);
    // The scrollbars of the panels that spawn them, after those panels.
    app.init_resource<dfm_scrollbar::VerticalScrollDragState>();
    app.add_systems(engine::Update,
                    engine::system(dfm_scrollbar::tick_vertical_scrollbars)
                        .after(pending_system("yeln_client::dfm_system_message_ui::tick_system_message_ui"))
                        .after(pending_system("yeln_client::dfm_create_ui::tick_create_ui_labels"))
                        .after(pending_system("yeln_client::dfm_skill_ui::tick_snap_skill_class_windows")));
    // The caption pass: colours settled first, the currency panel drawn last.
    app.init_resource<yeln_dfm_client::tahoma_font::DfmTahomaFonts>();
    app.add_systems(
        engine::Update,
        engine::system(dfm_caption_render::tick_caption_render)
            .after(pending_system("yeln_dfm_client::widget::interaction::sync_gray_when_up_caption_colors"))
            .before(pending_system("yeln_client::dfm_backpack_currency::tick_backpack_currency_render")));
    // Form input the start-up adds itself: gray-when-up captions before the
    // caption render; the letter hotkeys after the Escape close, so one
    // Escape closes the top window or asks for the menu, never both; the
    // button tooltips.
    app.init_resource<dfm_buff_status_ui::DfmBuffStatusState>();
    app.add_systems(engine::Update,
                    engine::system(yeln_dfm_client::widget::interaction::sync_gray_when_up_caption_colors)
                        .before(dfm_caption_render::tick_caption_render));
    dfm_hotkeys::add_systems(app);
    dfm_button_tooltip::add_systems(app);
    // The in-game HUD forms show only in the world.
    dfm_hotkey_ui::add_systems(app);
    // The skill tree, learning, and filling the hotkey bar.
    app.add_plugins(skills::plugin);
    // The backpack pages with their item actions and money, and the system-message panel.
    app.add_plugins(inventory::plugin, dfm_system_message_ui::plugin);
    // The HUD: bars, captions, tooltips, statuses, nameplates, the resurrection dialog.
    app.add_plugins(hud_plugin::plugin);
    // Combat notices over the nameplate and the level-up feedback.
    app.add_plugins(combat_notices::plugin, level_up_feedback::plugin);
    // The interface faces the login error text and the language list draw with.
    app.add_systems(engine::Update, ui_fonts::ensure_game_ui_fonts);
    // The rich chat log and the palettes; the messenger: its buttons, then
    // its lists, captions and figures.
    app.add_plugins(dfm_chat_palette_ui::plugin, dfm_msn_ui::plugin);
    // The party HUD, the social context menu, the invitations, trade and watch windows.
    app.add_plugins(dfm_party_ui::plugin);
    // The legion shop, placement and station list; guild management; the name dialog.
    app.add_plugins(dfm_legion_blueprint_ui::plugin, dfm_guild_management_ui::plugin, dfm_guild_ui::plugin);
    // Quest state and dialogues (which open the guild and legion screens), the log and the markers.
    app.add_plugins(quest_runtime::plugin);
    // The PvP mode selector and licence on the hero form; the realm teleporter.
    app.add_plugins(dfm_pvp_ui::plugin, realm_invasion_ui::plugin);
    app.insert_resource(dfm_legion_blueprint_ui::LegionMapTextureLoader{
        [cache = std::make_shared<dfm_gameplay_map_ui::DfmGameplayMapTextureCache>()](
            std::uint32_t scene, const yeln_archive::catalog::LpqCatalog* catalog, engine::Assets<engine::Image>& images) {
            return dfm_gameplay_map_ui::load_map_texture(scene, dfm_gameplay_map_ui::catalog_reader(catalog),
                                                         dfm_gameplay_map_ui::map_dds_decoder(catalog), images, *cache);
        }});
}

// Every form is loaded between the cameras and the login screen, so the
// login form exists when it is toggled.
void add_startup_systems(engine::App& app) {
    app.add_systems(engine::Startup, engine::chain(setup_scene_cameras, dfm_loader::load_dfm_forms_on_startup,
                                                   queue_login_screen_on_startup));
}

}  // namespace

void assemble(engine::App& app, Assembly assembly) {
    add_default_plugins(app, assembly.engine);
    embedded_assets::register_images(app);
    add_program_plugins(app, assembly);
    add_session_plugins(app);
    add_shared_resources(app, assembly);
    add_world_systems(app);
    add_screen_systems(app);
    add_startup_systems(app);
}

}  // namespace yeln_client::app_assembly
