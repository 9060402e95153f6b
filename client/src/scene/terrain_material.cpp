/*
 * Turns decoded terrain assets into the textures, uniform values and binding layout that the
 * ground shader reads. create_terrain_material is the main path: it builds the images, moves them
 * into the image store, keeps their handles and then fills the settings. An atlas or shadow mask
 * that does not fit its stated size is replaced by a single texel with a logged warning, so the
 * terrain still draws. The light and fog values come from one helper, used both at creation and by
 * sync_scene_presentation for an existing material. info declares the binding slots and bind fills
 * them, so their numbers must stay in step.
 */
#include "scene/terrain_material.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <engine/log/log.hpp>
#include <yeln_dds/dds.hpp>

#include "scene/base_scene_shaders.hpp"
#include "scene/scene_light_colors.hpp"
#include "scene/scene_material_lighting.hpp"

namespace yeln_client::terrain_material {

namespace {

using engine::gpu::AddressMode;
using engine::gpu::FilterMode;
using engine::gpu::SamplerDescriptor;
using engine::gpu::TextureFormat;

constexpr std::string_view LOG = "yeln_client::terrain_material";

SamplerDescriptor nearest_sampler() {
    return SamplerDescriptor{.label = "terrain_nearest"};  // nearest and clamp-to-edge everywhere
}

// The texels must hold exactly width × height × 4 bytes; callers cut or pad them first. The
// sampler replaces whatever the new image came with.
engine::Image rgba8_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> texels, bool srgb,
                          SamplerDescriptor sampler) {
    engine::Image image = engine::Image::from_rgba8(width, height, std::move(texels), srgb);
    image.sampler = std::move(sampler);
    return image;
}

engine::Image float_image(const FloatTexels& t) {
    return scene_point_light_grid::rgba32_float_texture(t.width, t.height, t.texels);
}

// A zero vector gives an infinite inverse length, an infinite one gives 0 and a NaN fails the
// comparison, so each of them returns zero instead of spreading NaN into the uniform. The test is
// written as a negated "greater than" because a plain "<= 0" would let NaN through.
glm::vec3 normalized_or_zero(glm::vec3 v) {
    const float inv = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(inv > 0.0f) || !std::isfinite(inv)) return glm::vec3(0.0f);
    return v * inv;
}


// Computed in 64 bits: 32768 × 32768 × 4 is 2^32, which would wrap to 0 in 32 bits and let an
// empty buffer pass the size checks.
std::uint64_t rgba_bytes(std::uint64_t width, std::uint64_t height) { return width * height * 4; }

}  // namespace

// Stores all levels back to back in one buffer, largest first, down to 1x1. The input must be
// exactly width × height × 4 bytes, because level 1 is appended at the end of it. A 5x2 image has
// floor(log2 5) + 1 = 3 levels: 5x2, 2x1 and 1x1.
MipChain atlas_mip_chain(std::span<const std::uint8_t> level0, std::uint32_t width, std::uint32_t height) {
    MipChain out;
    out.data.assign(level0.begin(), level0.end());
    const std::uint32_t m = std::max<std::uint32_t>(std::max(width, height), 1);
    out.levels = static_cast<std::uint32_t>(std::floor(std::log2(static_cast<double>(m)))) + 1;
    std::size_t at = 0;
    std::uint32_t w = width, h = height;
    for (std::uint32_t level = 1; level < out.levels; ++level) {
        const std::uint32_t nw = std::max<std::uint32_t>(1, w / 2), nh = std::max<std::uint32_t>(1, h / 2);
        // Levels are addressed by offset, not by pointer, since the resize may move the buffer
        // while the previous level is still being read.
        const std::size_t next = out.data.size();
        out.data.resize(next + rgba_bytes(nw, nh));
        const auto src = [&](std::uint32_t x, std::uint32_t y, int c) {
            return static_cast<std::uint32_t>(out.data[at + (std::size_t{y} * w + x) * 4 + c]);
        };
        for (std::uint32_t y = 0; y < nh; ++y)
            for (std::uint32_t x = 0; x < nw; ++x) {
                // Clamping matters once a side has shrunk to 1: there 2x + 1 would lie outside, so
                // the same texel is counted twice. With an odd width above 1 the last column is
                // not read: width 5 uses columns 0 to 3.
                const std::uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                const std::uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                for (int c = 0; c < 4; ++c)
                    out.data[next + (std::size_t{y} * nw + x) * 4 + c] =
                        static_cast<std::uint8_t>((src(x0, y0, c) + src(x1, y0, c) + src(x0, y1, c) + src(x1, y1, c)) >> 2);
            }
        // The level just written becomes the source of the next one.
        at = next;
        w = nw;
        h = nh;
    }
    return out;
}

