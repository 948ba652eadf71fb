#pragma once
// IResourceUser<TAsset, TValue>: something that holds exactly one resource of one kind on behalf of
// a scene object, as that resource's referencer (see AResourceUser for the switching rules).
// - lastResource: the resource of the latest request (it may still be loading).
// - resource: the resource held now; setting it references the new one (a value of another kind
//   holds nothing).
// - OnUsedResource(value): the held resource is ready to show; OnUnUsedResource(): the held
//   resource is being let go; OnCancelUseResource(resource, value): a switch replaced the held
//   resource by `resource` (a hook; nothing in the framework overrides it).
#include <memory>

#include "QZFramework/resources/AResourceBase.h"

namespace QZ::Framework {

template <class TAsset, class TValue>
class IResourceUser {
 public:
  using Resource = AResourceBase<TAsset, TValue>;

  virtual ~IResourceUser() = default;

  virtual const std::shared_ptr<Resource>& lastResource() const = 0;
  virtual void set_lastResource(std::shared_ptr<Resource> value) = 0;
  virtual void set_resource(const std::shared_ptr<Resource>& value) = 0;
  virtual std::shared_ptr<Resource> resource() const = 0;
  virtual void OnUsedResource(TValue value) = 0;
  virtual void OnUnUsedResource() = 0;
  virtual void OnCancelUseResource(const std::shared_ptr<Resource>& resource, TValue value) = 0;
};

}  // namespace QZ::Framework
