#include "QZFramework/core/QZFramework.h"

namespace QZ::Framework {

// The map manager plugs in here once it exists; until then both are deliberately empty.
void QZFramework::Init() {}
void QZFramework::Update() {}

}  // namespace QZ::Framework
