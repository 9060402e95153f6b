// The client's entry point.

#include "engine/log/log.hpp"

int main() {
    engine::log::init_from_env();
    engine::log::info("yeln_client", "YELN client starting");
    return 0;
}
