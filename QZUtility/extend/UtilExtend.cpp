#include "QZUtility/extend/UtilExtend.h"

#include "QZUtility/coroutine/CoroutineAgent.h"

namespace QZ::Framework {

void UtilExtend::Run(engine::Routine routine) {
  CoroutineAgent::ins()->AddCoroutine(std::move(routine));
}

}  // namespace QZ::Framework
