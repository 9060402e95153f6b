// The client's entry point.

#include "engine/app/app.hpp"
#include "engine/app/core_plugins.hpp"
#include "engine/log/log.hpp"

int main() {
    engine::log::init_from_env();
    engine::log::info("yeln_client", "YELN client starting");
    engine::App app;
    app.add_plugins(engine::core_plugins);
    return app.run();
}
