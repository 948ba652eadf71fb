#pragma once
// Animation: clip animation of an object's subtree by named states, one per clip.
//
// - The clip list (m_Animations) may hold missing entries (null): they have no state, and
//   clipEntries() still shows them (whoever drives the component reports them). States follow
//   the list's order; a state's name is its clip's name (AddClip may give another).
// - A state plays while enabled. Sample() applies the pose of every enabled state with weight
//   above 0 now, whether the component is enabled or not: layers from the highest down take the
//   weight they have (a layer whose weights sum above what is left is scaled to it), and what is
//   left of 1 keeps the property's current value. Past a clip's end the last key holds (Once,
//   ClampForever, Default); Loop and PingPong repeat.
// - While enabled on an active object, the frame loop advances enabled states by the scaled frame
//   time × speed, sends the clip events passed (GameObject::SendMessage), samples, and stops
//   Once/Default states at their end. A disabled component never advances by itself.
// - Curve targets are found at the first Sample after the clip list changed; a target object
//   made later under the path is not picked up, and a curve whose type or property is unknown
//   is skipped (warned once).
// Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/scene/Component.h"

namespace engine {

struct ComponentFieldInfo;

class AnimationState {
 public:
  const std::string& name() const { return name_; }
  AnimationClip* clip() const { return clip_.get(); }
  float time = 0;
  float speed = 1;
  float weight = 0;
  bool enabled = false;
  int layer = 0;
  WrapMode wrapMode = WrapMode::Default;
  // The clip's length (0 when the clip asset is gone).
  float length() const { return clip_ ? clip_->length() : 0; }
  float normalizedTime() const { return length() > 0 ? time / length() : 0; }

 private:
  friend class Animation;
  std::string name_;
  Ref<AnimationClip> clip_;
  std::vector<int> bindings_;  // per curve of the clip: index into the animation's bindings
};

class Animation : public Behaviour {
 public:
  Animation();
  ~Animation() override;

  // The authored list, missing entries included. Setting it rebuilds the states (stopped).
  const std::vector<Ref<AnimationClip>>& clipEntries() const { return entries_; }
  void set_clipEntries(std::vector<Ref<AnimationClip>> clips);
  // Adds a clip under `name` (its own name when empty); replaces a state of that name.
  void AddClip(AnimationClip* clip, std::string_view name = {});
  int GetClipCount() const { return static_cast<int>(states_.size()); }

  // States in list order; null for a name without one.
  const std::vector<std::unique_ptr<AnimationState>>& states() const { return states_; }
  // Changes whenever states are made or dropped (pointers to old ones are then dangling).
  unsigned statesVersion() const { return statesVersion_; }
  AnimationState* GetState(std::string_view name) const;

  // Enables the state at time 0 with weight 1, stopping the other states of its layer; false
  // (nothing changes) for a name without a state.
  bool Play(std::string_view name);
  void Stop();                       // every state: disabled, time 0
  void Stop(std::string_view name);  // that state
  bool IsPlaying(std::string_view name) const;
  bool isPlaying() const;
  void Sample();

  // The default wrap mode of states made from here on (Default: the clip's own).
  WrapMode wrapMode() const { return wrapMode_; }
  void set_wrapMode(WrapMode mode) { wrapMode_ = mode; }

  void Update() override;

 private:
  struct Binding;
  AnimationState* MakeState(AnimationClip* clip, std::string name);
  void Bind();
  float SampleTime(const AnimationState& s) const;

  std::vector<Ref<AnimationClip>> entries_;
  std::vector<std::unique_ptr<AnimationState>> states_;
  std::vector<Binding> bindings_;
  bool bound_ = false;
  unsigned statesVersion_ = 0;
  WrapMode wrapMode_ = WrapMode::Default;
  // Sample's scratch, kept so that a frame allocates nothing.
  std::vector<AnimationState*> active_;
  std::vector<float> effective_;
};

// Registers Animation with its template fields.
void RegisterAnimationComponents();

}  // namespace engine
