// The effect table: its lines and files, the skeleton scales, the model
// search, lifetimes, sounds, and spawning through a recording spawner.

#include <gtest/gtest.h>

#include "../catalog_fixture.hpp"
#include "engine/app/app.hpp"
#include "hud/combat_effects.hpp"
#include "world_objects/thing_animation_system.hpp"

namespace {

using namespace yeln_client::combat_feedback;
namespace ats = yeln_client::animated_thing_spawner;

// Copies the characters one by one into a byte vector, so file contents can be written as plain
// literals. A view made from a literal ends at the first zero byte, which is why the UTF-16 sample
// further down is built by hand.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A broken number or name rejects the whole line, while an unusable slot merely leaves the entry
// without one.
TEST(ModelEffectTable, LinesKeepTheirNumberNameSlotAndSound) {
    struct Case {
        std::string_view line;
        std::optional<ModelEffectEntry> entry;
    };
    // The expected entries list number, name, sound, whether a slot was read, and the slot. "-1,2"
    // yields slot -1 because reading stops at the comma. 300 is out of range and leaves no slot,
    // yet the sound after it is still found. An empty sound counts as none. 4294967296 is 2^32,
    // one more than a 32-bit number can hold, so that line is refused.
    const std::vector<Case> cases{
        {R"(12 "Fire_Ball.obj" 3 x sound("boom.wav"))", ModelEffectEntry{12, "Fire_Ball.obj", "boom.wav", true, 3}},
        {R"(  +7	" Glow "  -1,2 )", ModelEffectEntry{7, "Glow", std::nullopt, true, -1}},
        {R"(8 "Glow" a sound(""))", ModelEffectEntry{8, "Glow", std::nullopt, false, 0}},
        {R"(9 "Glow" 300 sound( " hit.wav " ))", ModelEffectEntry{9, "Glow", "hit.wav", false, 0}},
        {R"(10 "Glow")", ModelEffectEntry{10, "Glow", std::nullopt, false, 0}},
        {R"(12 "Fire_Ball 3)", std::nullopt},
        {R"(12 "" 3)", std::nullopt},
        {R"(x12 "Fire" 3)", std::nullopt},
        {R"(-12 "Fire" 3)", std::nullopt},
        {R"(+ "Fire" 3)", std::nullopt},
        {R"(4294967296 "Fire" 3)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_model_effect_line(c.line), c.entry) << c.line;
    // A slot that was read is not enough: 0 names a bone slot, -1 does not.
    EXPECT_TRUE(ModelEffectEntry({1, "a", {}, true, 0}).uses_bone_slot());
    EXPECT_FALSE(ModelEffectEntry({1, "a", {}, true, -1}).uses_bone_slot());
}

TEST(ModelEffectTable, FilesDecodeByMarkAndLaterLinesWin) {
    // The lines mix CRLF and LF endings. Number 1 appears twice, so three lines give two entries,
    // and the later line replaces the name "A" with "C" and brings its slot 2.
    const auto table = parse_model_effect_table(bytes("1 \"A\"\r\n2 \"B\"\n1 \"C\" 2\n"));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at(1).name, "C");
    EXPECT_EQ(table.at(1).bone_slot, 2);

    // UTF-16 little-endian with its mark, as the game's tools write it.
    std::vector<std::uint8_t> utf16{0xFF, 0xFE};
    // Little-endian UTF-16 stores the low byte first, so an ASCII character becomes its code and
    // then a zero: '5' turns into 0x35 0x00.
    for (const char c : std::string_view("5 \"Wide\" 1\n")) utf16.insert(utf16.end(), {std::uint8_t(c), 0});
    const auto wide = parse_model_effect_table(utf16);
    ASSERT_EQ(wide.count(5), 1u);
    EXPECT_EQ(wide.at(5).name, "Wide");

    // Big5 without a mark: the name decodes instead of staying raw bytes.
    const std::vector<std::uint8_t> big5_bytes{'6', ' ', '"', 0xA4, 0x40, '"', '\n'};
    // 0xA4 0x40 is one Big5 character, U+4E00, whose UTF-8 form is the three bytes E4 B8 80
    // expected below. The second byte alone would read as an ASCII '@', so decoding byte by byte
    // would give a wrong name.
    const auto big5 = parse_model_effect_table(big5_bytes);
    ASSERT_EQ(big5.count(6), 1u);
    EXPECT_EQ(big5.at(6).name, "\xE4\xB8\x80");

    auto files = yeln_client_test::catalog_of({{"CONFIG\\MODELEFFTBL.TXT", bytes("3 \"OLD\"\n")}});
    EXPECT_EQ(load_model_effect_names(files.catalog).at(3).name, "OLD") << "the second path when the first is missing";
    // With both files present the one under CONFIGUPDATE is taken, even though it is listed second
    // here.
    auto both = yeln_client_test::catalog_of(
        {{"CONFIG\\MODELEFFTBL.TXT", bytes("3 \"OLD\"\n")}, {"CONFIGUPDATE\\MODELEFFTBL.TXT", bytes("3 \"NEW\"\n")}});
    EXPECT_EQ(load_model_effect_names(both.catalog).at(3).name, "NEW");
    // A catalog with neither file gives an empty table, so a lookup by number finds nothing and
    // the caller needs no separate error path.
    auto none = yeln_client_test::catalog_of({{"OTHER.TXT", bytes("x")}});
    EXPECT_TRUE(load_model_effect_names(none.catalog).empty());
}

TEST(SkeletonEffectScale, FirstValidMatchingLine) {
    // The scale is a percentage. For SKEL_A the line with 0 and the line with "big" match by name
    // but are not valid, so the search goes on to 150, which gives 1.5. The later 50 is not used,
    // and the text after the slashes is ignored.
    const auto text = bytes("Other, 300\nskel_a, 0\nSKEL_A, big\nSkel_A , 150 // the giant\nSkel_A, 50\nno comma\n");
    EXPECT_FLOAT_EQ(parse_skeleton_effect_scale(text, "SKEL_A"), 1.5f);
    // Names compare without regard to case, so "other" finds "Other" and 300 becomes 3.0.
    EXPECT_FLOAT_EQ(parse_skeleton_effect_scale(text, "other"), 3.0f);
    EXPECT_FLOAT_EQ(parse_skeleton_effect_scale(text, "missing"), 1.0f);
    // Negative and NaN values are passed over like a missing name, which leaves the neutral scale
    // 1.0.
    EXPECT_FLOAT_EQ(parse_skeleton_effect_scale(bytes("a, -5\na, nan\n"), "a"), 1.0f);
    auto files = yeln_client_test::catalog_of({{"CONFIGUPDATE\\SKELETONEFFECTSCALE.TXT", bytes("m, 80\n")}});
    EXPECT_FLOAT_EQ(load_skeleton_effect_scale(files.catalog, "M"), 0.8f);
}

TEST(EffectModels, SearchOrderAndLifetimes) {
    // FIRE_BALL lies in two folders to show which one wins, GLOW in the deeper effect folder, and
    // LOOSE at the root without a folder.
    auto files = yeln_client_test::catalog_of({{"EFM\\FIRE_BALL.OBJ", bytes("m")},
                                               {"MESH\\ARTICLE\\FIRE_BALL.OBJ", bytes("m")},
                                               {"EFFECT\\EFM\\GLOW.OBJ", bytes("m")},
                                               {"LOOSE.OBJ", bytes("m")}});
    // The blanks and both endings are stripped, whatever their case, before the folders are tried,
    // so the name becomes FIRE_BALL and the copy under EFM is found ahead of the one under
    // MESH\ARTICLE.
    EXPECT_EQ(resolve_effect_mesh_path(files.catalog, " Fire_Ball.obj.OBJ "), "EFM\\FIRE_BALL.OBJ");
    EXPECT_EQ(resolve_effect_mesh_path(files.catalog, "glow"), "EFFECT\\EFM\\GLOW.OBJ");
    EXPECT_EQ(resolve_effect_mesh_path(files.catalog, "loose"), "LOOSE.OBJ");
    EXPECT_EQ(resolve_effect_mesh_path(files.catalog, "missing"), std::nullopt);
    EXPECT_EQ(resolve_effect_mesh_path(files.catalog, "..\\..\\LOOSE"), std::nullopt) << "not a plain archive key";

    // The braces zero all 22 words, so the three set below are the sole source of the particle
    // time.
    std::array<std::uint32_t, 22> emitter{};
    emitter[10] = 4800;
    emitter[11] = 4800;
    emitter[12] = 2400;  // 2.5 s of particles
    const std::array<std::array<std::uint32_t, 22>, 1> one{emitter};
    struct Case {
        float animation;
        bool particles;
        float seconds;
    };
    // The result stays between 1.6 and 8 seconds. An animation of 2.0 s gives 2.25, a quarter
    // second more, while 10 s is cut to 8. With 2.5 s of particles beside a 0.5 s animation the
    // particles decide and the result is 2.85. NaN falls back to the lower bound instead of
    // spreading into the lifetime.
    const std::vector<Case> cases{{0.0f, false, 1.6f},  {0.1f, false, 1.6f},  {2.0f, false, 2.25f},
                                  {10.0f, false, 8.0f}, {0.5f, true, 2.85f},  {NAN, false, 1.6f}};
    // An empty span stands for a model without particles.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(effect_duration_from(c.animation, c.particles ? std::span(one) : std::span<const std::array<std::uint32_t, 22>>{}),
                        c.seconds)
            << c.animation;
    EXPECT_EQ(native_skill_effect_duration_seconds(files.catalog, "EFFECT\\EFM\\GLOW.OBJ"), std::nullopt)
        << "an undecodable model has no native length";
}

TEST(EffectSounds, PathsAndPolicies) {
    // Blanks and the ending go first, then the name is upper-cased and gets its folder and a new
    // ending. The order shows in the next check: an ending that is already upper-case is not
    // recognised and ends up doubled.
    EXPECT_EQ(effect_sound_path(" boom.wav "), "AUDIO\\SFX\\BOOM.WAV");
    EXPECT_EQ(effect_sound_path("BOOM.WAV"), "AUDIO\\SFX\\BOOM.WAV.WAV") << "only the lower-case ending goes";
    EXPECT_EQ(effect_sound_path("boom.Wav"), "AUDIO\\SFX\\BOOM.WAV.WAV");
    // The lower-case ending is removed repeatedly, so two of them leave the same path as one.
    EXPECT_EQ(effect_sound_path("boom.wav.wav"), "AUDIO\\SFX\\BOOM.WAV");
    EXPECT_EQ(effect_sound_path("hit"), "AUDIO\\SFX\\HIT.WAV");
    // Nothing is left once the ending is gone, so there is no path at all rather than a bare
    // "AUDIO\SFX\.WAV".
    EXPECT_EQ(effect_sound_path(".wav"), std::nullopt);
    EXPECT_EQ(effect_sound_path("..\\x"), std::nullopt);
    // The first argument is the policy and the second the effect number. Policies 0 and 1 accept
    // different numbers, 2 accepts even an arbitrary one, and the unknown policy 3 refuses a
    // number that policy 0 would let through.
    EXPECT_TRUE(sound_policy_allows(0, 17) && sound_policy_allows(0, 8) && !sound_policy_allows(0, 26));
    EXPECT_TRUE(sound_policy_allows(1, 26) && !sound_policy_allows(1, 17));
    EXPECT_TRUE(sound_policy_allows(2, 12345));
    EXPECT_FALSE(sound_policy_allows(3, 17));
}

// A world with the effect table, two models and a spawner that records what it is asked.
struct EffectWorld {
    engine::App app;
    // The rows cover separate paths: 12 has a slot and a sound, 87 has neither, 511 has a slot for
    // the attached aura, and 40 has no model file and a sound whose upper-case ending leads to a
    // path that does not exist.
    yeln_client_test::TestCatalog files = yeln_client_test::catalog_of(
        {{"CONFIG\\MODELEFFTBL.TXT", bytes("12 \"Fire\" 3 x sound(\"boom.wav\")\n87 \"Long\"\n511 \"Aura\" 2\n"
                                           "40 \"Missing\" 1 sound(\"BOOM.WAV\")\n")},
         {"EFFECT\\EFM\\FIRE.OBJ", bytes("m")},
         {"EFFECT\\EFM\\LONG.OBJ", bytes("m")},
         {"EFFECT\\EFM\\AURA.OBJ", bytes("m")},
         {"AUDIO\\SFX\\BOOM.WAV", bytes("w")},
         {"CONFIG\\SKELETONEFFECTSCALE.TXT", bytes("MOB_1, 200\n")}});
    std::vector<ats::SingleThingRequest> asked;
    // These are separate strings made during the call, so the path checks do not depend on how
    // long the text behind the request lives.
    std::vector<std::string> paths;
    // The lambda captures this, so an EffectWorld has to stay where it was built: a copy or a
    // moved one would still record into the first object.
    CombatEffectSpawner spawner{[this](engine::Commands& c, ats::SingleThingStores, const yeln_archive::catalog::LpqCatalog&,
                                       const ats::SingleThingRequest& r) -> std::optional<engine::Entity> {
        asked.push_back(r);
        paths.emplace_back(r.asset_path);
        // A real entity is returned so that the code under test can put its lifetime and
        // attachment components on it.
        return c.spawn(engine::Transform{}).id();
    }};
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<engine::StandardMaterial> materials;
    engine::Assets<engine::Image> images;

