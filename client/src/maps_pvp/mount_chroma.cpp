/*
 * Finds the colour variants of the selected mount, shows them as round swatches and turns a press
 * into a request. On each tick the selector is removed, kept or rebuilt from the pet state; the
 * variants come from a cache filled by probing the archives. A swatch carries the mount's id and
 * the variant's number, and the request system checks that id against the current selection before
 * it sends. Nothing here changes the mount's record: the bright border follows whatever texture
 * the pet state reports.
 */
#include "maps_pvp/mount_chroma.hpp"

#include <fmt/format.h>

#include "characters/portrait_operations.hpp"
#include "engine/core/text.hpp"
#include "engine/transform/transform.hpp"
#include "engine/ui/node.hpp"
#include "forms/dfm_control_query.hpp"
#include "maps_pvp/dfm_pet_ui.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dds/dds.hpp"

namespace yeln_client::dfm_pet_ui {

namespace {

using engine::Entity;
using engine::World;
using yeln_dfm_client::controller::pet::DfmPetMountEntry;
using yeln_dfm_client::controller::pet::DfmPetState;

constexpr std::uint8_t MIN_ALPHA = 32;
constexpr std::uint32_t SELECTOR_HOST_TAG = 4;
constexpr engine::gpu::Color CURRENT_BORDER{1.0, 0.88, 0.4, 1.0};
constexpr engine::gpu::Color HOVERED_BORDER{0.78, 0.9, 1.0, 1.0};
constexpr engine::gpu::Color OTHER_BORDER{0.05, 0.06, 0.08, 0.92};

constexpr std::array<std::array<std::uint8_t, 3>, 8> FALLBACK_SWATCHES = {{{215, 215, 215},
                                                                           {180, 55, 45},
                                                                           {155, 112, 72},
                                                                           {205, 157, 48},
                                                                           {120, 72, 44},
                                                                           {38, 42, 48},
                                                                           {78, 118, 185},
                                                                           {115, 72, 150}}};

// The query asks for a Node, so a pet form root without one counts as not shown; with several
// shown, the first in query order wins.
std::optional<Entity> shown_pet_form(World& world) {
    for (auto [e, root, node] :
         engine::query<Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&, const engine::Node&>(world))
        if (root.form_name == PET_FORM && node.display != engine::Display::None) return e;
    return std::nullopt;
}

template <class T>
std::vector<Entity> entities_with(World& world) {
    std::vector<Entity> out;
    for (auto [e, c] : engine::query<Entity, const T&>(world)) out.push_back(e);
    return out;
}

void despawn_selectors(portrait_capture::DeferredCommands& d) {
    for (const Entity e : entities_with<MountChromaSelector>(d.world))
        portrait_capture::despawn_recursive(d.commands, d.world, e);
}

engine::gpu::Color swatch_color(const std::array<std::uint8_t, 3>& c) {
    return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1.0};
}

// Lays the swatches out under one absolutely placed parent, a child of the host control. The
// parent records the mount id and the variant stem, which the tick later compares to decide
// whether this selector still fits; the swatches hang below it, so removing the parent recursively
// takes them along.
void spawn_selector(portrait_capture::DeferredCommands& d, Entity host, const DfmPetMountEntry& entry,
                    const std::string& stem, const std::vector<MountChromaOption>& options,
                    const std::string& current) {
    engine::Node node;
    node.position_type = engine::PositionType::Absolute;
    node.right = engine::px(7);
    node.top = engine::px(9);
    node.width = engine::px(chroma_selector_width(options.size()));
    node.height = engine::px(108);
    node.flex_direction = engine::FlexDirection::Column;
    node.flex_wrap = engine::FlexWrap::Wrap;
    node.align_content = engine::AlignContent::FlexEnd;
    node.row_gap = engine::px(3);
    node.column_gap = engine::px(3);
    const Entity selector =
        d.commands
            .spawn(node, MountChromaSelector{entry.instance_id, stem}, engine::ZIndex{4},
                   engine::Name{"MountChromaSelector"}, engine::ChildOf{host})
            .id();
    for (const MountChromaOption& o : options) {
        engine::Node swatch;
        swatch.width = engine::px(16);
        swatch.height = engine::px(16);
        swatch.border = engine::UiRect::all(engine::px(2));
        swatch.border_radius = engine::BorderRadius::all(engine::percent(50));
        // Case is ignored because the option stems are built on an upper-cased stem, while the
        // record's texture name is taken as it stands.
        const bool is_current = engine::text::ascii_iequals(o.texture_stem, current);
        d.commands.spawn(swatch, MountChromaButton{entry.instance_id, o.texture_stem, o.variant_index},
                         engine::Interaction::None, engine::BackgroundColor{swatch_color(o.swatch)},
                         engine::BorderColor{is_current ? CURRENT_BORDER : OTHER_BORDER},
                         engine::Name{fmt::format("MountChroma{}", o.variant_index)}, engine::ChildOf{selector});
    }
}

}  // namespace

