/*
 * Runs the messenger form and the resource figures of the legion management form from one system,
 * tick_msn_ui. It first takes snapshots and world events into DfmMsnState and MsnSocialInputState,
 * then applies clicks on rows and expand buttons to that same state, and then writes captions,
 * sizes and progress bars to the open forms. Those writes happen every frame but compare before
 * they store. The lists are costlier, so they are despawned and spawned anew when the render key
 * no longer matches. Pictures come from MsnSkinCache, and a picture not loaded is left out.
 */
#include "social/dfm_msn_ui.hpp"

#include <algorithm>
#include <array>
#include <tuple>

#include "core/game_keys.hpp"
#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/transform/transform.hpp"
#include "forms/dfm_caption_util.hpp"
#include "forms/dfm_control_query.hpp"
#include "forms/dfm_scrollbar.hpp"
#include "social/palette_textures.hpp"
#include "yeln_dfm_client/skill_data.hpp"

namespace yeln_client::dfm_msn_ui {

namespace {

using yeln_dfm_client::widget::DfmCaption;
using yeln_dfm_client::widget::pack_caption_color;
namespace guild = yeln_protocol::guild;

constexpr std::string_view LEADER_ICON = "INTERFACE\\GCGENERAL\\TITLE0501.DDS";
constexpr std::string_view DEPUTY_ICON = "INTERFACE\\GCGENERAL\\TITLE0601.DDS";
constexpr std::string_view PROGRESS_SKIN = "INTERFACE\\GCGENERAL\\GCPBH.DDS";
constexpr std::string_view SHRINK_ICON = "INTERFACE\\GCGENERAL\\GCREPORTCHECK_SHRINK.DDS";
constexpr std::string_view EXPAND_ICON = "INTERFACE\\GCGENERAL\\GCREPORTCHECK_EXPEND.DDS";
// load_skins goes through this list and no other, so a path used with MsnSkinCache::find has to be
// added here or find keeps returning null for it.
constexpr std::array<std::string_view, 6> SKINS{LEADER_ICON, DEPUTY_ICON, PROGRESS_SKIN, SHRINK_ICON, EXPAND_ICON,
                                               dfm_chat_palette_ui::SCROLLBAR_SKIN_PATH};

const std::uint32_t WHITE = pack_caption_color(255, 255, 255, 255);
const std::uint32_t GREY = pack_caption_color(132, 132, 128, 255);
const std::uint32_t GOLD = pack_caption_color(255, 236, 139, 255);
const std::uint32_t YELLOW = pack_caption_color(255, 255, 0, 255);

engine::Node absolute(float left, float top, engine::Val width, engine::Val height) {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(left),
                        .top = engine::px(top),
                        .width = width,
                        .height = height};
}

// A form's controls, listed once a frame: the lists' rows live below the
// report controls, so walking the tree for every lookup would visit them all.
struct Form {
    // Holds a reference to the queries and pointers to components inside the ECS, so a Form is
    // good for the current run of the system and must not be kept for a later frame.
    engine::Entity root;
    MsnUiQueries& q;
    std::vector<std::pair<engine::Entity, const yeln_dfm_client::widget::DfmControl*>> controls;
    // Filters by owner instead of by parent, so controls at any depth are found, and equal ids in
    // another open form are left out.
    Form(engine::Entity form_root, MsnUiQueries& queries) : root(form_root), q(queries) {
        for (auto [e, control, owner] : q.owned)
            if (owner.form_root == root) controls.emplace_back(e, &control);
    }
    std::vector<std::pair<engine::Entity, std::optional<std::uint32_t>>> with_id(std::uint32_t id) const {
        std::vector<std::pair<engine::Entity, std::optional<std::uint32_t>>> out;
        for (const auto& [e, c] : controls)
            if (c->component_id == id) out.emplace_back(e, c->tag);
        return out;
    }
    // Gives the first match in query order, which need not be the one with the lowest tag. Use
    // tagged where several controls share an id.
    std::optional<engine::Entity> first(std::uint32_t id) const {
        for (const auto& [e, c] : controls)
            if (c->component_id == id) return e;
        return std::nullopt;
    }
    // The tag on a control is optional, and a control without one does not match even when tag 0
    // is asked for.
    std::optional<engine::Entity> tagged(std::uint32_t id, std::uint32_t tag) const {
        for (const auto& [e, c] : controls)
            if (c->component_id == id && c->tag == tag) return e;
        return std::nullopt;
    }
    // Compares without regard to ASCII case, which is why names can be spelled "BtnGuild" in one
    // place and "BTNGUILD" in another.
    std::optional<engine::Entity> named(std::string_view name) const {
        for (const auto& [e, c] : controls)
            if (engine::text::ascii_iequals(c->name, name)) return e;
        return std::nullopt;
    }
};

// A missing control is skipped, so callers can pass a lookup result straight in and forms that
// lack a control still work. The caption is written only when it differs, as this is called every
// frame for most labels.
void caption(engine::Commands& commands, MsnUiQueries& q, std::optional<engine::Entity> control, std::string text,
             std::uint8_t variant, std::uint8_t alignment, std::uint32_t color) {
    if (!control) return;
    DfmCaption c;
    c.text = std::move(text);
    c.variant = variant;
    c.alignment = alignment;
    c.color = color;
    dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.caption_entities, q.captions, *control, c);
}

