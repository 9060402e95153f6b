/*
 * Keeps the name edit of the character create screen clean and shows the current name error. On
 * each run it rewrites the edit's text in place through the sanitizer, then sets or clears the
 * error caption on the first label the form offers for it. The two halves are independent, so a
 * form without such a label still has its input cleaned. Nothing happens in another client state
 * or while the form has no instance.
 */
#include "hud/dfm_create_name.hpp"

#include "core/game_keys.hpp"
#include "engine/core/text.hpp"
#include "forms/dfm_caption_util.hpp"
#include "forms/dfm_control_query.hpp"
#include "hud/character_name.hpp"
#include "hud/dfm_character_select_ui.hpp"

namespace yeln_client::dfm_create_name {

void tick_create_name_field(
    engine::Commands commands, engine::ResOpt<engine::State<client_state::ClientState>> state,
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
    engine::Res<net::character_flow::CharacterCreateUiState> create,
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmEdit>, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        edits,
    dfm_create_ui::LabelQueries labels) {
    if (!state || state->get() != client_state::ClientState::CharacterCreate) return;
    const auto root = registry->get_instance(game_keys::HERO_SELECT_FORM);
    if (!root) return;

    for (auto [edit, control, owner] : edits) {
        if (owner.form_root != *root || !engine::text::ascii_iequals(control.name, "editcreatename")) continue;
        // Edits a copy and compares before storing, so an unchanged field is not written on every
        // run.
        auto next = *edit;
        next.max_length = static_cast<std::uint32_t>(character_name::MAX_NAME_LETTERS);
        next.numeric = false;
        next.text = character_name::sanitize_name_input(next.text);
        edit.set_if_neq(std::move(next));
    }

    std::optional<engine::Entity> label;
    // The order is a preference: the first name found in the form wins, even if it holds several
    // of them.
    for (const std::string_view name : {"LabelNameErr", "LabelCreateNameErr", "LabelNameTip", "MouseOperate2"}) {
        label = dfm_control_query::find_control_by_name(*root, name, labels.children, labels.controls);
        if (label) break;
    }
    if (!label) return;
    // Clearing here is what removes an earlier message once the error is gone.
    if (!create->name_error) {
        dfm_caption_util::clear_caption_on_control(commands, labels.children, labels.captions, *label);
        return;
    }
    // The error follows the label's own alignment; a control without a label component gets 1.
    const auto own = labels.labels.get(*label);
    dfm_caption_util::upsert_caption_if_changed(
        commands, labels.children, labels.captions, labels.caption_values, *label,
        yeln_dfm_client::widget::DfmCaption{.text = *create->name_error,
                                            .color = NAME_ERROR_COLOR,
                                            .no_outline = false,
                                            .alignment = own ? (*own)->alignment : std::uint8_t{1},
                                            .variant = 3});
}

}  // namespace yeln_client::dfm_create_name
