#pragma once
// The records the CoroutineAgent files its waiting routines in.
// - Each record owns its routine: the routine's frame dies with the record unless the agent moves
//   it out to step it.
// - `id` and `steps` exist for diagnostics only: a failing or lost routine is reported by them.
#include <cstdint>
#include <memory>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Routine.h"

namespace QZ::Framework {

// A routine as the agent holds it. Empty (no routine) only as a slot the agent took it out of.
struct AgentRoutine {
  engine::Routine routine;
  uint32_t id = 0;     // unique per process, in the order of AddCoroutine
  uint32_t steps = 0;  // steps taken so far
};

class AssetBundleRequestData {
 public:
  AgentRoutine coroutine;
  std::shared_ptr<engine::AssetBundleRequest> request;
};

class VelmoWebRequestAsyncOperationData {
 public:
  AgentRoutine coroutine;
  std::shared_ptr<engine::WebRequestAsyncOperation> request;
};

class WaitTimeData {
 public:
  AgentRoutine coroutine;
  float finishTime = 0;  // seconds on Common::time; never NaN
};

}  // namespace QZ::Framework
