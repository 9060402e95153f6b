/*
 * Checks how shader modules are joined into one GLSL text: imports, conditionals, defs, errors and
 * the line markers that tie compiler messages back to their module. Each test registers small
 * modules under made-up names, composes one entry module and compares the text or the error. The
 * bodies are mostly not valid GLSL, which is fine because nothing here is handed to a compiler.
 */
#include "engine/gpu/shader_composer.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace engine::gpu {
namespace {

// Code lines of a composition, without markers and blank lines.
std::string code_of(const ComposedShader& shader) {
    std::istringstream in(shader.text);
    std::string line, out;
    while (std::getline(in, line)) {
        // Dropping the markers and joining the rest with single spaces lets a test compare code
        // and its order without fixing the layout. Define and undef lines are kept and show up in
        // the expected strings.
        if (line.empty() || line.starts_with("#line") || line.starts_with("#version")) continue;
        if (!out.empty()) out += ' ';
        out += line;
    }
    return out;
}

ShaderComposer composer_with(std::initializer_list<std::pair<const char*, const char*>> modules) {
    ShaderComposer composer;
    // A module that is refused fails the test here, under its own name, before a later compose
    // reports it as missing.
    for (const auto& [name, source] : modules) EXPECT_TRUE(composer.add_module(name, source).has_value()) << name;
    return composer;
}

TEST(ShaderComposer, ImportsEachModuleOnceBeforeItsUser) {
    auto composer = composer_with({
        {"engine::types", "struct T { float x; };"},
        {"engine::view", "#import engine::types\nT view;"},
        {"main", "#import engine::view\n#import \"engine::types\"\nvoid main() {}"},
    });
    auto composed = composer.compose("main");
    ASSERT_TRUE(composed) << composed.error().message();
    // main imports engine::types directly and also through engine::view, yet the struct appears
    // once, ahead of the first code that uses it.
    EXPECT_EQ(code_of(*composed), "struct T { float x; }; T view; void main() {}");
    // This list runs the other way from the text: the entry module comes first, then modules in
    // the order they are reached. Line markers refer to modules by their index in it.
    EXPECT_EQ(composed->modules, (std::vector<std::string>{"main", "engine::view", "engine::types"}));
    EXPECT_TRUE(composed->text.starts_with("#version 450 core\n"));
}

TEST(ShaderComposer, EvaluatesNestedDefsAcrossModules) {
    auto composer = composer_with({
        {"flags", "#define FROM_MODULE 1"},
        {"main",
         "#ifdef A\n"
         "  #ifndef B\n"
         "a_only\n"
         "  #else // B too\n"
         "a_and_b\n"
         "  #endif\n"
         "#else\n"
         "no_a\n"
         "#endif\n"
         "#import flags\n"
         "#ifdef FROM_MODULE\n"
         "module_def\n"
         "#endif\n"
         "#undef FROM_MODULE\n"
         "#ifdef FROM_MODULE\n"
         "never\n"
         "#endif"},
    });
    struct Case {
        std::vector<ShaderDef> defs;
        std::string code;
    };
    // FROM_MODULE is defined inside an imported module, so module_def appears only if the composer
    // follows defines across modules, and never stays out only if it also obeys the undef. The
    // define and undef lines still reach the output. With B alone the result is no_a, since the
    // inner conditional sits in the disabled A branch.
    const Case cases[] = {
        {{}, "no_a #define FROM_MODULE 1 module_def #undef FROM_MODULE"},
        {{{"A", ""}}, "a_only #define FROM_MODULE 1 module_def #undef FROM_MODULE"},
        {{{"A", ""}, {"B", ""}}, "a_and_b #define FROM_MODULE 1 module_def #undef FROM_MODULE"},
        {{{"B", ""}}, "no_a #define FROM_MODULE 1 module_def #undef FROM_MODULE"},
    };
    for (const Case& c : cases) {
        auto composed = composer.compose("main", c.defs);
        ASSERT_TRUE(composed) << composed.error().message();
        EXPECT_EQ(code_of(*composed), c.code);
    }
}

TEST(ShaderComposer, DefsWithValuesReachTheCompiler) {
    auto composer = composer_with({{"main", "layout(binding = BINDING(MATERIAL_BIND_GROUP, 0)) uniform U { float x; };"}});
    auto composed = composer.compose("main", {{"MATERIAL_BIND_GROUP", "2"}, {"FLAG", ""}});
    ASSERT_TRUE(composed);
    EXPECT_NE(composed->text.find("#define MATERIAL_BIND_GROUP 2\n"), std::string::npos);
    // A def with an empty value steers the conditionals alone and leaves no trace in the text,
    // unlike one with a value, which becomes a define line.
    EXPECT_EQ(composed->text.find("FLAG"), std::string::npos);
    EXPECT_EQ(composed->defs.at("MATERIAL_BIND_GROUP"), "2");
}

TEST(ShaderComposer, ErrorsNameTheModuleAndLine) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> modules;
        ComposeErrorKind kind;
        std::string message;
    };
    const Case cases[] = {
        {"missing import", {{"main", "x\n#import nowhere"}}, ComposeErrorKind::MissingModule,
         "main:2: imports unknown module `nowhere`"},
        {"missing entry", {}, ComposeErrorKind::MissingModule, "main: no shader module named `main`"},
        {"cycle", {{"main", "#import a"}, {"a", "\n#import b"}, {"b", "#import a"}}, ComposeErrorKind::ImportCycle,
         "b:1: import cycle main -> a -> b -> a"},
        {"self import", {{"main", "#import main"}}, ComposeErrorKind::ImportCycle, "main:1: import cycle main -> main"},
        {"misspelt directive", {{"main", "ok\n\n  #improt a"}}, ComposeErrorKind::BadDirective,
         "main:3: unsupported directive `#improt`"},
        {"unsupported #if", {{"main", "#if 1\n#endif"}}, ComposeErrorKind::BadDirective,
         "main:1: unsupported directive `#if`"},
        {"ifdef without name", {{"main", "#import a"}, {"a", "#ifdef\n#endif"}}, ComposeErrorKind::BadDirective,
         "a:1: `#ifdef` needs one shader def name"},
        {"bad import name", {{"main", "#import 3d::x"}}, ComposeErrorKind::BadDirective,
         "main:1: `#import` needs a module name, got `3d::x`"},
        {"stray endif", {{"main", "a\n#endif"}}, ComposeErrorKind::UnbalancedConditional,
         "main:2: `#endif` without `#ifdef` or `#ifndef`"},
        {"double else", {{"main", "#ifdef A\n#else\n#else\n#endif"}}, ComposeErrorKind::UnbalancedConditional,
         "main:3: second `#else` for one conditional"},
        {"unclosed", {{"main", "#ifdef A\n#ifndef B\n#endif"}}, ComposeErrorKind::UnbalancedConditional,
         "main:1: conditional is never closed with `#endif`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShaderComposer composer;
        for (const auto& [name, source] : c.modules) ASSERT_TRUE(composer.add_module(name, source));
        auto composed = composer.compose("main");
        ASSERT_FALSE(composed);
        EXPECT_EQ(composed.error().kind, c.kind);
        EXPECT_EQ(composed.error().message(), c.message);
    }
}

