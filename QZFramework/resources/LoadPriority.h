#pragma once
// LoadPriority: how a resource load competes for the load budget (AResourceBase). Every caller in
// the framework loads with High; Low loads are capped and wait behind waiting High loads.
#include <cstdint>

namespace QZ::Framework {

enum class LoadPriority : int32_t { None = 0, Low = 1, High = 2 };

}  // namespace QZ::Framework
