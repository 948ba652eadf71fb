#pragma once
// AProgressStepBase: a step that stores its target; derived classes implement Run.
#include "QZUtility/progress/IProgressStep.h"

namespace QZ::Framework {

class AProgressStepBase : public IProgressStep {
 public:
  explicit AProgressStepBase(float targetProgress) : _targetProgress(targetProgress) {}

  float targetProgress() const override { return _targetProgress; }

 private:
  float _targetProgress;
};

}  // namespace QZ::Framework
