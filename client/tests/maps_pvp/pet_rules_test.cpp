// The pet window's rules on plain data: the label templates and what the
// window shows for a roster, the ride gate, the rename limit, the colour
// variants found in synthetic archives and the mount preview's choice.

#include <gtest/gtest.h>

#include <yeln_fixture/canvas.hpp>

#include "../catalog_fixture.hpp"
#include "maps_pvp/dfm_pet_ui.hpp"
#include "maps_pvp/mount_chroma.hpp"
#include "maps_pvp/mount_preview.hpp"
#include "maps_pvp/mount_rename.hpp"

using namespace yeln_client::dfm_pet_ui;
using yeln_client::net::server_event_apply::RemotePlayer;
using yeln_dfm_client::form::lifecycle::DfmControlActivated;

namespace {

// Base and current stems get the same value, and the texture stem adds variant "00", so
// `mount_body400` has the texture `mount_body40000`.
DfmPetMountEntry mount(std::string id, std::string name, std::string stem = "mount_body400") {
    DfmPetMountEntry m;
    m.instance_id = std::move(id);
    m.name = std::move(name);
    m.body_stem = m.current_body_stem = stem;
    m.body_texture_stem = m.current_body_texture_stem = stem + "00";
    return m;
}

// Ids and names carry the roster index, so a wrong row or selection shows in the text. The
// selection keeps its default, the first mount.
DfmPetState roster(std::size_t n) {
    DfmPetState s;
    for (std::size_t i = 0; i < n; ++i) s.mounts.push_back(mount("m" + std::to_string(i), "Mount " + std::to_string(i)));
    return s;
}

// Returns a pointer into the list, valid only while the view it belongs to lives, or null when the
// tag isn't there.
const PetCaption* caption(const std::vector<PetCaption>& list, std::uint32_t tag) {
    for (const auto& c : list)
        if (c.tag == tag) return &c;
    return nullptr;
}

// "<missing>" keeps an absent label apart from one that is present with empty text.
std::string label(const PetFormView& v, std::uint32_t tag) {
    const auto* c = caption(v.labels, tag);
    return c ? c->text : "<missing>";
}

std::string button(const PetFormView& v, std::uint32_t tag) {
    const auto* c = caption(v.buttons, tag);
    return c ? c->text : "<missing>";
}

// With no argument the bundle has no `FORMPET` section at all, so the window must fall back on its
// built-in English texts.
yeln_dfm::DfmResourceBundle bundle_with(const std::map<std::uint32_t, std::string>& form_pet = {}) {
    yeln_dfm::DfmResourceBundle b;
    for (const auto& [index, text] : form_pet) b.sections["FORMPET"][index] = text;
    return b;
}

}  // namespace

TEST(PetWindowRules, TemplatesFillEveryPlaceholderAndFoldDoubledPercent) {
    // The value arrives as text, which is why the largest unsigned 64-bit number passes through
    // `%I64d` unharmed. One value fills every placeholder in a pattern, and a percent sign at the
    // end with nothing after it stays as it is.
    struct Case {
        std::string_view pattern, value, want;
    } cases[] = {
        {"Charge: %d%%", "0", "Charge: 0%"},
        {"Imamu Name: %s", "Kiri", "Imamu Name: Kiri"},
        {"Available Imamu Experience: %I64d", "18446744073709551615", "Available Imamu Experience: 18446744073709551615"},
        {"%s and %s", "x", "x and x"},
        {"100%% sure", "v", "100% sure"},
        {"Mount HP:", "", "Mount HP:"},
        {"trailing %", "v", "trailing %"},
    };
    for (const auto& c : cases) EXPECT_EQ(fill_pet_template(c.pattern, c.value), c.want) << c.pattern;
}

