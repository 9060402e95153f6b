/*
 * Keeps the skill tree form in step with the character and draws the tree inside its panel. Each
 * tick copies class and level from the profile into the skill state, refreshes the point labels,
 * then compares a key of state signature, shown class and pixel size with the one stored on the
 * panel's current layer. A different key despawns the old layers and build_tree spawns a new one
 * carrying the new key; an equal key only updates which button is down. The pulse on learnable
 * skills runs after that, on overlays build_tree made.
 */
#include "skills/dfm_skill_tree_ui.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "forms/dfm_caption_util.hpp"
#include "skills/skill_nodes.hpp"

namespace yeln_client::dfm_skill_tree_ui {

namespace {

namespace skill = yeln_dfm_client::controller::skill;
namespace widget = yeln_dfm_client::widget;
using skill_nodes::absolute_px;
using widget::pack_caption_color;

// Node positions scale with the panel but the buttons do not: they stay 40 logical pixels at any
// panel size.
constexpr float BUTTON_SIZE = 40.0f;
constexpr std::int32_t LABEL_Z = 30;
// Alpha starts at 0, so a new overlay is invisible until animate_learnable_skills gives it one.
constexpr engine::gpu::Color LEARNABLE{0.16, 0.56, 0.95, 0.0};

std::optional<engine::Entity> find_control_by_name(engine::Entity root, std::string_view name,
                                                   const SkillTreeQueries& q) {
    return skill_nodes::find_descendant(root, q.children, [&](engine::Entity e) {
        const auto c = q.controls.get(e);
        return c && engine::text::ascii_iequals(std::get<0>(*c).name, name);
    });
}

std::optional<engine::Entity> find_control_by_component_and_tag(engine::Entity root, std::uint32_t id,
                                                                std::uint32_t tag, const SkillTreeQueries& q) {
    return skill_nodes::find_descendant(root, q.children, [&](engine::Entity e) {
        const auto c = q.controls.get(e);
        return c && std::get<0>(*c).component_id == id && std::get<0>(*c).tag == tag;
    });
}

// Alignment is taken from the control's own label, or 0 when it has none, so replacing the text
// keeps the form's layout.
void upsert_caption(engine::Commands& commands, SkillTreeQueries& q, engine::Entity control, std::string text) {
    const auto c = q.controls.get(control);
    const widget::DfmLabel* label = c ? std::get<1>(*c) : nullptr;
    widget::DfmCaption caption;
    caption.text = std::move(text);
    caption.variant = 3;
    caption.alignment = label ? label->alignment : 0;
    caption.color = pack_caption_color(237, 242, 248, 255);
    dfm_caption_util::upsert_caption_if_changed(commands, q.children, q.caption_entities, q.captions, control,
                                                std::move(caption));
    // The index is inserted only when missing or different, which spares a command on frames where
    // nothing changed.
    if (const auto z = q.z_indices.get(control); !z || (*z)->value != LABEL_Z)
        commands.entity(control).insert(engine::ZIndex{LABEL_Z});
}

// Resolves a node's declared size when no computed one is available. Positive pixels are used as
// they are, a positive percentage is taken of `full` (50 percent of 200 gives 100), and anything
// else, zero included, falls back to `full`.
float layout_extent(const engine::Val& v, float full) {
    if (v.kind == engine::Val::Kind::Px && v.value > 0.0f) return v.value;
    if (v.kind == engine::Val::Kind::Percent && v.value > 0.0f) return v.value * full / 100.0f;
    return full;
}

// Rounds to whole pixels within 1 to 65535: 0.4 gives 1 and 214.6 gives 215. The negated
// comparison also sends NaN to 1, which keeps it away from the cast.
std::uint32_t pixels(float v) {
    const float r = std::round(v);
    if (!(r >= 1.0f)) return 1;
    return r >= 65535.0f ? 65535u : static_cast<std::uint32_t>(r);
}

std::string localized(const SkillTreeParams& p, std::string_view section, std::uint32_t index,
                      std::string_view fallback) {
    if (p.shared)
        if (const auto found = p.shared->bundle.resolve(section, index)) return std::string(*found);
    return std::string(fallback);
}

// Spawns one layer under the panel holding background, map and skill nodes, stacked by z index.
// `key` is stored on the layer as a component, which is how a later tick recognises it as current.
// `p.data` must be present; the tick returns early without it.
void build_tree(engine::Commands& commands, SkillTreeParams& p, engine::Entity panel, const DfmSkillTreeOverlay& key,
                engine::Entity form_root) {
    const float width = static_cast<float>(key.width), height = static_cast<float>(key.height);
    // Layout coordinates are in a TREE_WIDTH by TREE_HEIGHT space, so in a panel twice that width
    // an entry at x 30 lands at 60.
    const float sx = width / TREE_WIDTH, sy = height / TREE_HEIGHT;
    const auto A = static_cast<std::uint32_t>(key.class_id);
    const auto& data = *p.data;
    const auto* catalog = p.catalog && p.catalog->archives ? p.catalog->archives.get() : nullptr;
    auto& atlas = p.atlas.bypass_change_detection();
    auto& images = p.images.write();
    const auto picture = [&](const std::string& path) -> std::optional<engine::Handle<engine::Image>> {
        // Without a catalog the tree is still built: the pictures are left out and the nodes show
        // their ids as text.
        if (!catalog) return std::nullopt;
        return atlas.load_subimage_scaled(path, *catalog, images, 0, 0, 215, 643, key.width, key.height);
    };
    auto layer = commands.spawn(DfmSkillTreeLayer{}, key, absolute_px(0, 0, width, height),
                                engine::ChildOf{panel});
    // The background is shared by a class family while the map belongs to the exact class: class
    // 11 loads SKTree_bg1 and SLVMAP_00011.
    const auto background = picture(fmt::format("INTERFACE\\GCGENERAL\\SKTree_bg{}.dds", background_family(A)));
    const auto map = picture(fmt::format("INTERFACE\\GCGENERAL\\SLVMAP_{:05}.DDS", A));
    const skill::DfmSkillState& state = *p.skills;
    layer.with_children([&](engine::ChildSpawner& s) {
        if (background)
            s.spawn(DfmSkillTreeBackground{}, engine::ImageNode(*background),
                    absolute_px(0, 0, width, height), engine::ZIndex{0}, engine::Pickable::ignore());
        if (map)
            s.spawn(DfmSkillTreeMap{}, engine::ImageNode(*map), absolute_px(0, 0, width, height),
                    engine::ZIndex{1}, engine::Pickable::ignore());
        if (data.layout_for_class(A).empty()) {
            widget::DfmCaption words;
            words.text = std::string(NO_SKILL_TREE);
            words.color = pack_caption_color(237, 242, 248, 255);
            words.alignment = 1;
            words.variant = 3;  // a label's: it breaks into lines
            s.spawn(std::move(words), absolute_px(8, 16, width - 16, 40), engine::ZIndex{2}, engine::Pickable::ignore());
        }
        auto holder = s.spawn(DfmSkillTreeNodes{}, absolute_px(0, 0, width, height), engine::ZIndex{2},
                              engine::Pickable::ignore());
        holder.with_children([&](engine::ChildSpawner& h) {
            for (const auto& entry : data.layout_for_class(A)) {
                const std::uint32_t s_id = entry.skill_id;
                // Entries with id 0 name no skill and get no node.
                if (s_id == 0) continue;
                const auto learned = state.learned_levels.find(s_id);
                const std::uint32_t level = learned == state.learned_levels.end() ? 0 : learned->second;
                const bool learnable = skill::is_skill_learnable(state, s_id, data);
                widget::DfmControl control{"GUIButton", fmt::format("SkillNode{}", s_id), std::nullopt, s_id, true,
                                           true};
                widget::DfmButton button;
                // The selection is applied at spawn as well, because the tick's pass over the
                // buttons is skipped on the frame that rebuilds.
                button.down = state.selected_skill == s_id;
                auto node = h.spawn(widget::DfmSkillNode{s_id}, std::move(control), widget::DfmControlOwner{form_root},
                                    button, engine::Interaction::None,
                                    absolute_px(static_cast<float>(entry.x) * sx,
                                                           static_cast<float>(entry.y) * sy, BUTTON_SIZE, BUTTON_SIZE),
                                    engine::ZIndex{3});
                // Whether the skill has been learned selects the icon, so a first raise needs a
                // rebuild; the levels in the signature cause it.
                const auto icon = catalog ? atlas.load_skill_icon(s_id, level > 0, *catalog, images, 40) : std::nullopt;
                node.with_children([&](engine::ChildSpawner& b) {
                    if (icon) {
                        b.spawn(engine::ImageNode(*icon), absolute_px(0, 0, BUTTON_SIZE, BUTTON_SIZE),
                                engine::Pickable::ignore());
                    } else {
                        widget::DfmCaption caption;
                        caption.text = std::to_string(s_id);
                        caption.font_size = 10.0f;
                        caption.color = pack_caption_color(240, 240, 240, 255);
                        b.spawn(std::move(caption),
                                engine::Node{.position_type = engine::PositionType::Absolute,
                                             .width = engine::percent(100),
                                             .height = engine::percent(100)},
                                engine::Pickable::ignore());
                    }
                    // Only unlearned skills pulse. One already at level 1 gets no overlay even if
                    // it can be raised further.
                    if (level == 0 && learnable)
                        b.spawn(DfmLearnableOverlay{}, absolute_px(0, 0, BUTTON_SIZE, BUTTON_SIZE),
                                engine::BackgroundColor{LEARNABLE}, engine::ZIndex{10}, engine::Pickable::ignore());
                });
            }
        });
    });
}

}  // namespace

// Summarises the state that decides how the nodes look, so one comparison can tell whether to
// rebuild. The selected skill is left out on purpose of the rebuild: a click changes it often and
// the tick updates the buttons in place.
std::uint64_t skill_tree_signature(const skill::DfmSkillState& state) {
    // FNV-1a over the level, the class and every (skill, level) pair in id order.
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&](std::uint64_t v) {
        // All eight bytes are fed in, lowest first, so zero bytes also advance the hash.
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    mix(static_cast<std::uint32_t>(state.character_level));
    mix(static_cast<std::uint32_t>(state.character_class));
    // The id fills the upper half and the level the lower, so the two cannot run together: skill 5
    // at level 2 mixes 0x0000000500000002.
    for (const auto& [id, level] : state.learned_levels) mix(std::uint64_t{id} << 32 | level);
    return h;
}

// Reduces a class id of up to three digits to its first digit: 2 gives 2, 11 gives 1 and 230 gives
// 2.
std::uint32_t background_family(std::uint32_t class_id) {
    if (class_id > 99) return class_id / 100;
    if (class_id > 9) return class_id / 10;
    return class_id;
}

// Swaps in class 11's tree when the character's own class is the one viewed and has no layout.
// With own class 0, counted as 1, and no layout for class 1, viewing 1 shows 11. Viewing another
// class is left alone, and if 11 has no layout either, the viewed class stays and build_tree shows
// the notice instead.
std::int32_t shown_tree_class(std::int32_t viewed, std::int32_t own,
                              const yeln_dfm_client::skill_data::DfmSkillDataBundle& data) {
    const auto laid_out = [&](std::int32_t cls) {
        // The sign is tested before the cast, which would otherwise turn a negative class into a
        // huge id.
        return cls >= 0 && !data.layout_for_class(static_cast<std::uint32_t>(cls)).empty();
    };
    const std::int32_t own_class = own == 0 ? 1 : own;
    return viewed == own_class && !laid_out(viewed) && laid_out(11) ? 11 : viewed;
}

// Swings between 0.05 and 0.45 around 0.25, one full pulse taking about 1.57 seconds.
float learnable_alpha(float seconds) {
    return std::clamp(std::sin(4.0f * seconds) * 0.2f + 0.25f, 0.05f, 0.5f);
}

void tick_skill_tree_ui(engine::Commands commands, SkillTreeParams p, SkillTreeQueries q) {
    if (!p.data) return;
    {
        skill::DfmSkillState next = *p.skills;
        // The profile decides the class. A change that arrives through it switches the view to the
        // new class and clears the selection. A class advance from a right click writes state and
        // profile alike, so it does not pass through here and the selection survives.
        if (next.character_class != p.profile->class_id) {
            next.character_class = p.profile->class_id;
            next.active_class = p.profile->class_id;
            next.selected_skill.reset();
        }
        next.character_level = p.profile->level;
        p.skills.set_if_neq(std::move(next));
    }
    // Taken after the copy from the profile, so a new level or class rebuilds the tree on the same
    // frame.
    const std::uint64_t signature = skill_tree_signature(*p.skills);
    for (auto [root, form] : q.roots) {
        if (form.form_name != "FORMSK2.DFM") continue;
        const std::int32_t A = p.skills->active_class == 0 ? 1 : p.skills->active_class;
        // Written only when it differs, so the state is not marked changed each frame. Once it
        // holds 11 for a character of class 1, later ticks leave it there.
        if (const auto shown = shown_tree_class(A, p.skills->character_class, *p.data); shown != A)
            p.skills.write().active_class = shown;
        // Points are counted for the lineage of the class being viewed, so both numbers can change
        // when another tree is opened.
        const std::uint32_t spent =
            skill::lineage_points(*p.skills, static_cast<std::uint32_t>(std::max(p.skills->active_class, 0)), *p.data);
        // The signed 64-bit subtraction lets the result go below zero before it is clamped: level
        // 10 with 12 points spent shows 0, not a wrapped number.
        const std::int64_t available = std::max<std::int64_t>(std::int64_t{p.skills->character_level} - spent, 0);
        struct Label {
            const char* name;
            float left, top, width, height;
            std::optional<std::string> text;
        };
        // Entries without text are only moved and sized here; the numbers are also written.
        const Label labels[] = {{"label2", 115, 36, 31, 16, std::to_string(available)},
                                {"label3", 115, 60, 31, 16, std::to_string(spent)},
                                {"label1", 14, 36, 100, 16, std::nullopt},
                                {"label4", 14, 60, 100, 16, std::nullopt}};
        for (const auto& l : labels) {
            const auto control = find_control_by_name(root, l.name, q);
            if (!control) continue;
            skill_nodes::set_absolute_px(q.nodes, *control, l.left, l.top, l.width, l.height, true);
            if (l.text) upsert_caption(commands, q, *control, *l.text);
        }
        // The number serves twice: as the tag that finds the control and as the index of its text
        // in the "uisk" section.
        const std::tuple<std::uint32_t, const char*> texts[] = {
            {100, "Available points:"}, {101, "Total points:"}, {103, "Right click for point distribution"}};
        for (const auto& [tag, fallback] : texts)
            if (const auto control = find_control_by_component_and_tag(root, 3, tag, q))
                upsert_caption(commands, q, *control, localized(p, "uisk", tag, fallback));

        const auto panel = find_control_by_name(root, "PanelSKTree", q);
        if (!panel) continue;
        float width = TREE_WIDTH, height = TREE_HEIGHT;
        if (auto node = q.nodes.get(*panel)) {
            if ((*node)->overflow != engine::Overflow::visible()) node->write().overflow = engine::Overflow::visible();
            const auto computed = q.computed.get(*panel);
            const glm::vec2 logical = computed ? (*computed)->logical_size() : glm::vec2(0.0f);
            // A panel that has not been laid out yet has no usable computed size, so its declared
            // size stands in until it has one.
            if (logical.x > 1.0f && logical.y > 1.0f) {
                width = logical.x;
                height = logical.y;
            } else {
                width = layout_extent((*node)->width, TREE_WIDTH);
                height = layout_extent((*node)->height, TREE_HEIGHT);
                // If either side is unusable both are reset, so the tree keeps its proportions.
                if (!(width > 1.0f) || !(height > 1.0f)) width = TREE_WIDTH, height = TREE_HEIGHT;
            }
        }
        // Sizes are compared as whole pixels, so a drift from 214.6 to 215.2 keeps the same key
        // and costs no rebuild.
        const DfmSkillTreeOverlay key{signature, p.skills->active_class == 0 ? 1 : p.skills->active_class,
                                      pixels(width), pixels(height)};
        bool current = false;
        std::vector<engine::Entity> old_layers;
        if (const auto kids = q.children.get(*panel)) {
            bool first_overlay = true;
            for (const engine::Entity child : (*kids)->entities()) {
                // Only the first child with a key is compared, but all layers are collected, so a
                // rebuild leaves none of them behind.
                if (const auto overlay = q.overlays.get(child); overlay && first_overlay) {
                    current = **overlay == key;
                    first_overlay = false;
                }
                if (q.layers.contains(child)) old_layers.push_back(child);
            }
        }
        // Selection is not part of the key, so with an unchanged tree this is where a newly
        // selected button goes down and the previous one comes up.
        if (current) {
            for (auto [button, control] : q.buttons) {
                if (!control.tag) continue;
                const bool down = p.skills->selected_skill == control.tag;
                if (button->down != down) button.write().down = down;
            }
            continue;
        }
        for (const engine::Entity layer : old_layers) commands.entity(layer).despawn_descendants().despawn();
        build_tree(commands, p, *panel, key, root);
    }
}

// One colour is computed per frame from the shared clock, so all overlays pulse together.
void animate_learnable_skills(engine::Res<engine::Time<>> time,
                              engine::Query<engine::Mut<engine::BackgroundColor>, engine::With<DfmLearnableOverlay>> overlays) {
    engine::gpu::Color colour = LEARNABLE;
    colour.a = learnable_alpha(time->elapsed_secs());
    for (auto background : overlays) background.set_if_neq(engine::BackgroundColor{colour});
}

void add_systems(engine::App& app) {
    // The chain fixes the order: the tree is brought up to date first, then the overlays are
    // coloured.
    app.add_systems(engine::Update, engine::chain(tick_skill_tree_ui, animate_learnable_skills));
}

}  // namespace yeln_client::dfm_skill_tree_ui
