#pragma once
// IProgressStep: one piece of work of a ProgressAgent sequence, tagged with the fraction of the whole
// that is done once it has finished.
// - targetProgress: read before Run; a float, so 0.9999 is the very value the agent holds its shown
//   value at (a double would sit a hair above it and never be reached).
// - Run: starts the work and returns its task; a failure of that task ends the sequence with it.
#include "engine/core/Task.h"

namespace QZ::Framework {

class IProgressStep {
 public:
  virtual ~IProgressStep() = default;
  virtual float targetProgress() const = 0;
  virtual engine::Task<> Run() = 0;
};

}  // namespace QZ::Framework
