/*
 * Keeps the form named by SUMMON_FORM in step with the summons of the selected character. The
 * first system asks for the form to be opened or closed as summons appear and vanish, the second
 * fills it with portraits, health bars and command buttons, and the third turns button activations
 * into requests to the server. All of them recognise own summons by the same lower-cased character
 * key, and the last two order them through shown_summons, so slot 0 is the same monster on screen
 * and in a command. SummonControlUiState carries the visibility wish and the icon retry waits from
 * frame to frame.
 */
#include "skills/dfm_summon_ui.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "engine/app/schedule.hpp"
#include "engine/assets/assets.hpp"
#include "engine/core/text.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "scene/scene_state.hpp"
#include "skills/skill_nodes.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_summon_ui {

namespace {

namespace widget = yeln_dfm_client::widget;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
namespace c2s = yeln_protocol::client_to_server;
using skill_nodes::absolute_px;

// Portrait, placeholder and bar ids find controls the form already has, with the tag as summon
// slot or command number; the command id marks the buttons spawned here and is what
// send_summon_control_commands listens for.
constexpr std::uint32_t PORTRAIT_COMPONENT = 20;
constexpr std::uint32_t PLACEHOLDER_COMPONENT = 30;
constexpr std::uint32_t BAR_COMPONENT = 50;
constexpr std::uint32_t COMMAND_COMPONENT = 900;
constexpr std::uint32_t COMMAND_GROUP = 3213;
// The index of "attack" in COMMANDS; it has to follow if that table is reordered.
constexpr std::uint32_t ATTACK_TAG = 3;
constexpr std::uint32_t MAX_RETRY_FRAMES = 256;

struct CommandRow {
    std::string_view word;
    c2s::SummonCommand command;
    std::uint32_t icon;
};
// The row index is the button's tag, so tag 0 is "follow" with icon 4. The word is compared with
// the monster's summon_mode to find the pressed button, so its spelling must match the mode's
// exactly.
constexpr std::array<CommandRow, 5> COMMANDS{{{"follow", c2s::SummonCommand::Follow, 4},
                                              {"station", c2s::SummonCommand::Station, 2},
                                              {"counterattack", c2s::SummonCommand::Counterattack, 1},
                                              {"attack", c2s::SummonCommand::Attack, 3},
                                              {"dismiss", c2s::SummonCommand::Dismiss, 5}}};

// Maps a monster's body stem to the skill whose icon serves as its portrait. A summon whose stem
// is not listed still gets its health bar, but no portrait.
constexpr std::array<std::pair<std::string_view, std::uint32_t>, 10> PORTRAITS{{{"effect_496", 22110},
                                                                               {"mob_08007000", 3213},
                                                                               {"mob_08007002", 2103},
                                                                               {"mob_08007001", 2205},
                                                                               {"mob_08003000", 2209},
                                                                               {"mob_08006000", 22210},
                                                                               {"mob_08001009", 22303},
                                                                               {"mob_02000010", 23110},
                                                                               {"mob_07005005", 23210},
                                                                               {"mob_08001004", 33105}}};

// Without a key nothing is owned, and a monster without an owner id belongs to nobody. The
// comparison is exact while the key is lower-cased, so owner ids have to be in lower case to
// match.
bool owns(const Mob& mob, const std::optional<std::string>& key) {
    return key && mob.summon_owner_character_id && *mob.summon_owner_character_id == *key;
}

// True when the retry is due (and counts it down otherwise).
bool retry_due(IconRetry& r) {
    // With 3 frames left, three calls answer false and the fourth is due. It then stays due until
    // the caller resets the entry or calls retry_later.
    if (r.frames_left == 0) return true;
    --r.frames_left;
    return false;
}
// Each failure doubles the next wait up to the limit: a wait of 64 gives pauses of 64, 128 and 256
// frames, then 256 each time. This keeps a missing icon from being looked up every frame.
void retry_later(IconRetry& r) {
    r.frames_left = r.wait;
    r.wait = std::min(r.wait * 2, MAX_RETRY_FRAMES);
}

// Collects the entities before anything is done with them, so callers can despawn, spawn or insert
// while going through the list.
template <class T>
std::vector<engine::Entity> all_with(engine::World& world) {
    std::vector<engine::Entity> out;
    for (auto [e, c] : engine::query<engine::Entity, const T&>(world)) out.push_back(e);
    return out;
}

}  // namespace

