// The sun, ambient and point-light-grid fields every scene material's block
// carries, one std140 layout (80 bytes) mirrored by SceneMaterialLighting.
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
