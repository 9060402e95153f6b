#pragma once
// The portraits inside the HUD faceplates: the square portrait renders cut
// to the faceplate's shape by the legacy mask, one UI layer per faceplate
// control (the hero's, the target's and each party row's).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <engine/app/app.hpp>
#include <engine/assets/assets.hpp>
#include <engine/ecs/world.hpp>
#include <engine/render/image.hpp>
#include <engine/ui/material.hpp>
#include <yeln_archive/catalog.hpp>

#include "characters/portrait_operations.hpp"

namespace yeln_client::faceplate_portrait {

// Colour from `portrait`, alpha from `mask`.
struct FaceplatePortraitMaterial {
    engine::Handle<engine::Image> portrait;
    engine::Handle<engine::Image> mask;
    static engine::UiMaterialInfo info();
    void bind(engine::MaterialValues& values) const;
};

struct FaceplatePortraitAssets {
    std::optional<engine::Handle<engine::Image>> mask;
};

// On a faceplate control while it shows a portrait.
struct FaceplatePortraitLayer {
    engine::Handle<FaceplatePortraitMaterial> material;
    engine::Handle<engine::Image> portrait;
    engine::Handle<engine::Image> mask;
    engine::Entity node;
};

inline constexpr std::array<std::string_view, 3> MASK_PATHS = {
    "INTERFACE\\GCGENERAL\\GCPORTRAITMASK.DDS", "INTERFACE\\GCPORTRAITMASK.DDS", "GCPORTRAITMASK.DDS"};

// The mask from the first path that reads and decodes; none when none does.
std::optional<engine::Image> read_portrait_mask(const yeln_archive::catalog::LpqCatalog& catalog);

struct MaskLoadState {
    portrait_capture::RetryBackoff retry;
};

// Loads the mask while it is missing, with back-off and one warning.
void load_portrait_mask(engine::World& world);

// Adds, updates or removes the portrait layer of every faceplate control.
void tick_faceplate_portrait_layers(engine::World& world);

void plugin(engine::App& app);

}  // namespace yeln_client::faceplate_portrait