std::optional<std::uint32_t> summon_portrait_skill_id(std::string_view body_stem) {
    for (const auto& [stem, skill] : PORTRAITS)
        if (engine::text::ascii_iequals(stem, body_stem)) return skill;
    return std::nullopt;
}

std::optional<std::string_view> summon_command_word(std::uint32_t tag) {
    if (tag >= COMMANDS.size()) return std::nullopt;
    return COMMANDS[tag].word;
}

std::optional<c2s::SummonCommand> summon_command_of(std::uint32_t tag) {
    if (tag >= COMMANDS.size()) return std::nullopt;
    return COMMANDS[tag].command;
}

// Tag 1 gives DPACT2.DDS, as the number comes from the table and not from the tag; a tag outside
// the table gives DPACT0.DDS.
std::string summon_command_icon_path(std::uint32_t tag) {
    return fmt::format("ICONS\\SKILLS\\DPACT{}.DDS", tag < COMMANDS.size() ? COMMANDS[tag].icon : 0);
}

// A maximum below 1 gives 0, which also avoids dividing by zero. Negative health counts as 0 and
// the result stops at 100: 30 of 120 gives 25, 150 of 100 gives 100.
double summon_health_percent(std::int32_t current_hp, std::int32_t max_hp) {
    if (max_hp < 1) return 0.0;
    return std::min(100.0, static_cast<double>(std::max(current_hp, 0)) / static_cast<double>(max_hp) * 100.0);
}

// The position in the result is the slot number used by the controls' tags. Sorting by id keeps
// the slots steady whatever order the monsters arrive in. The pointers are the caller's and are
// valid only as long as those monsters stay in place.
std::vector<const Mob*> shown_summons(const std::optional<std::string>& key, const std::vector<const Mob*>& mobs) {
    std::vector<const Mob*> out;
    for (const Mob* m : mobs)
        if (owns(*m, key)) out.push_back(m);
    std::stable_sort(out.begin(), out.end(), [](const Mob* a, const Mob* b) { return a->id < b->id; });
    // Cut after sorting, so the summons with the lowest ids are the ones kept.
    if (out.size() > MAX_SHOWN_SUMMONS) out.resize(MAX_SHOWN_SUMMONS);
    return out;
}

std::optional<std::string> local_character_key(const yeln_net_client::SelectedCharacterSession* session) {
    if (!session || !session->character_id) return std::nullopt;
    return engine::text::ascii_lower(session->character_id->to_string());
}

void sync_summon_control_visibility(
    engine::ResOpt<yeln_net_client::SelectedCharacterSession> session, engine::ResMut<SummonControlUiState> ui,
    engine::Query<const Mob&> mobs, engine::Query<const lifecycle::DfmFormRoot&, const engine::Node&> roots,
    engine::MessageWriter<lifecycle::DfmFormToggled> toggles) {
    const auto key = local_character_key(session ? &*session : nullptr);
    bool has_summon = false;
    for (const Mob& m : mobs) has_summon = has_summon || owns(m, key);
    bool open = false;
    for (auto [root, node] : roots) open = open || (root.form_name == SUMMON_FORM && node.display != engine::Display::None);
    const auto wanted = [](bool show) { return show ? PendingVisibility::Show : PendingVisibility::Hide; };
    const auto toggle = [&] { toggles.write(lifecycle::DfmFormToggled{std::string(SUMMON_FORM), std::nullopt}); };

    // All changes go to a copy that is written back with set_if_neq, so a frame without news does
    // not flag the resource.
    SummonControlUiState next = *ui;
    // On the first run and after a change of character, the form is matched directly to the new
    // character's state. Otherwise a summon of the previous character would be compared with those
    // of the new one.
    if (!next.initialized || next.character_key != key) {
        next.character_key = key;
        next.initialized = true;
        next.had_summon = has_summon;
        if (open == has_summon) {
            next.pending_visibility = PendingVisibility::None;
        } else {
            next.pending_visibility = wanted(has_summon);
            toggle();
        }
    } else {
        // Only gaining the first summon or losing the last one creates a wish. A form the player
        // closes while the summon lives therefore stays closed.
        if (has_summon != next.had_summon) {
            next.had_summon = has_summon;
            next.pending_visibility = wanted(has_summon);
        }
        if (next.pending_visibility != PendingVisibility::None) {
            // The message flips the form and does not name a wanted state, so it is sent only
            // while the form differs from the wish. The wish is dropped once the form is seen in
            // the wanted state.
            if (open != (next.pending_visibility == PendingVisibility::Show)) {
                toggle();
            } else {
                next.pending_visibility = PendingVisibility::None;
            }
        }
    }
    ui.set_if_neq(std::move(next));
}