// Applies the change to a copy and stores it only if the result differs. Writing the node directly
// would mark it changed on every frame, even when the same width is set again.
void set_node(MsnUiQueries& q, std::optional<engine::Entity> e, const std::function<void(engine::Node&)>& change) {
    if (!e) return;
    auto node = q.nodes.get(*e);
    if (!node) return;
    engine::Node next = **node;
    change(next);
    node->set_if_neq(next);
}

void set_down(MsnUiQueries& q, std::optional<engine::Entity> e, bool down) {
    if (!e) return;
    auto button = q.buttons.get(*e);
    // Leaves before copying when the button already has the wanted state, which is the usual case
    // in an idle frame.
    if (!button || (*button)->down == down) return;
    auto next = **button;
    next.down = down;
    button->set_if_neq(next);
}

std::string bundle_text(const yeln_dfm::DfmResourceBundle& bundle, std::uint32_t index, std::string_view fallback) {
    const auto text = bundle.resolve("uimsn", index);
    // The fallback stands in for a missing entry only; an entry that exists but is empty is shown
    // as empty.
    return std::string(text ? *text : fallback);
}

// Loads each skin once and retries failures with growing pauses, so a missing file is not looked
// up every frame. With a wait of 4, a failure at frame 10 sets the next try to frame 14 and the
// wait to 8; a failure there sets the next to frame 22. The wait stops growing at 1024 frames.
void load_skins(MsnSkinCache& skins, const scene_state::DurizIrirCatalog* game_data, engine::Assets<engine::Image>* images) {
    // Counted before the early return, so the frame number advances even while archives or the
    // image store are absent.
    ++skins.frame;
    if (!game_data || !images) return;
    for (const auto path : SKINS) {
        const std::string key(path);
        if (skins.images.contains(key)) continue;
        // operator[] creates the retry entry on the first attempt, with the defaults of its type.
        auto& retry = skins.retries[key];
        if (skins.frame < retry.next_frame) continue;
        if (auto image = dfm_chat_palette_ui::read_skin_image({key}, game_data->archives.get(), *images)) {
            skins.images.emplace(key, std::move(*image));
            // retry is a reference into this map, so it must not be touched after the erase.
            skins.retries.erase(key);
        } else {
            retry.next_frame = skins.frame + retry.wait;
            retry.wait = std::min<std::uint64_t>(retry.wait * 2, 1024);
        }
    }
}

// Applies world events in the order they arrived to the caller's copies, and reports through the
// two flags which copy was changed. A notice undoes a pending bulletin edit, while a guild
// snapshot replaces guild and legion outright.
void take_world_events(DfmMsnState& msn, MsnSocialInputState& input,
                       engine::MessageReader<yeln_net_client::ServerWorldEvent>& events, bool& msn_changed,
                       bool& input_changed) {
    namespace s2c = yeln_protocol::server_to_client;
    for (const auto& e : events.read()) {
        if (e.message.kind() == s2c::ServerKind::QuestNotice) {
            // A notice matters here only while a bulletin edit is pending. The saved old text then
            // goes back into the guild; with no guild left it is just dropped.
            if (!input.bulletin_rollback) continue;
            if (msn.guild) msn.guild->bulletin = std::move(*input.bulletin_rollback);
            input.bulletin_rollback.reset();
            msn_changed = input_changed = true;
        } else if (const auto* snapshot = std::get_if<guild::GuildSnapshotEvent>(&e.message.payload)) {
            msn.guild = snapshot->guild;
            msn.legion = snapshot->legion;
            // The selection is an index into the old member list and could point at another member
            // in the new one.
            msn.selected_guild_member.reset();
            prune_expanded_guilds(input.expanded_legion_guilds, msn.legion);
            // The snapshot brings the server's own bulletin, so the saved text is dropped.
            // Otherwise a later notice would put outdated words over it.
            input.bulletin_rollback.reset();
            msn_changed = input_changed = true;
        }
    }
}

// ---- rows --------------------------------------------------------------------

engine::Entity spawn_cell(engine::Commands& commands, engine::Entity parent, std::string text, float left, float top,
                          float width, std::uint32_t color) {
    DfmCaption c;
    c.text = std::move(text);
    c.font_size = 12.0f;
    c.color = color;
    c.variant = 3;
    engine::Node node = absolute(left, top, engine::px(width), engine::auto_val());
    // The height is automatic with a floor of 20, so a short text fills its row while a long
    // bulletin can grow over several lines. The cell ignores the pointer so that clicks reach the
    // row beneath, which carries the Interaction.
    node.min_height = engine::px(20);
    return commands.spawn(c, node, engine::Pickable::ignore(), engine::ZIndex{dfm_caption_util::CAPTION_Z_INDEX},
                          engine::ChildOf{parent})
        .id();
}

// Places a row by its position, 22 pixels each, so position 3 starts at 66. Without a clickable
// value the row gets neither MsnReportRow nor Interaction and takes no part in selection.
engine::Entity spawn_row(engine::Commands& commands, engine::Entity parent, std::size_t position,
                         std::optional<MsnReportRow> clickable) {
    auto row = commands.spawn(absolute(0, 22.0f * static_cast<float>(position), engine::percent(100), engine::px(22)),
                              engine::BackgroundColor{}, engine::ChildOf{parent});
    if (clickable) row.insert(*clickable, engine::Interaction::None);
    return row.id();
}

