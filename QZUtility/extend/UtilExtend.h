#pragma once
// UtilExtend: `Run(routine)` hands an engine routine to the framework's CoroutineAgent, the same as
// Util::StartCoroutine.
// - The agent owns the routine from then on; its first step runs in the agent's next queue stage,
//   never inside this call.
// - An empty routine logs "参数错误" and is ignored. Main thread only.
#include "engine/core/Routine.h"

namespace QZ::Framework {

class UtilExtend {
 public:
  static void Run(engine::Routine routine);
};

}  // namespace QZ::Framework