TEST(PetWindowRules, ViewOfRosters) {
    const auto english = bundle_with();
    {  // empty roster: default entry, rows and paging hidden, Ride
        const PetFormView v = pet_form_view(DfmPetState{}, english);
        EXPECT_FALSE(v.paging_shown);
        for (const auto& row : v.rows) EXPECT_FALSE(row.shown);
        EXPECT_EQ(label(v, 90), "Mount Type: Please select your mount");
        EXPECT_EQ(label(v, 91), "Mount Name: -");
        EXPECT_EQ(label(v, 92), "Mount Level: 0");
        EXPECT_EQ(label(v, 102), "Capacity: Mount for combat. Wear Equipment.");
        EXPECT_EQ(label(v, 100), "0%");
        EXPECT_EQ(v.hp_bar_value, 0u);
        EXPECT_EQ(button(v, RIDE_BUTTON), "Ride");
        // The exact count catches a label that is added or dropped without a check of its own.
        EXPECT_EQ(v.labels.size(), 27u);
        EXPECT_EQ(caption(v.buttons, 21), nullptr) << "tag 21 keeps the form file's caption";
    }
    {  // three entries: all rows, no paging; four: paging
        // Three rows make a page, so three mounts just fit and the fourth is the first to need
        // paging.
        const PetFormView three = pet_form_view(roster(3), english);
        EXPECT_FALSE(three.paging_shown);
        for (const auto& row : three.rows) EXPECT_TRUE(row.shown);
        EXPECT_TRUE(three.rows[0].down);
        EXPECT_EQ(three.rows[2].name, "Mount 2");
        EXPECT_TRUE(pet_form_view(roster(4), english).paging_shown);
    }
    {  // second page of four entries
        // Page start and selection are both roster indices: row 0 shows mount 3 and is pressed
        // because 3 is selected. Row 1 would be mount 4, past the end, and stays hidden.
        DfmPetState s = roster(4);
        s.page_start = 3;
        s.selected = 3;
        const PetFormView v = pet_form_view(s, english);
        EXPECT_TRUE(v.rows[0].shown && v.rows[0].down);
        EXPECT_EQ(v.rows[0].name, "Mount 3");
        EXPECT_FALSE(v.rows[1].shown);
        EXPECT_FALSE(v.rows[2].shown);
    }
    {  // HP above 100: full bar, the label keeps the number; charge with its percent sign
        DfmPetState s = roster(1);
        // 250 lies outside the bar's range on purpose: the bar stops at 100 while the label still
        // says "250%".
        s.mounts[0].hp_percent = 250;
        s.mounts[0].meter_max = 10;
        const PetFormView v = pet_form_view(s, english);
        EXPECT_EQ(v.hp_bar_value, 100u);
        EXPECT_EQ(label(v, 100), "250%");
        EXPECT_EQ(label(v, 96), "Charge: 0%");
        EXPECT_EQ(label(v, 98), "HP Consumed By Charge: 10%");
    }
}

TEST(PetWindowRules, RideCaptionTogglesAndBundleTexts) {
    DfmPetState s = roster(2);
    s.selected = 1;
    // The ridden mount is the selected one, the only case in which the button reads "Dismount".
    s.active_mount_id = "m1";
    s.tab = 2;
    // The flags don't line up with the toggles by position: the third flag is false, yet the third
    // toggle, tag 20, is expected to be on.
    s.flags = {true, false, false, true, false};
    const auto bundle = bundle_with({{42, "Reiten"}, {96, "Ladung %d%%"}, {74, "Auto"}, {13, "Feed"}});
    PetFormView v = pet_form_view(s, bundle);
    EXPECT_EQ(button(v, RIDE_BUTTON), "Dismount") << "never taken from the bundle";
    EXPECT_EQ(button(v, 13), "Feed");
    EXPECT_EQ(button(v, 14), "") << "a missing entry without English text writes nothing";
    // Texts from the bundle go through the same template step as the English ones, so "%d%%"
    // becomes "0%" here too.
    EXPECT_EQ(label(v, 96), "Ladung 0%");
    EXPECT_EQ(label(v, 74), "Auto: Close");
    EXPECT_EQ(label(v, 120), "No adoption records.");
    const std::array<std::pair<std::uint32_t, bool>, 5> toggles = {{{18, true}, {19, false}, {20, true}, {21, false},
                                                                    {23, false}}};
    EXPECT_EQ(v.toggles, toggles);

    // Another mount is ridden than the one selected, so the button offers to ride again, now with
    // the bundle's word.
    s.active_mount_id = "m0";
    EXPECT_EQ(button(pet_form_view(s, bundle), RIDE_BUTTON), "Reiten");
    // The ridden id equal to the default entry's empty id is still not "Dismount".
    s.selected = 9;
    s.active_mount_id = "";
    EXPECT_EQ(button(pet_form_view(s, bundle), RIDE_BUTTON), "Reiten");
}

