#pragma once
// Forms built in code for the screen tests: a builder of form text, the
// writers that put forms into a synthetic game directory, and a headless app
// that runs the form runtime and finds a spawned form's controls.
//
//   FormApp app;
//   app.add_form(DfmObject("FormChat", "TFORM").num("Width", 300)
//                    .child(DfmObject("Send", "GUIBUTTON").str("Caption", "Send")),
//                "FORMCHAT.DFM");
//   app.start();
//   app.toggle("FORMCHAT.DFM");
//   auto send = app.control("FORMCHAT.DFM", "Send");

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_fixture/dfm.hpp>
#include <yeln_fixture/game_dir.hpp>

#include "engine/app/app.hpp"
#include "engine/ecs/world.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm/types.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace form_test_kit {

// One object of a form file, written as form text (the fixture kit's writer).
using yeln_fixture::DfmObject;

// The form parsed as the loader would read it from INTERFACE\<file_name>.
yeln_dfm::DfmDocument form_document(const DfmObject& form, std::string_view file_name);

// "INTERFACE\" + file name.
std::string form_path(std::string_view file_name);

// A game directory holding the forms (by file name) and any other files.
yeln_fixture::TempGameDir game_dir_with_forms(const std::map<std::string, DfmObject>& forms,
                                              const std::map<std::string, std::string>& other_files = {});

// Every form message of the run, in order.
struct FormEvents {
    std::vector<yeln_dfm_client::form::lifecycle::DfmFormOpened> opened;
    std::vector<yeln_dfm_client::form::lifecycle::DfmFormClosed> closed;
};

// A headless app with the form runtime: a window of 1280 x 720 logical
// pixels, layout without drawing, the layout preferences in a temporary file.
class FormApp {
  public:
    FormApp();
    ~FormApp();

    void add_form(DfmObject root, std::string file_name);
    void add_file(std::string game_path, std::string text);
    // Writes the game directory, runs the start-up loader and one frame.
    void start();
    void frame();

    void toggle(std::string_view form_name, std::optional<engine::Entity> anchor = std::nullopt);
    std::optional<engine::Entity> instance(std::string_view form_name) const;
    std::optional<engine::Entity> control(std::string_view form_name, std::string_view control_name);
    std::optional<engine::Entity> control(std::string_view form_name, std::uint32_t component_id,
                                          std::uint32_t tag);

    const FormEvents& events() const { return *app_->world().get_resource<FormEvents>(); }
    const engine::Node& node(engine::Entity e) const { return *app_->world().get<engine::Node>(e); }
    engine::App& app() { return *app_; }
    // Drops the app, as the client does once its frame loop returns; nothing
    // but the destructor may follow.
    void drop_app() { app_.reset(); }
    engine::World& world() { return app_->world(); }
    engine::Entity window() const { return window_; }
    const std::filesystem::path& layout_path() const { return layout_path_; }

  private:
    std::unique_ptr<engine::App> app_;
    engine::Entity window_;
    std::map<std::string, DfmObject> forms_;
    std::map<std::string, std::string> files_;
    std::optional<yeln_fixture::TempGameDir> dir_;
    std::filesystem::path layout_path_;
};

}  // namespace form_test_kit
