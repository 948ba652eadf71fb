#pragma once
// EditorUtil: editor conveniences that scripts may call in any build. Outside the engine's editor
// they do nothing, so a script can leave its calls in.
namespace QZ::Framework {

class EditorUtil {
 public:
  // Would pause play mode in the editor; there is no editor here.
  static void Pause() {}
};

}  // namespace QZ::Framework