// Sums colour times alpha and divides by the summed alpha, so opaque pixels weigh more. Red 200 at
// alpha 255 and red 100 at alpha 51 give (51000 + 5100) / 306 = 183, rounded down. The sums are
// 64-bit because one pixel can add 65025, which would overflow 32 bits after about 66000 opaque
// white pixels.
std::optional<std::array<std::uint8_t, 3>> alpha_weighted_swatch(std::span<const std::uint8_t> rgba) {
    std::uint64_t r = 0, g = 0, b = 0, a = 0;
    for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        const std::uint64_t alpha = rgba[i + 3];
        if (alpha < MIN_ALPHA) continue;
        r += rgba[i] * alpha;
        g += rgba[i + 1] * alpha;
        b += rgba[i + 2] * alpha;
        a += alpha;
    }
    if (a == 0) return std::nullopt;
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(r / a), static_cast<std::uint8_t>(g / a),
                                       static_cast<std::uint8_t>(b / a)};
}

// Wraps around the eight colours, so variant 10 gets entry 2, {155, 112, 72}.
std::array<std::uint8_t, 3> fallback_swatch(std::uint8_t variant_index) {
    return FALLBACK_SWATCHES[variant_index % FALLBACK_SWATCHES.size()];
}

// Tries all hundred numbers rather than stopping at the first gap: with textures 00 and 03 present
// the result holds variant_index 0 and 3, in that order. The index is thus the number in the file
// name, not the position in the list. A scan can cost up to 300 reads, which is why the tick keeps
// its result.
std::vector<MountChromaOption> collect_mount_chroma_options(std::string_view variant_stem,
                                                            const yeln_archive::catalog::LpqCatalog& catalog) {
    static constexpr std::array<std::string_view, 3> FOLDERS = {"MESH\\BEING\\MOUNT\\BODY\\", "MESH\\BEING\\MOUNT\\TEX\\",
                                                                "MESH\\BEING\\TEX\\"};
    std::vector<MountChromaOption> out;
    for (std::uint8_t n = 0; n < 100; ++n) {
        const std::string stem = fmt::format("{}{:02}", variant_stem, n);
        std::optional<yeln_archive::Bytes> bytes;
        for (const std::string_view folder : FOLDERS) {
            auto read = catalog.read_file_by_path(fmt::format("{}{}.DDS", folder, stem));
            if (!read) continue;
            bytes = std::move(*read);
            break;
        }
        if (!bytes) continue;
        std::optional<std::array<std::uint8_t, 3>> swatch;
        // A texture that doesn't decode, or has no pixel opaque enough, stays selectable and takes
        // a fallback colour.
        if (const auto decoded = yeln_dds::decode_dds_to_rgba(*bytes)) swatch = alpha_weighted_swatch(decoded->rgba);
        out.push_back({stem, n, swatch.value_or(fallback_swatch(n))});
    }
    return out;
}

float chroma_selector_width(std::size_t option_count) {
    // Adding 5 before the integer division rounds up: 6 options make 1 column and 19 px, 7 make 2
    // and 38 px, 0 make none.
    const std::size_t columns = (option_count + 5) / 6;
    return CHROMA_COLUMN_WIDTH * static_cast<float>(columns);
}

