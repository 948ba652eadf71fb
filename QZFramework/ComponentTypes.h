#pragma once
// The framework's component types that content may name (registered with the engine's component
// registry). Called by the shell's RegisterAllComponentTypes; safe to call again.
namespace QZ::Framework {
void RegisterFrameworkComponentTypes();
}