// Lays out the rows of the friends list and the blacklist, one cell per string. The kind tells
// tick_msn_ui which selection a click belongs to.
void spawn_report_rows(engine::Commands& commands, engine::Entity host, std::uint8_t kind,
                       const std::vector<std::vector<std::string>>& rows, const std::vector<float>& widths, float left,
                       std::string_view empty_text) {
    std::vector<std::vector<std::string>> shown = rows;
    // An empty list still gets one row for its placeholder text. Its index stays empty, taken from
    // rows and not from shown, so it can be clicked but is not highlighted as a selected entry.
    if (shown.empty()) shown.push_back({std::string(empty_text)});
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::optional<std::size_t> index = rows.empty() ? std::nullopt : std::optional<std::size_t>(i);
        const engine::Entity row = spawn_row(commands, host, i, MsnReportRow{index, kind});
        // These rows sit directly under the form's own control, with no viewport around them, so
        // each needs the mark that lets rebuild remove it.
        commands.entity(row).insert(MsnDynamicVisual{});
        float x = left;
        for (std::size_t c = 0; c < shown[i].size(); ++c) {
            // Columns past the given widths are 152 wide. For friends, a left edge of 32 and
            // widths 136, 90, 60 and 90 put the cells at 32, 168, 258 and 318.
            const float w = c < widths.size() ? widths[c] : 152.0f;
            spawn_cell(commands, row, shown[i][c], x, 2, std::max(w, 4.0f), WHITE);
            x += w;
        }
    }
}

// A viewport with its content under the host; returns the content.
engine::Entity spawn_list_viewport(engine::Commands& commands, engine::Entity host, const MsnSkinCache& skins,
                                   float width, float height, float content_height,
                                   std::optional<float> content_width = std::nullopt) {
    // The viewport clips and scrolls, and the inner node is as tall as its whole content. Rows are
    // added to the inner node, so they move together when the scroll position changes.
    engine::Node view = absolute(0, 0, engine::px(width), engine::px(height));
    view.overflow = engine::Overflow::scroll_y();
    const engine::Entity viewport =
        commands.spawn(MsnDynamicVisual{}, view, engine::ScrollPosition{}, dfm_scrollbar::VerticalScrollViewport{},
                       engine::Interaction::None, engine::ChildOf{host})
            .id();
    // The caller must give the full height: rows are positioned absolutely, and such children do
    // not stretch their parent, so a height too small would leave the last rows out of reach.
    engine::Node content{.width = engine::px(content_width.value_or(width)), .height = engine::px(content_height)};
    const engine::Entity inner = commands.spawn(content, engine::ChildOf{viewport}).id();
    if (const auto* skin = skins.find(dfm_chat_palette_ui::SCROLLBAR_SKIN_PATH)) {
        const engine::Entity bar =
            dfm_scrollbar::spawn_vertical_scrollbar(commands, viewport, *skin, width + 2, 0, height);
        // The bar is put under the host so that it does not scroll away with the content. Being
        // outside the viewport, it needs its own mark to be removed by rebuild.
        commands.entity(bar).insert(MsnDynamicVisual{}, engine::ChildOf{host});
    }
    return inner;
}

// Shows a bulletin in a scrolling box. The cell starts at 3 and is 634 wide, so it ends at 637,
// inside the content width of 638.
void spawn_organization_message(engine::Commands& commands, engine::Entity host, const std::string& text,
                                const MsnSkinCache& skins) {
    const engine::Entity content =
        spawn_list_viewport(commands, host, skins, 644, 104, organization_content_height(text), 638.0f);
    spawn_cell(commands, content, text, 3, 3, 634, WHITE);
}

std::string class_text(const yeln_dfm::DfmResourceBundle& bundle, std::int32_t class_id) {
    // A negative id is turned into 0 before the cast; -1 would otherwise become 4294967295.
    return yeln_dfm_client::skill_data::resolve_class_name(bundle, class_id < 0 ? 0u : static_cast<std::uint32_t>(class_id));
}

void spawn_member_list(engine::Commands& commands, engine::Entity host, const DfmMsnState& msn, bool show_offline,
                       const MsnSkinCache& skins, const yeln_dfm::DfmResourceBundle& bundle) {
    // Gives positions in the guild's member list, not copies of members. The loop below reads
    // msn.guild without a test and so depends on this list being empty when there is no guild.
    const auto shown = shown_guild_members(msn.guild, show_offline);
    const engine::Entity content =
        spawn_list_viewport(commands, host, skins, 643, 147, report_content_height(shown.size()));
    for (std::size_t p = 0; p < shown.size(); ++p) {
        const auto& m = msn.guild->members[shown[p]];
        // The row is placed by p but remembers the member's index. If members 0 and 2 are shown,
        // the second row sits at position 1 and holds index 2, so the selection stays right while
        // offline members are hidden.
        const engine::Entity row = spawn_row(commands, content, p, MsnReportRow{shown[p], 3});
        // Named by its member, so a scripted player finds the row of a name also shown elsewhere.
        commands.entity(row).insert(engine::Name{"Member" + m.name});
        // Roles other than leader and deputy get an empty path, and the lookup below is skipped
        // for them.
        const std::string_view icon = m.role == guild::GuildMemberRoleDto::Leader   ? LEADER_ICON
                                      : m.role == guild::GuildMemberRoleDto::Deputy ? DEPUTY_ICON
                                                                                    : std::string_view();
        if (const auto* image = icon.empty() ? nullptr : skins.find(icon))
            commands.spawn(engine::ImageNode(*image), absolute(4, 3, engine::px(16), engine::px(16)),
                           engine::Pickable::ignore(), engine::ChildOf{row});
        const bool ranked = m.role != guild::GuildMemberRoleDto::Member;
        spawn_cell(commands, row, m.name, 25, 2, 181, WHITE);
        spawn_cell(commands, row, class_text(bundle, m.class_id), 208, 2, 90, WHITE);
        spawn_cell(commands, row, std::to_string(m.level), 298, 2, 90, WHITE);
        spawn_cell(commands, row, std::string(member_role_text(m)), 388, 2, 250, ranked ? YELLOW : WHITE);
    }
    if (shown.empty()) spawn_cell(commands, content, "No Guild.", 4, 2, 300, WHITE);
}

