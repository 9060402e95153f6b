/*
 * Supplies the caption texts for the controls of known forms, from constant tables combined with
 * the resource bundle. A row says where its text comes from: the bundle with a built-in fallback,
 * the bundle alone, or a constant. Three collectors each walk one table for a form and key their
 * results differently: by control name, by component and tag, or by component alone. Form names
 * are compared exactly against upper-case names, so callers have to pass them in that form. The
 * component and tag table is put together once, at its first use, and is only read afterwards.
 */
#include "yeln_dfm_client/controller/form_caption_specs.hpp"

#include <array>
#include <cassert>
#include <initializer_list>
#include <optional>

namespace yeln_dfm_client::controller::form_caption_specs {

namespace {

// LookedUp falls back to the row's text when the bundle has none, BundleOnly then gives no caption
// at all, and Fixed never asks the bundle.
enum class Source : std::uint8_t { LookedUp, BundleOnly, Fixed };

// One row of any caption table: where its text comes from.
struct RowText {
    Source source = Source::Fixed;
    std::string_view section;
    std::uint32_t index = 0;
    std::string_view text;  // the built-in text, or the constant of a fixed row

    // Empty optional: a bundle-only row whose text the bundle lacks.
    std::optional<std::string> resolve(const yeln_dfm::DfmResourceBundle& bundle) const {
        // A hit is returned as its own string, so callers may append to it, as collect_captions
        // does with the suffix.
        switch (source) {
            case Source::LookedUp: return res(bundle, section, index, text);
            case Source::BundleOnly:
                if (auto found = bundle.resolve(section, index)) return std::string(*found);
                return std::nullopt;
            case Source::Fixed: return std::string(text);
        }
        return std::nullopt;
    }
};

// The builders are constexpr so that CONTROL_ROWS and MAIL_COMPONENT_ROWS can be constants; the
// views they store refer to string literals, which live as long as the program.
constexpr RowText looked_up(std::string_view section, std::uint32_t index, std::string_view text) {
    return {Source::LookedUp, section, index, text};
}
constexpr RowText bundle_only(std::string_view section, std::uint32_t index) {
    return {Source::BundleOnly, section, index, {}};
}
constexpr RowText fixed(std::string_view text) { return {Source::Fixed, {}, 0, text}; }

constexpr std::uint8_t B = VARIANT_BUTTON;
constexpr std::uint8_t L = VARIANT_LABEL;
constexpr std::uint32_t W = CAPTION_WHITE;

// form is matched exactly and in upper case, while control keeps its own spelling and is raised to
// upper case by populate_form_labels before it is matched. suffix is added to the resolved text,
// so "Realm Wars:" with " -" shows as "Realm Wars: -".
struct ControlRow {
    std::string_view form;
    std::string_view control;
    RowText text;
    std::uint8_t variant;
    std::uint32_t color = W;
    std::string_view suffix = {};
};

// clang-format off
constexpr ControlRow CONTROL_ROWS[] = {
    {"FORMAUTOREPLY.DFM", "LabelNoAutoReply", looked_up("ui_autoreply", 10, "Turn off auto-reply"), L},
    {"FORMBACKPACK.DFM", "BtnItemArrange", looked_up("FormItemArrange", 7, "Arrange"), B},
    {"FORMBACKPACK.DFM", "BtnArrangeRule", looked_up("FormItemArrange", 8, "Arrangement Rule"), B},
    {"FORMESCMENU.DFM", "BtnHeroSel", looked_up("uiescmenu", 10, "Character Select"), B},
    {"FORMESCMENU.DFM", "BtnLogin", looked_up("uiescmenu", 11, "Logout"), B},
    {"FORMESCMENU.DFM", "BtnServerList", looked_up("uiescmenu", 12, "Server Select"), B},
    {"FORMESCMENU.DFM", "BtnQuitGame", looked_up("uiescmenu", 13, "Close Game"), B},
    {"FORMESCMENU.DFM", "BtnOption", looked_up("uiescmenu", 15, "System Settings"), B},
    {"FORMFORUM.DFM", "LabelGamer", looked_up("FormForum", 1, "Skorval"), L},
    {"FORMFORUM.DFM", "LabelVostrepa", looked_up("FormForum", 2, "Vostrepa"), L},
    {"FORMHEROSELECT.DFM", "Label_Title", looked_up("uilsherosel", 9, "Select Character"), L},
    {"FORMHEROSELECT.DFM", "Button_Play", looked_up("uilsherosel", 6, "Enter Game"), B},
    {"FORMHEROSELECT.DFM", "Button_Create", looked_up("uilsherosel", 7, "Create Character"), B},
    {"FORMHEROSELECT.DFM", "Button_Delete", looked_up("uilsherosel", 8, "Delete Character"), B},
    {"FORMHEROSELECT.DFM", "Button_Relogin", looked_up("uiescmenu", 11, "Logout"), B},
    {"FORMHEROSELECT.DFM", "LabelCreateTitle", looked_up("uilsherosel", 10, "Create Character"), L},
    {"FORMHEROSELECT.DFM", "Gender", looked_up("uigeneral", 203, "Gender"), L},
    {"FORMHEROSELECT.DFM", "LabelHair", looked_up("uigeneral", 204, "Hair Style"), L},
    {"FORMHEROSELECT.DFM", "LabelHairColor", looked_up("uigeneral", 205, "Hair Color"), L},
    {"FORMHEROSELECT.DFM", "LabelStyle", looked_up("uigeneral", 210, "Face"), L},
    {"FORMHEROSELECT.DFM", "LabelStyle2", looked_up("uigeneral", 206, "Features"), L},
    {"FORMHEROSELECT.DFM", "LabelClazz", looked_up("uigeneral", 207, "Class"), L},
    {"FORMHEROSELECT.DFM", "LabelRegion", looked_up("uigeneral", 209, "Realm"), L},
    {"FORMHEROSELECT.DFM", "LabeName", looked_up("uigeneral", 208, "Name"), L},
    {"FORMHEROSELECT.DFM", "MouseOperate1", bundle_only("uilsherosel", 20), L},
    {"FORMHEROSELECT.DFM", "MouseOperate2", bundle_only("uilsherosel", 21), L},
    {"FORMINPUT.DFM", "BtnOK", looked_up("ui", 0, "OK"), B},
    {"FORMINPUT.DFM", "BtnCANCEL", looked_up("ui", 2, "Cancel"), B},
    {"FORMLADDER.DFM", "ButtonCmd", looked_up("FormLadder", 3002, "Select Category"), B},
    {"FORMLOADING.DFM", "LabelLoadingTipTitle", fixed("Tip"), L},
    {"FORMLOGIN.DFM", "LabelID", looked_up("uilslogin", 2, "Account:"), L, LOGIN_LABEL_COLOR},
    {"FORMLOGIN.DFM", "LabelPASSWORD", looked_up("uilslogin", 3, "Password:"), L, LOGIN_LABEL_COLOR},
    {"FORMLOGIN.DFM", "ButtonLOGIN", looked_up("uilslogin", 1, "Login"), B, LOGIN_LABEL_COLOR},
    {"FORMLOGIN.DFM", "ButtonQUIT", looked_up("general", 23, "Exit"), B},
    {"FORMLOGIN.DFM", "BtnRecoedID", fixed(" "), L},
    {"FORMMAP.DFM", "Labe5", looked_up("uimap", 5, "Input target coordinates"), L},
    {"FORMMAP.DFM", "Labe6", looked_up("uimap", 6, "X="), L},
    {"FORMMAP.DFM", "Labe7", looked_up("uimap", 7, "Y="), L},
    {"FORMMAP.DFM", "BtnMove", looked_up("uimap", 8, "Move"), B},
    {"FORMMESSAGEBOX.DFM", "button1", looked_up("ui", 0, "OK"), B},
    {"FORMMESSAGEBOX.DFM", "button2", looked_up("ui", 2, "Cancel"), B},
    {"FORMMSN.DFM", "BtnFriend", looked_up("uimsn", 75, "Friends"), B},
    {"FORMMSN.DFM", "BtnEnemy", looked_up("uimsn", 76, "Enemies"), B},
    {"FORMMSN.DFM", "BtnBlack", looked_up("uimsn", 77, "Blacklist"), B},
    {"FORMMSN.DFM", "BtnBlock", looked_up("uimsn", 77, "Blacklist"), B},
    {"FORMMSN.DFM", "BtnGuild", looked_up("uimsn", 79, "Guild"), B},
    {"FORMMSN.DFM", "BtnMercenary", looked_up("uimsn", 80, "Legion"), B},
    {"FORMMSN.DFM", "BtnKingdom", looked_up("uimsn", 139, "Kingdom"), B},
    {"FORMMSN.DFM", "BtnRegion", looked_up("uimsn", 508, "Realm"), B},
    {"FORMMSN.DFM", "RegionWar", looked_up("uimsn", 224, "Realm Wars:"), L, W, " -"},
    {"FORMMSN.DFM", "RegionTrad", looked_up("uimsn", 225, "Allied Realms:"), L, W, " -"},
    {"FORMMSN.DFM", "RegionPay", looked_up("uimsn", 218, "Realm Activation Time:"), L, W, " -"},
    {"FORMMSN.DFM", "RegionKingSay", looked_up("uimsn", 217, "Realm Proclamation:"), L, W, " "},
    {"FORMP2P.DFM", "LabelCaption", fixed("Trade Window"), L},
    {"FORMPET.DFM", "BtnTab0", looked_up("FormPet", 1, "Imamu"), B},
    {"FORMPET.DFM", "BtnTab1", looked_up("FormPet", 2, "Adopt Imamu"), B},
    {"FORMPET.DFM", "BtnTab2", looked_up("FormPet", 3, "Ride"), B},
    {"FORMQUEST.DFM", "Btn01", looked_up("uiquest", 9, "Accepted Quests"), B},
    {"FORMQUEST.DFM", "Btn03", looked_up("uiquest", 5, "Available Quests"), B},
    {"FORMQUEST.DFM", "BtnDay", looked_up("uicaption", 116, "Daily Quests"), B},
    {"FORMQUEST.DFM", "BtnAbort", looked_up("uiquest", 6, "Abandon"), B},
    {"FORMSERVERLIST.DFM", "ButtonOK", looked_up("uilslogin", 10, "Server"), B},
    {"FORMSERVERLIST.DFM", "ButtonRELOGIN", looked_up("uilsherosel", 107, "Return to Login"), B},
    {"FORMSK2.DFM", "button2", looked_up("uigeneral", 207, "Class"), B},
    {"FORMSK2.DFM", "button3", looked_up("uigeneral", 211, "Auto Skills"), B},
    {"FORMSPCTRL.DFM", "LabelTitle", looked_up("ui_formspctrl", 9, "Blood Storing Tools"), L},
    {"FORMWATCHPLAYER.DFM", "ButtonClose", looked_up("ui", 2, "Close"), B},
    {"FORMWORLDMAP.DFM", "ButtonClose", looked_up("ui", 2, "Close"), B},
    {"FORMWORLDMAP.DFM", "ButtonConfirm", fixed("Travel"), B},
    {"FORMWORLDMAP.DFM", "ButtonCancel", looked_up("ui", 2, "Cancel"), B},
    {"FORMWORLDMAP.DFM", "LabelHint1", fixed("Select a region to preview its map."), L},
    {"FORMWORLDMAP.DFM", "LabelHint2", fixed("Travel follows roads and portals."), L},
};
// clang-format on

struct KeyedRow {
    // Component and tag together are the key within one form; the form itself is the key of the
    // surrounding KeyedTable.
    std::uint32_t component;
    std::uint32_t tag;
    RowText text;
    std::uint8_t variant;
    std::uint32_t color;
};

using Texts = std::initializer_list<std::string_view>;

// Both ends are included: span(2, 4) gives 2, 3, 4. A first above last gives an empty list. last
// has to be below the largest 32-bit value, since n could never pass that.
std::vector<std::uint32_t> span(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t n = first; n <= last; ++n) out.push_back(n);
    return out;
}

// Collects the rows of one form; a table row with several tags stands for one
// key per tag, paired in order with its indexes and texts.
class FormRows {
public:
    // Entry i of tags, indexes and texts belong together: the call for component 20 in
    // FORMAUTOREPLY.DFM gives tag 1 the bundle index 2 and the fallback "Do not disturb".
    FormRows& looked(std::uint32_t component, const std::vector<std::uint32_t>& tags, std::string_view section,
                     const std::vector<std::uint32_t>& indexes, Texts texts, std::uint8_t variant,
                     std::uint32_t color = W) {
        // The lists must be equally long, because add counts by tags alone and indexes the others
        // with the same i. The assert checks this only in builds without NDEBUG.
        assert(tags.size() == indexes.size() && tags.size() == texts.size());
        return add(component, tags, variant, color,
                   [&](std::size_t i) { return looked_up(section, indexes[i], texts.begin()[i]); });
    }
    // Takes no texts and uses the default color: a row whose text the bundle lacks is dropped by
    // collect_comp_tag_captions, leaving the control to its other caption sources.
    FormRows& bundle(std::uint32_t component, const std::vector<std::uint32_t>& tags, std::string_view section,
                     const std::vector<std::uint32_t>& indexes, std::uint8_t variant) {
        assert(tags.size() == indexes.size());
        return add(component, tags, variant, W, [&](std::size_t i) { return bundle_only(section, indexes[i]); });
    }
    // An empty text is allowed and has a meaning: it survives collect_comp_tag_captions and makes
    // populate_form_labels remove the control's caption.
    FormRows& fixed_texts(std::uint32_t component, const std::vector<std::uint32_t>& tags, Texts texts,
                          std::uint8_t variant, std::uint32_t color = W) {
        assert(tags.size() == texts.size());
        return add(component, tags, variant, color, [&](std::size_t i) { return fixed(texts.begin()[i]); });
    }
    std::vector<KeyedRow> rows;

private:
    // text_of is called before add returns, so the lambdas may capture their caller's arguments by
    // reference. Returning *this lets the calls for one form be chained.
    template <class TextOf>
    FormRows& add(std::uint32_t component, const std::vector<std::uint32_t>& tags, std::uint8_t variant,
                  std::uint32_t color, TextOf text_of) {
        for (std::size_t i = 0; i < tags.size(); ++i) rows.push_back({component, tags[i], text_of(i), variant, color});
        return *this;
    }
};

using KeyedTable = std::unordered_map<std::string_view, std::vector<KeyedRow>>;

const KeyedTable& component_tag_table() {
    // Built by the first call and shared by later ones; C++ runs the initializer of a local static
    // once, even when several threads arrive together. Each form is assigned in a single block,
    // and a second block for the same form would replace the first one's rows, so new rows belong
    // in the existing block.
    static const KeyedTable table = [] {
        KeyedTable t;
        {
            FormRows f;
            // Tags count from 0 while the bundle indexes start at a different offset for each
            // component: component 22 with tag 3 reads index 23, component 62 with tag 3 reads
            // index 63.
            f.bundle(22, span(0, 5), "FormAchievement", span(20, 25), B)
                .bundle(32, span(0, 1), "FormAchievement", {30, 31}, B)
                .bundle(42, span(0, 3), "FormAchievement", span(40, 43), B)
                .bundle(52, span(0, 2), "FormAchievement", span(50, 52), B)
                .bundle(62, span(0, 6), "FormAchievement", span(60, 66), B)
                .bundle(72, {0}, "FormAchievement", {70}, B);
            t["FORMACHIEVEMENT.DFM"] = std::move(f.rows);
        }
        {
            FormRows f;
            f.looked(20, span(1, 8), "ui_autoreply", span(2, 9),
                     {"Do not disturb", "On quest. Contact you later.", "In escort. Contact you later.",
                      "PKing. Contact you later.", "Peddling. Please leave a message.",
                      "Practicing. Please leave a message.", "Away from keyboard. Please leave a message.",
                      "Customized message:"},
                     L);
            t["FORMAUTOREPLY.DFM"] = std::move(f.rows);
        }
        {
            FormRows f;
            // Two calls fill component 6666: tag 0 can take its text from the bundle, tags 1 to 3
            // are constants. The tags must not overlap, since for equal keys the later row wins.
            f.looked(6666, {0}, "sk_attr", {100}, {"[Class Tree]"}, L, CLASS_TREE_COLOR)
                .fixed_texts(6666, span(1, 3), {"[Basic]", "[Primary]", "[Secondary]"}, L, CLASS_TREE_COLOR);
            t["FORMCLASS.DFM"] = std::move(f.rows);
        }
        {
            FormRows f;
            f.bundle(10, span(0, 4), "uidailyquest", span(50, 54), L);
            t["FORMDAILYQUEST.DFM"] = std::move(f.rows);
        }
        {
            FormRows f;
            f.looked(1210, span(0, 3), "uilsherosel", span(1, 4), {"Name", "Class", "Realm", "Login Zone"}, L)
                .looked(2190, span(0, 2), "uigeneral", {221, 222, 702}, {"Confirm", "Cancel", "Default"}, B);
            // These rows exist to blank a caption: the empty fixed text is chosen for tags 0 and 1
            // of each listed component, and populate_form_labels then clears what is shown there.
            // SLOT_COMPONENT_IDS in form_decoration.cpp holds the same seven ids and has to change
            // together with this list.
            for (std::uint32_t slot : {2113u, 2123u, 2133u, 2143u, 2153u, 2163u, 2173u}) {
                f.fixed_texts(slot, {0, 1}, {"", ""}, B);
            }
            t["FORMHEROSELECT.DFM"] = std::move(f.rows);
        }
        {
            FormRows f;
            f.looked(300, {0}, "FormLadderMenu", {0}, {"Character Rankings"}, L)
                .looked(300, {1}, "FormLadder", {3003}, {"Ranking List Notice"}, L)
                .fixed_texts(100, span(0, 3), {"Rank", "Player", "Realm", "Level"}, L);
            t["FORMLADDER.DFM"] = std::move(f.rows);
        }
        {
            FormRows f;
            f.looked(1100, {2}, "uilslogin", {9}, {"Remember"}, L);
            t["FORMLOGIN.DFM"] = std::move(f.rows);
        }
        {
            FormRows f;
            // Tag 2 has no row and the last index breaks the sequence, so both lists are put
            // together piece by piece. Each ends up with 12 entries to match the 12 texts: tag 1
            // pairs with index 2, tag 3 with index 3, and tag 12 with index 34.
            std::vector<std::uint32_t> tags{0, 1};
            for (auto tag : span(3, 12)) tags.push_back(tag);
            std::vector<std::uint32_t> indexes{1, 2};
            for (auto index : span(3, 11)) indexes.push_back(index);
            indexes.push_back(34);
            f.looked(10, tags, "uimail", indexes,
                     {"To:", "Subject:", "Postage:", "Item:", "Regular Letter:", "Pay-to-Open Letter:", "Sender:",
                      "Date:", "Amount:", "Additional amount", "Fees", "Current Page"},
                     L)
                .looked(1, span(0, 1), "uimail", {12, 13}, {"Send", "Check"}, B)
                .looked(43, span(0, 2), "uimail", {13, 14, 15}, {"Check", "Reply", "Return"}, B);
            t["FORMMAIL.DFM"] = std::move(f.rows);
        }
        {
            FormRows f;
            f.bundle(201, span(0, 3), "uimsn", {505, 506, 507, 508}, L)
                .bundle(301, span(0, 4), "uimsn", {505, 506, 508, 509, 510}, L)
                .bundle(401, {0}, "uimsn", {505}, L)
                .bundle(601, span(0, 3), "uimsn", {203, 505, 506, 507}, L);
            // The three components carry the same captions, so one index list serves them; tag 3
            // reads 117 in each.
            for (std::uint32_t component : {701u, 801u, 901u}) {
                f.bundle(component, span(0, 3), "uimsn", {505, 506, 507, 117}, L);
            }
            // Component 73 has no row for tag 2: its list pairs tags 3, 4 and 5 with 34, 97 and
            // 50. Using span(0, 4) there would shift those captions by one tag.
            f.bundle(22, span(0, 1), "uimsn", {100, 500}, B)
                .bundle(42, span(0, 1), "uimsn", {101, 501}, B)
                .bundle(63, span(0, 7), "uimsn", {206, 207, 208, 209, 210, 215, 204, 158}, B)
                .bundle(73, {0, 1, 3, 4, 5}, "uimsn", {46, 82, 34, 97, 50}, B)
                .bundle(83, span(0, 6), "uimsn", {133, 134, 34, 136, 164, 97, 137}, B)
                .bundle(93, span(0, 6), "uimsn", {64, 83, 34, 56, 84, 97, 71}, B);
            t["FORMMSN.DFM"] = std::move(f.rows);
        }
        {
            FormRows f;
            // Here the tags are the bundle indexes themselves, so tag 32 reads index 32.
            f.bundle(30, span(30, 34), "FormPet", span(30, 34), B).bundle(60, span(600, 604), "FormPet", span(600, 604), L);
            t["FORMPET.DFM"] = std::move(f.rows);
        }
        {
            FormRows f;
            f.looked(20, span(0, 1), "watchPlayer", span(0, 1), {"Equipment", "Mount"}, B)
                .looked(15, span(2, 9), "watchPlayer", span(2, 9),
                        {"Mount Type:", "Mount Name:", "Mount Level:", "Travelling speed:", "Charge:   %",
                         "Mount Charge:", "HP Consumed by Charge:", "HP Recovery:"},
                        L);
            t["FORMWATCHPLAYER.DFM"] = std::move(f.rows);
        }
        return t;
    }();
    return table;
}

// Keyed by the component alone, so one row serves it whatever the tag is. choose_caption asks for
// these after the rows with a tag.
struct ComponentRow {
    std::uint32_t component;
    RowText text;
};

// Every row has to have a fallback text: collect_component_captions takes the resolved value
// without testing it, and a bundle_only row could leave it empty.
constexpr ComponentRow MAIL_COMPONENT_ROWS[] = {
    {24, looked_up("uimail", 29, "Send Express Letter")},
    {28, looked_up("uimail", 12, "Send")},
    {47, looked_up("uimail", 16, "Delete")},
};

}  // namespace

