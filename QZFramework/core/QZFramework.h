#pragma once
// The framework's static entry points that the frame driver calls first in every frame.
namespace QZ::Framework {

class QZFramework {
 public:
  // Initialises the map manager; called once by the boot sequence's framework step.
  static void Init();
  // The map manager's per-frame update, before any onUpdate handler.
  static void Update();
};

}  // namespace QZ::Framework
