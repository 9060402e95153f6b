#pragma once
// The radar's clock in Central European time (with daylight saving) and the
// emblem of the player's realm, plus the radar form's clipping details.

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/ui/image.hpp"
#include "maps_pvp/radar_map.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"

namespace yeln_client::dfm_gameplay_map_ui {

struct GameplayClockLabel {
    std::uint8_t slot = 0;  // 0 or 1: the same text, slot 1 one pixel to the right
    bool operator==(const GameplayClockLabel&) const = default;
};
struct GameplayRealmIcon {
    std::uint8_t realm = 0;  // 0 … 6
    bool operator==(const GameplayRealmIcon&) const = default;
};

// Daylight saving from the last Sunday of March to the last Sunday of
// October, each at 01:00 UTC: +2 hours, else +1.
bool central_european_summer_time(std::chrono::sys_seconds utc);
// "HH:MM" of the local time.
std::string radar_clock_text(std::chrono::sys_seconds utc);
// The caption both clock slots carry.
yeln_dfm_client::widget::DfmCaption radar_clock_caption(std::string text);

std::uint8_t clamp_realm(std::int32_t realm_index);
// The 32 × 40 emblem of a realm in GCMAPNAMEBASE1.DDS.
engine::ImageRect realm_emblem_rect(std::uint8_t realm);

// The time the clock shows; the program reads the system clock, tests set it.
struct RadarClockSource {
    std::chrono::sys_seconds (*now)() = [] {
        return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    };
};

struct RadarClockParams {
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::Res<yeln_dfm_client::controller::player_profile::DfmPlayerProfile> profile;
    engine::ResOpt<RadarClockSource> clock;
    engine::ResMut<ImageStore> images;
    engine::ResMut<DfmGameplayMapTextureCache> cache;
    FormRoots roots;
    ControlQuery controls;
    ChildLists children;
    engine::Query<engine::Entity, engine::With<GameplayRealmIcon>> realm_icons;
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmCaption>, engine::Opt<const GameplayClockLabel&>> captions;
    engine::Query<engine::Mut<engine::ImageNode>, engine::Mut<GameplayRealmIcon>, engine::Without<GameplayClockLabel>>
        realm_images;
    NodesMut nodes;
};

void tick_gameplay_radar_clock_and_realm(engine::Commands commands, RadarClockParams p);

}  // namespace yeln_client::dfm_gameplay_map_ui