std::string res(const yeln_dfm::DfmResourceBundle& bundle, std::string_view section, std::uint32_t index,
                std::string_view builtin) {
    // A text the bundle holds but leaves empty is returned as empty; the built-in one replaces
    // only a missing entry.
    if (auto found = bundle.resolve(section, index)) return std::string(*found);
    return std::string(builtin);
}

std::vector<PendingCaption> collect_captions(std::string_view form_name, const yeln_dfm::DfmResourceBundle& bundle) {
    std::vector<PendingCaption> out;
    for (const auto& row : CONTROL_ROWS) {
        if (row.form != form_name) continue;
        auto text = row.text.resolve(bundle);
        // No entry is made for a missing text, so the caption read from the form itself stays in
        // use in populate_form_labels.
        if (!text) continue;
        // The suffix comes before the emptiness test, so a suffixed row always shows.
        *text += row.suffix;
        // A single space is not empty, so the row for BtnRecoedID gets through and its space
        // replaces the caption from the form.
        if (text->empty()) continue;
        out.push_back({std::move(*text), row.control, row.color, row.variant});
    }
    return out;
}

ComponentTagCaptions collect_comp_tag_captions(std::string_view form_name,
                                               const yeln_dfm::DfmResourceBundle& bundle) {
    ComponentTagCaptions out;
    const auto& table = component_tag_table();
    const auto form = table.find(form_name);
    if (form == table.end()) return out;
    for (const auto& row : form->second) {
        auto text = row.text.resolve(bundle);
        if (!text) continue;
        // An empty text from the bundle is ignored as no caption, while an empty fixed text is
        // passed on as the order to clear the control.
        if (text->empty() && row.text.source != Source::Fixed) continue;
        out.insert_or_assign({row.component, row.tag}, KeyedCaption{std::move(*text), row.color, row.variant});
    }
    return out;
}

ComponentCaptions collect_component_captions(std::string_view form_name, const yeln_dfm::DfmResourceBundle& bundle) {
    ComponentCaptions out;
    if (form_name != "FORMMAIL.DFM") return out;
    for (const auto& row : MAIL_COMPONENT_ROWS) {
        // Color and variant are the same for all these rows, so the table does not store them.
        out.insert_or_assign(row.component, KeyedCaption{*row.text.resolve(bundle), W, B});
    }
    return out;
}

}  // namespace yeln_dfm_client::controller::form_caption_specs
