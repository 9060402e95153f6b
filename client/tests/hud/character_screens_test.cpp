// The character select and create screens as the player sees them: slot
// names, levels and backgrounds, the details panel, the create screen's
// value labels, markers and description boxes, and the name field.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/ui/image.hpp"
#include "../support/character_screens_fixture.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_character_select_ui;
using client_state::ClientState;
using test_support::character;
using test_support::CharacterScreensApp;
using yeln_dfm_client::widget::DfmCaption;

namespace {

// Two ids that differ only in their last digit, one for each test character.
const std::string ID_A = "0a1b2c3d-0000-4000-8000-00000000000a";
const std::string ID_B = "0a1b2c3d-0000-4000-8000-00000000000b";

// The captions under a slot that carry the marker, with their text.
template <class Marker>
std::vector<DfmCaption> marked_under(engine::World& w, engine::Entity slot) {
    // A marked caption sits two levels below its slot, inside a box, so the search climbs from
    // caption to box to slot. Captions whose box has no parent, or a different one, are left out.
    std::vector<DfmCaption> out;
    for (auto [e, caption, marker, parent] :
         engine::query<engine::Entity, const DfmCaption&, const Marker&, const engine::ChildOf&>(w)) {
        (void)e, (void)marker;
        const auto* box = w.get<engine::ChildOf>(parent.parent);
        if (box && box->parent == slot) out.push_back(caption);
    }
    return out;
}

}  // namespace

// Characters are placed by the rank of a slot's tag, not by the number in its name: the first goes
// to tag 201 and the second to 203, while Slot0 has the highest tag and comes last.
TEST(CharacterSelectScreen, SlotsFollowTheSortedTagsTheListAndTheSelection) {
    CharacterScreensApp t;
    // Two fixed handles are enough, because the checks compare which handle a background uses and
    // not its pixels.
    t.world().insert_resource(HeroSlotTextures{engine::Handle<engine::Image>::fixed({1, 1}),
                                               engine::Handle<engine::Image>::fixed({1, 2})});
    t.list({character(ID_A, "Ari", 12), character(ID_B, "Bo", 3)});
    // Index 1 is Bo, so the highlight is expected on tag 203 and not on the first slot.
    t.select().selected = 1;
    t.screen.frames(2);
    auto& w = t.world();
    // Slots by rank: tag 201 (Slot1, Slot3), 203 (Slot2), 205 (Slot0).
    const auto slot_201 = t.hero(1110, 201);
    const auto slot_203 = t.hero("Slot2");
    const auto slot_205 = t.hero("Slot0");

    // Uses EXPECT because an ASSERT cannot be used in a lambda that returns a value. The empty
    // caption keeps a failed lookup from reading past the end of the vector.
    const auto name = [&](engine::Entity slot) {
        auto names = marked_under<HeroSlotName>(w, slot);
        EXPECT_EQ(names.size(), 1u);
        return names.empty() ? DfmCaption{} : names[0];
    };
    EXPECT_EQ(name(slot_201).text, "Ari");
    EXPECT_EQ(name(slot_201).color, NAME_COLOR);
    EXPECT_EQ(name(slot_203).text, "Bo");
    EXPECT_EQ(name(slot_203).color, SELECTED_NAME_COLOR);
    // A slot beyond the end of the list carries the empty text even though the list has
    // characters.
    EXPECT_EQ(name(slot_205).text, std::string(EMPTY_LIST_TEXT));
    ASSERT_EQ(marked_under<HeroSlotLevel>(w, slot_201).size(), 1u);
    EXPECT_EQ(marked_under<HeroSlotLevel>(w, slot_201)[0].text, "12");
    EXPECT_EQ(marked_under<HeroSlotLevel>(w, slot_201)[0].color, LEVEL_COLOR);
    // A slot that has not held a character has no level caption at all, unlike a slot that was
    // emptied, which is checked further down.
    EXPECT_TRUE(marked_under<HeroSlotLevel>(w, slot_205).empty());

    // A background is a direct child of the slot, one level nearer than the captions, so
    // marked_under would not find it.
    const auto background = [&](engine::Entity slot) {
        std::vector<engine::Handle<engine::Image>> images;
        for (auto [image, marker, parent] :
             engine::query<const engine::ImageNode&, const HeroSlotBackground&, const engine::ChildOf&>(w)) {
            (void)marker;
            if (parent.parent == slot) images.push_back(image.image);
        }
        return images;
    };
    EXPECT_EQ(background(slot_201), (std::vector{t.world().get_resource<HeroSlotTextures>()->slot}));
    EXPECT_EQ(background(slot_203), (std::vector{t.world().get_resource<HeroSlotTextures>()->selected}));

    // A shorter list changes the nodes in place and empties the old level.
    t.list({character(ID_B, "Bo", 3)});
    t.screen.frames(2);
    // The old selection of 1 would point past the end of a list with one entry, so it has to be
    // back at 0.
    EXPECT_EQ(t.select().selected, 0u);
    EXPECT_EQ(name(slot_201).text, "Bo");
    EXPECT_EQ(name(slot_201).color, SELECTED_NAME_COLOR);
    EXPECT_EQ(name(slot_203).text, std::string(EMPTY_LIST_TEXT));
    // The caption from the longer list is still there and only its text is empty. That is how
    // reuse in place differs from despawning.
    ASSERT_EQ(marked_under<HeroSlotLevel>(w, slot_203).size(), 1u);
    EXPECT_EQ(marked_under<HeroSlotLevel>(w, slot_203)[0].text, "");
    EXPECT_EQ(background(slot_201), (std::vector{t.world().get_resource<HeroSlotTextures>()->selected}));
}

