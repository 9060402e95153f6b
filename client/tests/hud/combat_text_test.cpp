// Floating combat text: the digits, sizes, rise and fade, the stagger of
// quick hits, and the system that turns queued numbers into UI nodes.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <vector>

#include "../catalog_fixture.hpp"
#include "engine/app/app.hpp"
#include "hud/combat_text.hpp"
#include "yeln_fixture/sce.hpp"

namespace {

using namespace yeln_client::combat_feedback;
using yeln_protocol::combat::DamageKind;

// The digits come most significant first. Amounts below zero show a single 0, and anything too
// long for eight digits becomes 99,999,999. INT32_MIN is included because it has no positive
// counterpart: merely negating it would overflow.
TEST(CombatTextDigits, ZeroNegativeClampedAndPlain) {
    struct Case {
        std::int32_t amount;
        std::vector<std::uint8_t> digits;
    };
    const std::vector<Case> cases{{0, {0}},
                                  {-40, {0}},
                                  {405, {4, 0, 5}},
                                  {123'456'789, {9, 9, 9, 9, 9, 9, 9, 9}},
                                  {INT32_MIN, {0}}};
    for (const auto& c : cases) EXPECT_EQ(damage_digits(c.amount), c.digits) << c.amount;
}

// The second argument, or the single one for alpha, is the time remaining, not the time elapsed,
// so these values run downwards as a number ages.
TEST(CombatTextMotion, PopRiseAndFade) {
    // A physical number of 2 s: 40 px glyphs at first, 20 px after 0.25 s.
    EXPECT_EQ(damage_text_glyph_width(0, 2.0f), 40.0f);
    // 1.875 s left means 0.125 s have passed, half of the pop, so the width is half way between 40
    // and 20.
    EXPECT_EQ(damage_text_glyph_width(0, 1.875f), 30.0f);
    EXPECT_EQ(damage_text_glyph_width(0, 1.75f), 20.0f);
    EXPECT_EQ(damage_text_glyph_width(3, 1.5f), 20.0f) << "heals never pop";
    // A physical number climbs slowly at first and five times faster near its end, while a heal
    // with the same 0.5 s left rises at 60.
    EXPECT_EQ(damage_text_rise_speed(0, 1.5f), 30.0f);
    EXPECT_EQ(damage_text_rise_speed(0, 0.5f), 150.0f);
    EXPECT_EQ(damage_text_rise_speed(3, 0.5f), 60.0f);
    EXPECT_EQ(damage_text_alpha(1.2f), 1.0f);
    // Alpha moves in whole steps of 255: 0.5 * 255 = 127.5 is cut to 127. Time below zero must
    // stop at 0 instead of turning negative.
    EXPECT_FLOAT_EQ(damage_text_alpha(0.5f), 127.0f / 255.0f);
    EXPECT_EQ(damage_text_alpha(-1.0f), 0.0f);

    const auto heal = damage_kind_presentation(DamageKind::Heal);
    EXPECT_EQ(heal, (DamageKindPresentation{3, 1.5f, 3, {0.055, 0.56, 0.05, 1.0}}));
    EXPECT_EQ(damage_kind_presentation(DamageKind::Absolute).glyph_row, 2u);
    EXPECT_EQ(damage_kind_presentation(DamageKind::GodNameless).glyph_row, 24u);

    CombatDamageText text;
    text.digit_count = 3;
    text.remaining = 2.0f;
    text.rise = 10.0f;
    text.screen_offset = {5, -5};
    // The box is three 40 px glyphs wide and twice a glyph high. It is centred on the anchor: left
    // is 400 - 60 + 5 = 345. Top is 300 - 16 - 10 - 40 - 5 = 229, where the rise of 10 moves the
    // number up the screen.
    const auto l = damage_text_layout(text, {400, 300});
    EXPECT_EQ(l, (DamageTextLayout{120, 80, 400 - 60 + 5, 300 + (-16 - 10) - 40 - 5, 40, 1.0f}));
}

TEST(ComboStagger, QuickHitsQueueUpThenTheWindowResets) {
    ComboStaggerTracker tracker;
    // Each pair is the time of a hit and the delay it must get. The delay grows by 0.1 s for each
    // hit in a run. The window counts from the latest hit: 10.9 comes 0.5 s after 10.4 and starts
    // again at zero.
    const std::vector<std::pair<float, float>> hits{{10.0f, 0.0f}, {10.2f, 0.1f}, {10.4f, 0.2f}, {10.9f, 0.0f}, {11.0f, 0.1f}};
    for (const auto& [now, delay] : hits) EXPECT_FLOAT_EQ(tracker.note_hit("mob:1", now), delay) << now;
    EXPECT_FLOAT_EQ(tracker.note_hit("mob:2", 11.0f), 0.0f) << "each target counts on its own";
    // At 11.4 both targets were last hit 0.4 s ago and are kept. At 11.5 the gap is 0.5 s, the
    // same limit that resets a run, so forgetting them cannot change a later delay.
    tracker.prune(11.4f);
    EXPECT_EQ(tracker.by_key.size(), 2u);
    tracker.prune(11.5f);
    EXPECT_TRUE(tracker.by_key.empty());
}

TEST(CombatTextSeparation, AnOlderNumberClimbsAboveTheNewerOnesItMeets) {
    using B = DamageTextBox;
    // A box is left, top, width, height and an optional lift it already has. The lift is counted
    // upwards from top, which itself stays unchanged.
    struct Case {
        const char* name;
        std::vector<B> boxes;  // oldest first
        std::vector<float> lifts;
    };
    // Lift is the older box's bottom minus the newer one's raised top, plus a gap of 2. For
    // "stacked" that is 97 + 40 - 100 + 2 = 39. With a third box the middle one now stands at 97 -
    // 39 = 58, so the oldest needs 95 + 40 - 58 + 2 = 79. In "past two" the first lift of 42 puts
    // the box at 58, on top of the middle one, and a second pass raises it to 84. An existing lift
    // of 50 is enough and is not reduced to 42.
    const std::vector<Case> cases = {
        {"apart", {{0, 100, 40, 40}, {100, 100, 40, 40}}, {0, 0}},
        {"touching edges", {{0, 60, 40, 40}, {0, 100, 40, 40}}, {0, 0}},
        // Three pixels apart, as a 0.1 s stagger leaves them: the older clears the newer by the gap.
        {"stacked", {{0, 97, 40, 40}, {10, 100, 80, 80}}, {39, 0}},
        {"a third on top", {{0, 95, 40, 40}, {0, 97, 40, 40}, {0, 100, 40, 40}}, {79, 39, 0}},
        // Clearing the newest lands on the middle one, which stands aside: lifted past both.
        {"past two", {{0, 100, 40, 40}, {30, 58, 40, 40}, {0, 100, 40, 40}}, {84, 0, 0}},
        {"kept lift", {{0, 100, 40, 40, 50}, {0, 100, 40, 40}}, {50, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function works in place, so each case gets its own copy to change.
        auto boxes = c.boxes;
        separate_damage_texts(boxes);
        for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_FLOAT_EQ(boxes[i].lift, c.lifts[i]) << i;
    }
}

TEST(CombatTextSeparation, ANumberStartsAboveTheNameplateItWouldCover) {
    // The plate (60 x 16 at y 100) stays; a number meeting it climbs above
    // it, and an older one above that, so the name and the face under it read.
    using B = DamageTextBox;
    // The plate is passed separately from the numbers: it blocks them but is not moved itself.
    const std::vector<B> plate{{0, 100, 60, 16}};
    struct Case {
        const char* name;
        std::vector<B> boxes;  // oldest first
        std::vector<float> lifts;
    };
    // "On the plate" has its bottom at 170 and must end 2 px above 100, so it lifts by 72. With
    // two numbers the newer goes first: 172 - 98 = 74, which puts its top at 18. The older must
    // then end at 16, so 170 - 16 = 154.
    const std::vector<Case> cases = {
        {"on the plate", {{10, 90, 40, 80}}, {72}},
        {"beside it", {{100, 90, 40, 80}}, {0}},
        {"already above", {{10, 0, 40, 80}}, {0}},
        {"two at the plate", {{10, 90, 40, 80}, {10, 92, 40, 80}}, {154, 74}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto boxes = c.boxes;
        separate_damage_texts(boxes, plate);
        for (std::size_t i = 0; i < boxes.size(); ++i) EXPECT_FLOAT_EQ(boxes[i].lift, c.lifts[i]) << i;
    }
}

// The text system on its own: no camera unless asked, no game data unless asked.
struct TextApp {
    // The world points into files below, so the app is usable only while this object exists and
    // files is not filled again.
    engine::App app;
    std::optional<yeln_client_test::TestCatalog> files;
    explicit TextApp(bool with_digits = false) {
        auto& w = app.world();
        w.init_resource<engine::Time<>>();
        w.init_resource<PendingCombatFeedback>();
        w.init_resource<CombatFeedbackUiState>();
        w.init_resource<engine::Assets<engine::Image>>();
        app.add_message<yeln_client::scene_audio::PlaySfxEvent>();
        if (with_digits) {
            // One plain colour over the whole sheet is enough, as the tests check the glyph nodes
            // and not their pixels.
            files.emplace(yeln_client_test::catalog_of(
                {{"INTERFACE\\GCGENERAL\\HURTDIGIT.DDS", yeln_fixture::solid_rgba_dds(512, 512, {255, 200, 0, 255})}}));
            w.insert_resource(yeln_client::scene_state::DurizIrirCatalog{
                .archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(&files->catalog, [](auto*) {})});
            w.init_resource<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache>();
        }
        app.add_systems(engine::Update, tick_combat_feedback);
    }
    // The camera stands ten units from the origin, where push() puts the numbers. Without this
    // call they stay hidden, though they still age.
    void camera() {
        auto& w = app.world();
        const auto t = engine::Transform::from_xyz(0, 0, 10);
        w.spawn(yeln_client::MainCamera{}, engine::Projection{}, t, engine::GlobalTransform::from(t));
        w.spawn(engine::Window{});
    }
    // Queues a number just as the game would; it becomes a UI node in the next frame, with the
    // delay added to its life.
    void push(std::int32_t amount, DamageKind kind = DamageKind::Physical, float delay = 0.0f) {
        app.world().get_resource_mut<PendingCombatFeedback>()->damage.push_back({amount, {0, 0, 0}, delay, 0.0, kind});
    }
    void frame(int ms) {
        app.world().get_resource_mut<engine::Time<>>()->advance_by(std::chrono::milliseconds(ms));
        ASSERT_TRUE(app.update());
    }
    // Looks under the feedback root, which may not exist yet and then gives an empty list. The
    // tests rely on the order: index 0 is the number queued first.
    std::vector<engine::Entity> numbers() {
        std::vector<engine::Entity> out;
        auto& w = app.world();
        const auto root = w.get_resource<CombatFeedbackUiState>()->root;
        if (!root) return out;
        for (const engine::Entity e : w.descendants(*root))
            if (w.has<CombatDamageText>(e)) out.push_back(e);
        return out;
    }
    std::vector<engine::Entity> kids(engine::Entity e) {
        const auto* c = app.world().get<engine::Children>(e);
        return c ? std::vector<engine::Entity>(c->begin(), c->end()) : std::vector<engine::Entity>{};
    }
};

TEST(CombatTextSystem, WithoutGameDataThePlainNumberShowsAndAgesWithoutACamera) {
    TextApp t;
    t.push(123'456'789);
    t.push(25, DamageKind::Heal, 0.3f);
    // A frame of no length spawns both numbers without using up any of their time.
    t.frame(0);
    const auto numbers = t.numbers();
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_TRUE(t.app.world().get_resource<PendingCombatFeedback>()->damage.empty());
    auto& w = t.app.world();
    const auto big = t.kids(numbers[0]);
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(w.get<engine::Text>(big[0])->text, "123456789") << "the fallback is not clamped";
    // The digit count follows the limit of eight even here, where the text shows all nine.
    EXPECT_EQ(w.get<CombatDamageText>(numbers[0])->digit_count, 8u);
    const auto heal = t.kids(numbers[1]);
    ASSERT_EQ(heal.size(), 1u);
    EXPECT_EQ(w.get<engine::Text>(heal[0])->color, (engine::gpu::Color{0.055, 0.56, 0.05, 1.0}));
    // 1.5 s of display plus the 0.3 s delay.
    EXPECT_FLOAT_EQ(w.get<CombatDamageText>(numbers[1])->remaining, 1.8f);
    EXPECT_EQ(*w.get<engine::Visibility>(numbers[0]), engine::Visibility::Hidden);

    // No camera at all: the numbers still run out (they used to pile up).
    for (int i = 0; i < 17; ++i) t.frame(100);
    // After 1.7 s the damage has 0.3 s left and the heal 0.1 s. Two more steps end the heal, and
    // another two, at 2.1 s, the damage. The checks keep clear of the exact end, so rounding in
    // the summed steps cannot decide them.
    EXPECT_EQ(t.numbers().size(), 2u) << "the heal's 1.5 s start after its 0.3 s delay";
    for (int i = 0; i < 2; ++i) t.frame(100);
    EXPECT_EQ(t.numbers().size(), 1u);
    for (int i = 0; i < 2; ++i) t.frame(100);
    EXPECT_TRUE(t.numbers().empty());
}

// Two hits on one spot a stagger apart (40, then 20 that kills): each number
// stays readable, the older one above the newer, never drawn over it.
TEST(CombatTextSystem, QuickHitsOnOneSpotStandApart) {
    TextApp t(true);
    t.camera();
    t.push(40);
    t.push(20, DamageKind::Physical, 0.1f);
    t.frame(0);
    auto& w = t.app.world();
    const auto numbers = t.numbers();
    ASSERT_EQ(numbers.size(), 2u);
    // Reads the placed rectangle anew for each frame, as both numbers move and shrink.
    const auto box = [&](engine::Entity e) {
        const auto* n = w.get<engine::Node>(e);
        return std::array<float, 4>{n->left.value, n->top.value, n->width.value, n->height.value};
    };
    // Nineteen steps stop at 1.9 s, just before the first number's 2 s are over. One step more and
    // numbers[0] would no longer have a node to read.
    for (int i = 0; i < 19; ++i) {
        t.frame(100);
        // The second number stays hidden during its 0.1 s delay, and there is nothing to compare
        // until it shows.
        if (*w.get<engine::Visibility>(numbers[1]) != engine::Visibility::Visible) continue;
        const auto [l0, t0, w0, h0] = box(numbers[0]);
        const auto [l1, t1, w1, h1] = box(numbers[1]);
        // Strict comparisons, so boxes that merely touch do not count as meeting.
        const bool meet = l0 < l1 + w1 && l1 < l0 + w0 && t0 < t1 + h1 && t1 < t0 + h0;
        EXPECT_FALSE(meet) << "frame " << i << ": the 40 at " << t0 << ", the 20 at " << t1;
        EXPECT_LT(t0, t1) << "the older number above";
    }
}

TEST(CombatTextSystem, DigitsFromTheSheetPopRiseAndFadeUnderOneCamera) {
    TextApp t(true);
    t.camera();
    t.push(405);
    t.frame(0);  // spawned
    t.frame(0);  // placed
    auto& w = t.app.world();
    const auto numbers = t.numbers();
    ASSERT_EQ(numbers.size(), 1u);
    const auto glyphs = t.kids(numbers[0]);
    ASSERT_EQ(glyphs.size(), 3u);
    for (const auto g : glyphs) EXPECT_TRUE(w.get<engine::ImageNode>(g) && w.get<HurtDigitGlyph>(g));
    EXPECT_EQ(*w.get<engine::Visibility>(numbers[0]), engine::Visibility::Visible);
    EXPECT_EQ(w.get<engine::Node>(numbers[0])->width, engine::px(120.0f)) << "40 px glyphs at first";
    // The third glyph starts after two widths of 40 px.
    EXPECT_EQ(w.get<engine::Node>(glyphs[2])->left, engine::px(80.0f));

    // 250 ms is exact in binary, so these sums carry no rounding and the widths can be compared
    // exactly.
    t.frame(250);
    EXPECT_EQ(w.get<engine::Node>(numbers[0])->width, engine::px(60.0f)) << "20 px after 0.25 s";
    EXPECT_EQ(w.get<engine::Node>(glyphs[1])->height, engine::px(40.0f));
    // Together with the step above this makes 1.0 s at 30 px a second.
    for (int i = 0; i < 3; ++i) t.frame(250);
    EXPECT_NEAR(w.get<CombatDamageText>(numbers[0])->rise, 30.0f, 1e-3f) << "30 px in the first second";
    t.frame(500);
    // 30 px so far plus 0.5 s at 150 px a second gives 105. With 0.5 s left the alpha is 127 of
    // 255.
    EXPECT_NEAR(w.get<CombatDamageText>(numbers[0])->rise, 105.0f, 1e-3f) << "then 150 px a second";
    EXPECT_NEAR(w.get<engine::ImageNode>(glyphs[0])->color.a, 127.0 / 255.0, 1e-6);
    // This brings the total to exactly 2 s, so a number with no time left is already removed.
    t.frame(500);
    EXPECT_TRUE(t.numbers().empty());
}

}  // namespace