// Upper case gives spellings that differ only in case one shared cache entry. A body stem
// "mount_body070" becomes MOUNT_BODY070, and its first probed name is MOUNT_BODY07000.
std::string chroma_variant_stem(const DfmPetMountEntry& entry) {
    return engine::text::ascii_upper(entry.body_stem.empty() ? entry.current_body_stem : entry.body_stem);
}

std::string chroma_current_variant(const DfmPetMountEntry& entry) {
    return entry.body_texture_stem.empty() ? entry.current_body_texture_stem : entry.body_texture_stem;
}

void tick_mount_chroma_selector(World& world) {
    portrait_capture::DeferredCommands d(world);
    const auto* pets = world.get_resource<DfmPetState>();
    const auto form = shown_pet_form(world);
    if (!pets || !form || pets->tab != RIDE_PAGE || pets->selected >= pets->mounts.size()) {
        despawn_selectors(d);
        return;
    }
    const DfmPetMountEntry& entry = pets->mounts[pets->selected];
    const std::string stem = chroma_variant_stem(entry);
    auto* cache = world.get_resource_mut_untracked<MountChromaCache>();
    if (!cache) return;
    auto found = cache->options.find(stem);
    if (found == cache->options.end()) {
        const auto* catalog = world.get_resource<scene_state::DurizIrirCatalog>();
        // Without archives there is nothing to probe yet; try again later.
        if (!catalog || !catalog->archives) return;
        // An empty result is stored as well, so a mount without variant textures is not probed
        // again.
        found = cache->options.emplace(stem, collect_mount_chroma_options(stem, *catalog->archives)).first;
    }
    const std::vector<MountChromaOption>& options = found->second;
    if (options.size() < FEWEST_CHROMA_VARIANTS) {
        despawn_selectors(d);
        return;
    }
    const std::string current = chroma_current_variant(entry);
    bool shown = false;
    for (auto [e, selector] : engine::query<Entity, const MountChromaSelector&>(world))
        shown = shown || (selector.mount_instance_id == entry.instance_id && selector.variant_stem == stem);
    if (shown) {
        for (auto [button, interaction, border] :
             engine::query<const MountChromaButton&, const engine::Interaction&, engine::Mut<engine::BorderColor>>(
                 world)) {
            // The worn texture outranks hovering, so its border keeps the current colour under the
            // pointer.
            const engine::gpu::Color color = engine::text::ascii_iequals(button.texture_stem, current) ? CURRENT_BORDER
                                             : interaction == engine::Interaction::Hovered               ? HOVERED_BORDER
                                                                                                         : OTHER_BORDER;
            border.set_if_neq(engine::BorderColor{color});
        }
        return;
    }
    // Reached with no selector or with one that no longer fits; clearing first keeps two from
    // standing side by side.
    despawn_selectors(d);
    std::optional<Entity> host;
    const auto children = engine::query<const engine::Children&>(world);
    const auto controls = engine::query<const yeln_dfm_client::widget::DfmControl&>(world);
    for (const auto& [e, tag] : dfm_control_query::find_form_controls_by_component_id(*form, PAGES, children, controls))
        if (tag == SELECTOR_HOST_TAG) {
            host = e;
            break;
        }
    // A missing host leaves nothing spawned, and the next tick tries again.
    if (host) spawn_selector(d, *host, entry, stem, options, current);
}

void send_mount_chroma_request(
    engine::Res<DfmPetState> pets,
    engine::Query<const engine::Interaction&, const MountChromaButton&, engine::Changed<engine::Interaction>> buttons,
    engine::MessageWriter<yeln_net_client::SendWorldMessage> sends) {
    for (auto [interaction, button] : buttons) {
        if (interaction != engine::Interaction::Pressed) continue;
        // The selection may have moved on while the old swatches were still there, so a press
        // counts only if its mount is still the selected one. The bounds test must come first,
        // since selected can lie past the end of the list.
        if (pets->selected >= pets->mounts.size() || pets->mounts[pets->selected].instance_id != button.mount_instance_id)
            continue;
        sends.write({yeln_protocol::client_to_server::ClientToServer{
            yeln_protocol::client_to_server::SetMountChroma{button.mount_instance_id, button.variant_index}}});
    }
}

}  // namespace yeln_client::dfm_pet_ui