TEST(CharacterSelectScreen, DetailsPanelTexts) {
    // Starts from a fresh Ari each time, so a case states only the fields it is about.
    const auto with = [](auto change) {
        auto c = character(ID_A, "Ari");
        change(c);
        return c;
    };
    using Dto = yeln_protocol::character::CharacterDto;
    // Each column tests a chain of fallbacks. Class: class_id 111 is looked up directly,
    // class_index 2 becomes text 3, and index 7 ends at text 1. Region: index 3 becomes text 203;
    // index 9 has no text of its own, so region_res_id 512 is used, and with -4 nothing is left.
    // Location: last_zone if there is one, otherwise scene_path, otherwise empty.
    const struct {
        Dto c;
        std::string klass, region, location;
    } cases[] = {
        {with([](Dto& c) { c.class_id = 111; c.region_index = 3; c.last_zone = "Harbour"; }), "Knight", "East", "Harbour"},
        {with([](Dto& c) { c.class_index = 2; c.region_index = 9; c.region_res_id = 512; c.scene_path = "MAP\\7.SCE"; }),
         "Mage", "Far", "MAP\\7.SCE"},
        {with([](Dto& c) { c.class_index = 7; c.region_index = 9; c.region_res_id = -4; }), "Fighter", "", ""},
    };
    CharacterScreensApp t;
    t.texts("classid", 111, "Knight");
    t.texts("classid", 3, "Mage");
    t.texts("classid", 1, "Fighter");
    t.texts("uilsherosel", 203, "East");
    t.texts("uilsherosel", 512, "Far");
    // All cases run in one app, so the last one also proves that the region and location of the
    // case before are cleared and do not linger.
    for (const auto& c : cases) {
        t.list({c.c});
        t.screen.frames(2);
        EXPECT_EQ(t.caption_text(t.hero(1220, 0)), "Ari");
        EXPECT_EQ(t.caption_text(t.hero(1220, 1)), c.klass);
        EXPECT_EQ(t.caption_text(t.hero(1220, 2)), c.region);
        EXPECT_EQ(t.caption_text(t.hero(1220, 3)), c.location);
    }
    // No characters: the empty-list text from the bundle, the rest cleared.
    t.texts("uilsherosel", 100, "Nobody here yet.");
    t.list({});
    t.screen.frames(2);
    EXPECT_EQ(t.caption_text(t.hero(1220, 0)), "Nobody here yet.");
    EXPECT_FALSE(t.caption(t.hero(1220, 1)));
    EXPECT_FALSE(t.caption(t.hero(1220, 3)));
    EXPECT_EQ(marked_under<HeroSlotName>(t.world(), t.hero("Slot0"))[0].text, "Nobody here yet.");
}