// Packs one grid layer into a texel per cell: slot in red, variant or piece in green, and in alpha
// 255 for a base cell or the coverage for a decal cell. Cells without an entry stay all zero. The
// warned flag is only ever set, not cleared, so a caller can pass the same one for several layers.
std::vector<std::uint8_t> grid_data_texels(const yeln_sce::terrain_layer::PreparedSceTerrainLayerGrid& grid, bool decal,
                                           std::size_t layer, bool& warned) {
    const std::size_t n = grid.cells_per_side;
    const std::size_t cells = n * n;
    std::vector<std::uint8_t> texels(cells * 4, 0);
    // Entries beyond the grid are dropped and flagged, which keeps the writes inside the texel
    // buffer.
    const auto fill = [&](std::size_t count, auto&& texel) {
        if (count > cells) warned = true;
        for (std::size_t i = 0; i < std::min(count, cells); ++i) texel(i, &texels[i * 4]);
    };
    if (!decal) {
        const auto& slots = grid.base_slots;
        const auto& variants = grid.cell_values;
        if (slots.size() != variants.size()) warned = true;
        // Only the common length of both lists is used, so a cell is never filled from just one of
        // them.
        fill(std::min(slots.size(), variants.size()), [&](std::size_t i, std::uint8_t* t) {
            t[0] = slots[i];
            t[1] = variants[i];
            t[3] = 255;
        });
        return texels;
    }
    // A grid may have fewer decal layers than the material has textures; the extra textures are
    // left empty, and this does not count as a mismatch.
    if (layer >= grid.decal_layers.size()) return texels;
    const auto& d = grid.decal_layers[layer];
    // Piece and presence lists shorter than the slot list cut it short.
    const std::size_t usable = std::min({d.slots.size(), d.pieces.size(), d.coverage.size()});
    if (usable < d.slots.size()) warned = true;
    fill(usable, [&](std::size_t i, std::uint8_t* t) {
        t[0] = d.slots[i];
        t[1] = d.pieces[i];
        t[3] = d.coverage[i];
    });
    return texels;
}

// One texel per atlas slot, holding its column and row in a byte each. At least one texel is
// returned, matching the minimum width the caller gives the image. Slots without a layout entry
// keep alpha 0.
std::vector<std::uint8_t> slot_layout_texels(const yeln_sce::terrain_atlas::TerrainAtlasLayout& layout) {
    const std::size_t count = std::max<std::size_t>(layout.slot_count, 1);
    std::vector<std::uint8_t> texels(count * 4, 0);
    for (std::size_t s = 0; s < std::min(layout.slots.size(), count); ++s) {
        texels[s * 4 + 0] = static_cast<std::uint8_t>(layout.slots[s].column & 0xFF);
        texels[s * 4 + 1] = static_cast<std::uint8_t>(layout.slots[s].row & 0xFF);
        texels[s * 4 + 3] = 255;
    }
    return texels;
}

// One texel per variant in table order, so a variant number is also its x position in the image,
// which is VARIANT_COUNT wide.
std::vector<std::uint8_t> variant_map_texels() {
    std::vector<std::uint8_t> texels;
    texels.reserve(VARIANT_COUNT * 4);
    for (const auto& [column, row] : VARIANT_TILES) texels.insert(texels.end(), {column, row, 0, 255});
    return texels;
}

