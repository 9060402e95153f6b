// The shared GLSL compiled for Vulkan: bind groups become descriptor sets.

#include "vulkan/spirv.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace engine::gpu::vulkan {
namespace {

constexpr std::uint32_t SPIRV_MAGIC = 0x07230203;
constexpr std::uint32_t OP_DECORATE = 71;
constexpr std::uint32_t DECORATION_BUILT_IN = 11;
constexpr std::uint32_t DECORATION_BINDING = 33;
constexpr std::uint32_t DECORATION_DESCRIPTOR_SET = 34;
constexpr std::uint32_t BUILT_IN_VERTEX_INDEX = 42;

// Both members are sets, so the order of instructions does not matter and two resources sharing
// one pair show up as a single entry.
struct Decorations {
    std::set<std::pair<std::uint32_t, std::uint32_t>> set_binding;  // (set, binding) per resource
    std::set<std::uint32_t> built_ins;
};

// Reads the decorations off the module's instruction stream.
Decorations decorations(const Spirv& words) {
    // Set and binding arrive as separate instructions, in either order, so each is kept under its
    // target id until the whole stream is read.
    std::map<std::uint32_t, std::uint32_t> sets, bindings;
    Decorations out;
    // A SPIR-V module opens with a five-word header; instructions start at word 5.
    for (std::size_t at = 5; at < words.size();) {
        // The first word of an instruction packs its length in words into the high half and the
        // opcode into the low half: 0x00040047 is four words of opcode 71.
        const std::uint32_t count = words[at] >> 16;
        const std::uint32_t op = words[at] & 0xffffu;
        // A zero length would keep the loop on the same word for good, and an overlong one would
        // read past the end. Either stops the walk with what was gathered so far.
        if (count == 0 || at + count > words.size()) break;
        // Decorations without an operand take three words; the length test keeps the reads of
        // words[at + 3] inside the instruction.
        if (op == OP_DECORATE && count >= 4) {
            const std::uint32_t target = words[at + 1];
            const std::uint32_t decoration = words[at + 2];
            if (decoration == DECORATION_DESCRIPTOR_SET) sets[target] = words[at + 3];
            if (decoration == DECORATION_BINDING) bindings[target] = words[at + 3];
            if (decoration == DECORATION_BUILT_IN) out.built_ins.insert(words[at + 3]);
        }
        at += count;
    }
    // Joins the two maps by id. A target with only a set or only a binding is left out.
    for (const auto& [target, set] : sets)
        if (auto it = bindings.find(target); it != bindings.end()) out.set_binding.emplace(set, it->second);
    return out;
}

// Registers the source next to a small library module, so a test may import test::lib or ignore
// it. Failures use EXPECT because ASSERT returns void and cannot be used in a function with a
// result; the caller then gets an empty shader.
ComposedShader compose(const char* source, std::vector<ShaderDef> defs = {}) {
    ShaderComposer composer;
    EXPECT_TRUE(composer.add_module("test::main", source));
    EXPECT_TRUE(composer.add_module("test::lib", "vec4 lib_colour() { return vec4(1.0); }\n"));
    auto composed = composer.compose("test::main", defs);
    EXPECT_TRUE(composed) << composed.error().message();
    return composed ? *composed : ComposedShader{};
}

// MATERIAL_GROUP is left for the caller to define, so the same text can yield different descriptor
// sets. All three resources are read in main.
constexpr const char* MATERIAL_FS = R"(#import test::lib
layout(std140, binding = BINDING(0, 0)) uniform View { vec4 tint; };
layout(binding = BINDING(1, 2)) uniform sampler2D image;
layout(std430, binding = BINDING(MATERIAL_GROUP, 1)) readonly buffer Palette { vec4 colours[]; };
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 frag;
void main() { frag = texture(image, uv) * tint * colours[0] * lib_colour(); }
)";

