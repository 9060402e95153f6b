/*
 * Checks that the embedded shader modules reach the app's world intact and that the point light
 * module compiles into a render pipeline for each material's binding numbers. The first test needs
 * no GPU and looks only at registered names and sources. The second runs once per backend: it
 * feeds the registered modules to a composer, builds the defines and the bind group layout from
 * the same row of MATERIALS, and creates a pipeline without drawing anything. Shader and layout
 * agree because both take their numbers from that row.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/gpu/device.hpp>
#include <engine/gpu/shader_composer.hpp>

#include "scene/embedded_shaders.hpp"

using namespace engine::gpu;
namespace embedded_assets = yeln_client::embedded_assets;

namespace {

// Reads no uniforms, so the view layout in group 0 can stay empty.
constexpr const char* POSITION_VS = R"(
layout(location = 0) in vec3 position;
void main() { gl_Position = vec4(position, 1.0); }
)";

constexpr const char* POINT_LIGHT_FS = R"(
#import yeln::scene_point_light
layout(location = 0) out vec4 frag;
void main() {
    vec3 p = vec3(gl_FragCoord.x, 0.0, gl_FragCoord.y);
    frag = vec4(get_scene_point_lighting(p, vec3(0.0, 1.0, 0.0), vec4(1.0, 6.0, 0.0, 0.0), vec2(0.0), vec2(16.0)), 1.0);
}
)";

// The grid texture bindings of the four scene materials, in texture order.
struct MaterialBindings {
    const char* material;
    // Slot i belongs to the define BINDING_DEFS[i]; reordering one array without the other would
    // give a texture the wrong number. For terrain, slot 0 makes POINT_LIGHT_AMBIENT_BINDING 17
    // and slot 4 makes POINT_LIGHT_POSITION_BINDING 25.
    std::array<std::uint32_t, 5> bindings;
    bool two_sided;
};
constexpr MaterialBindings MATERIALS[] = {
    {"terrain", {17, 19, 21, 23, 25}, false},
    {"scene mesh", {3, 5, 7, 9, 11}, true},
    {"tree", {3, 5, 7, 9, 11}, false},
    {"animated thing", {4, 6, 8, 10, 12}, false},
};
constexpr const char* BINDING_DEFS[] = {"POINT_LIGHT_AMBIENT_BINDING", "POINT_LIGHT_ATTENUATION_BINDING",
                                        "POINT_LIGHT_COLOR_BINDING", "POINT_LIGHT_DIRECTION_BINDING",
                                        "POINT_LIGHT_POSITION_BINDING"};

}  // namespace

// The second registration must not add entries: the count is compared with the table after both
// calls.
TEST(EmbeddedShaders, RegistrationKeepsEveryModuleUnderItsName) {
    engine::App app;
    embedded_assets::register_shaders(app);
    embedded_assets::register_shaders(app);
    const auto* registered = app.world().get_resource<embedded_assets::EmbeddedShaderModules>();
    ASSERT_NE(registered, nullptr);
    ASSERT_EQ(registered->modules.size(), embedded_assets::shader_table().size());
    for (const auto& [name, source] : registered->modules) {
        EXPECT_TRUE(is_valid_module_name(name)) << name;
        EXPECT_FALSE(source.empty()) << name;
    }
    EXPECT_EQ(embedded_assets::scene_point_light_module(), "yeln::scene_point_light");
    EXPECT_NE(embedded_assets::shader_source("yeln::scene_point_light").find("get_scene_point_lighting"),
              std::string::npos);
}

class EmbeddedShaderPipelines : public ::testing::TestWithParam<Backend> {};

INSTANTIATE_TEST_SUITE_P(Backends, EmbeddedShaderPipelines, ::testing::Values(Backend::Gl, Backend::Vulkan),
                         [](const auto& info) { return std::string(backend_name(info.param)); });

TEST_P(EmbeddedShaderPipelines, PointLightModuleCompilesForEachMaterialsBindings) {
    DeviceDescriptor desc{Backends{GetParam()}, 16, 16};
    // The message count checked at the end relies on validation being on.
    desc.validation = true;
    auto device = Device::create_headless(desc);
    if (!device) GTEST_SKIP() << "no GPU device: " << device.error().message();
    // The device can come up on another backend than the one asked for; the case is then skipped,
    // as a pass would be reported under the wrong backend's name.
    if (device->adapter_info().backend != GetParam())
        GTEST_SKIP() << "no " << backend_name(GetParam()) << " device here: " << device->adapter_info().fallback_reason;
    engine::App app;
    embedded_assets::register_shaders(app);
    const auto& registered = *app.world().get_resource<embedded_assets::EmbeddedShaderModules>();

    for (const auto& material : MATERIALS) {
        SCOPED_TRACE(material.material);
        // A new composer for each material, because main_vs and main_fs are added again on every
        // pass.
        ShaderComposer composer;
        for (const auto& [name, source] : registered.modules) ASSERT_TRUE(composer.add_module(name, source));
        ASSERT_TRUE(composer.add_module("main_vs", POSITION_VS));
        ASSERT_TRUE(composer.add_module("main_fs", POINT_LIGHT_FS));
        // Group 1 is the position of the grid layout in d.bind_group_layouts below; the two must
        // change together.
        std::vector<ShaderDef> defs{{"MATERIAL_BIND_GROUP", "1"}};
        std::vector<BindGroupLayoutEntry> entries;
        for (std::size_t i = 0; i < 5; ++i) {
            defs.push_back({BINDING_DEFS[i], std::to_string(material.bindings[i])});
            BindGroupLayoutEntry entry;
            entry.binding = material.bindings[i];
            entry.visibility = ShaderStages::Fragment;
            entry.type = BindingType::Texture;
            entry.sample_type = TextureSampleType::UnfilterableFloat;
            entries.push_back(entry);
        }
        if (material.two_sided) defs.push_back({"POINT_LIGHT_TWO_SIDED", ""});
        auto vs = composer.compose("main_vs");
        auto fs = composer.compose("main_fs", defs);
        ASSERT_TRUE(vs && fs) << (fs ? "" : fs.error().message());
        auto vertex = device->create_shader_module({"vs", ShaderStage::Vertex, *vs});
        auto fragment = device->create_shader_module({"fs", ShaderStage::Fragment, *fs});
        ASSERT_TRUE(vertex && fragment);
        auto view = device->create_bind_group_layout({"view", {}});
        auto grid = device->create_bind_group_layout({"grid", entries});
        ASSERT_TRUE(view && grid);
        RenderPipelineDescriptor d;
        d.label = material.material;
        d.bind_group_layouts = {*view, *grid};
        d.vertex = *vertex;
        // Stride 12 is three 4-byte floats, fed to location 0 of POSITION_VS.
        d.vertex_buffers = {{12, VertexStepMode::Vertex, {{VertexFormat::Float32x3, 0, 0}}}};
        d.fragment = FragmentState{*fragment, {{TextureFormat::Rgba8Unorm}}};
        auto pipeline = device->create_render_pipeline(d);
        EXPECT_TRUE(pipeline) << pipeline.error().message();
    }
    // Creation can succeed and still leave messages, so the count is taken after all the
    // pipelines.
    EXPECT_EQ(device->validation_messages(), 0u);
}
