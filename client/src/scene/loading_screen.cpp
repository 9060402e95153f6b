/*
 * Drives the loading screen for two kinds of transition, a portal's and the gameplay entry's, with
 * the portal's taking precedence. Each frame sync_scene_loading_screen takes a snapshot of the
 * running transition, makes sure the form exists and is shown, checks for reasons to abort, fills
 * the controller state and then advances the transition by at most one step.
 * apply_gameplay_entry_scene_load runs after it and hands the entry's path to the pending scene
 * load once the grace frames and the delay are over. The transition resources hold the lasting
 * state, while the system's local memory only limits attempts to one per view. Pictures are cut or
 * joined on the CPU from cached atlas pixels.
 */
#include "scene/loading_screen.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/mat4x4.hpp>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "core/dfm_system_message.hpp"
#include "core/game_keys.hpp"
#include "yeln_dfm_client/controller/loading.hpp"
#include "yeln_dfm_client/form/renderer.hpp"

namespace yeln_client::loading_screen {

namespace {
namespace lifecycle = yeln_dfm_client::form::lifecycle;
using yeln_dfm_client::controller::loading::DfmLoadingState;
using yeln_dfm_client::controller::screen_state::DfmScreenState;

constexpr std::string_view EMBLEM_NAME = "gcLoadingCircle.dds";
// A hierarchy deeper than any model: the walk stops there rather than run on.
constexpr std::size_t MAX_WALK_NODES = 65536;

// The controller state of a screen that shows nothing.
void clear_state(engine::ResMut<DfmLoadingState>& loading, bool keep_texts) {
    // Works on a copy and stores it only if it differs, so repeated calls on a cleared state do
    // not mark the resource as changed. A normal finish passes keep_texts to keep the final
    // percentage and texts.
    DfmLoadingState next = *loading;
    next.visible = false;
    next.background.reset();
    next.spinner_ring.reset();
    next.spinner_frames.clear();
    next.spinner_enabled = false;
    if (!keep_texts) {
        next.progress = 0.0;
        next.message.clear();
        next.status.clear();
        next.destination_name.clear();
        next.destination_map.reset();
    }
    loading.set_if_neq(std::move(next));
}

void despawn_cover(engine::Commands& commands, engine::ResMut<GameplayEntryLoading>& entry) {
    if (!entry->cover) return;
    commands.entity(*entry->cover).try_despawn();
    entry.write().cover.reset();
}

engine::Handle<engine::Image> add_picture(engine::Assets<engine::Image>& images, RgbaPicture picture) {
    return images.add(build_loading_rgba_image(picture.width, picture.height, std::move(picture.pixels)));
}

std::optional<RgbaPicture> cached_picture(const AtlasCache& atlas, std::string_view path) {
    const auto pixels = atlas.rgba_pixels(path);
    if (!pixels) return std::nullopt;
    // The product is taken in 64 bits so that large dimensions cannot wrap and match by accident.
    // The callers index the pixels by width and height, so a buffer of any other size is refused.
    const auto [w, h] = atlas.dimensions(path);
    if (static_cast<std::uint64_t>(w) * h * 4 != pixels->size()) return std::nullopt;
    return RgbaPicture{w, h, std::vector<std::uint8_t>(pixels->begin(), pixels->end())};
}

// Joins the left and right halves into one image when both load. If only one half loads, its image
// is used alone; if both load but the pixels of either cannot be read back, there is no
// background.
std::optional<engine::Handle<engine::Image>> build_background(std::uint32_t scene_number, AtlasCache& atlas,
                                                              const yeln_archive::catalog::LpqCatalog& catalog,
                                                              engine::Assets<engine::Image>& images) {
    const std::string number = fmt::format("{:03}", background_number(scene_number));
    const auto left = load_loading_background_part("LoadingL", number, atlas, catalog, images);
    const auto right = load_loading_background_part("LoadingR", number, atlas, catalog, images);
    if (left && right) {
        const auto l = cached_picture(atlas, left->path);
        const auto r = cached_picture(atlas, right->path);
        if (!l || !r) return std::nullopt;
        return add_picture(images, compose_side_by_side(*l, *r));
    }
    if (left) return left->image;
    if (right) return right->image;
    return std::nullopt;
}

void build_emblem(DfmLoadingState& next, AtlasCache& atlas, const yeln_archive::catalog::LpqCatalog& catalog,
                  engine::Assets<engine::Image>& images) {
    // A path that fails to load, has no readable pixels or cannot be cut passes the turn to the
    // next one. The state is touched only after a successful cut, so a complete failure leaves it
    // as it was.
    for (const std::string& path : {"INTERFACEUPDATE\\GCGENERAL\\" + std::string(EMBLEM_NAME),
                                    "INTERFACE\\GCGENERAL\\" + std::string(EMBLEM_NAME), std::string(EMBLEM_NAME)}) {
        if (!atlas.load(path, catalog, images)) continue;
        const auto sheet = cached_picture(atlas, path);
        if (!sheet) continue;
        auto cut = cut_emblem(sheet->width, sheet->height, sheet->pixels);
        if (!cut) continue;
        next.spinner_ring = add_picture(images, std::move(cut->still));
        next.spinner_frames.clear();
        for (auto& frame : cut->frames) next.spinner_frames.push_back(add_picture(images, std::move(frame)));
        next.spinner_enabled = true;
        next.spinner_size = {cut->frame_width, cut->frame_height};
        return;
    }
}

// Searches each player's hierarchy depth first and stops at the first posed model. The node count
// is shared by all players, so the limit bounds the whole search; when it is reached without a
// find, the answer is false.
bool player_ready(const LoadingTransitionParams& params) {
    std::vector<engine::Entity> stack;
    std::size_t visited = 0;
    for (engine::Entity player : params.players) {
        stack.assign(1, player);
        while (!stack.empty() && visited < MAX_WALK_NODES) {
            const engine::Entity e = stack.back();
            stack.pop_back();
            ++visited;
            if (auto model = params.models.get(e)) {
                const auto& [instance, pose, kids] = *model;
                if (is_posed_model(instance, pose, kids.size())) return true;
            }
            if (auto kids = params.children.get(e)) {
                // Pushed in reverse so that the first child is popped first.
                for (auto it = (*kids)->end(); it != (*kids)->begin();) stack.push_back(*--it);
            }
        }
    }
    return false;
}

void push_system_message(engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState>& messages,
                         std::string text) {
    if (messages) messages.write().push(std::move(text));
}
}  // namespace

// Starts the entry from a clean slate, so no load or settle time of an earlier entry can count for
// this one. It forgets the cover entity without despawning it.
void GameplayEntryLoading::begin(std::string target_path, float now) {
    engine::log::info(LOG_TARGET, "[ENTRY LOADING] begin: target={}, started_at={:.2f}", target_path, now);
    target = std::move(target_path);
    loaded_at.reset();
    settled_at.reset();
    started_at = now;
    grace_frames = GRACE_FRAMES;
    load_requested = false;
    cover.reset();
}

void GameplayEntryLoading::begin_with_cover(std::string target_path, float now, engine::Entity cover_entity) {
    // begin clears the cover, so the new one has to be stored after it.
    begin(std::move(target_path), now);
    cover = cover_entity;
}

// Drops only the target. On its next run sync_scene_loading_screen finds no entry, hides the form
// and despawns the cover, unless a portal transition is showing.
void GameplayEntryLoading::cancel() {
    if (target) engine::log::warn(LOG_TARGET, "[ENTRY LOADING] cancel: had active transition");
    target.reset();
}

bool GameplayEntryLoading::targets_scene(std::string_view path) const {
    return target && scene_state::scene_paths_match(*target, path);
}

std::string_view to_string(LoadingKind kind) { return kind == LoadingKind::Portal ? "Portal" : "GameplayEntry"; }

std::optional<std::uint32_t> scene_number_from_path(std::string_view path) {
    return engine::text::parse_int<std::uint32_t>(scene_state::scene_id_from_path(path));
}

// Falls back in steps: a path without a number is returned as it is, a numbered scene takes its
// trimmed name from the bundle, and a missing or blank name gives a text such as "Scene 7".
std::string scene_display_name(std::string_view path, const yeln_dfm_client::form::DfmResources* resources) {
    const auto number = scene_number_from_path(path);
    if (!number) return std::string(path);
    if (resources)
        if (auto text = resources->bundle.resolve("FormProtectStone", *number)) {
            const auto name = engine::text::trim(*text);
            if (!name.empty()) return std::string(name);
        }
    return fmt::format("Scene {}", *number);
}

// Maps a scene to a picture number from 1 to 35, the same one each time; scene 0 keeps 0. For
// scene 1 the hash is 1103527590, whose remainder by 35 is 25, so the picture is 26 and the file
// number "026".
std::uint32_t background_number(std::uint32_t scene_number) {
    if (scene_number == 0) return 0;
    const std::uint32_t hashed = scene_number * 1103515245u + 12345u;  // modulo 2^32 by unsigned wrap
    return hashed % 35u + 1u;
}

// Gives the percentage to move towards, not the one shown. Before the load request it climbs from
// 3 to 16 over the load delay, and during the load from 18 to 80, so half a load gives 49. An
// entry then waits at 84, 91 and 97 for the player to spawn, be ready and settle, while a portal
// goes straight to 99. load_fraction is expected to lie in 0 to 1 already.
double progress_goal(const GoalInputs& in) {
    if (!in.load_requested) {
        const float t = std::isfinite(in.elapsed) ? std::clamp(in.elapsed / LOAD_DELAY_SECS, 0.0f, 1.0f) : 0.0f;
        return static_cast<double>(t) * 13.0 + 3.0;
    }
    if (!in.target_loaded) return static_cast<double>(in.load_fraction) * 62.0 + 18.0;
    if (in.kind == LoadingKind::Portal) return 99.0;
    if (!in.player_spawned) return 84.0;
    if (!in.player_ready) return 91.0;
    if (!in.player_settled) return 97.0;
    return 99.0;
}

double ease_displayed_percent(double stored, double goal, float delta_secs) {
    double d = std::isfinite(stored) ? std::clamp(stored, 0.0, 99.0) : 0.0;
    // A goal below the stored value, or one that is NaN, becomes the stored value, so the bar
    // stands still.
    const double target = std::min(std::max(d, std::isnan(goal) ? d : goal), 99.0);
    if (d < target) {
        const double dt = std::isfinite(delta_secs) ? std::max(static_cast<double>(delta_secs), 0.0) : 0.0;
        const double sum = d + dt * ((target - d) * 1.4 + 24.0);
        d = std::isnan(sum) ? d : std::min(sum, target);
    }
    return d;
}

bool is_posed_model(const runtime_thing_asset::AnimatedThingInstance& instance,
                    const runtime_thing_asset::AnimatedThingPose& pose, std::size_t child_count) {
    // Written as a negated comparison so that a NaN time is rejected as well. A model without
    // children has nothing to draw its pose with and does not count either.
    if (child_count == 0 || !(instance.time > POSE_EPSILON)) return false;
    const glm::mat4 identity(1.0f);
    return std::ranges::any_of(pose.node_world_matrices, [&](const glm::mat4& m) { return m != identity; });
}

// Places both pictures on one canvas, aligned at the top. The canvas is as high as the taller one,
// and the area below the shorter stays transparent black.
RgbaPicture compose_side_by_side(const RgbaPicture& left, const RgbaPicture& right) {
    RgbaPicture out;
    out.width = left.width + right.width;
    out.height = std::max(left.height, right.height);
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    const auto blit = [&](const RgbaPicture& part, std::uint32_t x0) {
        const std::size_t row_bytes = static_cast<std::size_t>(part.width) * 4;
        // A part with too few bytes for its stated size is left out, as the row copies would read
        // past its end.
        if (part.pixels.size() < row_bytes * part.height) return;
        for (std::uint32_t y = 0; y < part.height; ++y) {
            // Rows are addressed by the canvas width, not the part's. With parts 4 and 2 pixels
            // wide, row 1 of the right part starts at byte (1 × 6 + 4) × 4 = 40.
            std::copy_n(part.pixels.begin() + static_cast<std::ptrdiff_t>(row_bytes * y), row_bytes,
                        out.pixels.begin() + static_cast<std::ptrdiff_t>((static_cast<std::size_t>(y) * out.width + x0) * 4));
        }
    };
    blit(left, 0);
    blit(right, left.width);
    return out;
}

// Cuts a sheet of two by two frames into its quarters, in the order top left, top right, bottom
// left, bottom right, and derives a still picture from all four. An empty sheet or a byte count
// that does not match the size gives no result.
std::optional<EmblemCut> cut_emblem(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels) {
    if (width == 0 || height == 0 || static_cast<std::uint64_t>(width) * height * 4 != pixels.size()) return std::nullopt;
    EmblemCut cut;
    // Halves round down, so an odd sheet loses its last column or row: a width of 65 gives frames
    // of 32. The lower bound of 1 keeps a one-pixel sheet from producing empty frames.
    cut.frame_width = std::max<std::uint32_t>(width / 2, 1);
    cut.frame_height = std::max<std::uint32_t>(height / 2, 1);
    const std::uint32_t fw = cut.frame_width, fh = cut.frame_height;
    const std::size_t frame_bytes = static_cast<std::size_t>(fw) * fh * 4;
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 4> origins{{{0, 0}, {fw, 0}, {0, fh}, {fw, fh}}};
    for (std::size_t f = 0; f < 4; ++f) {
        RgbaPicture& frame = cut.frames[f];
        frame = RgbaPicture{fw, fh, std::vector<std::uint8_t>(frame_bytes, 0)};
        const auto [ox, oy] = origins[f];
        for (std::uint32_t y = 0; y < fh; ++y) {
            for (std::uint32_t x = 0; x < fw; ++x) {
                const std::uint64_t sx = static_cast<std::uint64_t>(ox) + x, sy = static_cast<std::uint64_t>(oy) + y;
                // Reached only when a side is 1 pixel long: the second frame then begins outside
                // the sheet, and its pixels stay transparent.
                if (sx >= width || sy >= height) continue;
                const std::size_t src = static_cast<std::size_t>((sy * width + sx) * 4);
                std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(src), 4,
                            frame.pixels.begin() + static_cast<std::ptrdiff_t>((static_cast<std::size_t>(y) * fw + x) * 4));
            }
        }
    }
    // For each pixel the still takes the colour of the darkest frame, so a highlight that moves
    // from frame to frame drops out wherever another frame is darker there.
    cut.still = RgbaPicture{fw, fh, std::vector<std::uint8_t>(frame_bytes, 0)};
    for (std::size_t p = 0; p < frame_bytes; p += 4) {
        std::size_t darkest = 0;
        bool any = false;
        float darkest_luma = 0.0f;
        std::uint8_t alpha = 0;
        for (std::size_t f = 0; f < 4; ++f) {
            const auto* px = &cut.frames[f].pixels[p];
            // Alpha is the highest of the four frames, whichever of them supplies the colour, so
            // the still covers every spot that some frame covers.
            alpha = std::max(alpha, px[3]);
            // A fully transparent pixel must not compete: its colour is often black and would win
            // as the darkest. If all four are transparent, frame 0 supplies the colour and alpha
            // stays 0.
            if (px[3] == 0) continue;
            const float luma = 0.2126f * px[0] + 0.7152f * px[1] + 0.0722f * px[2];
            if (!any || luma < darkest_luma) {
                any = true;
                darkest = f;
                darkest_luma = luma;
            }
        }
        std::copy_n(cut.frames[darkest].pixels.begin() + static_cast<std::ptrdiff_t>(p), 3,
                    cut.still.pixels.begin() + static_cast<std::ptrdiff_t>(p));
        cut.still.pixels[p + 3] = alpha;
    }
    return cut;
}