// Works on the whole world directly, so spawned entities exist at once: command buttons created in
// the middle are found by the loop at the end of the same call. Without a selected character or an
// existing form nothing is touched.
void sync_summon_control_form(engine::World& world) {
    const auto key = local_character_key(world.get_resource<yeln_net_client::SelectedCharacterSession>());
    if (!key) return;
    std::optional<engine::Entity> form;
    for (auto [e, root] : engine::query<engine::Entity, const lifecycle::DfmFormRoot&>(world))
        if (root.form_name == SUMMON_FORM) form = e;
    if (!form) return;

    std::vector<const Mob*> mobs;
    for (auto [e, mob] : engine::query<engine::Entity, const Mob&>(world)) mobs.push_back(&mob);
    // Copied out: the spawns below may move the monsters' storage.
    struct Shown {
        std::string id;
        std::optional<std::uint32_t> portrait;
        std::optional<std::string> mode;
        double health = 0.0;
    };
    // The index in this list is the slot that portrait and bar tags refer to.
    std::vector<Shown> summons;
    for (const Mob* m : shown_summons(key, mobs))
        summons.push_back({m->id, summon_portrait_skill_id(m->mob_body_stem), m->summon_mode,
                           summon_health_percent(m->current_hp, m->max_hp)});

    // A snapshot taken before anything is spawned, so new portraits and buttons are not in it
    // during this call.
    const std::vector<engine::Entity> controls = world.descendants(*form);
    // An untagged control never matches, as an empty tag equals no number.
    const auto find = [&](std::uint32_t component, std::uint32_t tag) -> std::optional<engine::Entity> {
        for (const engine::Entity e : controls)
            if (const auto* c = world.get<widget::DfmControl>(e); c && c->component_id == component && c->tag == tag)
                return e;
        return std::nullopt;
    };
    // Sets both the bar's value, on a range of 0 to 100, and the width of its fill child, so the
    // two agree. Each write is skipped when nothing differs.
    const auto set_bar = [&](engine::Entity bar, double percent) {
        if (auto progress = world.get_mut<widget::DfmProgressBar>(bar)) {
            widget::DfmProgressBar p = *progress;
            p.min = 0.0;
            p.max = 100.0;
            p.value = percent;
            progress.set_if_neq(p);
        }
        if (const auto* kids = world.get<engine::Children>(bar)) {
            // The child list is copied because inserting a colour below can move component storage
            // and leave the pointer to it stale.
            const std::vector<engine::Entity> fills(kids->begin(), kids->end());
            for (const engine::Entity fill : fills) {
                if (!world.get<widget::ProgressBarFill>(fill)) continue;
                if (auto node = world.get_mut<engine::Node>(fill)) {
                    engine::Node n = *node;
                    n.width = engine::percent(static_cast<float>(percent));
                    node.set_if_neq(n);
                }
                // The colour is enforced on every pass; a fill without a background colour gets
                // the component added.
                const engine::BackgroundColor red{{0.84, 0.08, 0.08, 1.0}};
                if (auto colour = world.get_mut<engine::BackgroundColor>(fill)) {
                    colour.set_if_neq(red);
                } else {
                    world.insert(fill, red);
                }
            }
        }
    };
    const auto bars = [&] {
        std::vector<std::pair<engine::Entity, std::uint32_t>> out;
        // A bar without a tag counts as slot 0.
        for (const engine::Entity e : controls)
            if (const auto* c = world.get<widget::DfmControl>(e); c && c->component_id == BAR_COMPONENT)
                out.emplace_back(e, c->tag.value_or(0));
        return out;
    }();

    // With no summon left, portraits and mode borders are removed and the bars drop to 0. The
    // command buttons stay and are found again when the next summon appears.
    if (summons.empty()) {
        for (const engine::Entity e : all_with<SummonPortraitIcon>(world)) world.despawn(e);
        for (const engine::Entity e : all_with<SummonCommandActiveBorder>(world)) world.despawn(e);
        for (const auto& [bar, tag] : bars) set_bar(bar, 0.0);
        return;
    }

    auto& ui = world.init_resource<SummonControlUiState>();
    const auto* catalog_res = world.get_resource<scene_state::DurizIrirCatalog>();
    const auto* catalog = catalog_res && catalog_res->archives ? catalog_res->archives.get() : nullptr;
    // Fetched untracked, so looking at the cache every frame does not mark it as changed.
    auto* atlas = world.get_resource_mut_untracked<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache>();
    // Taken (and marked changed) only when an icon is loaded.
    const auto images_for_load = [&] { return world.get_resource_mut<engine::Assets<engine::Image>>(); };
    const bool has_images = world.get_resource<engine::Assets<engine::Image>>() != nullptr;

    // Portraits: keep only those still matching their summon number.
    std::vector<bool> showing(summons.size(), false);
    // A portrait stays only if its slot, summon id and skill all still agree. When summons a and b
    // shrink to b alone, b moves from slot 1 to slot 0, so its old icon is removed here and
    // spawned anew in the loop below.
    for (auto [e, icon] : engine::query<engine::Entity, const SummonPortraitIcon&>(world)) {
        const bool kept = icon.slot < summons.size() && summons[icon.slot].id == icon.summon_id &&
                          summons[icon.slot].portrait == icon.skill_id;
        if (kept) showing[icon.slot] = true;
    }
    for (const engine::Entity e : all_with<SummonPortraitIcon>(world)) {
        const auto& icon = *world.get<SummonPortraitIcon>(e);
        if (!(icon.slot < summons.size() && summons[icon.slot].id == icon.summon_id &&
              summons[icon.slot].portrait == icon.skill_id))
            world.despawn(e);
    }
    for (std::uint32_t n = 0; n < summons.size(); ++n) {
        const auto& s = summons[n];
        if (!s.portrait || showing[n] || !catalog || !atlas || !has_images) continue;
        const auto slot = find(PORTRAIT_COMPONENT, n);
        if (!slot) continue;
        // The wait is kept per portrait skill and not per slot, so summons that look alike share
        // it.
        IconRetry& retry = ui.portrait_retry[*s.portrait];
        if (!retry_due(retry)) continue;
        const auto icon = atlas->load_skill_icon(*s.portrait, true, *catalog, *images_for_load(), 30);
        if (!icon) {
            retry_later(retry);
            continue;
        }
        // A success clears the wait, so a later failure starts again from the default one.
        retry = {};
        const engine::Entity e = world.spawn(engine::ImageNode(*icon), absolute_px(1, 1, 30, 30), engine::ZIndex{3},
                                             SummonPortraitIcon{s.id, *s.portrait, n});
        world.set_parent(e, *slot);
    }

    // Command buttons, once per opened form.
    const bool has_buttons = std::any_of(controls.begin(), controls.end(), [&](engine::Entity e) {
        // A button counts only if its owner is this very form root, so buttons left from another
        // instance of the form do not stop new ones from being made.
        const auto* c = world.get<widget::DfmControl>(e);
        const auto* owner = world.get<widget::DfmControlOwner>(e);
        return c && c->component_id == COMMAND_COMPONENT && owner && owner->form_root == *form;
    });
    // retry_due stands last because it counts down when called: the wait runs only in frames in
    // which the buttons could really be built.
    if (!has_buttons && catalog && atlas && has_images && retry_due(ui.command_retry)) {
        bool missing = false;
        for (std::uint32_t t = 0; t < COMMANDS.size(); ++t) {
            const auto placeholder = find(PLACEHOLDER_COMPONENT, t);
            if (!placeholder) continue;
            const auto icon =
                atlas->load_subimage_scaled(summon_command_icon_path(t), *catalog, *images_for_load(), 0, 0, 40, 40, 32, 32);
            if (!icon) {
                missing = true;
                continue;
            }
            // The buttons form one exclusive group in which one always stays down. Attack starts
            // pressed, in line with the mode assumed below for a summon that reports none.
            widget::DfmButton button{.group_index = COMMAND_GROUP,
                                     .allow_all_up = false,
                                     .exclusive = true,
                                     .gray_when_up = false,
                                     .down = t == ATTACK_TAG};
            const engine::Entity e = world.spawn(
                SummonCommandButton{},
                widget::DfmControl{"GUIButton", fmt::format("SummonCommand{}", COMMANDS[t].word), COMMAND_COMPONENT, t,
                                   true, true},
                widget::DfmControlOwner{*form}, button, widget::DfmButtonState{}, engine::Interaction::None,
                engine::ImageNode(*icon), absolute_px(0, 0, 32, 32), engine::BackgroundColor{}, engine::ZIndex{4});
            world.set_parent(e, *placeholder);
        }
        if (missing) {
            retry_later(ui.command_retry);
        } else {
            ui.command_retry = {};
        }
    }

    // Bars whose slot has no summon are emptied: with two summons, the bar tagged 2 shows 0.
    for (const auto& [bar, tag] : bars) set_bar(bar, tag < summons.size() ? summons[tag].health : 0.0);

    // The mode shown is summon number 0's.
    const std::string mode = summons[0].mode.value_or("attack");
    // The pressed button follows the mode stored on the monster and not the click, so a button set
    // down by a click is corrected here until the mode itself changes. A mode word that is not in
    // COMMANDS leaves every button up.
    for (const engine::Entity e : all_with<SummonCommandButton>(world)) {
        const auto* c = world.get<widget::DfmControl>(e);
        if (!c) continue;
        const auto word = c->tag ? summon_command_word(*c->tag) : std::nullopt;
        const bool selected = word && *word == mode;
        if (auto button = world.get_mut<widget::DfmButton>(e)) {
            widget::DfmButton b = *button;
            b.down = selected;
            button.set_if_neq(b);
        }
        // The border child itself records which button is marked, so it is spawned only when
        // missing and removed only when the mode has moved on.
        std::optional<engine::Entity> border;
        if (const auto* kids = world.get<engine::Children>(e))
            for (const engine::Entity k : *kids)
                if (world.get<SummonCommandActiveBorder>(k)) border = k;
        if (border && !selected) world.despawn(*border);
        if (!border && selected) {
            // 36 px starting at -2 reaches to 34, which puts the 2 px frame just outside the 32 px
            // button on all sides. Pickable::ignore lets clicks through to the button beneath it.
            engine::Node frame = absolute_px(-2, -2, 36, 36);
            frame.border = engine::UiRect::all(engine::px(2));
            const engine::Entity f = world.spawn(SummonCommandActiveBorder{}, std::move(frame),
                                                 engine::BorderColor{{0.25, 1.0, 0.35, 0.95}},
                                                 engine::BackgroundColor{{0.05, 0.35, 0.08, 0.15}}, engine::ZIndex{5},
                                                 engine::Pickable::ignore());
            world.set_parent(f, e);
        }
    }
}

