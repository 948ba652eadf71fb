#pragma once
// LoadStatus: the load state shared by packages and resources.
//   None -> Preload (resources only: announced, holds its dependencies) -> Loading
//        -> Loaded (packages only: own bundle open, dependencies still opening) -> Complete
//   Error is final for the object that reached it.
// LoadStatusExtend: the two questions every waiter asks.
// - IsLoaded: Loaded, Complete or Error. A package counts as loaded for its dependants from Loaded
//   on, which is what keeps packages that depend on each other in a circle from waiting forever.
// - IsFinished: Complete or Error; nothing more will happen without a new request.
#include <cstdint>

namespace QZ::Framework {

enum class LoadStatus : int32_t {
  None = 0,
  Preload = 1,
  Loading = 2,
  Loaded = 3,
  Complete = 4,
  Error = 5
};

class LoadStatusExtend {
 public:
  static constexpr bool IsLoaded(LoadStatus status) {
    return status == LoadStatus::Loaded || status == LoadStatus::Complete ||
           status == LoadStatus::Error;
  }
  static constexpr bool IsFinished(LoadStatus status) {
    return status == LoadStatus::Complete || status == LoadStatus::Error;
  }
};

}  // namespace QZ::Framework
