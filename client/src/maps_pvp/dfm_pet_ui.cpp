/*
 * Keeps the pet forms in step with the pet state and turns clicks on the ride button into requests
 * to the server. Each frame tick_pet_ui condenses state and text bundle into one PetFormView,
 * which touches no entities, and sync_pet_form carries it over to the controls, found by component
 * id and tag. The setters compare before they write, so a form that shows nothing new is left
 * unchanged. The request path only reads the pet state: a click sends a message, and the form
 * follows once DfmPetState itself changes.
 */
#include "maps_pvp/dfm_pet_ui.hpp"

#include <algorithm>
#include <map>

#include "core/transform_gate.hpp"
#include "engine/core/text.hpp"
#include "forms/dfm_caption_util.hpp"
#include "forms/dfm_control_query.hpp"
#include "maps_pvp/mount_chroma.hpp"
#include "maps_pvp/mount_preview.hpp"
#include "maps_pvp/mount_rename.hpp"
#include "yeln_dfm_client/controller/activation.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"

namespace yeln_client::dfm_pet_ui {

namespace {

using engine::Entity;
using yeln_dfm_client::widget::DfmCaption;

constexpr std::string_view FORM_PET = "FormPet", PET_TIP = "PetTip";
constexpr std::string_view DISMOUNT = "Dismount";
constexpr std::uint32_t HP_PERCENT_LABEL = 100;
constexpr engine::gpu::Color BAR_BACK{0.035, 0.075, 0.16, 1.0};
constexpr engine::gpu::Color BAR_FILL{0.05, 0.42, 1.0, 1.0};

// The English text stands in only when the bundle has no entry for this section and index.
std::string text_or(const yeln_dfm::DfmResourceBundle& bundle, std::string_view section, std::uint32_t index,
                    std::string_view english) {
    const auto found = bundle.resolve(section, index);
    return std::string(found ? *found : english);
}

// A missing entry gives an empty text, which write_caption skips, so the control keeps the caption
// it already has.
std::string text_only(const yeln_dfm::DfmResourceBundle& bundle, std::string_view section, std::uint32_t index) {
    return text_or(bundle, section, index, {});
}

struct LabelRow {
    std::uint32_t tag;
    std::string_view english;
};

// The labels filled from a "FormPet" template and one value, in table order.
std::vector<PetCaption> label_texts(const DfmPetState& pets, const DfmPetMountEntry& m,
                                    const yeln_dfm::DfmResourceBundle& bundle) {
    const auto n = [](auto v) { return std::to_string(v); };
    std::vector<PetCaption> out;
    out.reserve(27);
    // Templates without a placeholder are passed an empty value; should a bundle text have a
    // placeholder there, it is replaced by nothing.
    const auto put = [&](std::uint32_t tag, std::string_view english, std::string_view value) {
        out.push_back({tag, fill_pet_template(text_or(bundle, FORM_PET, tag, english), value)});
    };
    put(70, "Imamu Name: %s", pets.pet_text);
    put(71, "Imamu Level: %d", n(pets.imamu_level));
    put(72, "Imamu Spirit: %d", n(pets.imamu_spirit));
    put(73, "Available Imamu Experience: %I64d", n(pets.panel_state));
    const std::string state_word =
        pets.flags[2] ? text_or(bundle, PET_TIP, 998, "On") : text_or(bundle, PET_TIP, 999, "Close");
    out.push_back({74, text_or(bundle, FORM_PET, 74, "Auto Recharge") + ": " + state_word});
    put(75, "Imamu Status: %s", pets.tip_label);
    put(90, "Mount Type: %s", m.mount_type);
    put(91, "Mount Name: %s", m.name);
    put(92, "Mount Level: %d", n(m.level));
    put(93, "Mount HP:", {});
    put(94, "Mount Exp:", {});
    put(95, "Travelling Speed of Mount: %d", n(m.speed));
    put(96, "Charge: %d%%", n(m.meter));
    put(97, "Mount Charge: %d%%", n(m.mount_charge));
    put(98, "HP Consumed By Charge: %d%%", n(m.meter_max));
    put(99, "HP Recovery: %d", n(m.hp_recovery));
    // This row and the next two come from the value alone, with no template: an hp_percent of 57
    // reads "57%".
    out.push_back({100, n(m.hp_percent) + "%"});
    out.push_back({101, n(m.exp_percent) + "%"});
    out.push_back({102, m.capacity_text});
    put(103, "Please select your mount", {});
    put(104, "Gender: %s", m.gender);
    put(105, "Relationship: %s", m.relationship);
    put(106, "Physical Attack: %d", n(m.physical_attack));
    put(107, "Magic Attack: %d", n(m.magic_attack));
    put(108, "Physical Defence: %d", n(m.physical_defense));
    put(109, "Magic Defence: %d", n(m.magic_defense));
    out.push_back({120, "No adoption records."});
    return out;
}

// The first control of each tag under the form, for one component id.
std::map<std::uint32_t, Entity> controls_by_tag(Entity root, std::uint32_t component_id, const PetFormQueries& q) {
    std::map<std::uint32_t, Entity> out;
    for (const auto& [e, tag] :
         dfm_control_query::find_form_controls_by_component_id(root, component_id, q.children, q.controls))
        if (tag) out.emplace(*tag, e);
    return out;
}

std::optional<Entity> at(const std::map<std::uint32_t, Entity>& m, std::uint32_t tag) {
    const auto it = m.find(tag);
    if (it == m.end()) return std::nullopt;
    return it->second;
}

std::optional<Entity> find_first(Entity root, std::uint32_t component_id, std::uint32_t tag, const PetFormQueries& q) {
    for (const auto& [e, t] :
         dfm_control_query::find_form_controls_by_component_id(root, component_id, q.children, q.controls))
        if (t == tag) return e;
    return std::nullopt;
}

void set_display(PetFormQueries& q, Entity e, bool shown) {
    auto node = q.nodes.get(e);
    if (!node) return;
    // The change is made on a copy and written back only if it differs; writing every frame would
    // mark the node as changed even when nothing moved.
    engine::Node next = **node;
    next.display = shown ? engine::Display::Flex : engine::Display::None;
    node->set_if_neq(next);
}

void set_down(PetFormQueries& q, Entity e, bool down) {
    auto button = q.buttons.get(e);
    if (!button) return;
    auto next = **button;
    next.down = down;
    button->set_if_neq(next);
}

void set_background(PetFormQueries& q, Entity e, engine::gpu::Color color) {
    if (auto bg = q.backgrounds.get(e)) bg->set_if_neq(engine::BackgroundColor{color});
}

void set_z(engine::Commands& commands, PetFormQueries& q, Entity e, std::int32_t z) {
    // A control without a ZIndex gets one, and an equal value queues no command. The insert takes
    // effect when the commands are applied, not at once.
    const auto current = q.z_indexes.get(e);
    if (!current || (*current)->value != z) commands.entity(e).try_insert(engine::ZIndex{z});
}

void write_caption(engine::Commands& commands, PetFormQueries& q, Entity control, std::string text,
                   bool label) {
    // An empty text means "leave the caption as it is", not "clear it"; the texts from text_only
    // rely on this.
    if (text.empty()) return;
    DfmCaption caption;
    caption.text = std::move(text);
    caption.variant = label ? 3 : 0;
    caption.alignment = label ? 0 : 1;
    dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.caption_entities, q.captions, control,
                                                std::move(caption));
}

void sync_hp_bar(engine::Commands& commands, PetFormQueries& q, Entity bar, std::optional<Entity> percent_label,
                 std::uint32_t value) {
    // The percent label sits one step above the bar, so the figure is drawn over the fill and not
    // hidden by it.
    set_z(commands, q, bar, 1);
    if (percent_label) set_z(commands, q, *percent_label, 2);
    if (auto progress = q.bars.get(bar)) {
        auto next = **progress;
        next.min = 0.0;
        next.max = 100.0;
        next.value = static_cast<double>(value);
        progress->set_if_neq(next);
    }
    set_background(q, bar, BAR_BACK);
    const auto kids = q.children.get(bar);
    if (!kids) return;
    const std::vector<Entity> children((**kids).begin(), (**kids).end());
    for (const Entity child : children) {
        // Only children matched by the fills query are stretched; anything else under the bar
        // keeps its size and colour.
        if (!q.fills.contains(child)) continue;
        if (auto node = q.nodes.get(child)) {
            engine::Node next = **node;
            // The width is relative to the bar, so a value of 40 fills 40 percent of it. The
            // caller passes at most 100, which keeps the fill inside.
            next.width = engine::percent(static_cast<float>(value));
            next.height = engine::percent(100.0f);
            node->set_if_neq(next);
        }
        set_background(q, child, BAR_FILL);
    }
}

void sync_pet_form(engine::Commands& commands, Entity root, const PetFormView& view, PetFormQueries& q) {
    // Both maps are built once per form and pass, because many lookups follow. A tag this form has
    // no control for is simply skipped.
    const auto buttons = controls_by_tag(root, BUTTONS, q);
    const auto labels = controls_by_tag(root, LABELS, q);
    // Pages go by tag directly, so every control with a page tag is switched, duplicates included.
    // Tags above 2 are not touched.
    for (const auto& [e, tag] : dfm_control_query::find_form_controls_by_component_id(root, PAGES, q.children,
                                                                                      q.controls))
        if (tag && *tag <= 2) set_display(q, e, *tag == view.page);
    // Pages count from 0 but their tab buttons from 1: on page 1, button 2 is down and buttons 1
    // and 3 are up.
    for (std::uint32_t tab = 1; tab <= 3; ++tab)
        if (const auto e = at(buttons, tab)) set_down(q, *e, tab == view.page + 1);
    for (const std::uint32_t paging : {40u, 41u})
        if (const auto e = at(buttons, paging)) set_display(q, *e, view.paging_shown);
    for (std::uint32_t i = 0; i < view.rows.size(); ++i) {
        // List rows are the buttons from tag 47 upwards, row 0 being 47. A hidden row keeps its
        // old caption, which nobody sees until the row is shown and written again.
        const auto e = at(buttons, 47 + i);
        if (!e) continue;
        const PetListRow& row = view.rows[i];
        set_display(q, *e, row.shown);
        set_down(q, *e, row.down);
        if (row.shown) write_caption(commands, q, *e, row.name, false);
    }
    if (const auto bar = find_first(root, HP_BAR, 1, q))
        sync_hp_bar(commands, q, *bar, at(labels, HP_PERCENT_LABEL), view.hp_bar_value);
    for (const PetCaption& c : view.buttons)
        if (const auto e = at(buttons, c.tag)) write_caption(commands, q, *e, c.text, false);
    for (const auto& [tag, down] : view.toggles)
        if (const auto e = at(buttons, tag)) set_down(q, *e, down);
    for (const PetCaption& c : view.labels)
        if (const auto e = at(labels, c.tag)) write_caption(commands, q, *e, c.text, true);
}

}  // namespace

