#pragma once
// UI materials: a custom shader on a node's quad.

namespace engine {}  // namespace engine
