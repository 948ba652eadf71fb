#pragma once
// Every component type that content may name, from every library. The runner and the content tool
// call this once at start-up; it is safe to call again.
namespace QZ::Shell {
void RegisterAllComponentTypes();
}