void send_summon_control_commands(engine::MessageReader<lifecycle::DfmControlActivated> activations,
                                  engine::ResOpt<yeln_net_client::SelectedCharacterSession> session,
                                  engine::ResOpt<net::combat_sync::SelectedTarget> target,
                                  engine::Query<const Mob&> mobs,
                                  engine::MessageWriter<yeln_net_client::SendWorldMessage> send) {
    const auto key = local_character_key(session ? &*session : nullptr);
    std::vector<const Mob*> all;
    for (const Mob& m : mobs) all.push_back(&m);
    // Uses the same selection and order as the form, so a command goes to the summon the player
    // sees in slot 0.
    const auto summons = shown_summons(key, all);
    if (summons.empty()) {
        // A click made while no summon lives must not reach the next one.
        activations.clear();
        return;
    }
    // The summon shown first, whose mode the buttons show, is the one addressed.
    const std::string& summon_id = summons.front()->id;
    for (const auto& a : activations.read()) {
        if (!engine::text::ascii_iequals(a.form_name, "FORMSPCTRL")) continue;
        // Other controls of the form are passed over here, and a tag outside the table is dropped
        // by the lookup below.
        if (a.component_id != COMMAND_COMPONENT || !a.tag) continue;
        const auto command = summon_command_of(*a.tag);
        if (!command) continue;
        c2s::SummonCommandRequest request{summon_id, *command, std::nullopt};
        // The selected monster is sent along only with an attack; an attack without a selected
        // monster goes out with no target.
        if (*command == c2s::SummonCommand::Attack && target && target->mob_id) request.target_mob_id = target->mob_id;
        send.write(yeln_net_client::SendWorldMessage{std::move(request)});
    }
}

void add_systems(engine::App& app) {
    // sync_summon_control_visibility requires this resource, so it is created before the systems
    // first run.
    app.init_resource<SummonControlUiState>();
    app.add_systems(engine::Update, engine::chain(sync_summon_control_visibility, sync_summon_control_form,
                                                  send_summon_control_commands));
}

}  // namespace yeln_client::dfm_summon_ui
