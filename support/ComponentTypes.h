#pragma once
// The support library's component types that templates can carry.
#include "support/PrefabList.h"
#include "support/UIScrollListAdditionalData.h"

namespace QZ::Framework {

// Registers "PrefabList" (field "m_PrefabList") and "UIScrollListAdditionalData" (its authored
// fields) with the engine's component registry. Call once at start, before the first template
// naming them is parsed; calling again re-registers harmlessly.
void RegisterSupportComponentTypes();

}  // namespace QZ::Framework
