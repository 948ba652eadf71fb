#pragma once
// PrefabResource: a template (".prefab", ".fbx", ".tmx"). `value` is a new instance of the template
// on every read while Complete (the caller owns it, as a scene object), else null.
//
// Release goes through the package only: a template loaded from a bundle is never released on its
// own (TryUnload says no). Its package, once idle and unused, unloads every template it holds and
// closes with everything loaded from it destroyed (ResourcePackage). Instances made earlier live on.
// - canDestroy: Complete and no referencer.
// - TryUnloadImmediately: refused with "尝试立刻卸载失败，引用数：<n>" while referenced; otherwise it
//   asks its package to close now (the package's own rules decide).
// - Unloading lets go of every dependency and tries to release each at once.
#include <array>

#include "QZFramework/resources/AResourceBase.h"
#include "engine/assets/Template.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

class PrefabResource final : public AResourceBase<engine::Template, engine::GameObject*> {
 public:
  PrefabResource(ConstructKey, std::string path) : AResourceBase(std::move(path), true) {}
  std::string_view fullName() const override { return "QZ.Framework.PrefabResource"; }

  bool canDestroy() const { return _loadStatus == LoadStatus::Complete && _referencerSet.empty(); }
  void TryUnloadImmediately() override;
  void _ResetForPackageClose() override;

 protected:
  static constexpr std::array<std::string_view, 3> kExtensions{".prefab", ".fbx", ".tmx"};
  std::span<const std::string_view> _extensionArray() const override { return kExtensions; }
  engine::GameObject* _value() override;
  void _OnLoadFinished(engine::Object* loadedAsset) override;
  void _DoUnload(bool immediately) override;
  bool _canUnload() const override;

 private:
  friend class ResourcePackage;
};

}  // namespace QZ::Framework
