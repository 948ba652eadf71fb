/*
 * Reads animator controllers from JSON, writes them back, and plays them on the transforms of an
 * object's subtree. Each LateUpdate passes the frame delta to Update, which moves the clip time
 * and calls Apply to write one transform component per curve. Targets are looked up on the first
 * Apply and kept in a list parallel to the controller's curves, so changing the controller has to
 * drop that list.
 */
#include "engine/animator/Animator.h"

#include <cmath>
#include <utility>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {
using Channel = AnimatorController::Channel;
struct ChannelName {
  const char* name;
  Channel channel;
};
// The one table serves both directions, ChannelOf when reading and NameOf when writing. A new
// channel needs a row here and a case in Apply.
constexpr ChannelName kChannels[] = {
    {"localPosition.x", Channel::PositionX},    {"localPosition.y", Channel::PositionY},
    {"localPosition.z", Channel::PositionZ},    {"localScale.x", Channel::ScaleX},
    {"localScale.y", Channel::ScaleY},          {"localScale.z", Channel::ScaleZ},
    {"localEulerAngles.z", Channel::RotationZ},
};
const char* NameOf(Channel c) {
  for (const ChannelName& n : kChannels)
    if (n.channel == c) return n.name;
  return "";
}
}  // namespace

// Authored inline: {"name": "Pulse", "length": 1, "loop": true, "curves": [{"path": "Glow",
// "property": "localScale.x", "keys": [[0, 1], [0.5, 2], [1, 1]]}]}; null for none.
template <>
struct FieldTraits<std::shared_ptr<const AnimatorController>> {
  // The controller is built apart and assigned to v only at the end, so a rejected document leaves
  // the old value untouched. Absent fields keep the struct's defaults: length 1, looping, no
  // curves.
  static bool Read(const Json& j, std::shared_ptr<const AnimatorController>& v,
                   TemplateReadContext&) {
    if (j.is_null()) {
      v = nullptr;
      return true;
    }
    if (!j.is_object()) return false;
    auto c = std::make_shared<AnimatorController>();
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) return false;
      c->name = it->get<std::string>();
    }
    if (auto it = j.find("length"); it != j.end()) {
      // Length must stay positive because Update uses it as the divisor of fmod. The test is on
      // the float, so 1e-50, which rounds to 0, is rejected too.
      if (!it->is_number() || !(it->get<float>() > 0)) return false;
      c->length = it->get<float>();
    }
    if (auto it = j.find("loop"); it != j.end()) {
      if (!it->is_boolean()) return false;
      c->loop = it->get<bool>();
    }
    if (auto it = j.find("curves"); it != j.end()) {
      if (!it->is_array()) return false;
      for (const Json& cj : *it) {
        AnimatorController::Curve curve;
        if (!cj.is_object()) return false;
        auto path = cj.find("path");
        if (path != cj.end()) {
          if (!path->is_string()) return false;
          curve.path = path->get<std::string>();
        }
        auto prop = cj.find("property");
        // Property and keys are required in each curve, while a missing path means the animator's
        // own object.
        if (prop == cj.end() || !prop->is_string() ||
            !AnimatorController::ChannelOf(prop->get<std::string>(), curve.channel))
          return false;
        auto keys = cj.find("keys");
        if (keys == cj.end() || !keys->is_array()) return false;
        for (const Json& k : *keys) {
          if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number())
            return false;
          const AnimatorController::Key key{k[0].get<float>(), k[1].get<float>()};
          // Evaluation needs keys sorted by time. Equal times are accepted and make a step: [[0,
          // 1], [0.5, 1], [0.5, 2]] gives 1 up to and including 0.5 and 2 after it.
          if (!curve.keys.empty() && key.time < curve.keys.back().time) return false;
          curve.keys.push_back(key);
        }
        c->curves.push_back(std::move(curve));
      }
    }
    v = std::move(c);
    return true;
  }
  static Json Write(const std::shared_ptr<const AnimatorController>& v, TemplateWriteContext&) {
    if (!v) return nullptr;
    Json curves = Json::array();
    for (const auto& c : v->curves) {
      Json keys = Json::array();
      for (const auto& k : c.keys) keys.push_back(Json::array({k.time, k.value}));
      curves.push_back({{"path", c.path}, {"property", NameOf(c.channel)}, {"keys", keys}});
    }
    return {{"name", v->name}, {"length", v->length}, {"loop", v->loop}, {"curves", curves}};
  }
};

