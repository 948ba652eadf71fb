#pragma once
// The engine's scene components that content authors place in scene and template files (cameras,
// 2D colliders) and the user-interface components, registered with the template reader in one call.
// The transform kinds register themselves on first lookup; everything else is listed here. It sits
// at the top of engine/ because it names every folder's types (scene/ stays below them).
namespace engine {

void RegisterSceneComponentTypes();

}  // namespace engine
