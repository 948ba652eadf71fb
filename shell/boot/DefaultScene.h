#pragma once
// The built-in first scene, for runs whose content brings no "FirstScene.scene": the scene objects
// the framework finds by name ("UICamera" with an orthographic camera, "UICanvas" in camera mode,
// "MapCanvas" with its layouts and "DragLayout", "QualityLevelPanel", an event system), and, unless
// `withEntry` is false (the runner's script mode), the entry component with the Lua host.
namespace QZ::Shell {

void BuildDefaultFirstScene(bool withEntry);

}  // namespace QZ::Shell
