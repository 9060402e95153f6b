// The sun, ambient and point-light-grid fields every scene material's block
// carries, one std140 layout (80 bytes) mirrored by SceneMaterialLighting.
// The includer defines the point-light bindings before importing this.
#import yeln::scene_point_light

struct SceneMaterialLighting {
    vec3 ambient;
    float unlit;
    vec3 diffuse;
    float diffuse_pad;
    vec3 light_dir;
    float light_dir_pad;
    float scene_world_min;
    float scene_world_size;
    vec2 scene_pad;
    vec4 scene_point_light_grid;
};

// White when unlit, else get_scene_lighting with the block's fields. Unlit
// is the pipeline def SCENE_MATERIAL_UNLIT, set from `unlit`: a software
// rasteriser would compute the lighting under a branch anyway.
vec3 scene_material_light(SceneMaterialLighting lighting, float lambert, vec3 world_position, vec3 world_normal) {
#ifdef SCENE_MATERIAL_UNLIT
    return vec3(1.0);
#else
    return get_scene_lighting(lighting.ambient, lighting.diffuse, lambert, world_position, world_normal,
                              lighting.scene_point_light_grid, lighting.scene_world_min, lighting.scene_world_size);
#endif
}
