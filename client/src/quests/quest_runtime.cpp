/*
 * Turns server events into quest state or into requests to other forms, clears that state when a
 * session ends, and registers the systems in their order. In receive_quest_events a state event
 * replaces the quest and marker lists and raises the revision that the log compares, a notice goes
 * to the system messages, and a dialogue goes through route_dialogue, which reads the start of the
 * quest id to tell a dialogue to show from an authorisation meant for another form. The skin
 * loaders stand beside this flow and share one QuestSkinCache with its back-off.
 */
#include "quests/quest_runtime.hpp"

#include <array>
#include <span>
#include <type_traits>

#include "core/client_state.hpp"
#include "engine/app/schedule.hpp"
#include "engine/log/log.hpp"
#include "quests/quest_details.hpp"
#include "quests/quest_dialogue.hpp"
#include "quests/quest_log.hpp"
#include "quests/quest_markers.hpp"
#include "statics/dds_images.hpp"
#include "yeln_dds/dds.hpp"
#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"

namespace yeln_client::quest_runtime {

namespace {

constexpr std::string_view LOG = "yeln_client::quest_runtime";
namespace quest = yeln_protocol::quest;

// A quest id that begins with one of these is not shown as a dialogue; what follows the prefix is
// the payload for another form. None of the five begins with another, so the order of the tests in
// route_dialogue does not affect the result.
constexpr std::string_view GUILD_PREFIX = "guild:establish-authorized:";
constexpr std::string_view LEGION_PREFIX = "legion:establish-authorized:";
constexpr std::string_view SHOP_PREFIX = "legion:adjutant-shop-authorized:";
constexpr std::string_view PLACEMENT_PREFIX = "legion:blueprint-layout-authorized:";
constexpr std::string_view NPC_FORM_PREFIX = "legion:npc-form-authorized:";

// Maps the key in an NPC form payload to the form it opens. A key that is not in this table is
// rejected, so the payload cannot name a form directly.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> LEGION_NPC_FORMS{{
    {"alchemy", "FORMMEDICIANMAKE.DFM"},
    {"barracks", "FORMBARRACKS.DFM"},
    {"materials", "FORMARMYMANAGE.DFM"},
    {"war-workshop", "FORMWARFACTORY.DFM"},
    {"gem-processing", "FORMGEMMAKE.DFM"},
}};

std::optional<std::string> after_prefix(std::string_view text, std::string_view prefix) {
    // A text equal to the prefix gives an empty string, which still counts as a match and is not
    // the same as nothing.
    if (!text.starts_with(prefix)) return std::nullopt;
    return std::string(text.substr(prefix.size()));
}

// The decoded DDS pixels of a skin, or nothing.
std::optional<yeln_dds::DecodedDdsImage> read_skin(const scene_state::DurizIrirCatalog* catalog,
                                                   std::string_view path) {
    if (!catalog || !catalog->archives) return std::nullopt;
    const auto bytes = catalog->archives->read_file_by_path(path);
    if (!bytes) return std::nullopt;
    auto decoded = yeln_dds::decode_dds_to_rgba(*bytes);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

// The markers go and the state empties; the revision goes on rising, so a
// log built before still rebuilds.
void reset_quests(engine::Commands& commands, engine::ResMut<QuestUiState>& state,
                  engine::Query<engine::Entity, engine::With<QuestMarkerEffect>>& markers) {
    for (const engine::Entity e : markers) commands.entity(e).try_despawn();
    // Starting from a fresh state replaces the selection and the dialogue along with the lists.
    // Only the revision carries over: 7 becomes 8.
    QuestUiState next;
    next.revision = state->revision + 1;
    state.set_if_neq(std::move(next));
}

}  // namespace

DialogueRoute route_dialogue(const std::optional<std::string>& quest_id) {
    if (!quest_id) return ShowDialogue{};
    const std::string_view id = *quest_id;
    if (auto rest = after_prefix(id, GUILD_PREFIX)) return BeginGuild{std::move(*rest)};
    if (auto rest = after_prefix(id, LEGION_PREFIX)) return BeginLegion{std::move(*rest)};
    if (auto rest = after_prefix(id, SHOP_PREFIX)) return BeginBlueprintShop{std::move(*rest)};
    if (auto rest = after_prefix(id, PLACEMENT_PREFIX)) {
        // Splits at the first colon, so the template id may hold colons itself: the payload
        // k1:t2:x gives the key k1 and the template t2:x. A payload without a colon is ignored.
        const auto colon = rest->find(':');
        if (colon == std::string::npos) return IgnoreDialogue{};
        return BeginPlacement{rest->substr(0, colon), rest->substr(colon + 1)};
    }
    if (auto rest = after_prefix(id, NPC_FORM_PREFIX)) {
        // What follows the colon is not looked at: barracks:42 opens FORMBARRACKS.DFM. A payload
        // without a colon is rejected even if it equals a key.
        const auto colon = rest->find(':');
        if (colon != std::string::npos) {
            // This is a view into rest, so rest may be moved from only after the search, as the
            // last return of this block does.
            const std::string_view key = std::string_view(*rest).substr(0, colon);
            for (const auto& [k, form] : LEGION_NPC_FORMS)
                if (k == key) return OpenLegionNpcForm{form};
        }
        return RejectLegionNpcForm{std::move(*rest)};
    }
    return ShowDialogue{};
}

