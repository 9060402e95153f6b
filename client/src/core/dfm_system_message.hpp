#pragma once
// The system-message sink: lines for the player from the server and the
// client, the newest 80 kept. Every change of the lines moves `generation`,
// so the bottom-right panel rebuilds exactly once per change; the panel's
// own nodes and skin are kept here too, so it is built once per run.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "engine/assets/assets.hpp"
#include "engine/ecs/entity.hpp"
#include "engine/render/image.hpp"

namespace yeln_client::dfm_system_message_ui {

// Blank by the Unicode white-space definition (UTF-8 text); bytes that do not
// form a white-space character make the text non-blank.
bool is_blank_text(std::string_view text);

struct DfmSystemMessageState {
    static constexpr std::size_t MAX_LINES = 80;
    std::deque<std::string> lines;
    std::uint64_t generation = 0;
    std::uint64_t rendered_generation = 0;
    std::optional<engine::Handle<engine::Image>> scrollbar_skin;
    std::optional<engine::Entity> root, viewport, content, scrollbar;

    // Kept exactly as given; a blank text changes nothing.
    void push(std::string_view text) {
        if (is_blank_text(text)) return;
        lines.emplace_back(text);
        while (lines.size() > MAX_LINES) lines.pop_front();
        ++generation;
    }
    void push(std::string&& text) {
        if (is_blank_text(text)) return;
        lines.push_back(std::move(text));
        while (lines.size() > MAX_LINES) lines.pop_front();
        ++generation;
    }
    void push(const char* text) { push(std::string_view(text)); }
    void clear() {
        if (lines.empty()) return;
        lines.clear();
        ++generation;
    }
    bool operator==(const DfmSystemMessageState&) const = default;
};

}  // namespace yeln_client::dfm_system_message_ui