engine::Image build_loading_rgba_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) {
    engine::Image image = engine::Image::from_rgba8(width, height, std::move(rgba), true);
    engine::gpu::SamplerDescriptor sampler;
    // Clamping keeps samples at the border from wrapping round to the opposite edge of the
    // picture, and nearest filtering shows texels without mixing neighbours.
    sampler.address_mode_u = sampler.address_mode_v = sampler.address_mode_w = engine::gpu::AddressMode::ClampToEdge;
    sampler.mag_filter = sampler.min_filter = sampler.mipmap_filter = engine::gpu::FilterMode::Nearest;
    sampler.lod_min_clamp = 0.0f;
    sampler.lod_max_clamp = 32.0f;
    sampler.anisotropy_clamp = 1;
    image.sampler = sampler;
    return image;
}

// Returns whether the form's node could be reached, not whether its display changed. The caller
// relies on this to keep the cover up until there is a form to replace it.
bool set_loading_visible(NodeQuery& nodes, const lifecycle::DfmFormRegistry& registry, bool visible) {
    const auto form = registry.get_instance(game_keys::LOADING_FORM);
    if (!form) return false;
    auto node = nodes.get(*form);
    if (!node) return false;
    const engine::Display display = visible ? engine::Display::Flex : engine::Display::None;
    // Compared first so that calls made every frame do not mark the node as changed.
    if ((*node)->display != display) node->write().display = display;
    return true;
}

