// Form decoration over a spawned form: which source gives each caption, the
// title strip, and that decorating again reuses the caption nodes.

#include <gtest/gtest.h>

#include <map>

#include "engine/app/app.hpp"
#include "engine/app/schedule.hpp"
#include "engine/ecs/commands.hpp"
#include "yeln_dfm/parser.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "yeln_dfm_client/form/renderer.hpp"

namespace {

namespace decoration = yeln_dfm_client::controller::form_decoration;
namespace lifecycle = yeln_dfm_client::form::lifecycle;
using yeln_dfm_client::widget::DfmCaption;
using yeln_dfm_client::widget::DfmControl;

// A form spawned into an app that runs only the three decoration systems.
struct DecoratedForm {
    engine::App app;
    engine::Entity root;

    // Order matters: the registry, the shared resources and the message type are in place before
    // an update runs the systems, and the queued spawn commands are applied so that root and its
    // controls exist. The document is registered before the registry is moved into the app. EXPECT
    // is used since ASSERT can't return from a constructor.
    DecoratedForm(std::string_view file_name, const std::string& text) {
        auto document = yeln_dfm::parse_dfm_document("INTERFACE\\" + std::string(file_name), text);
        EXPECT_TRUE(document.has_value());
        lifecycle::DfmFormRegistry registry;
        registry.register_document(*document);
        app.insert_resource(std::move(registry));
        app.insert_resource(yeln_dfm_client::form::DfmSharedResources{});  // no language bundle yet
        app.add_message<lifecycle::DfmFormOpened>();
        app.add_systems(engine::Update,
                        engine::chain(decoration::tick_form_decoration, decoration::tick_form_labels_on_open,
                                      decoration::tick_form_labels_on_language_change));
        engine::CommandQueue queue;
        engine::Commands commands(app.world(), queue);
        root = yeln_dfm_client::form::renderer::spawn_form(commands, *document, true, {});
        queue.apply(app.world());
    }
    engine::World& world() { return app.world(); }
    // A failed ASSERT leaves only this function; the calling test goes on, with the failure
    // recorded.
    void frame() { ASSERT_TRUE(app.update()); }
    void open() {
        // The message is written before the frame, so that update sees the form as opened and
        // decorates it again.
        world().get_resource_mut<engine::Messages<lifecycle::DfmFormOpened>>()->write({"X", root});
        frame();
    }
    // The caption nodes of an entity: itself and its children that carry one.
    std::vector<const DfmCaption*> captions(engine::Entity e) {
        // The pointers lead to components held by the world, so fetch them again after another
        // frame, as the language test does for the title.
        std::vector<const DfmCaption*> out;
        if (const auto* own = world().get<DfmCaption>(e)) out.push_back(own);
        for (engine::Entity child : world().children(e))
            if (const auto* c = world().get<DfmCaption>(child)) out.push_back(c);
        return out;
    }
    // Matches the name in exact case, so Dup and dup are two controls. With no match it records a
    // failure and returns root, so the caller still has an entity to work with.
    engine::Entity control(std::string_view name) {
        for (engine::Entity e : world().descendants(root)) {
            const auto* c = world().get<DfmControl>(e);
            if (c && c->name == name) return e;
        }
        ADD_FAILURE() << "no control " << name;
        return root;
    }
    std::string text_of(engine::Entity e) {
        // Zero or several caption nodes are reported as a failure, but a text still comes back so
        // the test can go on.
        const auto found = captions(e);
        EXPECT_EQ(found.size(), 1u) << "caption nodes of " << world().get<DfmControl>(e)->name;
        return found.empty() ? std::string("<none>") : found[0]->text;
    }
};

// The controls set up different caption sources: Label_Title has a table row by name, Namer one by
// component id and tag, Dup and dup share a name but for case, Seat has a slot number, and Bare
// has no caption at all.
const std::string HERO_SELECT =
    "object FormHeroSelect: TFORM\n"
    "  Caption = \"Heroes\"\n"
    "  Font.Color = 65280\n"
    "  object Label_Title: GUILABEL\n    Caption = \"Own Title\"\n  end\n"
    "  object Namer: GUILABEL\n    ComponentId = 1210\n    Tag = 0\n  end\n"
    "  object Plain: GUILABEL\n    Caption = \"Hello\"\n    Font.Color = 16711680\n    FontSize = 13\n  end\n"
    "  object Dup: GUILABEL\n    Caption = \"First\"\n  end\n"
    "  object Box: GUIPANEL\n    object dup: GUIBUTTON\n      Caption = \"Second\"\n    end\n  end\n"
    "  object Seat: GUILABEL\n    ComponentID = 2143\n    Tag = 0\n    Caption = \"Chair\"\n  end\n"
    "  object Bare: GUIPANEL\n  end\n"
    "end\n";

}  // namespace