// Picks two neighbouring UV pairs out of each entry, since one four-channel texel holds only two;
// calls with 0 and 2 together cover all four pairs. There are four entries per cell and the image
// has one row per row of cells. A heightmap 3 wide has 2 cells a side, so 16 entries make an 8x2
// image, and entry 9 lands at x = 1, y = 1.
FloatTexels cooked_dis_uv_texels(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain, std::size_t first_pair) {
    FloatTexels out;
    const auto& uvs = terrain.heightmap.dis_cooked_atlas_uvs;
    const std::size_t side = terrain.heightmap.width;
    // A first pair above 2 would read past the fourth pair. This and a list of the wrong size
    // return the default FloatTexels.
    if (!uvs || side < 2 || first_pair > 2) return out;
    const std::size_t c = side - 1;
    if (uvs->size() != 4 * c * c) return out;
    out.width = static_cast<std::uint32_t>(4 * c);
    out.height = static_cast<std::uint32_t>(c);
    out.texels.resize(uvs->size());
    for (std::size_t i = 0; i < uvs->size(); ++i) {
        const auto& corner = (*uvs)[i];
        out.texels[i] = {corner[first_pair * 2], corner[first_pair * 2 + 1], corner[first_pair * 2 + 2],
                         corner[first_pair * 2 + 3]};
    }
    return out;
}

// Without a light asset, fixed ambient and sun colours and the default sun direction apply.
// Without fog, the fog fields keep their initial values; with fog, the first parameter is set to
// 1, followed by start and end.
TerrainLightingFields terrain_lighting_fields(
    const std::optional<yeln_sce::scene_global_light::SceneGlobalLightAsset>& light,
    const std::optional<scene_lighting::FogSettings>& fog) {
    TerrainLightingFields f;
    glm::vec3 direction = scene_lighting::TERRAIN_DEFAULT_SUN_DIRECTION;
    if (!light) {
        f.ambient_light_color = {97.0f / 255.0f, 114.0f / 255.0f, 130.0f / 255.0f, 1.0f};
        f.directional_light_color = {243.0f / 255.0f, 217.0f / 255.0f, 161.0f / 255.0f, 1.0f};
    } else {
        const auto colors = scene_light_colors::global_light_colors(*light);
        f.ambient_light_color = {colors.ambient, 1.0f};
        f.directional_light_color = {colors.sun, 1.0f};
        direction = {light->sun_direction[0], light->sun_direction[1], light->sun_direction[2]};
    }
    // Asset directions need not have unit length, so both sources are normalized here.
    f.directional_light_direction = {normalized_or_zero(direction), 0.0f};
    if (fog) {
        f.fog_color = {fog->color, 1.0f};
        f.fog_params = {1.0f, fog->start, fog->end, 0.0f};
    }
    return f;
}

