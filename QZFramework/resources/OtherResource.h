#pragma once
// OtherResource: any other asset, loaded as the type its extension gives. Its path keeps the
// extension (the manager does not strip it), and it has no extensions to try.
#include <span>

#include "QZFramework/resources/AResourceBase.h"

namespace QZ::Framework {

class OtherResource final : public AResourceBase<engine::Asset, engine::Asset*> {
 public:
  OtherResource(ConstructKey, std::string path) : AResourceBase(std::move(path), true) {}
  std::string_view fullName() const override { return "QZ.Framework.OtherResource"; }

 protected:
  std::span<const std::string_view> _extensionArray() const override { return {}; }
  engine::Asset* _value() override { return _asset.get(); }
  // The path as it is, extension or not.
  engine::Object* _EditorLoadAsset() override { return _EditorDoLoadAsset(_path); }
};

}  // namespace QZ::Framework
