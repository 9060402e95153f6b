#pragma once
// Typing into the focused edit box, and what each edit box shows: the text,
// masked in the password box, its tail when focused and too long, and a
// blinking caret while it has focus.

#include "engine/app/app.hpp"
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/text.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_dfm_client::widget::edit_input {

// Counted as Unicode scalar values, as the maximum length is.
std::size_t char_count(std::string_view text);

// One pressed key's effect on a box's text. Returns whether the key's text
// was taken as typed characters (named keys take none).
bool apply_key(DfmEdit& edit, engine::KeyCode key, std::optional<std::string_view> text);
// Characters from the input method, with the same filters as typed keys.
void append_typed(DfmEdit& edit, std::string_view text);

// What a box shows: the base text (asterisks for the password box), and
// when focused its tail that fits `logical_width` with the caret.
std::string display_text(std::string_view text, bool password, bool focused, bool caret_on,
                         float logical_width);
bool caret_visible(double elapsed_secs);

// The frame's keys in their order: each goes to the box focused when it came,
// so a Tab of the cycle moves the focus before the keys after it.
void tick_edit_keyboard_input(engine::MessageReader<engine::KeyboardInput> keys,
                              engine::MessageReader<engine::Ime> ime,
                              engine::ResMut<focus::DfmFocusTarget> target,
                              engine::Res<focus::DfmKeyboardCaptured> captured,
                              engine::ResOpt<focus::DfmTabCycle> cycle,
                              engine::ResOpt<engine::ButtonInput<engine::KeyCode>> held,
                              engine::Query<engine::Mut<DfmEdit>> edits);

void tick_edit_text_display(engine::ResOpt<engine::Time<>> time, engine::Res<focus::DfmFocusTarget> target,
                            engine::Query<engine::Entity, const DfmEdit&, const DfmControl&,
                                          engine::Opt<const engine::Children&>,
                                          engine::Opt<const engine::ComputedNode&>>
                                edits,
                            engine::Query<engine::Mut<engine::Text>> texts);

// Adds this module's systems to the frame (the form plugin calls it).
void add_systems(engine::App& app);

}  // namespace yeln_dfm_client::widget::edit_input