TEST(Spirv, BindGroupsBecomeDescriptorSets) {
    auto words = compile_spirv(ShaderStage::Fragment, compose(MATERIAL_FS, {{"MATERIAL_GROUP", "2"}}), "material");
    ASSERT_TRUE(words) << words.error().message();
    ASSERT_GT(words->size(), 5u);
    EXPECT_EQ((*words)[0], SPIRV_MAGIC);
    // With MATERIAL_GROUP set to 2, BINDING(MATERIAL_GROUP, 1) lands in set 2, binding 1. The
    // other two pairs are literals in the source.
    const std::set<std::pair<std::uint32_t, std::uint32_t>> expected{{0, 0}, {1, 2}, {2, 1}};
    EXPECT_EQ(decorations(*words).set_binding, expected);
}

TEST(Spirv, VertexIdReadsTheVulkanVertexIndex) {
    // The source uses the OpenGL name gl_VertexID, while Vulkan GLSL calls it gl_VertexIndex. The
    // check on built-in 42 shows which one reaches the module.
    const char* vs = R"(
const vec2 CORNERS[3] = vec2[](vec2(-1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
void main() { gl_Position = vec4(CORNERS[gl_VertexID], 0.0, 1.0); }
)";
    auto words = compile_spirv(ShaderStage::Vertex, compose(vs), "fullscreen");
    ASSERT_TRUE(words) << words.error().message();
    EXPECT_TRUE(decorations(*words).built_ins.contains(BUILT_IN_VERTEX_INDEX));
}

TEST(Spirv, ErrorsNameTheShaderAndTheModuleLine) {
    struct Case {
        const char* name;
        const char* source;
        std::vector<const char*> parts;
    };
    // Expected positions count lines within the module, not in the composed text: undeclared_thing
    // is on the third line of test::main, even though the import above it brings in another
    // module's text.
    const Case cases[] = {
        {"syntax", "#import test::lib\nvoid main() {\n  undeclared_thing = 1;\n}\n",
         {"shader `broken` does not compile", "test::main:3", "undeclared_thing"}},
        {"binding argument", "layout(binding = BINDING(0, NOPE)) uniform sampler2D t;\nvoid main() {}\n",
         {"shader `broken`", "`BINDING(0, NOPE)` needs integers"}},
        // Vulkan has no loose uniforms: the error must say so, not crash later.
        {"loose uniform", "uniform float loose;\nlayout(location = 0) out vec4 f;\nvoid main() { f = vec4(loose); }\n",
         {"shader `broken` does not compile", "test::main:1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto words = compile_spirv(ShaderStage::Fragment, compose(c.source), "broken");
        ASSERT_FALSE(words);
        EXPECT_EQ(words.error().kind, GpuErrorKind::ShaderCompile);
        for (const char* part : c.parts) EXPECT_NE(words.error().message().find(part), std::string::npos) << words.error().message();
    }
}

TEST(Spirv, CacheCompilesEachShaderKeyOnce) {
    SpirvCache cache;
    const ComposedShader red = compose(MATERIAL_FS, {{"MATERIAL_GROUP", "2"}});
    const ComposedShader other_group = compose(MATERIAL_FS, {{"MATERIAL_GROUP", "3"}});
    auto first = cache.get(ShaderStage::Fragment, red, "a");
    // The same shader under another name must return the same module, so the name is not part of
    // the key.
    auto again = cache.get(ShaderStage::Fragment, red, "b");
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->get(), again->get());
    EXPECT_EQ(cache.compiled_count(), 1u);
    // Only the group number differs, yet that changes the bindings, so it needs a module of its
    // own.
    auto third = cache.get(ShaderStage::Fragment, other_group, "c");
    ASSERT_TRUE(third);
    EXPECT_NE(first->get(), third->get());
    EXPECT_EQ(cache.compiled_count(), 2u);
    // A failure is not cached as a module: it fails again, with its message.
    const ComposedShader broken = compose("void main() { nope(); }\n");
    EXPECT_FALSE(cache.get(ShaderStage::Fragment, broken, "d"));
    EXPECT_FALSE(cache.get(ShaderStage::Fragment, broken, "d"));
    // Neither failed attempt raises the count, which stays at the two modules that compiled.
    EXPECT_EQ(cache.compiled_count(), 2u);
}

}  // namespace
}  // namespace engine::gpu::vulkan