// Lists the legion's guilds, each followed by its members when its name is in the expanded set.
// Rows here are not selectable; clicks go to the expand button.
void spawn_legion_list(engine::Commands& commands, engine::Entity host, const DfmMsnState& msn,
                       const std::set<std::string>& expanded, const MsnSkinCache& skins,
                       const yeln_dfm::DfmResourceBundle& bundle) {
    std::size_t rows = 0;
    if (msn.legion)
        for (const auto& g : msn.legion->guilds) rows += 1 + (expanded.contains(g.name) ? g.members.size() : 0);
    const engine::Entity content = spawn_list_viewport(commands, host, skins, 643, 147, report_content_height(rows));
    std::size_t r = 0;
    if (msn.legion) {
        for (std::size_t i = 0; i < msn.legion->guilds.size(); ++i) {
            const auto& g = msn.legion->guilds[i];
            const bool open = expanded.contains(g.name);
            // r runs on through guild rows and member rows alike, so members push the following
            // guilds down.
            const engine::Entity row = spawn_row(commands, content, r++, std::nullopt);
            if (const auto* image = skins.find(open ? EXPAND_ICON : SHRINK_ICON)) {
                engine::ImageNode shown(*image);
                // Shows the idle cell of the picture. tick_msn_ui switches to the hovered and
                // pressed cells when the interaction changes.
                shown.rect = engine::ImageRect{{0, 0}, {24, 24}};
                // The button carries the guild's name, not its index, since the expanded set is
                // keyed by name.
                commands.spawn(LegionGuildExpandButton{g.name}, engine::Interaction::None, shown,
                               absolute(1, 0, engine::px(22), engine::px(22)),
                               engine::Name{"ExpandLegionGuild" + std::to_string(i)}, engine::ChildOf{row});
            }
            spawn_cell(commands, row, g.name, 28, 2, 196, WHITE);
            spawn_cell(commands, row, g.leader_name, 224, 2, 190, WHITE);
            spawn_cell(commands, row, std::to_string(g.level), 314, 2, 90, WHITE);
            spawn_cell(commands, row, std::to_string(g.member_count), 404, 2, 100, WHITE);
            if (!open) continue;
            for (const auto& m : g.members) {
                const engine::Entity sub = spawn_row(commands, content, r++, std::nullopt);
                spawn_cell(commands, sub, m.name, 50, 2, 174, WHITE);
                spawn_cell(commands, sub, class_text(bundle, m.class_id), 224, 2, 190, WHITE);
                spawn_cell(commands, sub, std::to_string(m.level), 314, 2, 90, WHITE);
                spawn_cell(commands, sub, std::string(member_role_text(m)), 404, 2, 135, WHITE);
            }
        }
    }
    if (rows == 0) spawn_cell(commands, content, "No Legion.", 4, 2, 300, WHITE);
}

// Despawning takes the subtree along; a tree inside another one goes with it.
void despawn_tree(engine::Commands& commands, engine::Entity e) {
    // An entity in the list may already be gone through an earlier command, and try_despawn lets
    // that pass.
    commands.entity(e).try_despawn();
}

// Removes all marked visuals and spawns the lists again from the current state. With no form it
// stops after the removal, which is how the lists are cleared once the messenger is closed. A form
// without one of the hosts simply goes without that list.
void rebuild(engine::Commands& commands, const Form* form, const DfmMsnState& msn, const MsnSocialInputState& input,
             const MsnSkinCache& skins, const yeln_dfm::DfmResourceBundle& bundle, MsnUiQueries& q) {
    for (const engine::Entity e : q.dynamic) despawn_tree(commands, e);
    if (!form) return;
    if (const auto host = form->first(21)) {
        std::vector<std::vector<std::string>> rows;
        for (const auto& f : msn.friends) rows.push_back({f.name, f.class_name, f.level, f.region});
        spawn_report_rows(commands, *host, 0, rows, {136, 90, 60, 90}, 32, "No friends.");
    }
    if (const auto host = form->first(41)) {
        std::vector<std::vector<std::string>> rows;
        for (const auto& b : msn.blocked) rows.push_back({b.name});
        spawn_report_rows(commands, *host, 2, rows, {152}, 4, "No blacklisted players.");
    }
    if (const auto host = form->first(71))
        spawn_member_list(commands, *host, msn, input.show_offline_members, skins, bundle);
    if (const auto host = form->first(75)) {
        // Trimming first means a bulletin of nothing but spaces counts as empty and gets the hint
        // text instead.
        const std::string text(msn.guild ? engine::text::trim(msn.guild->bulletin) : std::string_view());
        spawn_organization_message(commands, *host,
                                   text.empty() ? "The Guild Leader can post a Guild Message here." : text, skins);
    }
    if (const auto host = form->first(91))
        spawn_legion_list(commands, *host, msn, input.expanded_legion_guilds, skins, bundle);
    if (const auto host = form->first(95)) {
        const std::string text(msn.legion ? engine::text::trim(msn.legion->bulletin) : std::string_view());
        spawn_organization_message(commands, *host,
                                   text.empty() ? "The Legion Commander can post a Legion Bulletin here." : text, skins);
    }
}

