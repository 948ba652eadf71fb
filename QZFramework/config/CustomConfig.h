#pragma once
// CustomConfig: the build's own configuration record, set on the entry component in the scene and
// read by the boot sequence. The shipped values are content of the game project.
#include <string>

namespace QZ::Framework {

struct CustomConfig {
  // The content version installed with the application; boot hands it to the update manager.
  std::string version = "0.1.0.0";
  // When true, boot skips the update check.
  bool needSkipHotUpdate = false;
};

}  // namespace QZ::Framework
