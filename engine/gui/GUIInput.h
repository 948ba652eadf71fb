#pragma once
// Engine internal: where the GUI's pointer events come from. Not for use outside engine/gui.
#include <vector>

#include "engine/core/Math.h"
#include "engine/gui/GUI.h"

namespace engine::gui::detail {

struct PointerSample {
  PointerPhase phase;
  Vector2 position;  // GUI coordinates
};

// Appends the pointer events of the current frame, in order. Called once per frame, when the
// frame's GUI pass starts.
void TakeFramePointerEvents(std::vector<PointerSample>& out);

// Forgets everything remembered about the pointer (a new engine starts).
void ResetPointerSource();

}  // namespace engine::gui::detail