// Builds the images on the CPU only; nothing is added to the asset store here.
TerrainMaterialImages build_terrain_material_images(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain) {
    TerrainMaterialImages out;
    const auto& atlas = terrain.atlas_image;
    std::vector<std::uint8_t> pixels = atlas.rgba;
    std::uint32_t aw = atlas.width, ah = atlas.height;
    // The size is checked before the resize below, which would otherwise pad a short atlas and
    // hide the problem. The fallback is one transparent black texel.
    if (aw == 0 || ah == 0 || pixels.size() < rgba_bytes(aw, ah)) {
        engine::log::warn(LOG, "terrain atlas of {}x{} holds {} bytes; drawing without it", aw, ah, pixels.size());
        pixels.assign(4, 0);
        aw = ah = 1;
    }
    // Cuts surplus bytes so that the buffer is exactly level 0, as atlas_mip_chain requires.
    pixels.resize(rgba_bytes(aw, ah));
    // Runs before the mip chain, so the smaller levels are averaged from the cleaned-up pixels.
    yeln_dds::sanitize_terrain_atlas_pixels(pixels);
    MipChain chain = atlas_mip_chain(pixels, aw, ah);
    out.atlas.width = aw;
    out.atlas.height = ah;
    out.atlas.format = TextureFormat::Rgba8UnormSrgb;
    out.atlas.mip_level_count = chain.levels;
    out.atlas.data = std::move(chain.data);
    out.atlas.sampler = SamplerDescriptor{.label = "terrain_atlas",
                                          .mag_filter = FilterMode::Linear,
                                          .min_filter = FilterMode::Linear,
                                          .mipmap_filter = FilterMode::Linear,
                                          .anisotropy_clamp = 16};

    const auto n = static_cast<std::uint32_t>(std::max<std::size_t>(terrain.layer_grid.cells_per_side, 1));
    bool warned = false;
    // These texels hold numbers, not colours: sRGB decoding would change them, and filtering would
    // blend slots 2 and 4 into an unrelated 3. Hence the linear format and the nearest sampler. An
    // empty grid becomes one zero texel.
    const auto grid_image = [&](bool decal, std::size_t layer) {
        auto texels = grid_data_texels(terrain.layer_grid, decal, layer, warned);
        if (texels.empty()) texels.assign(4, 0);
        return rgba8_image(terrain.layer_grid.cells_per_side == 0 ? 1 : n, terrain.layer_grid.cells_per_side == 0 ? 1 : n,
                           std::move(texels), false, nearest_sampler());
    };
    out.base_cell = grid_image(false, 0);
    for (std::size_t k = 0; k < 3; ++k) out.decal_layers[k] = grid_image(true, k);
    // Checked after all grid images are built, so a bad grid logs one line, not one per layer.
    if (warned)
        engine::log::warn(LOG, "terrain layer lists do not fit the {}x{} grid; the cells they miss stay empty", n, n);

    const auto slots = static_cast<std::uint32_t>(std::max<std::size_t>(terrain.atlas_layout.slot_count, 1));
    out.slot_layout = rgba8_image(slots, 1, slot_layout_texels(terrain.atlas_layout), false, nearest_sampler());
    out.variant_map = rgba8_image(VARIANT_COUNT, 1, variant_map_texels(), false, nearest_sampler());

    SamplerDescriptor shadow_sampler{.label = "terrain_shadow", .mag_filter = FilterMode::Linear,
                                     .min_filter = FilterMode::Linear, .mipmap_filter = FilterMode::Linear};
    // A missing mask is normal and stays silent; one with a bad size is logged. Both give a single
    // white texel, which leaves the ground unshadowed. Surplus bytes of a good mask are left out
    // of the copy.
    const auto& mask = terrain.shadow_mask;
    if (mask && mask->width > 0 && mask->height > 0 && mask->rgba.size() >= rgba_bytes(mask->width, mask->height)) {
        std::vector<std::uint8_t> texels(mask->rgba.begin(),
                                         mask->rgba.begin() + static_cast<std::ptrdiff_t>(rgba_bytes(mask->width, mask->height)));
        out.shadow_mask = rgba8_image(mask->width, mask->height, std::move(texels), false, shadow_sampler);
    } else {
        if (mask) engine::log::warn(LOG, "terrain shadow mask of {}x{} holds {} bytes; drawing unshadowed", mask->width,
                                    mask->height, mask->rgba.size());
        out.shadow_mask = rgba8_image(1, 1, {255, 255, 255, 255}, false, shadow_sampler);
    }
    out.cooked_dis_uv01 = float_image(cooked_dis_uv_texels(terrain, 0));
    out.cooked_dis_uv23 = float_image(cooked_dis_uv_texels(terrain, 2));
    return out;
}

// Fills the whole uniform. The grid size is passed in because it is known only once the point
// light textures have been made.
TerrainSettingsUniform terrain_settings(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain,
                                        std::uint32_t point_light_grid_size) {
    TerrainSettingsUniform s;
    s.scene_world_min = terrain.world_config.world_min;
    s.scene_world_size = terrain.world_config.world_size;
    s.terrain_grid_size = static_cast<float>(terrain.layer_grid.cells_per_side);
    // Integer division: an atlas two and a half tiles wide counts as 2, so a partial tile at the
    // edge is ignored.
    s.atlas_tiles_wide = static_cast<float>(terrain.atlas_image.width / ATLAS_TILE_PIXELS);
    s.atlas_tiles_high = static_cast<float>(terrain.atlas_image.height / ATLAS_TILE_PIXELS);
    s.slot_count = static_cast<float>(terrain.atlas_layout.slot_count);
    s.cooked_dis_uv_enabled = terrain.heightmap.dis_cooked_atlas_uvs ? 1.0f : 0.0f;
    s.scene_point_light_grid = {static_cast<float>(point_light_grid_size),
                                static_cast<float>(scene_point_light_grid::SLOTS_PER_CELL), 0.0f, 0.0f};
    const auto f = terrain_lighting_fields(terrain.global_light, scene_lighting::scene_fog_settings(terrain));
    s.ambient_light_color = f.ambient_light_color;
    s.directional_light_color = f.directional_light_color;
    s.directional_light_direction = f.directional_light_direction;
    s.fog_color = f.fog_color;
    s.fog_params = f.fog_params;
    return s;
}

