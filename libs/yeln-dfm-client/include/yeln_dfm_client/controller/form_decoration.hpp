#pragma once
// Window titles and control captions of the spawned legacy forms, in the
// player's language: from the built-in caption tables, the form file's own
// captions resolved through the language bundle, and last the label texts.
// Redone when a form opens and when the bundle changes; a caption node is
// reused, never stacked.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm/resource.hpp"
#include "yeln_dfm/types.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_dfm_client::controller::form_decoration {

using widget::DfmCaption;

inline constexpr std::uint32_t TITLE_COLOR = 0xFFB3E1F4u;
inline constexpr std::uint32_t WHITE = 0xFFFFFFFFu;
inline constexpr std::int32_t TITLE_Z_INDEX = 30;
inline constexpr std::int32_t CONTROL_CAPTION_Z_INDEX = 20;

// On a form root once it has been decorated.
struct DfmDecorated {};

struct ResolvedCaption {
    std::string text;
    std::optional<float> font_size;
    std::uint32_t color = WHITE;
    bool no_outline = false;
    std::uint8_t alignment = 0;
    std::uint8_t variant = 0;
    bool operator==(const ResolvedCaption&) const = default;
};
using NameCaptions = std::unordered_map<std::string, ResolvedCaption>;

// The title of a form (its file name, any ASCII case): the bundle's text for
// the form's row of the title table. None when the form has no row or the
// bundle lacks the text; an empty bundle text is returned as it is.
std::optional<std::string> form_window_title_caption(std::string_view form_name,
                                                     const yeln_dfm::DfmResourceBundle& bundle);

// A form-file colour (red in bits 16..23) as a packed caption colour, opaque.
std::uint32_t caption_color_from_form_color(double value);

// A property whose name holds a dot ("Font.Color"), which the parser keeps
// as an unparsed line; a parsed property of that name is taken first.
std::optional<double> dotted_numeric_property(const yeln_dfm::DfmObjectNode& node, std::string_view name);

// The form file's own label and button captions by upper-cased control name.
void collect_labels_recursive(const yeln_dfm::DfmObjectNode& node, std::string_view form_name,
                              const yeln_dfm::DfmResourceBundle& bundle, NameCaptions& names);

struct CollectedControl {
    engine::Entity entity;
    std::string name;  // upper-cased
    std::string class_name;
    std::optional<widget::DfmLabel> label;
    std::optional<std::uint32_t> component_id;
    std::optional<std::uint32_t> tag;
};

using ControlQuery = engine::Query<engine::Entity, const widget::DfmControl&, engine::Opt<const widget::DfmLabel&>>;
using CaptionEntities = engine::Query<engine::Entity, engine::With<DfmCaption>>;
using ChildLists = engine::Query<const engine::Children&>;

// Every control below the root, depth first, each before its descendants.
void collect_controls_recursive(engine::Entity root, const ChildLists& children, const ControlQuery& controls,
                                std::vector<CollectedControl>& out);

// Puts `caption` on the entity's one caption node (the entity itself, else
// its first caption child; later caption children are despawned), spawning
// a node with `layout` and `z_index` when there is none. Returns that node.
engine::Entity apply_caption(engine::Commands& commands, engine::Entity entity, DfmCaption caption,
                             const ChildLists& children, const CaptionEntities& captions, engine::Node layout,
                             std::int32_t z_index);
// Despawns the caption children and removes the entity's own caption.
void clear_caption(engine::Commands& commands, engine::Entity entity, const ChildLists& children,
                   const CaptionEntities& captions);

// Decorates one form; false (and nothing changed) when the registry is
// empty or lacks the form.
bool populate_form_labels(engine::Entity root, std::string_view form_name, const form::lifecycle::DfmFormRegistry& registry,
                          const form::DfmSharedResources& shared, engine::Commands& commands,
                          const ControlQuery& controls, const CaptionEntities& captions, const ChildLists& children);

using UndecoratedRoots =
    engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&, engine::Without<DfmDecorated>>;
using FormRoots = engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&>;

void tick_form_decoration(engine::Commands commands, engine::Res<form::lifecycle::DfmFormRegistry> registry,
                          UndecoratedRoots roots, ControlQuery controls, CaptionEntities captions,
                          ChildLists children, engine::Res<form::DfmSharedResources> shared);
void tick_form_labels_on_open(engine::Commands commands, engine::Res<form::lifecycle::DfmFormRegistry> registry,
                              FormRoots roots, ControlQuery controls, CaptionEntities captions, ChildLists children,
                              engine::Res<form::DfmSharedResources> shared,
                              engine::MessageReader<form::lifecycle::DfmFormOpened> opened);
void tick_form_labels_on_language_change(engine::Commands commands,
                                         engine::Res<form::lifecycle::DfmFormRegistry> registry, FormRoots roots,
                                         ControlQuery controls, CaptionEntities captions, ChildLists children,
                                         engine::Res<form::DfmSharedResources> shared);

// Registers the decoration systems; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::form_decoration
