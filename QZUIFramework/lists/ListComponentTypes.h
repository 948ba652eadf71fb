#pragma once
// The list library's component types that templates can carry.

namespace QZ::Framework {

// Registers "UIScrollList" with the engine's component registry (its settings record,
// "UIScrollListAdditionalData", is the support library's). Idempotent.
void RegisterListComponentTypes();

}  // namespace QZ::Framework