// ---- captions ----------------------------------------------------------------

struct TabSpec {
    // The caption goes to the control called name, with text from the "uimsn" entry at index or,
    // if that is missing, the English word. The button names are tried in order, and an empty one
    // is an unused slot.
    std::string_view name;
    std::uint32_t index;
    std::string_view english;
    std::array<std::string_view, 2> button_names;
};
// The order is fixed: a tab's position is its page number, compared with msn.page and with the
// tags of the page panels. Position 3 is the guild page and 4 the legion page, so moving an entry
// would open the wrong panel.
constexpr std::array<TabSpec, 7> TABS{{
    {"BtnFriend", 75, "Friends", {"BTNFRIEND", ""}},
    {"BtnEnemy", 76, "Enemies", {"BTNENEMY", ""}},
    {"BtnBlack", 77, "Blacklist", {"BTNBLACK", "BTNBLOCK"}},
    {"BtnGuild", 79, "Guild", {"BTNGUILD", ""}},
    {"BtnMercenary", 80, "Legion", {"BTNMERCENARY", "BTNLEGION"}},
    {"BtnKingdom", 139, "Kingdom", {"BTNKINGDOM", ""}},
    {"BtnRegion", 508, "Realm", {"BTNREGION", ""}},
}};

// The position in values is the tag of the control that shows it: name, daily quests, prestige,
// member count, maximum and level. Changing the order moves figures to other labels.
void sync_figures(engine::Commands& commands, const Form& form, std::uint32_t id, const std::array<std::string, 6>& values) {
    // Without an organisation the name goes blank too: a dismissed guild's
    // name must not stay on the page.
    for (std::uint32_t tag = 0; tag < values.size(); ++tag)
        caption(commands, form.q, form.tagged(id, tag), values[tag], 3, 0, WHITE);
}

// Draws a progress bar into the control with this id. The first call spawns the fill and its frame
// and remembers both in skins.progress; later calls find them there and only set the fill's width,
// so a fraction of 0.25 gives 25 percent.
void sync_organization_progress(engine::Commands& commands, const Form& form, std::uint32_t id, float fraction,
                                MsnSkinCache& skins) {
    const auto all = form.with_id(id);
    if (all.empty()) return;
    engine::Entity control = all.front().first;
    // Several controls may share the id. The one tagged 0 is preferred, and the first found serves
    // if none has that tag.
    for (const auto& [e, tag] : all)
        if (tag == 0) {
            control = e;
            break;
        }
    // The fill starts at 2 and is 11 high, which leaves 2 pixels below it in a height of 15.
    set_node(form.q, control, [](engine::Node& n) { n.height = engine::px(15); });
    // The form's root is part of the key, so a form opened again as a new entity gets its own bar.
    const auto key = std::make_pair(form.root, id);
    const auto it = skins.progress.find(key);
    if (it != skins.progress.end()) {
        // The remembered entities may have been despawned along with their control. The entry is
        // then dropped, and the next call for this bar spawns a new pair.
        if (!form.q.nodes.contains(it->second.first) || !form.q.nodes.contains(it->second.second)) {
            skins.progress.erase(it);
            return;
        }
        set_node(form.q, it->second.first, [&](engine::Node& n) {
            n.width = engine::percent(100.0f * fraction);
            n.height = engine::px(11);
        });
        return;
    }
    const engine::Entity fill =
        commands
            .spawn(GuildProgressFill{}, absolute(2, 2, engine::percent(100.0f * fraction), engine::px(11)),
                   engine::BackgroundColor{{0.0, 0.02, 0.94, 1.0}}, engine::ZIndex{5}, engine::ChildOf{control})
            .id();
    // The frame lies under the fill, at 4 against 5, so the colour is not hidden by the picture.
    const engine::Entity track =
        commands.spawn(absolute(0, 0, engine::percent(100), engine::percent(100)), engine::ZIndex{4},
                       engine::ChildOf{control})
            .id();
    if (const auto* skin = skins.find(PROGRESS_SKIN)) {
        // Cuts the picture into two end caps and a middle. The caps keep their 6 pixels, while
        // source columns 6 to 10 are stretched to 478, for a total of 6 + 478 + 6 = 490.
        const struct {
            float left, width, x0, x1;
        } slices[] = {{0, 6, 0, 6}, {6, 478, 6, 10}, {484, 6, 10, 16}};
        for (const auto& s : slices) {
            engine::ImageNode image(*skin);
            image.rect = engine::ImageRect{{s.x0, 0}, {s.x1, 18}};
            commands.spawn(image, absolute(s.left, 0, engine::px(s.width), engine::percent(100)), engine::ChildOf{track});
        }
    }
    skins.progress[key] = {fill, track};
}