std::optional<LoadedPart> load_loading_background_part(std::string_view name, std::string_view number,
                                                       AtlasCache& atlas,
                                                       const yeln_archive::catalog::LpqCatalog& catalog,
                                                       engine::Assets<engine::Image>& images) {
    const std::string file = fmt::format("{}{}.dds", name, number);
    for (const std::string& path :
         {"INTERFACEUPDATE\\GCGENERAL\\" + file, "INTERFACE\\GCGENERAL\\" + file, file}) {
        // The path that succeeded is returned with the handle because the atlas pixels are later
        // looked up by that same path.
        if (auto handle = atlas.load(path, catalog, images)) return LoadedPart{path, *handle};
    }
    return std::nullopt;
}

namespace {

// The transition the screen shows this frame: a portal's first, else the entry's.
struct View {
    LoadingKind kind = LoadingKind::GameplayEntry;
    std::string target;
    std::optional<double> loaded_at;
    std::optional<float> settled_at;
    double started_at = 0.0;
    // Must come from the same clock as started_at, as the two are subtracted; current_view reads
    // the double clock for a portal and the float clock for an entry.
    double now = 0.0;
    std::uint32_t grace_frames = 0;
    bool load_requested = false;
};

// Copies the transition's values, so the view stays valid and unchanged while the resources behind
// it are written during the frame. Changes made in a frame show up in the next frame's view.
std::optional<View> current_view(const LoadingTransitionParams& params, const engine::Time<>& time) {
    if (params.portals && params.portals->transition) {
        const auto& t = *params.portals->transition;
        return View{LoadingKind::Portal, t.target_scene_path, t.loaded_at, std::nullopt, t.started_at,
                    time.elapsed_secs_f64(), t.grace_frames, t.load_requested};
    }
    const GameplayEntryLoading& entry = *params.entry_loading;
    if (!entry.target) return std::nullopt;
    return View{LoadingKind::GameplayEntry,
                *entry.target,
                entry.loaded_at ? std::optional<double>(*entry.loaded_at) : std::nullopt,
                entry.settled_at,
                entry.started_at,
                time.elapsed_secs(),
                entry.grace_frames,
                entry.load_requested};
}

// Ends the shown transition: the entry's target goes, a portal transition is
// dropped (without disarming: the player may walk in again once out).
void end_view(LoadingTransitionParams& params, const View& view) {
    if (view.kind == LoadingKind::Portal) {
        if (params.portals && params.portals->transition) params.portals.write().drop_transition();
    } else {
        // Clearing the target alone ends an entry; the other fields keep their values until the
        // next begin resets them.
        params.entry_loading.write().target.reset();
    }
}

void count_grace_frame(LoadingTransitionParams& params, const View& view) {
    // The caller has checked that the count is above 0, without which the subtraction could wrap.
    // The portal transition is dereferenced unchecked, so this and mark_loaded must run before
    // end_view in a frame.
    if (view.kind == LoadingKind::Portal) params.portals.write().transition->grace_frames -= 1;
    else params.entry_loading.write().grace_frames -= 1;
}

void mark_loaded(LoadingTransitionParams& params, const View& view) {
    if (view.kind == LoadingKind::Portal) params.portals.write().transition->loaded_at = view.now;
    else params.entry_loading.write().loaded_at = static_cast<float>(view.now);
}

// Why a running view must end now, or none.
std::optional<std::string> abort_reason(const LoadingTransitionParams& params, const View& view, bool disconnected,
                                        double elapsed, bool target_loaded) {
    // The order decides which reason the player is told when several hold: a scene error comes
    // first as the most specific.
    if (params.pending_scene->error) return *params.pending_scene->error;
    if (disconnected) return "the world session closed";
    // A skipped load ends the view only if this view asked for it, the scene is not there yet and
    // the outcome names the same scene. An outcome left by a load of another scene is passed over.
    if (view.load_requested && !target_loaded && params.scene_load_progress) {
        const auto& progress = *params.scene_load_progress;
        if (progress.outcome == scene_loader::SceneLoadOutcome::WorldDisabled && progress.outcome_path &&
            scene_state::scene_paths_match(*progress.outcome_path, view.target)) {
            return "the scene load was skipped";
        }
    }
    // Counted from the start of the view, so time spent waiting for the player after the scene has
    // loaded runs against the same limit.
    if (elapsed >= TIMEOUT_SECS) return fmt::format("no scene after {:.0f}s", elapsed);
    return std::nullopt;
}

}  // namespace

