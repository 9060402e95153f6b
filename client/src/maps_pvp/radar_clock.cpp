/*
 * Shows the time and the player's realm on the radar form. Each run works out the caption, the
 * realm and the emblem atlas once, then applies them to the roots named FORMRADAR. What it spawned
 * earlier is found again among a control's children by the GameplayClockLabel and
 * GameplayRealmIcon components, so later runs update those entities instead of adding more. The
 * time functions take UTC as an argument and read no clock themselves.
 */
#include "maps_pvp/radar_clock.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace yeln_client::dfm_gameplay_map_ui {

namespace widget = yeln_dfm_client::widget;
using namespace std::chrono;

namespace {

// Indexed by realm, gives the emblem's column in the atlas. Each column from 0 to 6 occurs once,
// so no two realms share a picture.
constexpr std::array<std::uint8_t, 7> REALM_COLUMNS{1, 5, 0, 4, 3, 2, 6};

// In a 31-day month that begins on a Sunday, the Sundays fall on 1, 8, 15, 22 and 29, so the
// result is the 29th at 01:00.
sys_seconds last_sunday_one_am(year y, month m) {
    return sys_seconds{sys_days{year_month_weekday_last{y, m, weekday_last{Sunday}}}} + hours{1};
}

// Compares before it writes, since write() marks the node as changed even when the value stays the
// same.
void set_overflow(const NodesMut& nodes, engine::Entity e, engine::Overflow overflow) {
    if (auto node = nodes.get(e); node && (*node)->overflow != overflow) node->write().overflow = overflow;
}

// The text has no seconds, so for most of a minute the comparison finds nothing to write.
void write_clock(engine::Mut<widget::DfmCaption>& caption, const widget::DfmCaption& clock) {
    caption.set_if_neq(clock);
}

engine::Node clock_slot_node(std::uint8_t slot) {
    return engine::Node{.position_type = engine::PositionType::Absolute,
                        .left = engine::px(slot == 0 ? 0.0f : 1.0f),
                        .top = engine::px(0),
                        .width = engine::percent(100),
                        .height = engine::percent(100)};
}

// Sees to it that both slots of the clock are shown. Captions already there, on the panel itself
// or on its children, are adopted first, and what is still missing is spawned. If the panel has an
// unlabelled caption and one unlabelled child caption, the panel takes slot 0, the child slot 1,
// and nothing is spawned.
void update_clock(engine::Commands& commands, engine::Entity panel, const widget::DfmCaption& clock,
                  RadarClockParams& p) {
    // taken[s] is set once a caption shows slot s; the last loop fills only the slots left false.
    std::array<bool, 2> taken{false, false};
    if (auto own = p.captions.get(panel)) {
        auto& [caption, label] = *own;
        write_clock(caption, clock);
        if (label == nullptr) commands.entity(panel).insert(GameplayClockLabel{0});
        const std::uint8_t slot = label ? label->slot : 0;
        if (slot <= 1) taken[slot] = true;
    }
    if (const auto kids = p.children.get(panel)) {
        for (const engine::Entity child : **kids) {
            auto held = p.captions.get(child);
            if (!held) continue;
            auto& [caption, label] = *held;
            std::uint8_t slot = 0;
            if (label != nullptr) {
                // A label with a slot above 1 has no place in the pair, so its entity is removed
                // before it can claim anything.
                if (label->slot > 1) {
                    commands.entity(child).despawn();
                    continue;
                }
                slot = label->slot;
            } else if (!taken[0]) {
                slot = 0;
            } else if (!taken[1]) {
                slot = 1;
            } else {
                // Both slots are held by now, so a further unlabelled caption is surplus.
                commands.entity(child).despawn();
                continue;
            }
            write_clock(caption, clock);
            if (label == nullptr) commands.entity(child).insert(GameplayClockLabel{slot});
            taken[slot] = true;
        }
    }
    // An empty panel gets both slots here on the first run; later runs find them among the
    // children and spawn nothing.
    for (std::uint8_t slot = 0; slot < 2; ++slot) {
        if (taken[slot]) continue;
        const auto e = commands
                           .spawn(clock_slot_node(slot), GameplayClockLabel{slot}, clock,
                                  engine::ZIndex{slot == 0 ? 21 : 22})
                           .id();
        commands.entity(panel).add_child(e);
    }
}

// Keeps a single emblem on the button: the first child marked as a realm icon is updated, and one
// is spawned only if there is none.
void update_realm_icon(engine::Commands& commands, engine::Entity button, std::uint8_t realm, const ImageHandle& atlas,
                       RadarClockParams& p) {
    // The emblem starts 8 px above the button, so clipping would cut off its top.
    set_overflow(p.nodes, button, engine::Overflow::visible());
    if (const auto kids = p.children.get(button)) {
        for (const engine::Entity child : **kids) {
            if (!p.realm_icons.contains(child)) continue;
            if (auto found = p.realm_images.get(child)) {
                auto& [image, icon] = *found;
                // The realm kept in the component tells whether the picture is out of date; an
                // unchanged realm costs no write.
                if (icon->realm != realm) {
                    auto& img = image.write();
                    img.image = atlas;
                    img.rect = realm_emblem_rect(realm);
                    icon.write().realm = realm;
                }
            }
            // Finding a marked child is enough to stop, even if its image could not be reached;
            // going on would spawn a second emblem.
            return;
        }
    }
    engine::ImageNode image(atlas);
    image.rect = realm_emblem_rect(realm);
    const auto e = commands
                       .spawn(engine::Node{.position_type = engine::PositionType::Absolute,
                                           .left = engine::px(2),
                                           .top = engine::px(-8),
                                           .width = engine::px(34),
                                           .height = engine::px(40)},
                              std::move(image), GameplayRealmIcon{realm}, engine::ZIndex{21})
                       .id();
    commands.entity(button).add_child(e);
}

}  // namespace