std::optional<engine::Handle<engine::text::Font>> quest_font(const ui_fonts::GameUiFonts* fonts, std::string_view text) {
    if (!fonts) return std::nullopt;
    return fonts->handle_for_text(text);
}

std::optional<engine::Handle<engine::Image>> load_original_ui_texture(QuestSkinCache& cache,
                                                                       const scene_state::DurizIrirCatalog* catalog,
                                                                       engine::Assets<engine::Image>* images) {
    if (cache.scrollbar) return cache.scrollbar;
    // A catalog or image store that is not there yet returns before failed is called, so waiting
    // for them does not count as a failed attempt.
    if (!catalog || !catalog->archives || !images || !cache.backoff.may_try(SCROLLBAR_SKIN_PATH)) return std::nullopt;
    if (const auto bytes = catalog->archives->read_file_by_path(SCROLLBAR_SKIN_PATH))
        cache.scrollbar = dds_images::dds_to_engine_image_addressed_with_format(
            std::span<const std::uint8_t>(bytes->data(), bytes->size()), *images, 1, 1,
            engine::gpu::TextureFormat::Rgba8UnormSrgb,
            dds_images::DdsSource{&*catalog->archives, SCROLLBAR_SKIN_PATH});
    // A file that cannot be read and one that does not decode end the same way: the cache stays
    // empty and the next attempt waits for the back-off. After a success the handle is returned at
    // the top and the archive is not read again.
    if (cache.scrollbar) cache.backoff.succeeded(SCROLLBAR_SKIN_PATH);
    else (void)cache.backoff.failed(SCROLLBAR_SKIN_PATH);
    return cache.scrollbar;
}

// Keeps two layers: finished images by size, and the decoded source pixels for building further
// sizes. Once the source is loaded, a new size costs a composition but no archive read.
std::optional<engine::Handle<engine::Image>> dialogue_panel_image(QuestSkinCache& cache,
                                                                   const scene_state::DurizIrirCatalog* catalog,
                                                                   engine::Assets<engine::Image>* images,
                                                                   std::uint32_t width, std::uint32_t height) {
    const std::pair key{width, height};
    // A size built before is answered ahead of the image store check, so it needs no store.
    if (const auto found = cache.panels.find(key); found != cache.panels.end()) return found->second;
    if (!images) return std::nullopt;
    // The source size doubles as the sign that the skin was decoded; it is set together with
    // panel_source, which the compositor call below relies on.
    if (!cache.panel_source_size) {
        if (!cache.backoff.may_try(PANEL_SKIN_PATH)) return std::nullopt;
        auto decoded = read_skin(catalog, PANEL_SKIN_PATH);
        // read_skin also gives nothing when the catalog is missing, so that counts as a failed
        // attempt here.
        if (!decoded) {
            (void)cache.backoff.failed(PANEL_SKIN_PATH);
            return std::nullopt;
        }
        cache.backoff.succeeded(PANEL_SKIN_PATH);
        cache.panel_source_size = std::pair{decoded->width, decoded->height};
        cache.panel_source = std::move(decoded->rgba);
    }
    // Borders and centre add up to 26 + 2 + 26 = 54 across and 30 + 4 + 30 = 64 down. They stay
    // fixed, while the target size changes from call to call.
    yeln_dfm_client::skin::nine_slice_compositor::NineSliceSpec slices;
    slices.left = slices.right = 26.0f;
    slices.top = slices.bottom = 30.0f;
    slices.center_width = 2.0f;
    slices.center_height = 4.0f;
    slices.width = width;
    slices.height = height;
    const auto handle = images->add(yeln_dfm_client::skin::nine_slice_compositor::build_nine_slice_image(
        cache.panel_source, cache.panel_source_size->first, cache.panel_source_size->second, slices));
    // The key is the exact size, so each new pair of width and height adds an entry.
    cache.panels.emplace(key, handle);
    return handle;
}