    // Commands are queued while f runs and applied after it returns. Entity ids can be kept from
    // inside f, but their components should be read after with() has finished. The context refers
    // to locals of this function and must not outlive the call.
    template <class F>
    void with(F&& f) {
        engine::CommandQueue queue;
        engine::Commands commands(app.world(), queue);
        EffectSpawnContext ctx{commands, {meshes, materials, nullptr, nullptr, images}, files.catalog, &spawner};
        f(ctx);
        queue.apply(app.world());
    }
};

TEST(EffectSpawning, LifetimesAttachmentAndFallbacks) {
    EffectWorld w;
    ModelEffectTableCache cache;
    std::optional<engine::Entity> fire, long_one, missing, unknown, aura;
    // Two of the four calls should reach the spawner. The others stop earlier, at the missing
    // model and the unknown number, which is why two requests are expected below.
    w.with([&](EffectSpawnContext& ctx) {
        fire = spawn_original_skill_effect(ctx, cache, 12, {1, 2, 3}, 0.5f, true);
        long_one = spawn_original_skill_effect(ctx, cache, 87, {0, 0, 0}, 0.0f, false);
        missing = spawn_original_skill_effect(ctx, cache, 40, {0, 0, 0}, 0.0f, false);
        unknown = spawn_original_skill_effect(ctx, cache, 99, {0, 0, 0}, 0.0f, false);
    });
    ASSERT_TRUE(fire && long_one);
    EXPECT_FALSE(missing) << "the model is not in the archives";
    EXPECT_FALSE(unknown) << "the id is not in the table";
    ASSERT_EQ(w.asked.size(), 2u);
    EXPECT_EQ(w.paths[0], "EFFECT\\EFM\\FIRE.OBJ");
    EXPECT_EQ(w.asked[0].position, glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(w.asked[0].yaw, 0.5f);
    EXPECT_TRUE(w.asked[0].loop_effects && w.asked[0].world_space);
    auto& world = w.app.world();
    EXPECT_EQ(*world.get<TransientCombatEffect>(*fire), (TransientCombatEffect{0.0f, 1.6f}))
        << "no decodable animation: the floor";
    // The model of 87 is just as undecodable as that of 12, which got 1.6 s, so these 7 s belong
    // to the effect number and not to the model.
    EXPECT_EQ(*world.get<TransientCombatEffect>(*long_one), (TransientCombatEffect{0.0f, 7.0f}));

    const engine::Entity mob = world.spawn(engine::Transform{});
    // This needs a second pass, because the fire and the long effect exist as entities only after
    // the first queue was applied.
    w.with([&](EffectSpawnContext& ctx) {
        aura = spawn_persistent_attached_model_effect(ctx, 511, "mob_1", mob, {4, 5, 6});
        attach_transient_original_effect(ctx.commands, cache.get(w.files.catalog), 12, *fire, CombatEffectAnchor{mob, {0, 1, 0}});
        attach_transient_original_effect(ctx.commands, cache.get(w.files.catalog), 87, *long_one, CombatEffectAnchor{});
    });
    ASSERT_TRUE(aura);
    // The attach calls receive commands but no spawner, so the last request is the aura's. Its
    // scale comes from the MOB_1 line, 200 percent, found through the lower-case name "mob_1".
    EXPECT_FLOAT_EQ(w.asked.back().scale, 2.0f);
    EXPECT_FALSE(world.get<TransientCombatEffect>(*aura)) << "persistent effects have no lifetime";
    const auto* on_mob = world.get<AttachedCombatEffect>(*aura);
    ASSERT_TRUE(on_mob);
    EXPECT_EQ(on_mob->bone_name, "k_magic01");
    EXPECT_TRUE(on_mob->bone_rotation && on_mob->follow_rotation && on_mob->use_bone_slot);
    EXPECT_EQ(on_mob->bone_slot, 2);
    const auto* fire_attached = world.get<AttachedCombatEffect>(*fire);
    ASSERT_TRUE(fire_attached);
    EXPECT_EQ(fire_attached->target, mob);
    EXPECT_EQ(fire_attached->offset, glm::vec3(0, 1, 0));
    // A transient effect takes the slot of its table row, 3 for number 12, and turns with its
    // target. Unlike the persistent aura it does not take over the bone's rotation.
    EXPECT_TRUE(fire_attached->use_bone_slot && fire_attached->follow_rotation && !fire_attached->bone_rotation);
    EXPECT_EQ(fire_attached->bone_slot, 3);
    EXPECT_FALSE(world.get<AttachedCombatEffect>(*long_one)) << "an anchor without an entity attaches nothing";
}

TEST(EffectSpawning, SoundsGoThroughThePolicyAndTheArchive) {
    EffectWorld w;
    ModelEffectTableCache cache;
    // The message type has to be registered before the systems that write and read it run.
    w.app.add_message<yeln_client::scene_audio::PlaySfxEvent>();
    std::vector<yeln_client::scene_audio::PlaySfxEvent> heard;
    w.app.add_systems(engine::Update, [&](engine::MessageWriter<yeln_client::scene_audio::PlaySfxEvent> sounds) {
        emit_skill_effect_sound(sounds, w.files.catalog, cache, 12, 2, {1, 0, 0});
        emit_skill_effect_sound(sounds, w.files.catalog, cache, 12, 0, {1, 0, 0});  // policy 0 plays 17 and 8 only
        emit_skill_effect_sound(sounds, w.files.catalog, cache, 87, 2, {1, 0, 0});  // no sound column
        emit_skill_effect_sound(sounds, w.files.catalog, cache, 40, 2, {1, 0, 0});  // BOOM.WAV.WAV is not there
    });
    // Last runs after Update within the same frame, so a single update is enough to hear what the
    // four calls sent.
    w.app.add_systems(engine::Last, [&](engine::MessageReader<yeln_client::scene_audio::PlaySfxEvent> r) {
        for (const auto& e : r.read()) heard.push_back(e);
    });
    ASSERT_TRUE(w.app.update());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].path, "AUDIO\\SFX\\BOOM.WAV");
    EXPECT_EQ(heard[0].position, glm::vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(heard[0].volume, 0.72f);
}

}  // namespace