// The start is included and the end is not: 01:00 UTC on the March Sunday is already summer time,
// 01:00 UTC on the October Sunday no longer.
bool central_european_summer_time(sys_seconds utc) {
    const year y = year_month_day{floor<days>(utc)}.year();
    return utc >= last_sunday_one_am(y, March) && utc < last_sunday_one_am(y, October);
}

// Shifts the time first and then takes off whole days, so the hours stay within 0 to 23. In summer
// 22:45 UTC becomes 00:45 of the next day, shown as "00:45".
std::string radar_clock_text(sys_seconds utc) {
    const sys_seconds local = utc + hours{central_european_summer_time(utc) ? 2 : 1};
    const hh_mm_ss<seconds> time{local - floor<days>(local)};
    return fmt::format("{:02}:{:02}", time.hours().count(), time.minutes().count());
}

// update_clock compares and writes the caption as a whole, so a font or colour altered elsewhere
// is put back on the next run.
widget::DfmCaption radar_clock_caption(std::string text) {
    return widget::DfmCaption{.text = std::move(text),
                              .font_size = 14.0f,
                              .font = 4,
                              .color = widget::pack_caption_color(0, 255, 255, 255),
                              .no_outline = false,
                              .alignment = 1,
                              .variant = 0};
}

// An index of -1 becomes 0 and 9 becomes 6, which keeps the column lookup inside its table.
std::uint8_t clamp_realm(std::int32_t realm_index) { return static_cast<std::uint8_t>(std::clamp(realm_index, 0, 6)); }

// Realm 1 is in column 5, so its rectangle runs from x 160 to 192 and from y 24 to 64.
engine::ImageRect realm_emblem_rect(std::uint8_t realm) {
    const float x = static_cast<float>(REALM_COLUMNS[std::min<std::uint8_t>(realm, 6)]) * 32.0f;
    return {{x, 24.0f}, {x + 32.0f, 64.0f}};
}

void tick_gameplay_radar_clock_and_realm(engine::Commands commands, RadarClockParams p) {
    // Without a RadarClockSource resource a default one supplies the system time.
    const sys_seconds now = p.clock ? p.clock->now() : RadarClockSource{}.now();
    const widget::DfmCaption clock = radar_clock_caption(radar_clock_text(now));
    const std::uint8_t realm = clamp_realm(p.profile->region_index);
    const MapTextureSource source = catalog_texture_source(p.catalog ? p.catalog->archives.get() : nullptr);
    const auto atlas = load_map_name_base(source, p.images.bypass_change_detection(), p.cache.bypass_change_detection());
    for (auto [root, form] : p.roots) {
        if (!equals_ignore_case(form.object_name, "FORMRADAR")) continue;
        set_overflow(p.nodes, root, engine::Overflow::visible());
        if (const auto panel = find_owned_control(root, "PanelRadar", p.controls))
            set_overflow(p.nodes, *panel, engine::Overflow::visible());
        if (const auto name = find_owned_control(root, "PanelMapName", p.controls))
            if (auto node = p.nodes.get(*name); node && (*node)->top != engine::px(5)) node->write().top = engine::px(5);
        if (const auto panel = find_owned_control(root, "PanelClock", p.controls))
            update_clock(commands, *panel, clock, p);
        // Without the atlas the button is left as it is, and no empty emblem is spawned.
        if (const auto button = find_owned_control(root, "BtnRegion", p.controls); button && atlas)
            update_realm_icon(commands, *button, realm, *atlas, p);
    }
}

}  // namespace yeln_client::dfm_gameplay_map_ui
