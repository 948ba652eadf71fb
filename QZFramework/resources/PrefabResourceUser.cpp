#include "QZFramework/resources/PrefabResourceUser.h"

namespace QZ::Framework {

// Not virtual here: the object is no longer a full user.
PrefabResourceUser::~PrefabResourceUser() { PrefabResourceUser::OnUnUsedResource(); }

}  // namespace QZ::Framework