TEST(ShaderComposer, DirectivesInDisabledBranchesAreNotFollowed) {
    // Both the unknown module and the unknown directive would be errors if they were reached, so a
    // successful composition proves that the disabled branch was skipped.
    auto composer = composer_with({{"main", "#ifdef OFF\n#import nowhere\n#bogus\n#endif\nkept"}});
    auto composed = composer.compose("main");
    ASSERT_TRUE(composed) << composed.error().message();
    EXPECT_EQ(code_of(*composed), "kept");
}

TEST(ShaderComposer, DeepImportChainsStopWithAnError) {
    ShaderComposer composer;
    // Each module imports the next. If the limit were 4, m0 to m5 would import onwards and m6
    // would end the chain.
    for (std::uint32_t i = 0; i <= MAX_IMPORT_DEPTH + 1; ++i)
        ASSERT_TRUE(composer.add_module("m" + std::to_string(i), "#import m" + std::to_string(i + 1)));
    // The last module exists so that every import resolves; without it the chain could also fail
    // as a missing module.
    ASSERT_TRUE(composer.add_module("m" + std::to_string(MAX_IMPORT_DEPTH + 2), "end"));
    auto composed = composer.compose("m0");
    ASSERT_FALSE(composed);
    EXPECT_EQ(composed.error().kind, ComposeErrorKind::ImportTooDeep);
}

TEST(ShaderComposer, RejectsInvalidNames) {
    ShaderComposer composer;
    for (const char* bad : {"", "a::", "::a", "a b", "1a", "a:::b"}) EXPECT_FALSE(composer.add_module(bad, "")) << bad;
    ASSERT_TRUE(composer.add_module("main", "x"));
    // Def names are checked as well, but at compose time, since that is when they are passed in.
    auto composed = composer.compose("main", {{"not a name", "1"}});
    ASSERT_FALSE(composed);
    EXPECT_EQ(composed.error().kind, ComposeErrorKind::InvalidName);
}

TEST(ShaderComposer, LineMarkersMapCompilerMessagesBackToModules) {
    auto composer = composer_with({{"lib", "a\nb"}, {"main", "x\n#import lib\ny\nbroken here"}});
    auto composed = composer.compose("main");
    ASSERT_TRUE(composed);
    // After the import, main's numbering resumes at its next line.
    EXPECT_NE(composed->text.find("#line 1 1\na\nb\n#line 3 0\ny\nbroken here\n"), std::string::npos);
    // The number before the colon is the module index: 0 becomes main and 1 becomes lib. Index 9
    // is beyond the two modules, so that line passes through unchanged. The result ends with a
    // newline even though the input does not.
    EXPECT_EQ(map_compiler_log("0:4(3): error: syntax\n1:2(1): warning\n9:1(1): other", composed->modules),
              "main:4(3): error: syntax\nlib:2(1): warning\n9:1(1): other\n");
}

}  // namespace
}  // namespace engine::gpu
