#pragma once
// IResource: the framework's handle on one asset (a text, a template, a texture, a sprite, an audio
// clip or any other asset) addressed by a resource path such as "UI/Common/Bag". The resource manager
// creates one per path and type and keeps it for the rest of the process; users never own assets,
// they add themselves as referencers, and a resource is released only while it has none.
//
// ResourceReferencer: who holds a resource.
// - Identified by `id`, never by an address: engine objects use their instance id (never reused
//   within a process), everything else takes a fresh id from New(). Two referencers with the same
//   id are the same referencer, whatever their names.
// - `name` is the referencer's text form in messages (its type name for most holders).
// - An empty referencer (id 0) is a bad argument: the reference calls log "参数错误".
#include <cstdint>
#include <string>
#include <string_view>

#include "QZFramework/resources/LoadPriority.h"
#include "QZFramework/resources/LoadStatus.h"
#include "engine/core/Task.h"

namespace engine {
class Object;
}

namespace QZ::Framework {

struct ResourceReferencer {
  uint64_t id = 0;
  std::string name;

  // The referencer that stands for an engine object (a component showing the asset); empty for null.
  static ResourceReferencer Of(const engine::Object* object);
  // A referencer with an id no other referencer has or will have in this process.
  static ResourceReferencer New(std::string name);

  explicit operator bool() const { return id != 0; }
};

// Every operation is main-thread only (references are refused elsewhere, with an error).
// - SetPreloadStatus: announce the resource (Preload) and reference its dependencies (not load them).
// - PreLoadAsync: start the load if none runs (None or Preload) and complete once Complete or Error;
//   concurrent calls share one load. A later call with another priority re-prioritises a load that
//   still waits for a slot.
// - AddReference / RemoveReference pair up per referencer; a duplicate add or a remove of a stranger
//   is logged and changes nothing. `description` only appears in messages.
// - TryUnload(immediately): releases the asset when nobody references it, it is Complete and idle
//   (see AResourceBase); true when it did. TryUnloadImmediately ignores the idle time.
// - MarkOverTime: the next TryUnload may release it without waiting for the idle time.
class IResource {
 public:
  virtual ~IResource() = default;

  virtual void SetPreloadStatus() = 0;
  virtual engine::Task<> PreLoadAsync(LoadPriority thePriority) = 0;
  virtual bool TryUnload(bool immediately) = 0;
  virtual void TryUnloadImmediately() = 0;
  virtual void MarkOverTime() = 0;
  virtual void AddReference(const ResourceReferencer& referencer, std::string_view description) = 0;
  virtual void RemoveReference(const ResourceReferencer& referencer,
                               std::string_view description) = 0;

  virtual const std::string& path() const = 0;
  virtual LoadStatus loadStatus() const = 0;
  virtual LoadPriority priority() const = 0;
  // How many referencers hold it now.
  virtual int32_t referencerCount() const = 0;
};

}  // namespace QZ::Framework
