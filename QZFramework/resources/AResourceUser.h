#pragma once
// AResourceUser<TAsset, TValue>: the component base of the resource users. A user holds at most one
// resource on behalf of its object and is that resource's referencer (ResourceReferencer::Of the
// component: its instance id), so the resource stays loaded while the object shows it.
//
// SetResource(resource) switches to another resource:
// - The current resource again (both empty included): completes at once with the empty value and
//   changes nothing; in particular a newer request still loading is not cancelled.
// - Otherwise it becomes lastResource and is loaded (LoadAsync, High). When the load ends and it is
//   still the latest request: the current resource is let go (OnUnUsedResource, then
//   OnCancelUseResource), the new one is held (`resource` setter), OnUsedResource(value) runs, and
//   the task gives the value. A request overtaken by a newer one gives the empty value and changes
//   nothing. So the old resource stays held (and shown) until the new one has loaded, and a failed
//   load still switches (to a resource whose value is empty).
// - A user destroyed while its request loads is never touched again: the request gives the empty
//   value and references nothing.
// Holding: the `resource` setter of each kind lets go of what it held, then holds the new value
// when it is of the kind's resource type. Destroying the component lets go (OnUnUsedResource);
// a user whose object never became active (no OnDestroy) lets go when it is freed.
// Main thread only.
#include <memory>
#include <optional>
#include <utility>

#include "QZFramework/resources/IResourceUser.h"
#include "engine/scene/Component.h"

namespace QZ::Framework {

template <class TAsset, class TValue>
class AResourceUser : public engine::Behaviour, public IResourceUser<TAsset, TValue> {
 public:
  using Resource = typename IResourceUser<TAsset, TValue>::Resource;

  engine::Task<TValue> SetResource(std::shared_ptr<Resource> resource) {
    if (resource == this->resource()) return engine::Task<TValue>::FromResult(TValue{});
    return _LoadResourceAsync(engine::Ref<AResourceUser>(this), std::move(resource));
  }

  const std::shared_ptr<Resource>& lastResource() const override { return _lastResource; }
  void set_lastResource(std::shared_ptr<Resource> value) override {
    _lastResource = std::move(value);
  }
  void OnCancelUseResource(const std::shared_ptr<Resource>&, TValue) override {}
  void OnUnUsedResource() override {}
  void OnUsedResource(TValue) override {}

  void OnDestroy() override { this->OnUnUsedResource(); }

  // This component as referencer.
  const ResourceReferencer& referencer() const {
    if (!_referencer) _referencer = ResourceReferencer::Of(this);
    return *_referencer;
  }

 protected:
  AResourceUser() = default;

  // The `resource` setter of a kind whose field is `held`.
  template <class TKind>
  void _Hold(std::shared_ptr<TKind>& held, const std::shared_ptr<Resource>& value) {
    _Release(held);
    held = std::dynamic_pointer_cast<TKind>(value);
    if (held) held->AddReference(referencer(), "");
  }
  // Lets go of `held`; nothing when empty, so it pairs up whatever path calls it.
  template <class TKind>
  void _Release(std::shared_ptr<TKind>& held) {
    if (auto previous = std::exchange(held, nullptr)) previous->RemoveReference(referencer(), "");
  }

 private:
  static engine::Task<TValue> _LoadResourceAsync(engine::Ref<AResourceUser> self,
                                                 std::shared_ptr<Resource> resource) {
    self->_lastResource = resource;
    TValue value{};
    if (resource) {
      const engine::Task<TValue> load = resource->LoadAsync(LoadPriority::High);
      value = co_await load;
    }
    // Every hook may end the user; each step looks again.
    if (!self || self->_lastResource != resource) co_return TValue{};
    if (self->resource()) {
      self->OnUnUsedResource();
      if (!self) co_return TValue{};
      self->OnCancelUseResource(resource, value);
      if (!self) co_return TValue{};
    }
    self->set_resource(resource);
    if (!self) co_return TValue{};
    self->OnUsedResource(value);
    co_return value;
  }

  std::shared_ptr<Resource> _lastResource;
  mutable std::optional<ResourceReferencer> _referencer;
};

}  // namespace QZ::Framework
