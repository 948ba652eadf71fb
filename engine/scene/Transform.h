#pragma once
// Transform: position, rotation and scale relative to the parent, and the place in the hierarchy.
// Children are owned by their parent game object; a Transform* is valid while its object lives.
#include <cstdint>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class Transform : public Component {
 public:
  Transform* parent() const { return parent_; }
  // Moves this object under `parent` (null: to the scene root), keeping its world position
  // unless worldPositionStays is false. Refuses cycles (logs an error).
  void SetParent(Transform* parent, bool worldPositionStays = true);

  int childCount() const;
  Transform* GetChild(int index) const;  // null for a bad index
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // Child by name or "a/b/c" path below this transform; null when missing.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;
  Transform* root();

  Vector3 localPosition() const { return localPosition_; }
  void set_localPosition(Vector3 v) {
    localPosition_ = v;
    Changed();
  }
  Quaternion localRotation() const { return localRotation_; }
  void set_localRotation(Quaternion q) {
    localRotation_ = q;
    Changed();
  }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void set_localEulerAngles(Vector3 e) { set_localRotation(Quaternion::Euler(e)); }
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 v) {
    localScale_ = v;
    Changed();
  }

  Vector3 position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
  }
  void set_position(Vector3 world);
  Quaternion rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
  }
  void set_rotation(Quaternion world) {
    set_localRotation(parent_ ? parent_->rotation().inverse() * world : world);
  }
  Vector3 lossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  // Counters that move on any change anywhere (main thread only). Caches of world-space data (the
  // UI's screen rects, draw orders) compare them instead of subscribing to every ancestor.
  // - changeVersion: any local position/rotation/scale change or reparenting.
  // - hierarchyVersion: any reparenting, sibling reorder, child creation, destruction or SetActive.
  static uint64_t changeVersion() { return changeVersion_; }
  static uint64_t hierarchyVersion() { return hierarchyVersion_; }

 protected:
  // Derived transforms (rect transforms) hook in here to mark layout dirty.
  virtual void OnTransformChanged() {}
  virtual void OnParentChanged() {}
  // A child was added, removed, reordered, activated or deactivated.
  virtual void OnChildrenChanged() {}
  // For derived transforms whose own state (a rect size, say) changes world-space results.
  static void MarkChanged() { ++changeVersion_; }

 private:
  friend class GameObject;
  friend void DestroyImmediate(class Object*);
  void Changed() {
    ++changeVersion_;
    OnTransformChanged();
  }
  void ChildrenChanged() {
    ++hierarchyVersion_;
    OnChildrenChanged();
  }
  static inline uint64_t changeVersion_ = 0;
  static inline uint64_t hierarchyVersion_ = 0;

  Transform* parent_ = nullptr;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
};

}  // namespace engine