void receive_quest_events(engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                          engine::ResMut<QuestUiState> state,
                          engine::ResMut<dfm_system_message_ui::DfmSystemMessageState> messages,
                          engine::ResMut<dfm_guild_ui::GuildCreationDialogState> guild_creation,
                          engine::ResMut<dfm_legion_blueprint_ui::LegionBlueprintShopState> shop,
                          engine::ResMut<dfm_legion_blueprint_ui::LegionBlueprintPlacementState> placement,
                          engine::MessageWriter<yeln_dfm_client::form::lifecycle::DfmFormToggled> toggles) {
    const auto toggle = [&](std::string_view form) { toggles.write({std::string(form), std::nullopt}); };
    for (const auto& e : events.read()) {
        if (const auto* s = std::get_if<quest::QuestStateEvent>(&e.message.payload)) {
            engine::log::info(LOG, "Received authoritative quest state quests={} markers={}", s->quests.size(),
                              s->npc_markers.size());
            auto& st = state.write();
            // The lists are replaced whole, so a quest absent from the event is gone. The
            // selection is left as it is; sync_quest_log corrects it on the rebuild that the
            // raised revision brings.
            st.quests = s->quests;
            st.npc_markers = s->npc_markers;
            ++st.revision;
        } else if (const auto* n = std::get_if<quest::QuestNoticeEvent>(&e.message.payload)) {
            messages.write().push(n->text);
        } else if (const auto* d = std::get_if<quest::QuestDialogueEvent>(&e.message.payload)) {
            DialogueRoute route = route_dialogue(d->quest_id);
            // Where a route hands a payload to another form, that form's state is prepared before
            // its toggle message is written. IgnoreDialogue matches no branch, so such an event
            // has no effect.
            std::visit(
                [&]<class R>(R& r) {
                    if constexpr (std::is_same_v<R, ShowDialogue>) {
                        // The revision is not raised here, so an arriving dialogue does not
                        // rebuild the log.
                        state.write().dialogue = *d;
                    } else if constexpr (std::is_same_v<R, BeginGuild>) {
                        guild_creation.write().begin_guild(std::move(r.rest));
                        toggle("FORMINPUT.DFM");
                    } else if constexpr (std::is_same_v<R, BeginLegion>) {
                        guild_creation.write().begin_legion(std::move(r.rest));
                        toggle("FORMINPUT.DFM");
                    } else if constexpr (std::is_same_v<R, BeginBlueprintShop>) {
                        dfm_legion_blueprint_ui::LegionBlueprintShopState::begin(shop.write(), std::move(r.rest),
                                                                                 d->options);
                        toggle("FORMSHOP.DFM");
                    } else if constexpr (std::is_same_v<R, BeginPlacement>) {
                        dfm_legion_blueprint_ui::LegionBlueprintPlacementState::begin(
                            placement.write(), std::move(r.authorization_key), std::move(r.template_id));
                        toggle("FORMMBUILDINGLAYOUT.DFM");
                    } else if constexpr (std::is_same_v<R, OpenLegionNpcForm>) {
                        toggle(r.form);
                    } else if constexpr (std::is_same_v<R, RejectLegionNpcForm>) {
                        engine::log::warn(LOG, "Rejected unknown Legion NPC form authorization payload={}", r.payload);
                    }
                },
                route);
        }
    }
}

void end_quest_session(engine::Commands commands, engine::MessageReader<yeln_net_client::WorldDisconnected> ended,
                       engine::ResMut<QuestUiState> state,
                       engine::Query<engine::Entity, engine::With<QuestMarkerEffect>> markers) {
    // Several disconnects read in one run lead to a single reset.
    if (ended.read().is_empty()) return;
    reset_quests(commands, state, markers);
}

// Runs on leaving InGame whether or not a disconnect was seen. When both happen, the second reset
// empties the state again and raises the revision once more.
void clear_quests_on_leaving(engine::Commands commands, engine::ResMut<QuestUiState> state,
                             engine::Query<engine::Entity, engine::With<QuestMarkerEffect>> markers) {
    reset_quests(commands, state, markers);
}

void plugin(engine::App& app) {
    // A state that is already in place is kept, where a plain insert would overwrite it.
    app.insert_resource_if_absent(QuestUiState{});
    app.init_resource<QuestSkinCache>();
    app.init_resource<QuestMarkerSpawner>();
    app.init_resource<dfm_system_message_ui::DfmSystemMessageState>();
    app.init_resource<dfm_guild_ui::GuildCreationDialogState>();
    app.init_resource<dfm_legion_blueprint_ui::LegionBlueprintShopState>();
    app.init_resource<dfm_legion_blueprint_ui::LegionBlueprintPlacementState>();
    app.init_resource<quest_walk::PendingQuestWalk>();
    app.add_message<yeln_net_client::ServerWorldEvent>();
    app.add_message<yeln_net_client::SendWorldMessage>();
    app.add_message<yeln_net_client::WorldDisconnected>();
    app.add_message<yeln_dfm_client::form::lifecycle::DfmFormToggled>();
    // The order matters. The reset comes before receive_quest_events, so events read in the same
    // update land in the emptied state instead of being wiped. The log is drawn after the events,
    // so a new quest list shows in the same update if the form is open. Markers are synced, then
    // moved, then tested against the panels.
    app.add_systems(engine::Update,
                    engine::chain(end_quest_session, receive_quest_events, sync_dialogue_ui, handle_dialogue_buttons,
                                  sync_quest_log, handle_quest_log_entries, handle_quest_log_navigation,
                                  sync_quest_markers, follow_quest_markers, hide_quest_markers_under_panels));
    app.add_systems(engine::OnExit<client_state::ClientState>{client_state::ClientState::InGame},
                    clear_quests_on_leaving);
}

}  // namespace yeln_client::quest_runtime