// The point light textures come first because the settings in the last step need their grid size.
// The other images are moved into the store, and the material keeps only the handles.
TerrainMaterial create_terrain_material(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain,
                                        engine::Assets<engine::Image>& images) {
    TerrainMaterial m;
    m.point_light_grid = scene_point_light_grid::scene_point_light_grid_textures(terrain, images);
    TerrainMaterialImages built = build_terrain_material_images(terrain);
    m.atlas = images.add(std::move(built.atlas));
    m.base_cell = images.add(std::move(built.base_cell));
    for (std::size_t k = 0; k < 3; ++k) m.decal_layers[k] = images.add(std::move(built.decal_layers[k]));
    m.slot_layout = images.add(std::move(built.slot_layout));
    m.variant_map = images.add(std::move(built.variant_map));
    m.shadow_mask = images.add(std::move(built.shadow_mask));
    m.cooked_dis_uv01 = images.add(std::move(built.cooked_dis_uv01));
    m.cooked_dis_uv23 = images.add(std::move(built.cooked_dis_uv23));
    m.settings = terrain_settings(terrain, m.point_light_grid.grid_size);
    return m;
}

// Rewrites just the light and fog part of the uniform, leaving textures, grid sizes and atlas
// values as created. A light or fog field added to terrain_settings has to be added here too, or
// it would keep its old value after a sync.
void sync_scene_presentation(TerrainMaterial& material, const yeln_sce::terrain_scene::TerrainSceneAssets& terrain) {
    const auto f = terrain_lighting_fields(terrain.global_light, scene_lighting::scene_fog_settings(terrain));
    material.settings.ambient_light_color = f.ambient_light_color;
    material.settings.directional_light_color = f.directional_light_color;
    material.settings.directional_light_direction = f.directional_light_direction;
    material.settings.fog_color = f.fog_color;
    material.settings.fog_params = f.fog_params;
}

engine::MaterialProperties TerrainMaterial::properties() const {
    engine::MaterialProperties p;
    // The flag is a float because it lives in the uniform; it is set to 0 or 1, so 0.5 separates
    // the two.
    if (settings.cooked_dis_uv_enabled > 0.5f) p.shader_defs.push_back({"TERRAIN_COOKED_DIS_UV", ""});
    scene_material_lighting::add_lighting_defs(p.shader_defs, settings.scene_point_light_grid);
    return p;
}

// Slot 0 is the uniform; every texture sits on an odd slot from 1 to 29.
engine::MaterialInfo TerrainMaterial::info() {
    using engine::MaterialBinding;
    engine::MaterialInfo i;
    i.name = "TerrainMaterial";
    i.fragment_module = "yeln::terrain";
    i.modules = base_scene_shaders::scene_modules("yeln::terrain", "terrain.glsl");
    i.bindings.push_back(MaterialBinding::uniform(0, sizeof(TerrainSettingsUniform)));
    // Eight textures on slots 1 to 15, each with its sampler on the even slot after it.
    for (std::uint32_t b = 1; b <= 15; b += 2) {
        i.bindings.push_back(MaterialBinding::texture(b, true));
        i.bindings.push_back(MaterialBinding::sampler(b + 1));
    }
    // Seven float data textures on slots 17 to 29. They are declared unfilterable and get no
    // sampler, so the even slots between them stay unused.
    for (std::uint32_t b = 17; b <= 29; b += 2)
        i.bindings.push_back(MaterialBinding::texture(b, true, engine::gpu::TextureSampleType::UnfilterableFloat));
    return i;
}

// The slots must match info and the shader. Textures 17 to 29 are all declared alike, so swapping
// two of them would still fit the layout but feed the shader the wrong data.
void TerrainMaterial::bind(engine::MaterialValues& v) const {
    v.uniform(0, settings);
    v.texture(1, atlas);
    v.texture(3, base_cell);
    v.texture(5, decal_layers[0]);
    v.texture(7, decal_layers[1]);
    v.texture(9, decal_layers[2]);
    v.texture(11, slot_layout);
    v.texture(13, variant_map);
    v.texture(15, shadow_mask);
    v.texture(17, point_light_grid.ambient);
    v.texture(19, point_light_grid.attenuation_spot);
    v.texture(21, point_light_grid.color_falloff);
    v.texture(23, point_light_grid.direction_spot);
    v.texture(25, point_light_grid.position_range);
    v.texture(27, cooked_dis_uv01);
    v.texture(29, cooked_dis_uv23);
}

}  // namespace yeln_client::terrain_material