// Scans the pattern once from left to right and never looks into the inserted value, so a percent
// sign in a mount's name stays as it is. "Charge: %d%%" with "40" gives "Charge: 40%". Every
// placeholder gets the same value, and a percent sign that starts none of the known forms is
// copied unchanged.
std::string fill_pet_template(std::string_view pattern, std::string_view value) {
    std::string out;
    out.reserve(pattern.size() + value.size());
    for (std::size_t i = 0; i < pattern.size();) {
        const std::string_view rest = pattern.substr(i);
        if (rest.starts_with("%%")) {
            out += '%';
            i += 2;
        } else if (rest.starts_with("%I64d")) {
            out += value;
            i += 5;
        } else if (rest.starts_with("%d") || rest.starts_with("%s")) {
            out += value;
            i += 2;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

bool selected_mount_is_ridden(const DfmPetState& pets) {
    const DfmPetMountEntry selected = pets.selected_mount();
    // The check for an empty id keeps an entry without one from counting as ridden, even if the
    // active id were empty too.
    return !selected.instance_id.empty() && pets.active_mount_id && *pets.active_mount_id == selected.instance_id;
}

PetFormView pet_form_view(const DfmPetState& pets, const yeln_dfm::DfmResourceBundle& bundle) {
    PetFormView v;
    const DfmPetMountEntry selected = pets.selected_mount();
    v.page = pets.tab;
    v.paging_shown = pets.mounts.size() >= 4;
    for (std::size_t i = 0; i < v.rows.size(); ++i) {
        // With page_start 4 and 6 mounts, rows 0 and 1 show mounts 4 and 5; rows beyond the list
        // keep their default PetListRow.
        const std::uint64_t n = pets.page_start + i;
        if (n >= pets.mounts.size()) continue;
        v.rows[i] = PetListRow{.shown = true, .down = n == pets.selected, .name = pets.mounts[n].name};
    }
    // Only the bar is capped: an hp_percent of 120 would fill it to 100 while label 100 still
    // reads "120%".
    v.hp_bar_value = std::min<std::uint32_t>(selected.hp_percent, 100);
    v.buttons.push_back({1, text_or(bundle, FORM_PET, 1, "Imamu")});
    v.buttons.push_back({2, text_or(bundle, FORM_PET, 2, "Adopt Imamu")});
    v.buttons.push_back({3, text_or(bundle, FORM_PET, 3, "Ride")});
    // These tags have no English fallback; without a bundle entry the caption on the control
    // stays.
    for (const std::uint32_t tag : {13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 22u, 23u})
        v.buttons.push_back({tag, text_only(bundle, FORM_PET, tag)});
    v.buttons.push_back({30, text_or(bundle, FORM_PET, 30, "Adopt")});
    v.buttons.push_back({31, text_or(bundle, FORM_PET, 31, "Release")});
    v.buttons.push_back({32, text_or(bundle, FORM_PET, 32, "Re-arrange")});
    v.buttons.push_back({33, text_or(bundle, PET_TIP, 33, "Page down")});
    v.buttons.push_back({34, text_or(bundle, PET_TIP, 34, "Page up")});
    for (const std::uint32_t tag : {43u, 44u, 45u, 46u}) v.buttons.push_back({tag, text_only(bundle, FORM_PET, tag)});
    // The button's text follows the selected mount: it changes to the dismount word only while
    // that very mount is the active one, not while another is ridden.
    v.buttons.push_back(
        {RIDE_BUTTON, selected_mount_is_ridden(pets) ? std::string(DISMOUNT) : text_or(bundle, FORM_PET, 42, "Ride")});
    // Tags and flags do not run in parallel: tag 20 takes flag 3 and tag 21 takes flag 2, the flag
    // that label 74 also puts into words.
    v.toggles = {{{18, pets.flags[0]}, {19, pets.flags[1]}, {20, pets.flags[3]}, {21, pets.flags[2]},
                  {23, pets.flags[4]}}};
    v.labels = label_texts(pets, selected, bundle);
    return v;
}

void tick_pet_ui(engine::Commands commands, engine::Res<yeln_dfm_client::form::DfmSharedResources> shared,
                 engine::Res<DfmPetState> pets, PetFormQueries q) {
    // With no sections in the bundle, every lookup would fall back to English or to nothing, so
    // the forms are left alone until there are some.
    if (shared->bundle.sections.empty()) return;
    std::optional<PetFormView> view;
    std::vector<Entity> roots;
    // The roots are gathered first because sync_pet_form takes the whole set of queries for
    // writing.
    for (auto [e, root] : q.roots)
        if (root.form_name == PET_FORM) roots.push_back(e);
    for (const Entity root : roots) {
        // Built when the first form is met and shared by the rest, so a frame with no pet form
        // open does not build a view.
        if (!view) view = pet_form_view(*pets, shared->bundle);
        sync_pet_form(commands, root, *view, q);
    }
}

// Decides whether an activation asks for a ride and returns the id of the mount to send. The form,
// the button and the transform gate must all agree, and a selection must exist; otherwise there is
// no request.
std::optional<std::string> ride_request_for(const yeln_dfm_client::form::lifecycle::DfmControlActivated& a,
                                            const dfm_buff_status_ui::DfmBuffStatusState* statuses, double now,
                                            const DfmPetState& pets) {
    if (a.form_name.size() != PET_FORM_ACTIVATION.size() || !engine::text::ascii_iequals(a.form_name, PET_FORM_ACTIVATION))
        return std::nullopt;
    if (a.component_id != BUTTONS || a.tag != RIDE_BUTTON) return std::nullopt;
    // Where no status state exists, the action is not held back.
    if (statuses && !transform_actions::ordinary_action_is_allowed(*statuses, now)) return std::nullopt;
    // The selection is an index that may lie past the end; with an empty list, 0 >= 0 already
    // stops here.
    if (pets.selected >= pets.mounts.size()) return std::nullopt;
    // The same id goes out whether the button reads as ride or dismount; nothing here tells the
    // two apart.
    return pets.mounts[pets.selected].instance_id;
}

void send_mount_ride_request(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::ResOpt<engine::Time<>> time, engine::ResOpt<dfm_buff_status_ui::DfmBuffStatusState> statuses,
    engine::Res<DfmPetState> pets, engine::MessageWriter<yeln_net_client::SendWorldMessage> sends) {
    // Without a clock, the status check runs as if at time 0.
    const double now = time ? time->elapsed_secs_f64() : 0.0;
    for (const auto& a : activations.read()) {
        auto id = ride_request_for(a, statuses ? &*statuses : nullptr, now, *pets);
        if (!id) continue;
        sends.write({yeln_protocol::client_to_server::ClientToServer{
            yeln_protocol::client_to_server::RideMount{std::move(*id)}}});
    }
}

void plugin(engine::App& app) {
    namespace form_decoration = yeln_dfm_client::controller::form_decoration;
    namespace activation = yeln_dfm_client::controller::activation;
    app.init_resource<MountRenameDialogState>();
    app.init_resource<MountChromaCache>();
    // After the pet controller, so a click shows in its own frame; after the
    // label fill of a newly opened form, so these texts are the last word.
    app.add_systems(engine::Update,
                    engine::system(tick_pet_ui)
                        .after(yeln_dfm_client::controller::pet::tick_pet_controller)
                        .after(form_decoration::tick_form_labels_on_open)
                        .after(form_decoration::tick_form_labels_on_language_change));
    // The systems placed after the dispatcher can read a click in the frame it is dispatched. The
    // chroma selector and the preview wait for the pet controller instead, so they work with the
    // selection it leaves.
    app.add_systems(engine::Update, engine::system(send_mount_ride_request).after(activation::dispatch_control_activations),
                    engine::system(handle_mount_rename_dialog).after(activation::dispatch_control_activations),
                    engine::system(tick_mount_chroma_selector).after(yeln_dfm_client::controller::pet::tick_pet_controller),
                    send_mount_chroma_request,
                    engine::system(tick_mount_preview).after(yeln_dfm_client::controller::pet::tick_pet_controller));
}

}  // namespace yeln_client::dfm_pet_ui