bool AnimatorController::ChannelOf(const std::string& property, Channel& out) {
  for (const ChannelName& n : kChannels)
    if (property == n.name) {
      out = n.channel;
      return true;
    }
  return false;
}

float AnimatorController::Curve::Evaluate(float t) const { return EvaluateLinear(keys, t); }

// Clearing bound_ makes the next Apply search again, even when the same controller is set once
// more. time_ is not reset, so the new clip goes on from the old time unless Rewind is called.
void Animator::set_runtimeAnimatorController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  targets_.clear();
  bound_ = false;
}

void Animator::Update(float deltaTime) {
  if (!controller_) return;
  // A delta of 0 skips the wrap and clamp and just applies the pose at the present time.
  if (deltaTime > 0 || deltaTime < 0) {
    const float len = controller_->length;
    time_ += deltaTime * speed_;
    if (controller_->loop) {
      // fmod keeps the sign of its first argument, so playing backwards needs the shift below.
      // With length 1, going from 0.25 by -0.5 gives -0.25, which becomes 0.75. Landing exactly on
      // the length wraps to 0.
      time_ = std::fmod(time_, len);
      if (time_ < 0) time_ += len;
    } else {
      // Both ends are clamped, so a negative speed stops at 0 as a positive one stops at the
      // length.
      time_ = std::min(std::max(time_, 0.0f), len);
    }
  }
  Apply();
}

void Animator::LateUpdate() { Update(Time::deltaTime()); }

void Animator::Apply() {
  // A path that finds nothing still takes a slot, which keeps targets_[i] matched with curves[i].
  if (!bound_) {
    // Targets are found once; an object added later under the path is not picked up.
    for (const auto& curve : controller_->curves)
      targets_.emplace_back(curve.path.empty() ? transform() : transform()->Find(curve.path));
    bound_ = true;
  }
  for (std::size_t i = 0; i < controller_->curves.size(); ++i) {
    Transform* t = targets_[i].get();
    // Skips paths that found nothing and targets destroyed since the lookup.
    if (!t) continue;
    const auto& curve = controller_->curves[i];
    // A curve without keys evaluates to 0 and is still applied, so on a scale channel it flattens
    // the object.
    const float v = curve.Evaluate(time_);
    // The vectors are read afresh for each curve, so an x curve and a y curve on one object add up
    // instead of undoing each other.
    Vector3 p = t->localPosition();
    Vector3 s = t->localScale();
    switch (curve.channel) {
      case Channel::PositionX: p.x = v; break;
      case Channel::PositionY: p.y = v; break;
      case Channel::PositionZ: p.z = v; break;
      case Channel::ScaleX: s.x = v; break;
      case Channel::ScaleY: s.y = v; break;
      case Channel::ScaleZ: s.z = v; break;
      case Channel::RotationZ: {
        Vector3 e = t->localEulerAngles();
        e.z = v;
        t->set_localEulerAngles(e);
        continue;
      }
    }
    // Relies on the enum order, with the three position channels before the scales. Rotation never
    // gets here because its case continues the loop.
    if (curve.channel <= Channel::PositionZ) t->set_localPosition(p);
    else t->set_localScale(s);
  }
}

void RegisterAnimatorComponents() {
  ComponentRegistry::Register<Animator>("Animator")
      .Property("m_Controller", &Animator::runtimeAnimatorController,
                &Animator::set_runtimeAnimatorController)
      .Property("m_Speed", &Animator::speed, &Animator::set_speed);
}

}  // namespace engine
