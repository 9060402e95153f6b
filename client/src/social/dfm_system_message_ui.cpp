#include "social/dfm_system_message_ui.hpp"

#include "engine/core/text.hpp"

namespace yeln_client::dfm_system_message_ui {

void DfmSystemMessageState::push(std::string text) {
    if (engine::text::trim(text).empty()) return;
    lines.push_back(std::move(text));
    while (lines.size() > MAX_SYSTEM_MESSAGES) lines.pop_front();
}

}  // namespace yeln_client::dfm_system_message_ui