TEST(FormDecoration, SourcesInOrderOfPrecedenceWithoutABundle) {
    DecoratedForm form("FORMHEROSELECT.DFM", HERO_SELECT);
    form.frame();
    EXPECT_NE(form.world().get<decoration::DfmDecorated>(form.root), nullptr);

    // No title row: the form's own caption, left, in its dotted Font.Color.
    const auto title = form.captions(form.root);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(*title[0], (DfmCaption{.text = "Heroes",
                                     .font_size = 14.0f,
                                     .font = std::nullopt,
                                     .color = 0xFF00FF00u,
                                     .no_outline = false,
                                     .alignment = 0,
                                     .variant = 2}));
    // The built-in table text beats the file's caption.
    EXPECT_EQ(form.text_of(form.control("Label_Title")), "Select Character");
    EXPECT_EQ(form.text_of(form.control("Namer")), "Name");
    const auto plain = form.captions(form.control("Plain"));
    ASSERT_EQ(plain.size(), 1u);
    // 16711680 is 0xFF0000 in the file, with blue as the high byte; packed, blue moves to the low
    // byte under a full alpha.
    EXPECT_EQ(plain[0]->color, 0xFF0000FFu);
    EXPECT_EQ(plain[0]->font_size, 13.0f);
    // The later node of a name captions every control of that name.
    EXPECT_EQ(form.text_of(form.control("Dup")), "Second");
    EXPECT_EQ(form.text_of(form.control("dup")), "Second");
    // A character slot takes only its fixed, empty row: no caption at all.
    EXPECT_TRUE(form.captions(form.control("Seat")).empty());
    EXPECT_TRUE(form.captions(form.control("Bare")).empty());
}

TEST(FormDecoration, RedecoratingKeepsOneCaptionNodePerEntity) {
    DecoratedForm form("FORMHEROSELECT.DFM", HERO_SELECT);
    // A second title strip left over from an earlier decoration.
    form.world().spawn(DfmCaption{.text = "stale"}, engine::Node{}, engine::ChildOf{form.root});
    // One leftover could be taken over as the title strip, but not two, so this checks that spare
    // strips go.
    form.world().spawn(DfmCaption{.text = "stale too"}, engine::Node{}, engine::ChildOf{form.root});
    form.frame();
    // Counts by text, so comparing two maps finds a doubled caption as well as a lost one, and the
    // copied strings stay valid after later frames.
    const auto count = [&] {
        std::map<std::string, std::size_t> out;
        for (engine::Entity e : form.world().descendants(form.root))
            if (const auto* c = form.world().get<DfmCaption>(e)) ++out[c->text];
        return out;
    };
    const auto first = count();
    EXPECT_EQ(first.count("stale"), 0u);
    EXPECT_EQ(first.count("stale too"), 0u);
    EXPECT_EQ(first.at("Heroes"), 1u);
    form.open();
    form.open();
    EXPECT_EQ(count(), first);
}

TEST(FormDecoration, LanguageChangeAndSlotsOutsideTheirTable) {
    // FORMLADDER has no slot rows: a slot-numbered label keeps its own text
    // and never the name map's.
    DecoratedForm form("FORMLADDER.DFM",
                       "object FormLadder: TFORM\n"
                       "  object Slot: GUILABEL\n    ComponentId = 2133\n    Tag = 1\n    Caption = \"Mine\"\n  end\n"
                       "  object Other: GUILABEL\n    Caption = \"Slot\"\n  end\n"
                       "  object Rank: GUILABEL\n    ComponentId = 300\n    Tag = 0\n  end\n"
                       "end\n");
    form.frame();
    EXPECT_EQ(form.text_of(form.control("Slot")), "Mine");
    EXPECT_EQ(form.text_of(form.control("Rank")), "Character Rankings");

    // The sections are filled directly here, so their names must already be upper-cased, as the
    // language reader keeps them.
    yeln_dfm_client::form::DfmSharedResources shared;
    shared.bundle.sections["FORMLADDERMENU"][0] = "Rangliste";
    shared.bundle.sections["UICAPTION"][12] = "Leiter";
    // Replacing the resource is the only trigger: no open message is sent before the next frame.
    form.world().insert_resource(std::move(shared));
    form.frame();
    EXPECT_EQ(form.text_of(form.control("Rank")), "Rangliste");
    const auto title = form.captions(form.root);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0]->text, "Leiter");
    // With a title row the strip takes alignment 1 and TITLE_COLOR, where the fallback to the
    // form's own caption gives alignment 0.
    EXPECT_EQ(title[0]->alignment, 1);
    EXPECT_EQ(title[0]->color, decoration::TITLE_COLOR);
}

TEST(FormDecoration, FormColoursAndDottedProperties) {
    struct Case {
        double value;
        std::uint32_t packed;
    };
    // The low three bytes are turned round and alpha is set to FF: 0x12345678 loses 0x12, and 34
    // 56 78 becomes 78 56 34. Out-of-range values are clamped rather than wrapped: -5 gives black,
    // 1e30 gives white.
    for (const Case c : {Case{16711680, 0xFF0000FFu}, Case{65280, 0xFF00FF00u}, Case{-5, 0xFF000000u},
                         Case{0x12345678, 0xFF785634u}, Case{1e30, 0xFFFFFFFFu}})
        EXPECT_EQ(decoration::caption_color_from_form_color(c.value), c.packed) << c.value;

    const auto node = yeln_dfm::parse_dfm_document("INTERFACE\\F.DFM",
                                                   "object F: TFORM\n  font.color = 255\n  Font.Height = -11\n"
                                                   "  Font.Name = \"Tahoma\"\nend\n")
                          ->root;
    // The lookup ignores case, as the file writes font.color. A text value such as Tahoma gives
    // nullopt, just like a property that isn't there.
    EXPECT_EQ(decoration::dotted_numeric_property(node, "Font.Color"), 255.0);
    EXPECT_EQ(decoration::dotted_numeric_property(node, "Font.Height"), -11.0);
    EXPECT_EQ(decoration::dotted_numeric_property(node, "Font.Name"), std::nullopt);
    EXPECT_EQ(decoration::dotted_numeric_property(node, "Font.Style"), std::nullopt);
}