TEST(PetWindowRules, RideRequestGate) {
    // Fills in only the form name, component id and tag; the cases below vary these one at a time.
    const auto click = [](std::string form, std::optional<std::uint32_t> id, std::optional<std::uint32_t> tag) {
        DfmControlActivated a;
        a.form_name = std::move(form);
        a.component_id = id;
        a.tag = tag;
        return a;
    };
    yeln_client::dfm_buff_status_ui::DfmBuffStatusState none;
    // Applied at time 0: kind 1 is permanent, kind 0 lasts `expires` seconds.
    const auto with_status = [](std::uint32_t id, bool permanent, double expires) {
        yeln_client::dfm_buff_status_ui::DfmBuffStatusState s;
        s.apply_status(id, expires, 0.0, id == 13112, permanent ? 1 : 0, 0);
        return s;
    };
    // Each refused case breaks one condition and leaves the others met, so a failure points at the
    // condition that was lost. An empty `want` means that no request is sent.
    struct Case {
        std::string name;
        DfmControlActivated activation;
        yeln_client::dfm_buff_status_ui::DfmBuffStatusState statuses;
        DfmPetState pets;
        std::optional<std::string> want;
    } cases[] = {
        {"upper case form", click("FORMPET", 10, 42), none, roster(2), "m0"},
        {"mixed case form", click("FormPet", 10, 42), none, roster(2), "m0"},
        {"longer name", click("FORMPETX", 10, 42), none, roster(2), std::nullopt},
        {"panel id", click("FORMPET", 30, 42), none, roster(2), std::nullopt},
        {"other tag", click("FORMPET", 10, 43), none, roster(2), std::nullopt},
        {"no tag", click("FORMPET", 10, std::nullopt), none, roster(2), std::nullopt},
        {"empty roster", click("FORMPET", 10, 42), none, roster(0), std::nullopt},
        {"transformed for good", click("FORMPET", 10, 42), with_status(209, true, 0), roster(2), std::nullopt},
        {"silenced until later", click("FORMPET", 10, 42), with_status(13112, false, 20.0), roster(2), std::nullopt},
        {"status expired", click("FORMPET", 10, 42), with_status(209, false, 5.0), roster(2), "m0"},
        {"other status", click("FORMPET", 10, 42), with_status(210, true, 0), roster(2), "m0"},
    };
    // The gate is asked at time 10: a status lasting until 20 still blocks, and one that ended at
    // 5 no longer does. The status id matters as well, since 209 blocks for good where 210 does
    // not.
    for (const auto& c : cases) EXPECT_EQ(ride_request_for(c.activation, &c.statuses, 10.0, c.pets), c.want) << c.name;

    // The selected mount is already ridden, and the gate must still return its id, because the
    // same request is used to get off.
    DfmPetState ridden = roster(3);
    ridden.selected = 2;
    ridden.active_mount_id = "m2";
    EXPECT_EQ(ride_request_for(click("formpet", 10, 42), &none, 0.0, ridden), "m2") << "dismount is a ride request too";
}