void sync_scene_loading_screen(engine::Commands commands, engine::Res<engine::Time<>> time,
                               LoadingTransitionParams params, engine::ResMut<DfmLoadingState> loading,
                               engine::ResMut<lifecycle::DfmFormRegistry> registry, LoadingAssets assets,
                               engine::MessageWriter<lifecycle::DfmFormOpened> opened,
                               engine::MessageWriter<lifecycle::DfmFormToggled> toggled, LoadingNet net,
                               NodeQuery nodes, engine::Local<LoadingScreenMemory> memory) {
    // Read every frame, so only a close during this view counts.
    const bool disconnected = !net.disconnected.is_empty();
    net.disconnected.mark_all_read();
    auto& entry_res = params.entry_loading;
    const float now = time->elapsed_secs();

    const std::optional<View> shown = current_view(params, *time);
    if (!shown) {
        despawn_cover(commands, entry_res);
        set_loading_visible(nodes, *registry, false);
        // After a normal finish the state is already invisible, so this skips it and the kept
        // texts and percentage survive.
        if (loading->visible) clear_state(loading, false);
        memory->view.reset();
        return;
    }
    const View& view = *shown;
    const bool portal = view.kind == LoadingKind::Portal;
    const std::string& target = view.target;
    LoadingScreenMemory& mem = *memory;
    // The start time is part of the key so that a second transition to the same scene counts as a
    // new view and gets fresh attempts.
    const ViewKey key{view.kind, target, view.started_at};
    if (mem.view != key) {
        // A new view: what an earlier request left behind is not this one's failure.
        mem.view = key;
        mem.form_requested = false;
        mem.background_tried.reset();
        mem.emblem_tried = false;
        if (params.pending_scene->error) {
            engine::log::info(LOG_TARGET, "[LOADING SCREEN] Clearing a stale scene error: {}",
                              *params.pending_scene->error);
            params.pending_scene.write().error.reset();
        }
    }

    if (!registry->get_instance(game_keys::LOADING_FORM)) {
        if (const auto* record = registry->record(game_keys::LOADING_FORM)) {
            // Each resource that is absent is passed as a null pointer.
            const yeln_dfm_client::form::renderer::DfmSpawnContext context{
                .catalog = assets.catalog ? assets.catalog->archives.get() : nullptr,
                .images = &assets.images.write(),
                .atlas = assets.atlas ? &assets.atlas.write() : nullptr,
                .skin = assets.skin ? &assets.skin->map : nullptr,
                .bundle = assets.resources ? &assets.resources->bundle : nullptr};
            const engine::Entity root =
                yeln_dfm_client::form::renderer::spawn_form(commands, record->document, false, context);
            commands.entity(root).insert(engine::ZIndex{lifecycle::LOADING_FORM_Z});
            // Registering the root at once keeps the next frame from spawning a second form.
            registry.write().instances.insert_or_assign(std::string(game_keys::LOADING_FORM), root);
            opened.write(lifecycle::DfmFormOpened{std::string(game_keys::LOADING_FORM), root});
        } else if (!mem.form_requested) {
            mem.form_requested = true;
            engine::log::warn(LOG_TARGET, "[LOADING SCREEN] {} is not loaded; asking for it once",
                              game_keys::LOADING_FORM);
            toggled.write(lifecycle::DfmFormToggled{std::string(game_keys::LOADING_FORM), std::nullopt});
        }
    }
    // The cover goes only once the form's node is reachable, so no frame shows the bare scene
    // between the two.
    if (set_loading_visible(nodes, *registry, true)) despawn_cover(commands, entry_res);

    const bool target_loaded = params.terrain && scene_state::scene_paths_match(params.terrain->scene_path, target);
    const double elapsed = view.now - view.started_at;
    // Checked before anything is painted, and it leaves the function, so an aborted view cannot
    // also be marked loaded. The reason is a copy and outlives the reset of the pending load
    // below.
    if (auto reason = abort_reason(params, view, disconnected, elapsed, target_loaded)) {
        engine::log::warn(LOG_TARGET, "[LOADING SCREEN] Aborting scene transition to {}: {}", target, *reason);
        // Said by the name the player knows the scene by; the log above keeps the path.
        push_system_message(net.messages,
                            fmt::format("Could not enter {}: {}.",
                                        scene_display_name(target, assets.resources ? &*assets.resources : nullptr),
                                        *reason));
        end_view(params, view);
        // Clears the error and any path still waiting, so that neither carries over into the next
        // transition.
        if (params.pending_scene->error || params.pending_scene->path) {
            params.pending_scene.write() = scene_state::PendingSceneLoad{};
        }
        clear_state(loading, false);
        set_loading_visible(nodes, *registry, false);
        memory->view.reset();
        return;
    }

    const std::optional<std::uint32_t> scene_number = scene_number_from_path(target);
    // A body that cannot be built does not keep the player out of the world.
    const bool body_given_up = params.body_unavailable && params.body_unavailable->given_up;
    // A portal counts as spawned, ready and settled from the start; only an entry has to wait for
    // the player. In the next line this also spares a portal the walk through the hierarchy.
    const bool spawned = portal || !params.players.is_empty() || body_given_up;
    const bool ready = portal || body_given_up || player_ready(params);
    const bool settled = portal || (view.settled_at && now - *view.settled_at >= SETTLE_SECS);
    const double postload = view.loaded_at ? view.now - *view.loaded_at : 0.0;
    float fraction = target_loaded ? 1.0f : 0.0f;
    // Reported progress counts only when it belongs to this target. A value that is not finite
    // counts as 0, which keeps load_fraction within the range progress_goal expects.
    if (params.scene_load_progress && params.scene_load_progress->scene_path &&
        scene_state::scene_paths_match(*params.scene_load_progress->scene_path, target)) {
        const float p = params.scene_load_progress->progress;
        fraction = std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
    }

    DfmLoadingState next = *loading;
    // Starts the bar anew when the screen comes up, as the state may still hold the 100 percent of
    // the last finish.
    if (!next.visible) next.progress = 2.0;
    next.visible = true;

    // The old destination is read before it is overwritten, because the test below decides by it
    // whether the picture can stay.
    const bool had_scene = next.destination_map.has_value();
    const std::uint32_t old_number = next.destination_map.value_or(0);
    next.destination_map = scene_number;
    if (next.background && ((had_scene && scene_number && old_number == *scene_number) || (!had_scene && !scene_number))) {
        // The picture already belongs to this destination.
    } else if (!scene_number) {
        next.background.reset();
    } else if (mem.background_tried != scene_number) {
        mem.background_tried = scene_number;
        next.background.reset();
        if (assets.atlas && assets.catalog && assets.catalog->archives) {
            next.background =
                build_background(*scene_number, assets.atlas.write(), *assets.catalog->archives, assets.images.write());
        }
    }
    if ((!next.spinner_ring || next.spinner_frames.size() != 4) && !mem.emblem_tried) {
        mem.emblem_tried = true;
        if (assets.atlas && assets.catalog && assets.catalog->archives) {
            build_emblem(next, assets.atlas.write(), *assets.catalog->archives, assets.images.write());
        }
    }

    next.destination_name =
        scene_number ? scene_display_name(target, assets.resources ? &*assets.resources : nullptr) : std::string();
    next.status = std::string(STATUS_TEXT);
    next.message = std::string(STATUS_TEXT);

    const GoalInputs goal{.kind = view.kind,
                          .load_requested = view.load_requested,
                          .target_loaded = target_loaded,
                          .player_spawned = spawned,
                          .player_ready = ready,
                          .player_settled = settled,
                          .elapsed = static_cast<float>(elapsed),
                          .load_fraction = fraction};
    // Eased after all inputs are known, and from the copy, so that a new view starts from the 2
    // percent set above.
    next.progress = ease_displayed_percent(next.progress, progress_goal(goal), time->delta_secs());
    loading.set_if_neq(next);

    // While grace frames remain the screen is painted but the transition does not advance. For an
    // entry the load request also waits for the count to reach 0, which gives the form frames to
    // appear before loading begins.
    if (view.grace_frames > 0) {
        count_grace_frame(params, view);
        return;
    }
    // Runs once per transition, since setting the load time closes the condition. The server is
    // told that the scene is ready in the same step, so the message cannot be repeated.
    if (target_loaded && !view.loaded_at) {
        if (net.connection && *net.connection == yeln_net_client::NetConnectionState::InGame && scene_number) {
            net.send.write(yeln_net_client::SendWorldMessage{yeln_protocol::client_to_server::ClientToServer{
                yeln_protocol::client_to_server::SceneReady{*scene_number, target, true}}});
        }
        mark_loaded(params, view);
        return;
    }
    if (!portal) {
        // The settle time runs only while the player stays ready. Losing readiness clears it, and
        // the wait begins again from 0.
        if (ready && !view.settled_at) {
            entry_res.write().settled_at = now;
            return;
        }
        if (!ready && view.settled_at) entry_res.write().settled_at.reset();
    }

    mem.frame_counter += 1;
    // The counter is not reset between views, so the first line of a view can come at any of its
    // first 60 counted frames.
    if (mem.frame_counter % 60 == 0) {
        engine::log::info(
            LOG_TARGET,
            "[LOADING SCREEN] active: kind={}, target_scene='{}', elapsed={:.2f}s, grace_frames={}, target_loaded={}, "
            "player_spawned={}, player_ready={}, player_settled={}, postload_elapsed={:.2f}s, current_screen={}, "
            "terrain_scene={}",
            to_string(view.kind), target, elapsed, view.grace_frames, target_loaded, spawned, ready, settled, postload,
            params.current_screen ? yeln_dfm_client::controller::screen_state::to_string(params.current_screen->screen)
                                  : "none",
            params.terrain ? fmt::format("Some({:?})", params.terrain->scene_path) : std::string("None"));
    }

    const bool on_gameplay = params.current_screen && params.current_screen->screen == DfmScreenState::Gameplay;
    // All conditions must hold in the same frame. Since the easing stops at 99, END_PERCENT has to
    // be no higher than that or the screen would stay up until the timeout.
    if (target_loaded && ready && settled && loading->progress >= END_PERCENT && postload >= POSTLOAD_SECS &&
        on_gameplay) {
        DfmLoadingState done = *loading;
        done.progress = 100.0;
        done.status = std::string(STATUS_TEXT);
        // Stored before clear_state, which copies the current state: the screen is hidden with 100
        // percent and its texts kept.
        loading.set_if_neq(std::move(done));
        end_view(params, view);
        clear_state(loading, true);
        set_loading_visible(nodes, *registry, false);
        memory->view.reset();
    }
}

