// Terrain fragment stage: finds the cell under the fragment, composes it from
// the atlas (a base tile with up to three decals, or four cooked layers),
// lights it with ambient, one sun and the point-light grid, darkens it by the
// baked shadow mask and applies linear fog. Opaque.
#import engine::view
#define POINT_LIGHT_AMBIENT_BINDING 17
#define POINT_LIGHT_ATTENUATION_BINDING 19
#define POINT_LIGHT_COLOR_BINDING 21
#define POINT_LIGHT_DIRECTION_BINDING 23
#define POINT_LIGHT_POSITION_BINDING 25
#import yeln::scene_point_light
#import yeln::scene_fog

layout(std140, binding = BINDING(1, 0)) uniform TerrainSettings {
    float scene_world_min;
    float scene_world_size;
    float terrain_grid_size;
    float atlas_tiles_wide;
    float atlas_tiles_high;
    float slot_count;
    float slot_tile_columns;
    float slot_tile_rows;
    float tile_pixel_inset;
    float variant_map_count;
    float shadow_strength;
    float cooked_dis_uv_enabled;
    vec4 ambient_light_color;
    vec4 directional_light_color;
    vec4 directional_light_direction;
    vec4 scene_point_light_grid;
    vec4 fog_color;
    vec4 fog_params;
} settings;
layout(binding = BINDING(1, 1)) uniform sampler2D atlas_texture;
layout(binding = BINDING(1, 3)) uniform sampler2D base_cell_texture;
layout(binding = BINDING(1, 5)) uniform sampler2D decal_layer_texture0;
layout(binding = BINDING(1, 7)) uniform sampler2D decal_layer_texture1;
layout(binding = BINDING(1, 9)) uniform sampler2D decal_layer_texture2;
layout(binding = BINDING(1, 11)) uniform sampler2D slot_layout_texture;
layout(binding = BINDING(1, 13)) uniform sampler2D variant_map_texture;
layout(binding = BINDING(1, 15)) uniform sampler2D shadow_mask_texture;
layout(binding = BINDING(1, 27)) uniform sampler2D cooked_dis_uv01_texture;
layout(binding = BINDING(1, 29)) uniform sampler2D cooked_dis_uv23_texture;

#import engine::mesh_varyings
layout(location = 0) out vec4 frag;

float decode_byte(float channel) { return floor(channel * 255.0 + 0.5); }
vec2 lookup_uv(float index, float count) { return vec2((index + 0.5) / count, 0.5); }

vec2 slot_tile_origin(float slot) {
    vec4 s = texture(slot_layout_texture, lookup_uv(slot, settings.slot_count));
    return vec2(decode_byte(s.r) * settings.slot_tile_columns, decode_byte(s.g) * settings.slot_tile_rows);
}
vec2 base_global_tile(float slot, float variant) {
    vec4 v = texture(variant_map_texture, lookup_uv(variant, settings.variant_map_count));
    return slot_tile_origin(slot) + vec2(decode_byte(v.r), decode_byte(v.g));
}
vec2 decal_global_tile(float slot, float piece) {
    return slot_tile_origin(slot) + vec2(mod(piece, 4.0), floor(piece / 4.0));
}
vec4 sample_atlas_tile(vec2 tile, vec2 cell_uv, vec2 gx, vec2 gy) {
    vec2 tile_uv = mix(vec2(settings.tile_pixel_inset), vec2(1.0 - settings.tile_pixel_inset), cell_uv);
    vec2 atlas_uv = (tile + tile_uv) / vec2(settings.atlas_tiles_wide, settings.atlas_tiles_high);
    return textureGrad(atlas_texture, atlas_uv, gx, gy);
}
vec4 alpha_blend(vec4 base, vec4 overlay) { return vec4(mix(base.rgb, overlay.rgb, overlay.a), 1.0); }