// Brings the fixed controls of the messenger form in line with the state: page panels, tabs,
// headings, button texts, figures and sizes. It runs every frame without asking what changed,
// because its helpers skip values that are already in place.
void sync_msn_form(engine::Commands& commands, const Form& form, const DfmMsnState& msn,
                   const yeln_dfm::DfmResourceBundle& bundle, bool show_offline) {
    auto& q = form.q;
    const std::uint32_t active = msn.page;
    // Tab pages: the tagged panels right under the form.
    if (const auto kids = q.children.get(form.root)) {
        for (const auto child : (*kids)->entities()) {
            const auto control = q.control_values.get(child);
            // Only tagged children with a tag below the number of tabs count as pages; other
            // children of the form keep their display as it is.
            if (!control || !(*control)->tag || *(*control)->tag >= TABS.size()) continue;
            if (!engine::text::ascii_iequals((*control)->class_name, "GUIPANEL")) continue;
            const bool shown = *(*control)->tag == active;
            // Display::None takes a page out of the layout altogether, so hidden pages do not
            // occupy room.
            set_node(q, child, [&](engine::Node& n) { n.display = shown ? engine::Display::Flex : engine::Display::None; });
        }
    }
    for (std::uint32_t i = 0; i < TABS.size(); ++i) {
        auto tab = form.named(TABS[i].name);
        // A form that does not use the expected name can still have its tab found by id 10 and the
        // page number as tag.
        if (!tab) tab = form.tagged(10, i);
        caption(commands, q, tab, bundle_text(bundle, TABS[i].index, TABS[i].english), 0, 1, i == active ? WHITE : GREY);
        std::optional<engine::Entity> button;
        for (const auto name : TABS[i].button_names)
            if (!button && !name.empty()) button = form.named(name);
        if (!button) button = form.tagged(10, i);
        set_down(q, button, i == active);
    }
    // The loop above captions the blacklist tab under the name BtnBlack, so a control called
    // BtnBlock is captioned here as well. Page 2 is the blacklist.
    caption(commands, q, form.named("BtnBlock"), bundle_text(bundle, 77, "Blacklist"), 0, 1, active == 2 ? WHITE : GREY);
    const std::array<std::string_view, 4> headings{"Character Name", "Class", "Level", "State"};
    const std::array<std::uint32_t, 4> heading_index{505, 506, 507, 117};
    const std::array<std::string_view, 4> legion_headings{"Guild Name", "Guild Leader", "Level", "Members"};
    for (std::uint32_t t = 0; t < 4; ++t) {
        // These headings have no fallback, so a missing entry leaves the control's caption as it
        // was, while the guild headings on the next line use the English word.
        if (const auto text = bundle.resolve("uimsn", 505 + t)) caption(commands, q, form.tagged(201, t), std::string(*text), 3, 0, GOLD);
        caption(commands, q, form.tagged(701, t), bundle_text(bundle, heading_index[t], headings[t]), 3, 0, GOLD);
        caption(commands, q, form.tagged(901, t), std::string(legion_headings[t]), 3, 0, GOLD);
    }
    caption(commands, q, form.tagged(93, 3), std::string(game_keys::LEGION_MANAGEMENT_NAME), 1, 1, WHITE);
    // Each triple is control id, tag and text index; the first one puts text 100 on control 22
    // with tag 0. An entry missing from the bundle leaves its button untouched.
    for (const auto& [id, tag, index] : std::array<std::array<std::uint32_t, 3>, 4>{{{22, 0, 100}, {22, 1, 500}, {42, 0, 101}, {42, 1, 501}}})
        if (const auto text = bundle.resolve("uimsn", index)) caption(commands, q, form.tagged(id, tag), std::string(*text), 1, 1, WHITE);
    caption(commands, q, form.tagged(73, 0), bundle_text(bundle, 46, "Add Member"), 0, 1, WHITE);
    caption(commands, q, form.tagged(73, 1), bundle_text(bundle, 82, "Guild NPC"), 0, 1, WHITE);
    caption(commands, q, form.tagged(73, 3), bundle_text(bundle, 34, "Send"), 0, 1, WHITE);
    caption(commands, q, form.tagged(73, 4), "Check Con..", 0, 1, WHITE);
    caption(commands, q, form.tagged(73, 5), bundle_text(bundle, 50, "Leave Guild"), 0, 1, WHITE);
    if (msn.guild) {
        const auto& g = *msn.guild;
        sync_figures(commands, form, 72, {g.name, std::to_string(g.daily_quests), std::to_string(g.prestige),
                                          std::to_string(g.members.size()), std::to_string(g.maximum_members),
                                          std::to_string(g.level)});
    } else {
        // The values shown without a guild: a blank name, zero counts, a maximum of 24 and level
        // 1. They are written on purpose, so the figures of a guild just left do not remain.
        sync_figures(commands, form, 72, {"", "0", "0", "0", "24", "1"});
    }
    if (msn.legion) {
        const auto& l = *msn.legion;
        sync_figures(commands, form, 92, {l.name, "0", std::to_string(l.prestige), std::to_string(l.guilds.size()),
                                          std::to_string(l.maximum_guilds), std::to_string(l.level)});
    } else {
        sync_figures(commands, form, 92, {"", "0", "0", "0", "3", "1"});
    }
    set_node(q, form.tagged(92, 0), [](engine::Node& n) { n.width = engine::px(180); });
    for (const auto& [e, tag] : form.with_id(2)) {
        set_node(q, e, [](engine::Node& n) { n.display = engine::Display::None; });
        dfm_caption_util::clear_caption_on_control(commands, q.children, q.caption_entities, e);
    }
    // Both small helpers accept an empty lookup, so controls a form lacks need no test at the
    // calls below.
    const auto width = [&](std::optional<engine::Entity> e, float px) {
        set_node(q, e, [px](engine::Node& n) { n.width = engine::px(px); });
    };
    const auto top = [&](std::optional<engine::Entity> e, float px) {
        set_node(q, e, [px](engine::Node& n) { n.top = engine::px(px); });
    };
    // The page titles and the labels beside the guild figures: the form
    // files leave them blank and too narrow for their words.
    const auto labelled = [&](std::optional<engine::Entity> e, std::string_view text, float px) {
        caption(commands, q, e, std::string(text), 3, 0, WHITE);
        width(e, px);
    };
    labelled(form.named("LabelMer11"), "Legion Bulletin Board", 220);
    labelled(form.named("LabelGuild11"), "Guild Message", 120);
    for (const std::uint32_t tag : {0u, 1u, 3u, 5u}) width(form.tagged(73, tag), 95);
    width(form.tagged(73, 4), 90);
    const auto check = form.tagged(73, 6);
    if (check) dfm_caption_util::clear_caption_on_control(commands, q.children, q.caption_entities, *check);
    // The offline check button mirrors show_offline on each frame. Its own caption is cleared
    // above, as the word "Offline" stands in a separate label.
    set_down(q, check, show_offline);
    // Each entry is the label's tag under id 1, its text and its width in pixels.
    constexpr std::array<std::tuple<std::uint32_t, std::string_view, float>, 4> GUILD_LABELS{
        {{5, "Prestige", 65}, {6, "Members", 65}, {8, "Guild Level", 78}, {10, "Offline", 80}}};
    for (const auto& [tag, text, px] : GUILD_LABELS) labelled(form.tagged(1, tag), text, px);
    // One row: the figures and their labels share a top line.
    width(form.tagged(72, 0), 160);
    for (std::uint32_t tag = 0; tag <= 4; ++tag) top(form.tagged(72, tag), 7);
    for (const std::uint32_t tag : {4u, 5u, 6u}) top(form.tagged(1, tag), 7);
    for (const std::uint32_t tag : {7u, 10u}) top(form.tagged(1, tag), 8);
    set_node(q, form.tagged(72, 5), [](engine::Node& n) { n.left = engine::px(88); });
}