// Requests the scene of an entry once its grace frames are used up and the delay has passed. If
// another path is still pending it is left alone, and the request is tried again on the next
// frame.
void apply_gameplay_entry_scene_load(engine::Res<engine::Time<>> time, engine::ResMut<GameplayEntryLoading> entry,
                                     engine::ResMut<scene_state::PendingSceneLoad> pending,
                                     engine::Local<std::optional<float>> warned_for) {
    if (!entry->target || entry->grace_frames != 0 || entry->load_requested) return;
    if (time->elapsed_secs() - entry->started_at < LOAD_DELAY_SECS) return;
    if (!pending->path) {
        engine::log::info(LOG_TARGET, "[ENTRY LOADING] Triggering scene load: {}", *entry->target);
        scene_state::PendingSceneLoad next{.path = *entry->target, .error = std::nullopt};
        pending.set_if_neq(std::move(next));
        // Set only when the path was really handed over; it stops further requests and lets
        // progress_goal move on to the loading range.
        entry.write().load_requested = true;
        return;
    }
    // Retried every frame, said once per entry.
    if (*warned_for != entry->started_at) {
        *warned_for = entry->started_at;
        engine::log::warn(LOG_TARGET, "[ENTRY LOADING] apply blocked by pending scene: Some({:?})", *pending->path);
    }
}

