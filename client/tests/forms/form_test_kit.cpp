/*
 * Collects forms and extra files in memory, writes them into one archive of a temporary game
 * directory and runs the form runtime over it without drawing. The forms must be added before
 * start(), which builds the directory, loads it as a catalog, registers the loader and runs the
 * first frame. After that toggle() only writes a message, so a frame has to pass before instance()
 * and control() reflect it. A recorder system in the Last schedule copies the opened and closed
 * messages into FormEvents, where tests read them.
 */
#include "form_test_kit.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>

#include <yeln_archive/catalog.hpp>

#include "engine/assets/assets.hpp"
#include "engine/core/text.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/window.hpp"
#include "forms/dfm_control_query.hpp"
#include "forms/dfm_loader.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm/parser.hpp"
#include "yeln_dfm_client/controller/login.hpp"
#include "yeln_dfm_client/form/layout_preferences.hpp"
#include "yeln_dfm_client/plugin.hpp"

namespace form_test_kit {

namespace {

// Openings and closings go to separate lists, so the order among the messages of one kind is kept,
// but not which of an opening and a closing came first.
void record_form_events(engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormOpened> opened,
                        engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed,
                        engine::ResMut<FormEvents> events) {
    for (const auto& m : opened.read()) events.write().opened.push_back(m);
    for (const auto& m : closed.read()) events.write().closed.push_back(m);
}

}  // namespace

yeln_dfm::DfmDocument form_document(const DfmObject& form, std::string_view file_name) {
    auto parsed = yeln_dfm::parse_dfm_document(form_path(file_name), form.text());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return a document. On a parse error the form text is printed and the caller goes on with an
    // empty document under the same path.
    EXPECT_TRUE(parsed.has_value()) << form.text();
    return parsed ? std::move(*parsed) : yeln_dfm::DfmDocument{form_path(file_name), {}};
}

std::string form_path(std::string_view file_name) {
    return "INTERFACE\\" + std::string(file_name);
}

yeln_fixture::TempGameDir game_dir_with_forms(const std::map<std::string, DfmObject>& forms,
                                              const std::map<std::string, std::string>& other_files) {
    yeln_fixture::GameDirBuilder builder;
    builder.empty_archive("interface.bhl");
    for (const auto& [file_name, root] : forms)
        builder.file("interface.bhl", form_path(file_name), root.text());
    for (const auto& [path, text] : other_files) builder.file("interface.bhl", path, text);
    return builder.build();
}

FormApp::FormApp() : app_(std::make_unique<engine::App>()) {
    static int counter = 0;
    // The file gets a folder of its own, which the destructor can remove whole. The counter keeps
    // two apps of one process apart even when the clock gives both the same tick.
    layout_path_ = std::filesystem::temp_directory_path() /
                   fmt::format("yeln-form-kit-{}-{}",
                               std::chrono::steady_clock::now().time_since_epoch().count(), counter++) /
                   "ui-layout.json";
    app_->add_plugins(engine::InputPlugin{});
    app_->add_plugins(engine::UiPlugin{.draw = false});
    app_->init_resource<engine::Assets<engine::Image>>();
    app_->add_plugins(yeln_dfm_client::plugin::DfmClientPlugin{.read_user_files = false});
    app_->add_plugins(yeln_client::dfm_loader::DfmLoaderPlugin{});
    // Positions remembered during a test go to the temporary path, starting from an empty layout.
    app_->insert_resource(
        yeln_dfm_client::form::layout_preferences::DfmUiLayoutPreferences{layout_path_, {}});
    // No window plugin is added here, so the message type that the resize tests write is
    // registered by hand.
    app_->add_message<engine::WindowResized>();
    app_->init_resource<FormEvents>();
    app_->add_systems(engine::Last, record_form_events);
    window_ = world().spawn(engine::Window{}, engine::PrimaryWindow{});
}

FormApp::~FormApp() {
    // With an error code remove_all does not throw on a file system error, which in a destructor
    // would end the process. The path is a member of its own, so this also works after drop_app().
    std::error_code ec;
    std::filesystem::remove_all(layout_path_.parent_path(), ec);
}

void FormApp::add_form(DfmObject root, std::string file_name) {
    // Adding the same file name again replaces the earlier form. The map is read only in start(),
    // so a later addition does not reach the game directory.
    forms_.insert_or_assign(std::move(file_name), std::move(root));
}

void FormApp::add_file(std::string game_path, std::string text) {
    files_.insert_or_assign(std::move(game_path), std::move(text));
}

void FormApp::start() {
    dir_.emplace(game_dir_with_forms(forms_, files_));
    auto archives = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir_->path(), "forms");
    // A failed ASSERT leaves only start(), not the test that called it, which then goes on without
    // a catalog or a first frame.
    ASSERT_TRUE(archives.has_value());
    app_->insert_resource(yeln_client::scene_state::DurizIrirCatalog{
        dir_->path(), std::make_shared<const yeln_archive::catalog::LpqCatalog>(std::move(*archives))});
    // The start-up loader runs inside the first update, so both the catalog resource and this
    // registration must be in place before frame().
    app_->add_systems(engine::Startup, yeln_client::dfm_loader::load_dfm_forms_on_startup);
    frame();
}

void FormApp::frame() {
    ASSERT_TRUE(app_->update());
}

void FormApp::toggle(std::string_view form_name, std::optional<engine::Entity> anchor) {
    world().get_resource_mut<engine::Messages<yeln_client::dfm_loader::DfmFormToggled>>()->write(
        {std::string(form_name), anchor});
}

std::optional<engine::Entity> FormApp::instance(std::string_view form_name) const {
    return app_->world().get_resource<yeln_client::dfm_loader::DfmFormRegistry>()->get_instance(form_name);
}

// The search starts at the form's root entity, so a form that has no instance gives the same empty
// result as a control that is not found.
std::optional<engine::Entity> FormApp::control(std::string_view form_name, std::string_view control_name) {
    const auto root = instance(form_name);
    if (!root) return std::nullopt;
    return yeln_client::dfm_control_query::find_control_by_name(
        *root, control_name, engine::query<const engine::Children&>(world()),
        engine::query<const yeln_dfm_client::widget::DfmControl&>(world()));
}

std::optional<engine::Entity> FormApp::control(std::string_view form_name, std::uint32_t component_id,
                                               std::uint32_t tag) {
    const auto root = instance(form_name);
    if (!root) return std::nullopt;
    return yeln_client::dfm_control_query::find_control_by_component_and_tag(
        *root, component_id, tag, engine::query<const engine::Children&>(world()),
        engine::query<const yeln_dfm_client::widget::DfmControl&>(world()));
}

}  // namespace form_test_kit