vec4 cooked_layer(int k, ivec2 cell, vec2 cell_uv, vec2 grid_dx, vec2 grid_dy) {
    vec2 uv[4];
    for (int corner = 0; corner < 4; ++corner) {
        ivec2 at = ivec2(4 * cell.x + corner, cell.y);
        vec4 t = k < 2 ? texelFetch(cooked_dis_uv01_texture, at, 0) : texelFetch(cooked_dis_uv23_texture, at, 0);
        uv[corner] = (k % 2 == 0) ? t.xy : t.zw;
    }
    vec2 top = mix(uv[0], uv[2], cell_uv.x);
    vec2 bottom = mix(uv[1], uv[3], cell_uv.x);
    vec2 at_uv = mix(top, bottom, cell_uv.y);
    vec2 step_x = mix(uv[2] - uv[0], uv[3] - uv[1], cell_uv.y);
    vec2 step_y = mix(uv[1] - uv[0], uv[3] - uv[2], cell_uv.x);
    vec2 gx = step_x * grid_dx.x + step_y * grid_dx.y;
    vec2 gy = step_x * grid_dy.x + step_y * grid_dy.y;
    return textureGrad(atlas_texture, at_uv, gx, gy);
}

void main() {
    vec2 scene_uv = clamp((v_world_position.xz - vec2(settings.scene_world_min)) / settings.scene_world_size,
                          vec2(0.0), vec2(0.999999));
    scene_uv.x = 0.999999 - scene_uv.x;
    vec2 grid_position = scene_uv * settings.terrain_grid_size;
    vec2 grid_dx = dFdx(grid_position);
    vec2 grid_dy = dFdy(grid_position);
    vec2 tiles = vec2(settings.atlas_tiles_wide, settings.atlas_tiles_high);
    vec2 atlas_dx = grid_dx / tiles;
    vec2 atlas_dy = grid_dy / tiles;
    vec2 cell_index = floor(grid_position);
    vec2 cell_uv = fract(grid_position);
    vec2 cell_texture_uv = (cell_index + 0.5) / settings.terrain_grid_size;

    // The two ways of composing a cell are pipeline defs, not a branch on
    // cooked_dis_uv_enabled: a software rasteriser runs both sides of a branch.
    vec4 color;
#ifdef TERRAIN_COOKED_DIS_UV
    {
        ivec2 cell = ivec2(cell_index);
        color = cooked_layer(0, cell, cell_uv, grid_dx, grid_dy);
        for (int k = 1; k < 4; ++k) color = alpha_blend(color, cooked_layer(k, cell, cell_uv, grid_dx, grid_dy));
    }
#else
    {
        vec4 base = texture(base_cell_texture, cell_texture_uv);
        color = sample_atlas_tile(base_global_tile(decode_byte(base.r), decode_byte(base.g)), cell_uv, atlas_dx,
                                  atlas_dy);
        vec4 decals[3];
        decals[0] = texture(decal_layer_texture0, cell_texture_uv);
        decals[1] = texture(decal_layer_texture1, cell_texture_uv);
        decals[2] = texture(decal_layer_texture2, cell_texture_uv);
        for (int k = 0; k < 3; ++k) {
            if (decode_byte(decals[k].a) > 0.0) {
                vec2 tile = decal_global_tile(decode_byte(decals[k].r), decode_byte(decals[k].g));
                color = alpha_blend(color, sample_atlas_tile(tile, cell_uv, atlas_dx, atlas_dy));
            }
        }
    }
#endif

    vec3 n = point_light_safe_normalize(v_world_normal, vec3(0.0, 1.0, 0.0));
    vec3 l = point_light_safe_normalize(-settings.directional_light_direction.xyz, vec3(0.0, 1.0, 0.0));
    float lambert = max(dot(n, l), 0.0);
    vec3 lighting = get_scene_lighting(settings.ambient_light_color.rgb, settings.directional_light_color.rgb, lambert,
                                       v_world_position, v_world_normal, settings.scene_point_light_grid,
                                       settings.scene_world_min, settings.scene_world_size);
    float shadow = mix(1.0 - settings.shadow_strength, 1.0, texture(shadow_mask_texture, scene_uv).a);
    vec3 lit = color.rgb * lighting * shadow;
    frag = vec4(apply_scene_fog(lit, v_world_position, settings.fog_color, settings.fog_params, view.view_from_world),
                1.0);
}
