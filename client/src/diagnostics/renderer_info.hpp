#pragma once
// The renderer's facts in the client log, once the device exists. The
// system keeps the main module's name (`yeln_client::log_renderer_info`) and
// logs under its target.

#include <array>
#include <string>

#include "engine/ecs/system_param.hpp"
#include "engine/render/render.hpp"

namespace yeln_client {

// "Renderer adapter: …" and "Renderer limits: …". The GL back end reports
// no numeric vendor or device id, so those print as 0x0.
std::array<std::string, 2> renderer_info_lines(const engine::RenderAdapter& adapter);

// Logs the renderer's facts once, in the first frame that has a device.
void log_renderer_info(engine::ResOpt<engine::RenderAdapter> adapter, engine::Local<bool> logged);

}  // namespace yeln_client
