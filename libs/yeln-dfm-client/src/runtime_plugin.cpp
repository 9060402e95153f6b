/*
 * Sets up the state that the forms share and the systems that work on it. Resources go in first,
 * then the four lifecycle messages, and last the systems for focus, edit input, interaction and
 * placement. Layout preferences are either loaded or left at their defaults, depending on
 * read_user_files.
 */
#include "yeln_dfm_client/runtime_plugin.hpp"

#include "engine/app/schedule.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/layout_preferences.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/form/placement.hpp"
#include "yeln_dfm_client/form/resources.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/edit_input.hpp"
#include "yeln_dfm_client/widget/interaction.hpp"

namespace yeln_dfm_client::plugin {

void DfmRuntimePlugin::build(engine::App& app) {
    using namespace yeln_dfm_client::form;

    app.insert_resource(lifecycle::DfmFormRegistry{});
    app.insert_resource(DfmSharedResources{});
    app.insert_resource(focus::DfmFocusTarget{});
    app.insert_resource(focus::DfmKeyboardCaptured{});
    app.insert_resource(focus::DfmTabCycle{});
    app.insert_resource(lifecycle::DfmWindowZCounter{});
    app.insert_resource(skin::atlas_cache::DfmAtlasCache{});
    app.insert_resource(widget::interaction::DfmGroupClicks{});
    app.insert_resource(widget::interaction::DfmActiveTrackBarDrag{});
    // Read once here, before the first frame.
    app.insert_resource(read_user_files ? layout_preferences::DfmUiLayoutPreferences::load_default()
                                        : layout_preferences::DfmUiLayoutPreferences{});

    // Controls and forms report their changes through these messages, so the types are registered
    // here once, ahead of the systems added below.
    app.add_message<lifecycle::DfmControlActivated>();
    app.add_message<lifecycle::DfmFormToggled>();
    app.add_message<lifecycle::DfmFormOpened>();
    app.add_message<lifecycle::DfmFormClosed>();

    // Each module adds its own systems, with the orderings between them.
    focus::add_systems(app);
    widget::edit_input::add_systems(app);
    widget::interaction::add_systems(app);
    // No ordering is declared between the two placement systems, so their order here counts: a
    // form gets its initial place before the resize system looks at it.
    app.add_systems(engine::Update, placement::apply_initial_form_placement);
    app.add_systems(engine::Update, placement::reposition_forms_on_resize);
}

}  // namespace yeln_dfm_client::plugin