// A list on its way shows nothing, one that failed says so in the first slot
// and the details, and neither is ever "no characters"; New and Delete are
// offered only beside a list that came.
TEST(CharacterSelectScreen, AListThatDidNotComeIsNeverShownAsEmpty) {
    CharacterScreensApp t;
    auto& w = t.world();
    const auto slot_name = [&](std::string_view slot) {
        const auto names = marked_under<HeroSlotName>(w, t.hero(slot));
        return names.empty() ? std::string("<none>") : names[0].text;
    };
    const auto offered = [&](std::string_view button) { return w.get<engine::Node>(t.hero(button))->display != engine::Display::None; };
    const std::string empty(EMPTY_LIST_TEXT), failed(LIST_FAILED_TEXT);
    // The steps run in order on one app and build on each other, so their order is part of the
    // test. Waiting before any list shows blanks, while waiting after a list keeps Ari and the
    // buttons.
    const struct {
        const char* name;
        std::function<void()> step;
        std::string first, second, details;
        bool buttons;
    } steps[] = {
        {"asked at login", [&] { t.select().list_status = net::character_flow::CharacterListStatus::Waiting; }, "", "",
         "", false},
        {"failed", [&] {
             // The failure arrives as a network event and not as a status set by hand, so the
             // handling of the event is covered too. Both failure texts begin with the words List
             // characters failed.
             w.get_resource_mut<engine::Messages<yeln_net_client::NetworkErrorEvent>>()->write(
                 {"List characters failed: the response body is larger than 4 MiB"});
         },
         failed, "", failed, false},
        {"came empty", [&] { t.list({}); }, empty, empty, empty, true},
        {"came", [&] { t.list({character(ID_A, "Ari")}); }, "Ari", empty, "Ari", true},
        // Fetched again (back from the world): the list stays on show.
        {"asked again", [&] { t.select().list_status = net::character_flow::CharacterListStatus::Waiting; }, "Ari", empty,
         "Ari", true},
        {"failed again", [&] {
             // A failure after a good list takes Ari off the screen again. The second slot goes
             // blank and does not show the empty text, because the list is unknown and not empty.
             w.get_resource_mut<engine::Messages<yeln_net_client::NetworkErrorEvent>>()->write(
                 {"List characters failed status: 502 Bad Gateway"});
         },
         failed, "", failed, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        t.screen.frames(2);
        // Slot1 holds the lowest tag (201), Slot2 the next (203).
        EXPECT_EQ(slot_name("Slot1"), s.first);
        EXPECT_EQ(slot_name("Slot2"), s.second);
        EXPECT_EQ(t.caption_text(t.hero(1220, 0)), s.details);
        EXPECT_EQ(offered("ButtonNew"), s.buttons);
        EXPECT_EQ(offered("ButtonDel"), s.buttons);
        // Play is shown in every step; only New and Delete depend on the list.
        EXPECT_TRUE(offered("ButtonPlay"));
    }
}

// Checks the labels against the text tables, then changes the choices to see that the same
// controls follow. The first choices include a region index past the seven markers.
TEST(CharacterCreateScreen, ValueLabelsSwatchAndRegionMarkers) {
    CharacterScreensApp t;
    t.texts("uigeneral", 201, "Female");
    t.texts("uigeneral", 12003, "Braid");
    t.texts("uigeneral", 11003, "Crop");
    t.texts("classid", 2, "Archer");
    t.texts("uilsherosel", 202, "Dunes");
    t.state(ClientState::CharacterCreate);
    // Hair text depends on gender: hair_index 2 reads text 12003 with gender 1 and 11003 with
    // gender 0. Both texts are loaded above, so a label that ignored gender would show the wrong
    // one.
    t.choices() = {
        {.class_index = 4, .gender_index = 1, .hair_index = 2, .hair_color_index = 5, .region_index = 9}};
    t.screen.frames(2);
    EXPECT_EQ(t.caption_text(t.hero("GenderVal")), "Female");
    EXPECT_EQ(t.caption_text(t.hero("LabelHairVal")), "Braid");
    EXPECT_EQ(t.caption_text(t.hero("LabelClazzVal")), "Archer");
    EXPECT_EQ(t.caption_text(t.hero("LabelDescRegion")), "Dunes");
    // A control whose text is not found has no caption, rather than an empty one.
    EXPECT_FALSE(t.caption(t.hero("LabelStyleVal")));  // no text for it
    EXPECT_EQ(t.world().get<engine::BackgroundColor>(t.hero("PanelHairColorVal"))->color,
              dfm_create_ui::hair_color(5));
    // Exactly one of the seven region markers may be visible. Region index 9 lights the one with
    // tag 7, while index 2 further down lights tag 3, one above the index.
    for (std::uint32_t tag = 1; tag <= 7; ++tag) {
        EXPECT_EQ(t.world().get<engine::Node>(t.hero(2330, tag))->display,
                  tag == 7 ? engine::Display::Flex : engine::Display::None)
            << tag;
    }
    t.choices().gender_index = 0;
    t.choices().region_index = 2;
    // There is no colour 40, and the swatch is expected to fall back to colour 0.
    t.choices().hair_color_index = 40;
    t.screen.frames(2);
    EXPECT_EQ(t.caption_text(t.hero("LabelHairVal")), "Crop");
    EXPECT_EQ(t.world().get<engine::Node>(t.hero(2330, 3))->display, engine::Display::Flex);
    EXPECT_EQ(t.world().get<engine::Node>(t.hero(2330, 7))->display, engine::Display::None);
    EXPECT_EQ(t.world().get<engine::BackgroundColor>(t.hero("PanelHairColorVal"))->color,
              dfm_create_ui::hair_color(0));
}

// Covers the size calculation on its own first, then the scrolling box that is built from it.
TEST(CharacterCreateScreen, DescriptionBoxesSizeAndScroll) {
    // A known width is reduced to leave space beside the text: 300 gives 279 and 50 gives 40,
    // while the height is kept.
    EXPECT_EQ(dfm_create_ui::description_box(300.0f, 100.0f), (dfm_create_ui::DescriptionBox{279.0f, 100.0f}));
    EXPECT_EQ(dfm_create_ui::description_box(50.0f, 100.0f), (dfm_create_ui::DescriptionBox{40.0f, 100.0f}));
    // Without a usable width the given height is dropped too: the box is 279 by 180 although 100
    // was passed. NaN counts as no width.
    EXPECT_EQ(dfm_create_ui::description_box(std::nullopt, 100.0f), (dfm_create_ui::DescriptionBox{279.0f, 180.0f}));
    EXPECT_EQ(dfm_create_ui::description_box(std::nanf(""), 100.0f), (dfm_create_ui::DescriptionBox{279.0f, 180.0f}));

    CharacterScreensApp t;
    t.texts("classid", 1, "Fighter");
    std::string hills;
    // Forty copies of 13 characters make 520, a long text for a narrow box.
    for (int i = 0; i < 40; ++i) hills += "Green hills. ";
    t.texts("regiondesc", 0, hills);
    t.texts("regiondesc", 1, "Cold coast.");
    t.state(ClientState::CharacterCreate);
    // Without the scrollbar skin: a plain caption on the control, tried again each frame.
    EXPECT_EQ(t.caption_text(t.hero("InfoDesc")), "Fighter");
    EXPECT_FALSE(t.world().get<dfm_create_ui::CreateDescriptionViewport>(t.hero("InfoDesc")));

    // With the skin: a scrolling box; the class falls back to its name.
    t.world().get_resource_mut<dfm_create_ui::CreateDescriptionScrollSetup>()->skin =
        engine::Handle<engine::Image>::fixed({7, 7});
    t.screen.frames(2);
    auto& w = t.world();
    EXPECT_TRUE(w.get<dfm_create_ui::CreateDescriptionViewport>(t.hero("InfoDesc")));
    // The text has moved into the box. A caption left on the control would draw it a second time.
    EXPECT_FALSE(t.caption(t.hero("InfoDesc")));
    std::optional<engine::Entity> region_content;
    for (auto [e, content] : engine::query<engine::Entity, const dfm_create_ui::CreateDescriptionContent&>(w)) {
        // Control, viewport and content are nested in that order. The content names its viewport,
        // and the viewport's parent is the control, which tells the two descriptions apart.
        const auto viewport = w.get<engine::ChildOf>(content.viewport)->parent;
        const auto width = w.get<engine::Node>(content.viewport)->width;
        if (viewport == t.hero("InfoDesc")) {
            EXPECT_EQ(content.text, "Fighter");
            EXPECT_EQ(width, engine::px(279.0f));
        } else if (viewport == t.hero("InfoDescRegion")) {
            EXPECT_EQ(content.text, hills);
            EXPECT_EQ(width, engine::px(40.0f));
            region_content = e;
        }
    }
    ASSERT_TRUE(region_content);
    // Only the entity id is kept, so it can be used again after the region changes, provided the
    // box is not rebuilt.
    const auto viewport = w.get<dfm_create_ui::CreateDescriptionContent>(*region_content)->viewport;
    // The player scrolls; the same text keeps the place, a new region goes back to the top.
    w.get_mut<engine::ScrollPosition>(viewport).write().offset.y = 30.0f;
    t.screen.frames(1);
    // The scroll offset must not be written while the text is unchanged, or the player could not
    // scroll at all.
    EXPECT_EQ(w.get<engine::ScrollPosition>(viewport)->offset.y, 30.0f);
    t.choices().region_index = 1;
    t.screen.frames(2);
    // Read through the same content entity as before: a new region replaces the text in place.
    EXPECT_EQ(w.get<dfm_create_ui::CreateDescriptionContent>(*region_content)->text, "Cold coast.");
    EXPECT_EQ(t.caption_text(*region_content), "Cold coast.");
    EXPECT_EQ(w.get<engine::ScrollPosition>(viewport)->offset.y, 0.0f);
}

// Types through the widget, so the cleaning of input and the field's settings are tested together,
// and then the error label.
TEST(CharacterCreateScreen, NameFieldKeepsLettersAndShowsTheError) {
    CharacterScreensApp t;
    t.state(ClientState::CharacterCreate);
    t.type_name("ab1 cd");
    t.screen.frame();
    const auto& edit = *t.world().get<yeln_dfm_client::widget::DfmEdit>(t.hero("EditCreateName"));
    // The digit and the space are dropped and the first letter is raised, as for pasted or typed
    // input in the name rules.
    EXPECT_EQ(edit.text, "Abcd");
    // The same limit of 18 that the validation of names uses.
    EXPECT_EQ(edit.max_length, 18u);
    EXPECT_FALSE(edit.numeric);

    // The error is set directly in the screen's state, so the label is tested without a failed
    // create request.
    t.create_ui().name_error = "That name is not allowed.";
    t.screen.frames(2);
    const auto shown = t.caption(t.hero("LabelNameErr"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, "That name is not allowed.");
    EXPECT_EQ(shown->color, dfm_create_name::NAME_ERROR_COLOR);
    t.create_ui().name_error.reset();
    t.screen.frames(2);
    // Clearing the error takes the caption away altogether, so no empty label is left behind.
    EXPECT_FALSE(t.caption(t.hero("LabelNameErr")));
}
