#pragma once
// Animator: plays the one clip of its controller on its object's subtree.
//
// - The controller (AnimatorController) is the clip the effects need: a length, loop or not, and
//   linear curves on transform channels of objects found by path below the animator's object.
//   An animator without one does nothing (effects report that, see ExternalPlayableListener).
// - The frame loop advances an enabled animator on an active object by the scaled frame time
//   after LateUpdate's own work (its LateUpdate). A disabled one never advances by itself;
//   Update(dt) steps it by hand (dt 0 applies the current pose), whether enabled or not.
// - time(): seconds into the clip; a looping clip wraps at its length, another holds its last
//   pose. Rewind() goes back to 0 (applied at the next Update).
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/LinearKeys.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

struct AnimatorController {
  // What a curve drives on its target's transform.
  enum class Channel {
    PositionX,
    PositionY,
    PositionZ,
    ScaleX,
    ScaleY,
    ScaleZ,
    RotationZ  // Euler degrees about z
  };
  using Key = LinearKey;
  struct Curve {
    std::string path;  // below the animator's object, "a/b"; empty: the object itself
    Channel channel = Channel::PositionX;
    std::vector<Key>
        keys;  // by time; linear between them, held before the first and after the last
    float Evaluate(float t) const;
  };
  std::string name;
  float length = 1;
  bool loop = true;
  std::vector<Curve> curves;

  // The channel of an authored property name ("localPosition.x", "localScale.y",
  // "localEulerAngles.z", ...); false for any other.
  static bool ChannelOf(const std::string& property, Channel& out);
};

class Animator : public Behaviour {
 public:
  // The controller, shared by the copies of a template; null: none.
  const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const {
    return controller_;
  }
  void set_runtimeAnimatorController(std::shared_ptr<const AnimatorController> controller);
  bool hasController() const { return controller_ != nullptr; }

  float speed() const { return speed_; }
  void set_speed(float value) { speed_ = value; }
  float time() const { return time_; }

  // Advances by deltaTime × speed and applies the pose. (The frame loop's Update() stays the
  // base's empty one; the frame advance is LateUpdate.)
  using Behaviour::Update;
  void Update(float deltaTime);
  void Rewind() { time_ = 0; }

  void LateUpdate() override;

 private:
  void Apply();

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Ref<Transform>> targets_;  // per curve, found on first use
  bool bound_ = false;
  float speed_ = 1;
  float time_ = 0;
};

// Two Update overloads would leave the frame loop unable to tell whether the class has a
// per-frame Update: it has none, it runs in LateUpdate only.
template <>
constexpr unsigned detail::CallbackMaskOf<Animator>() {
  return detail::kLateUpdate;
}

// Registers Animator with its template fields.
void RegisterAnimatorComponents();

}  // namespace engine
