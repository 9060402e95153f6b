/*
 * Registers the current screen and the map state as resources, both with default values.
 */
#include "yeln_dfm_client/controller/screen_state.hpp"

#include "engine/app/app.hpp"

namespace yeln_dfm_client::controller::screen_state {

void plugin(engine::App& app) {
    app.insert_resource(DfmCurrentScreen{});
    app.insert_resource(DfmMapState{});
}

}  // namespace yeln_dfm_client::controller::screen_state
