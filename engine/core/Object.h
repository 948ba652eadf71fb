#pragma once
// Engine objects and the weak handles everyone outside the owner holds.
//
// - An Object is owned by exactly one owner (the scene owns root objects, an object owns its
//   components and children). Nobody else keeps a raw pointer across frames.
// - Ref<T> is a weak handle: it reads as null once the object is destroyed, and dereferencing a
//   null Ref throws engine::NullReferenceError instead of touching freed memory.
// - Every Object carries one shared anchor; destruction clears the anchor's pointer, which is what
//   every Ref (and every Delegate bound to the object) observes.
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

class NullReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Object;
void DestroyImmediate(Object* object);

namespace detail {
struct ObjectAnchor {
  Object* object = nullptr;
};
}  // namespace detail

class Object {
 public:
  explicit Object(std::string name = {});
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const std::string& name() const { return name_; }
  void set_name(std::string name) {
    name_ = std::move(name);
    ++nameVersion_;
  }
  // Bumped by every set_name. With the instance id (never reused) it lets a cache of something
  // derived from the name tell whether the name it saw is still the name.
  uint32_t nameVersion() const { return nameVersion_; }
  int32_t GetInstanceID() const { return instanceId_; }

  // The anchor shared by every weak handle to this object.
  const std::shared_ptr<detail::ObjectAnchor>& anchor() const { return anchor_; }

  // True from the moment destruction began (end-of-frame Destroy queued counts as alive).
  bool destroyed() const { return anchor_->object == nullptr; }

  virtual std::string ToString() const { return name_; }

 protected:
  // Called by owners just before the object is deleted; weak handles read null from here on.
  void MarkDestroyed() { anchor_->object = nullptr; }
  // Objects outside the scene (assets) release themselves here when destroyed.
  virtual void OnDestroyed() {}
  friend class GameObject;
  friend void DestroyImmediate(Object*);

 private:
  std::string name_;
  int32_t instanceId_;
  uint32_t nameVersion_ = 0;
  std::shared_ptr<detail::ObjectAnchor> anchor_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : anchor_(object ? object->anchor() : nullptr) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : anchor_(other.anchor_) {}

  // Null once the object is destroyed.
  T* get() const {
    if (!anchor_ || !anchor_->object) return nullptr;
    return static_cast<T*>(anchor_->object);
  }
  T* operator->() const { return checked(); }
  T& operator*() const { return *checked(); }
  explicit operator bool() const { return get() != nullptr; }

  void reset() { anchor_.reset(); }

  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  template <class U>
  friend bool operator==(const Ref& a, const Ref<U>& b) {
    return a.get() == static_cast<const Object*>(b.get());
  }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

  // Downcast; null when the object is not a U.
  template <class U>
  Ref<U> As() const {
    Ref<U> r;
    if (dynamic_cast<U*>(get())) r.anchor_ = anchor_;
    return r;
  }

 private:
  template <class U>
  friend class Ref;

  T* checked() const {
    T* p = get();
    if (!p)
      throw NullReferenceError(
          "The object of type '" + std::string(TypeName()) +
          "' has been destroyed or was never set, but it is still being accessed.");
    return p;
  }
  static std::string_view TypeName();

  std::shared_ptr<detail::ObjectAnchor> anchor_;
};

std::string DemangledTypeName(const std::type_info& type);

template <class T>
std::string_view Ref<T>::TypeName() {
  static const std::string name = DemangledTypeName(typeid(T));
  return name;
}

}  // namespace engine
