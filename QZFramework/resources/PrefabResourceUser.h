#pragma once
// PrefabResourceUser: keeps the template of an instance referenced for as long as the instance
// lives. ResourceManager::CreatePrefabInstance adds one to every instance it makes and sets its
// `resource`; destroying the instance lets go of the template, whose package the sweep may then
// close (see AResourceUser for the rest).
// - OnUnUsedResource lets go of the template (so a switch never leaves the old one referenced).
// - SetResource loads the template and its value is a new instance: the manager never uses it.
#include <memory>

#include "QZFramework/resources/AResourceUser.h"
#include "QZFramework/resources/PrefabResource.h"

namespace QZ::Framework {

class PrefabResourceUser final : public AResourceUser<engine::Template, engine::GameObject*> {
 public:
  ~PrefabResourceUser() override;

  std::shared_ptr<Resource> resource() const override { return _resource; }
  void set_resource(const std::shared_ptr<Resource>& value) override { _Hold(_resource, value); }
  void OnUnUsedResource() override { _Release(_resource); }

 private:
  std::shared_ptr<PrefabResource> _resource;
};

}  // namespace QZ::Framework