TEST(PetWindowRules, RenameAcceptsTwentyFourCharactersTrimmed) {
    // 24 letters take 72 bytes here, so a limit that counted bytes would refuse a name that has to
    // be accepted.
    std::string kana;
    for (int i = 0; i < 24; ++i) kana += "\xE3\x81\x82";  // 24 three-byte letters
    // Spaces are trimmed before the name is judged, so one made only of blanks ends up empty and
    // is refused, the wide ideographic space included.
    struct Case {
        std::string typed;
        std::optional<std::string> want;
    } cases[] = {
        {kana, kana},
        {kana + "\xE3\x81\x82", std::nullopt},
        {"  a  ", "a"},
        {"   ", std::nullopt},
        {"\xE3\x80\x80\t", std::nullopt},  // ideographic space and a tab
        {"", std::nullopt},
        {std::string(24, 'x'), std::string(24, 'x')},
        {std::string(25, 'x'), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(accepted_mount_name(c.typed), c.want) << c.typed;
}

TEST(MountChroma, DiscoveryProbesThreeFoldersAndWeightsByAlpha) {
    const auto texture = [](yeln_fixture::Rgba colour) { return yeln_fixture::RgbaCanvas(4, 4, colour).dds(); };
    // One opaque pixel beside one with alpha 31. The swatch must equal the opaque pixel exactly,
    // so the faint blue one may not even be mixed in by weight.
    auto half = yeln_fixture::RgbaCanvas(2, 1, {0, 0, 0, 0});
    half.pixel(0, 0, {200, 100, 0, 255});
    half.pixel(1, 0, {0, 0, 250, 31});  // below the alpha floor
    // The variants are spread over the three folders that are searched. The last file belongs to
    // another mount and must not turn up.
    const auto files = yeln_client_test::catalog_of({
        {"MESH\\BEING\\MOUNT\\BODY\\MOUNT_BODY07000.DDS", texture({10, 20, 30, 255})},
        {"MESH\\BEING\\MOUNT\\TEX\\MOUNT_BODY07001.DDS", half.dds()},
        {"MESH\\BEING\\TEX\\MOUNT_BODY07005.DDS", texture({1, 2, 3, 10})},  // every pixel too faint
        {"MESH\\BEING\\TEX\\MOUNT_BODY07009.DDS", {'n', 'o'}},               // not a texture
        {"MESH\\BEING\\TEX\\MOUNT_BODY400.DDS", texture({9, 9, 9, 255})},
    });
    const auto options = collect_mount_chroma_options("MOUNT_BODY070", files.catalog);
    // Four and not two: a texture that is too faint or can't be read still counts as a variant and
    // gets a fallback colour. The options come in order of their number, taken from the last two
    // digits, so 07005 is variant 5.
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options[0], (MountChromaOption{"MOUNT_BODY07000", 0, {10, 20, 30}}));
    EXPECT_EQ(options[1], (MountChromaOption{"MOUNT_BODY07001", 1, {200, 100, 0}}));
    EXPECT_EQ(options[2], (MountChromaOption{"MOUNT_BODY07005", 5, fallback_swatch(5)}));
    EXPECT_EQ(options[3], (MountChromaOption{"MOUNT_BODY07009", 9, fallback_swatch(9)}));
    // Fallback colours repeat: variants 9 and 1 share one, so a swatch alone doesn't identify a
    // variant.
    EXPECT_EQ(fallback_swatch(9), fallback_swatch(1));
    EXPECT_TRUE(collect_mount_chroma_options("MOUNT_BODY999", files.catalog).empty());

    // Up to six options share a column, and each column adds 19 pixels: 6 options give 19, 7 give
    // 38 and 13 give 57. The cases sit on both sides of each step.
    struct Width {
        std::size_t options;
        float want;
    } widths[] = {{2, 19.0f}, {3, 19.0f}, {6, 19.0f}, {7, 38.0f}, {12, 38.0f}, {13, 57.0f}};
    for (const auto& w : widths) EXPECT_EQ(chroma_selector_width(w.options), w.want) << w.options;

    // With only the current stems set, those are used. Once the base stems are filled in below,
    // they take over. The variant stem comes back in upper case, while the current variant keeps
    // its spelling.
    DfmPetMountEntry entry;
    entry.current_body_stem = "mount_body070";
    entry.current_body_texture_stem = "mount_body07003";
    EXPECT_EQ(chroma_variant_stem(entry), "MOUNT_BODY070");
    EXPECT_EQ(chroma_current_variant(entry), "mount_body07003");
    entry.body_stem = "Mount_Body400";
    entry.body_texture_stem = "mount_body40001";
    EXPECT_EQ(chroma_variant_stem(entry), "MOUNT_BODY400");
    EXPECT_EQ(chroma_current_variant(entry), "mount_body40001");
}

TEST(MountPreviewRules, ChoiceOfMount) {
    yeln_client::party_ui::PartyUiState watching;
    watching.observe_target = std::pair<std::string, std::string>{"c-1", "Ana"};
    RemotePlayer rider;
    rider.character_id = "c-1";
    rider.active_mount = yeln_protocol::items::CharacterMountDto{};
    rider.active_mount->body_stem = "mount_body070";
    rider.active_mount->body_texture_stem = "mount_body07002";
    RemotePlayer walker;
    walker.character_id = "c-1";
    // A copy of the rider under another id. It stands first in one list below, so taking the first
    // rider instead of the watched one would be noticed.
    RemotePlayer other = rider;
    other.character_id = "c-2";

    DfmPetState ride_page = roster(2);
    ride_page.tab = 2;
    ride_page.selected = 1;
    DfmPetState first_page = ride_page;
    first_page.tab = 0;
    DfmPetState nothing_selected = ride_page;
    // Past the two mounts of the roster, so the ride page is open but has nothing to preview.
    nothing_selected.selected = 5;
    const StemPair selected{"mount_body400", "mount_body40000"};
    const StemPair ridden{"mount_body070", "mount_body07002"};

    // An open watch panel takes precedence even when it has no mount to show: the first flag of
    // the choice stays true while the second is false and the stems are empty. Without that panel,
    // a missing mount clears both flags.
    struct Case {
        std::string name;
        bool pet_window, watch_panel;
        DfmPetState pets;
        yeln_client::party_ui::PartyUiState party;
        std::vector<const RemotePlayer*> players;
        MountPreviewChoice want;
    } cases[] = {
        {"ride page", true, false, ride_page, {}, {}, {true, true, selected}},
        {"first page", true, false, first_page, {}, {}, {false, false, std::nullopt}},
        {"window closed", false, false, ride_page, {}, {}, {false, false, std::nullopt}},
        {"nothing selected", true, false, nothing_selected, {}, {}, {false, false, std::nullopt}},
        {"watch panel wins", true, true, ride_page, watching, {&other, &rider}, {true, true, ridden}},
        {"watched not riding", false, true, ride_page, watching, {&walker}, {true, false, std::nullopt}},
        {"watched not here", false, true, ride_page, watching, {&other}, {true, false, std::nullopt}},
        {"nobody watched", false, true, ride_page, {}, {&rider}, {true, false, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choose_mount_preview(c.pet_window, c.watch_panel, c.pets, c.party, c.players), c.want) << c.name;

    // The stem is matched whole and without regard to case: `MOUNT_Body070` gets its own offset,
    // while one more digit, as in `mount_body0700`, gives a different one.
    EXPECT_EQ(mount_preview_model_offset("MOUNT_Body070"), glm::vec3(0.0f, -2.6f, 0.0f));
    EXPECT_EQ(mount_preview_model_offset("mount_body0700"), glm::vec3(0.0f, -0.15f, 0.0f));
}