// Writes the legion's resource figures to the controls with id 30, from tag 12 on, so the second
// figure goes to tag 13. The caller makes sure there is a legion.
void sync_army_manage_form(engine::Commands& commands, const Form& form, const guild::LegionDto& legion) {
    const auto figures = legion_resource_figures(legion);
    for (std::uint32_t i = 0; i < figures.size(); ++i) {
        const auto control = form.tagged(30, 12 + i);
        if (!control) continue;
        // The figure is set on the control and then restyled in place, right
        // against the " /" of its maximum at size 12; written once in its
        // final style, so a frame never flips between the two.
        DfmCaption c;
        c.text = std::to_string(figures[i]) + " /";
        c.font_size = 12.0f;
        c.color = WHITE;
        c.variant = 3;
        c.alignment = 2;
        dfm_caption_util::upsert_caption_if_changed(commands, form.q.children, form.q.caption_entities,
                                                    form.q.captions, *control, c);
        set_node(form.q, control, [](engine::Node& n) {
            n.left = engine::px(135);
            n.width = engine::px(37);
        });
    }
}

}  // namespace

// Returns null for a path that is not loaded yet or cannot be read, so callers must test the
// result before drawing.
const engine::Handle<engine::Image>* MsnSkinCache::find(std::string_view path) const {
    const auto it = images.find(std::string(path));
    return it == images.end() ? nullptr : &it->second;
}

