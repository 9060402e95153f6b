#pragma once
// Scripted input for the end-to-end screen tests: with YELN_SCRIPTED_INPUT
// naming a script file, the client plays it step by step (wait for a state or
// a control, click, type, press keys, save a screenshot, quit), so a test can
// drive the real binary through its screens. Off unless the variable is set;
// nothing is registered then. Screenshots go to YELN_SCRIPTED_INPUT_SHOTS
// (default: the script's folder) as "<name>.rgba": width and height as
// little-endian u32, then RGBA8 rows from the top.
//
//   wait_state LoginScreen
//   wait_frames 300
//   click FORMLOGIN.DFM EditID
//   type newcomer@example.test
//   key Enter
//   shot login
//   quit

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app/app.hpp"

namespace yeln_client::scripted_input {

enum class StepKind : std::uint8_t { WaitState, WaitControl, Wait, WaitFrames, Click, Type, Key, Shot, Quit };

struct ScriptStep {
    StepKind kind = StepKind::Quit;
    std::string first;   // state, form, key name, text or shot name
    std::string second;  // control name
    double seconds = 0.0;
    std::uint32_t frames = 0;
    std::size_t line = 0;
};

// One step per line; "#" starts a comment, blank lines are skipped. Unknown
// commands and missing arguments are errors naming the line.
std::expected<std::vector<ScriptStep>, std::string> parse_script(std::string_view text);

// The rows of a screenshot as RGBA8 from whatever 8-bit colour format the
// frame was read back in (blue-first formats are swapped).
std::vector<std::uint8_t> rgba_rows(std::span<const std::uint8_t> pixels, bool blue_first);

void plugin(engine::App& app);

}  // namespace yeln_client::scripted_input
