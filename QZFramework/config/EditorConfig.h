#pragma once
// EditorConfig: editor tooling only; the device build never reads it. Its asset location is the
// entry component's EDITOR_CONFIG_PATH.
namespace QZ::Framework {

struct EditorConfig {
  bool asynchronousLoadResource = false;
};

}  // namespace QZ::Framework