void mirror_entry_loading_into_transition(
    engine::Res<GameplayEntryLoading> entry,
    engine::ResMut<net::server_event_apply::SceneTransitionInProgress> transition) {
    const bool up = entry->target.has_value();
    // Returns before write so that the resource counts as changed only when the flag flips.
    if (transition->entry_loading == up) return;
    transition.write().entry_loading = up;
}

// Inserts the resources only if absent, so state that was set up earlier is kept. The mirror
// system runs ahead of the server event system, which can thus read a current flag in the same
// frame.
void plugin(engine::App& app) {
    app.insert_resource_if_absent(GameplayEntryLoading{});
    app.insert_resource_if_absent(net::server_event_apply::SceneTransitionInProgress{});
    // The form shows in the frame the view begins: its controller must draw
    // that frame's texts, not the ones the last view left.
    app.add_systems(engine::Update,
                    engine::chain(sync_scene_loading_screen, apply_gameplay_entry_scene_load)
                        .before(engine::optional_target(yeln_dfm_client::controller::loading::tick_loading_controller)));
    app.add_systems(engine::Update,
                    engine::system(mirror_entry_loading_into_transition)
                        .before(engine::pending_system("yeln_client::net::server_event_apply::server_event_apply_system")));
}

}  // namespace yeln_client::loading_screen