// The order of the steps matters. Events change the state first, clicks come next, and the forms
// are then drawn from the result, so a click on an expand button shows its members from the
// rebuild in the same run.
void tick_msn_ui(engine::Commands commands, engine::Res<yeln_dfm_client::form::DfmSharedResources> shared,
                 engine::ResOpt<scene_state::DurizIrirCatalog> game_data,
                 engine::ResMutOpt<engine::Assets<engine::Image>> images, engine::ResMut<MsnSkinCache> skins,
                 engine::ResMut<DfmMsnState> msn, engine::ResMut<MsnSocialInputState> input,
                 engine::MessageReader<yeln_net_client::SocialSnapshotLoaded> snapshots,
                 engine::MessageReader<yeln_net_client::ServerWorldEvent> world_events,
                 engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                 engine::ResMut<MsnRenderMemory> memory, MsnUiQueries q) {
    const auto& bundle = shared->bundle;
    // Class names are resolved to text while snapshots are taken in, so messages are left unread
    // until the bundle has its sections.
    if (bundle.sections.empty()) return;
    load_skins(skins.write(), game_data ? &*game_data : nullptr, images ? &images.write() : nullptr);

    // Copies are made only when something arrived: an idle frame writes nothing.
    if (!snapshots.read().is_empty() || !world_events.read().is_empty() || !disconnected.read().is_empty()) {
        DfmMsnState next = *msn;
        MsnSocialInputState next_input = *input;
        bool msn_changed = false, input_changed = false;
        // These turn the numeric ids of a friend summary into shown text. A missing entry of the
        // second kind gives an empty string.
        const SummaryTexts texts{
            [&](std::uint32_t id) { return yeln_dfm_client::skill_data::resolve_class_name(bundle, id); },
            [&](std::uint32_t id) { return std::string(bundle.resolve("uilsherosel", id).value_or("")); }};
        // Each snapshot replaces both lists whole, so the last of several wins. The selections are
        // indices into the old lists and are cleared with them.
        for (const auto& s : snapshots.read()) {
            next.friends.clear();
            next.blocked.clear();
            for (const auto& f : s.friends) next.friends.push_back(make_friend_entry(f, texts));
            for (const auto& b : s.blacklist) next.blocked.push_back(make_blocked_entry(b));
            next.selected_friend.reset();
            next.selected_blocked.reset();
            msn_changed = true;
        }
        take_world_events(next, next_input, world_events, msn_changed, input_changed);
        // The lists belong to the session: a new one starts from its own snapshots.
        if (const auto& gone = disconnected.read(); !gone.is_empty()) {
            // The message is not looped over, so it must be marked as read here; otherwise the
            // next frame would empty the lists again.
            gone.mark_all_read();
            // Handled after the snapshots and events, so a disconnect in the same frame also
            // removes what they just added. The open page is kept, and so is the offline setting
            // in next_input.
            next = DfmMsnState{.page = next.page};
            next_input.bulletin_rollback.reset();
            next_input.expanded_legion_guilds.clear();
            msn_changed = input_changed = true;
        }
        if (msn_changed) msn.set_if_neq(std::move(next));
        if (input_changed) input.set_if_neq(std::move(next_input));
    }

    for (auto [button, interaction, image] : q.expanders) {
        // Acts only when the interaction differs from the one last seen, so holding the button
        // toggles the guild once and not on each frame.
        if (interaction == button->last) continue;
        if (interaction == engine::Interaction::Pressed) {
            auto& expanded = input.write().expanded_legion_guilds;
            // erase returns 0 when the name was not in the set, and the guild is then opened;
            // otherwise it has just been closed.
            if (!expanded.erase(button->name)) expanded.insert(button->name);
        }
        button.write().last = interaction;
        engine::ImageNode shown = *image;
        shown.rect = interaction == engine::Interaction::Pressed   ? engine::ImageRect{{0, 24}, {24, 48}}
                     : interaction == engine::Interaction::Hovered ? engine::ImageRect{{24, 0}, {48, 24}}
                                                                   : engine::ImageRect{{0, 0}, {24, 24}};
        image.set_if_neq(std::move(shown));
    }

    using Selection = std::optional<std::size_t> DfmMsnState::*;
    // Maps a row's kind to the member of DfmMsnState that holds its selection. A kind without one
    // gives null, and such a row can be hovered but not selected.
    const auto selection_of = [](std::uint8_t kind) -> Selection {
        return kind == 0 ? &DfmMsnState::selected_friend
               : kind == 2 ? &DfmMsnState::selected_blocked
               : kind == 3 ? &DfmMsnState::selected_guild_member
                           : nullptr;
    };
    for (auto [row, interaction, background] : q.rows) {
        const Selection selection = selection_of(row.kind);
        // Writes only when the selection really changes, so a held press does not mark the state
        // as changed on every frame. Pressing a placeholder row, which has no index, clears the
        // selection.
        if (selection && interaction == engine::Interaction::Pressed && (*msn).*selection != row.index)
            msn.write().*selection = row.index;
        // The row must have an index: an empty index equals an empty selection, and the
        // placeholder would otherwise light up with nothing selected.
        const bool selected = selection && row.index && (*msn).*selection == row.index;
        const engine::BackgroundColor colour =
            selected ? engine::BackgroundColor{{0.36, 0.39, 0.42, 0.82}}
            : interaction == engine::Interaction::Hovered ? engine::BackgroundColor{{0.25, 0.27, 0.29, 0.62}}
                                                          : engine::BackgroundColor{};
        background.set_if_neq(colour);
    }

    std::optional<Form> messenger;
    for (auto [root, form_root] : q.roots) {
        if (engine::text::ascii_iequals(form_root.form_name, game_keys::LEGION_MANAGEMENT_FORM)) {
            if (msn->legion) sync_army_manage_form(commands, Form(root, q), *msn->legion);
        } else if (engine::text::ascii_iequals(form_root.form_name, "FORMMSN.DFM")) {
            const Form& form = messenger.emplace(root, q);
            sync_msn_form(commands, form, *msn, bundle, input->show_offline_members);
            sync_organization_progress(commands, form, 74, organization_progress(msn->guild), skins.write());
            sync_organization_progress(commands, form, 94, organization_progress(msn->legion), skins.write());
        }
    }
    // With the form open, the lists stay if the remembered key matches the state, the expanded
    // guilds, the form's root and the offline setting. With it closed, they stay if nothing is
    // remembered. A form just closed still has a key, so rebuild runs once more to clear up.
    const bool same = messenger ? memory->last && render_key_matches(*memory->last, *msn, input->expanded_legion_guilds,
                                                                     messenger->root, input->show_offline_members)
                                : !memory->last;
    if (same) return;
    rebuild(commands, messenger ? &*messenger : nullptr, *msn, *input, *skins, bundle, q);
    // Remembers what was just drawn. The key is reset when no form is open, so the next opening
    // draws the lists again.
    memory.write().last = messenger ? std::optional(make_render_key(*msn, input->expanded_legion_guilds, messenger->root,
                                                                    input->show_offline_members))
                                    : std::nullopt;
}

}  // namespace yeln_client::dfm_msn_ui
