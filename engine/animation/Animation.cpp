/*
 * Animates an object's subtree by blending the curves of several clip states into the properties
 * they target. Each curve is resolved once into a shared binding, and states keep indices into
 * that list, so curves aimed at the same property add up and are written once. Changing the states
 * clears bound_, and the next Sample binds again before it evaluates anything. Update advances the
 * clocks and gathers passed events, then samples, then stops finished states, and sends the events
 * last because their handlers may change the states or destroy the component.
 */
#include "engine/animation/Animation.h"

#include <algorithm>
#include <cmath>
#include <typeindex>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
// Chosen once in Binding::Resolve and switched on by Get and Set. A binding left at None stays in
// the list but Sample never writes it.
enum class Kind {
  None,
  Position,  // element: x, y, z
  Scale,
  Euler,
  Anchored,
  Size,
  Active,
  GraphicColor,  // element: r, g, b, a
  CanvasAlpha,
  Field,         // a number field of a registered type
  FieldElement,  // one element of an array field (colour, vector)
};

// Lets a registered field be written to and read from Json outside template loading. Only numbers
// and arrays of numbers pass through it, so object lookups give null and warnings are dropped.
struct NoObjects final : TemplateReadContext, TemplateWriteContext {
  Object* FindObject(int64_t) const override { return nullptr; }
  Object* FindAsset(const Json&) const override { return nullptr; }
  void Warn(const std::string&) const override {}
  Json Reference(Object*) override { return nullptr; }
};

// Index of a one-letter suffix in letters: "y" in "xyz" gives 1. An empty, longer or unlisted
// suffix gives -1, which callers take as not animatable.
int ElementOf(std::string_view suffix, std::string_view letters) {
  if (suffix.size() != 1) return -1;
  const auto at = letters.find(suffix[0]);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}
}  // namespace

// One target property, shared by every curve with the same path, type and property. sum and weight
// are scratch that Sample clears at the start of each blend; the rest is set by Bind.
struct Animation::Binding {
  std::string path, type, property;
  Kind kind = Kind::None;
  int element = 0;
  Ref<Transform> transform;
  Ref<GameObject> object;
  Ref<Component> component;
  const ComponentFieldInfo* field = nullptr;
  float sum = 0;     // weighted values of this sample
  float weight = 0;  // their total weight

  void Resolve(Transform* root);
  float Get() const;
  void Set(float v) const;
};

// Finds the target and sets kind as its last step of success, so each early return or unmatched
// property leaves None. An empty path means the root itself. Problems are logged here and not in
// Sample, which would repeat them every frame.
void Animation::Binding::Resolve(Transform* root) {
  Transform* t = path.empty() ? root : root->Find(path);
  const std::string where =
      "Animation: " + (path.empty() ? std::string(".") : path) + " " + type + "." + property;
  if (!t) {
    Debug::LogWarning(where + ": no object at the path", root->gameObject());
    return;
  }
  transform = t;
  object = t->gameObject();
  // Splits at the last dot: "localPosition.y" gives head "localPosition" and tail "y", while a
  // name without a dot is all head with an empty tail. tail views into the property member, so
  // property must not change while it is in use.
  const auto dot = property.rfind('.');
  const std::string head = dot == std::string::npos ? property : property.substr(0, dot);
  const std::string_view tail =
      dot == std::string::npos ? std::string_view{} : std::string_view(property).substr(dot + 1);
  // Returns true once the name matches, even when the letter is bad. That ends the chain of tries
  // below with kind still None, so the warning at the end reports it.
  auto transformProperty = [&](const char* name, Kind k, const char* letters) {
    if (head != name) return false;
    element = ElementOf(tail, letters);
    if (element >= 0) kind = k;
    return true;
  };
  if (type == "GameObject") {
    if (property == "active") kind = Kind::Active;
  } else if (type == "Transform" || type == "RectTransform") {
    const bool rect = type == "RectTransform";
    // Get and Set static_cast the transform to RectTransform for Anchored and Size; this check is
    // what makes that cast valid.
    if (rect && !dynamic_cast<RectTransform*>(t)) {
      Debug::LogWarning(where + ": the object has no RectTransform", object.get());
      return;
    }
    // The chain stops at the first name that matches. The rect test in the middle keeps
    // anchoredPosition and sizeDelta out of reach for curves typed as plain Transform.
    if (!transformProperty("localPosition", Kind::Position, "xyz") &&
        !transformProperty("localScale", Kind::Scale, "xyz") &&
        !transformProperty("localEulerAngles", Kind::Euler, "xyz") && rect &&
        !transformProperty("anchoredPosition", Kind::Anchored, "xy"))
      transformProperty("sizeDelta", Kind::Size, "xy");
  } else if (const ComponentTypeInfo* info = ComponentRegistry::Find(type)) {
    Component* c = nullptr;
    // Compares the exact dynamic type, so a component derived from the named type does not match.
    // Destroyed components are passed over, and with several matches the last one is kept.
    for (auto& owned : object->components()) {
      const Component& candidate = *owned;
      if (!candidate.destroyed() && std::type_index(typeid(candidate)) == info->type)
        c = owned.get();
    }
    if (!c) {
      Debug::LogWarning(where + ": the object has no " + type, object.get());
      return;
    }
    component = c;
    // Graphic colour and CanvasGroup alpha go through their own accessors in Get and Set, so they
    // are picked out before the general field lookup.
    if (dynamic_cast<Graphic*>(c) && head == "m_Color") {
      element = ElementOf(tail, "rgba");
      if (element >= 0) kind = Kind::GraphicColor;
    } else if (dynamic_cast<CanvasGroup*>(c) && property == "m_Alpha") {
      kind = Kind::CanvasAlpha;
    } else {
      for (const ComponentFieldInfo& f : info->fields)
        if (f.name == head) field = &f;
      if (field) {
        // The field's type is not known here, so its present value is written out as Json and its
        // shape decides: a number takes no suffix, an array needs one.
        NoObjects none;
        const Json now = field->write(*c, none);
        if (tail.empty() && now.is_number()) {
          kind = Kind::Field;
        } else if (now.is_array()) {
          // A four-element array whose name contains "Color" is addressed by r, g, b, a, and other
          // arrays by x, y, z, w. The size check then rejects a letter past the end, such as "z"
          // (index 2) on a two-element array.
          element = ElementOf(
              tail, now.size() == 4 && head.find("Color") != std::string::npos ? "rgba" : "xyzw");
          if (element >= 0 && element < static_cast<int>(now.size()) && now[element].is_number())
            kind = Kind::FieldElement;
        }
      }
    }
  } else {
    Debug::LogWarning(where + ": unknown component type", object.get());
    return;
  }
  if (kind == Kind::None) Debug::LogWarning(where + ": not an animatable property", object.get());
}

// Reads the property's present value, which Sample mixes in when the states leave weight over. A
// target that has gone since binding reads as 0. Indexing from the first member relies on the
// floats lying in a row; element was limited by the letters passed in Resolve.
float Animation::Binding::Get() const {
  Transform* t = transform.get();
  if (!t) return 0;
  switch (kind) {
    case Kind::None: return 0;
    case Kind::Position: {
      const Vector3 p = t->localPosition();
      return (&p.x)[element];
    }
    case Kind::Scale: {
      const Vector3 s = t->localScale();
      return (&s.x)[element];
    }
    case Kind::Euler: {
      const Vector3 e = t->localEulerAngles();
      return (&e.x)[element];
    }
    case Kind::Anchored: {
      const Vector2 p = static_cast<RectTransform*>(t)->anchoredPosition();
      return (&p.x)[element];
    }
    case Kind::Size: {
      const Vector2 s = static_cast<RectTransform*>(t)->sizeDelta();
      return (&s.x)[element];
    }
    case Kind::Active: return object && object->activeSelf() ? 1.0f : 0.0f;
    case Kind::GraphicColor:
      if (auto* g = static_cast<Graphic*>(component.get())) {
        const Color c = g->color();
        return (&c.r)[element];
      }
      return 0;
    case Kind::CanvasAlpha:
      if (auto* g = static_cast<CanvasGroup*>(component.get())) return g->alpha();
      return 0;
    case Kind::Field:
    case Kind::FieldElement: {
      Component* c = component.get();
      if (!c) return 0;
      NoObjects none;
      // Registered fields have no typed getter here, so each read goes through Json. The numeric
      // access relies on the shape Resolve found.
      const Json now = field->write(*c, none);
      return kind == Kind::Field ? now.get<float>() : now[element].get<float>();
    }
  }
  return 0;
}

// Changes one element by reading the whole value, replacing that element and setting it back, so
// the others keep what they had. Does nothing when the target has gone.
void Animation::Binding::Set(float v) const {
  Transform* t = transform.get();
  if (!t) return;
  switch (kind) {
    case Kind::None: return;
    case Kind::Position: {
      Vector3 p = t->localPosition();
      (&p.x)[element] = v;
      t->set_localPosition(p);
      return;
    }
    case Kind::Scale: {
      Vector3 s = t->localScale();
      (&s.x)[element] = v;
      t->set_localScale(s);
      return;
    }
    case Kind::Euler: {
      Vector3 e = t->localEulerAngles();
      (&e.x)[element] = v;
      t->set_localEulerAngles(e);
      return;
    }
    case Kind::Anchored: {
      auto* r = static_cast<RectTransform*>(t);
      Vector2 p = r->anchoredPosition();
      (&p.x)[element] = v;
      r->set_anchoredPosition(p);
      return;
    }
    case Kind::Size: {
      auto* r = static_cast<RectTransform*>(t);
      Vector2 s = r->sizeDelta();
      (&s.x)[element] = v;
      r->set_sizeDelta(s);
      return;
    }
    case Kind::Active:
      // Blended values become a switch: above 0.5 is active, exactly 0.5 is not. SetActive is
      // called only on a real change, not on every sample.
      if (GameObject* go = object.get(); go && go->activeSelf() != (v > 0.5f))
        go->SetActive(v > 0.5f);
      return;
    case Kind::GraphicColor:
      if (auto* g = static_cast<Graphic*>(component.get())) {
        Color c = g->color();
        (&c.r)[element] = v;
        g->set_color(c);
      }
      return;
    case Kind::CanvasAlpha:
      if (auto* g = static_cast<CanvasGroup*>(component.get())) g->set_alpha(v);
      return;
    case Kind::Field:
    case Kind::FieldElement: {
      Component* c = component.get();
      if (!c) return;
      NoObjects none;
      Json value = v;
      // read takes the whole field, so for a single element the current array is written out first
      // and only that entry is replaced.
      if (kind == Kind::FieldElement) {
        value = field->write(*c, none);
        value[element] = v;
      }
      field->read(*c, value, none);
      return;
    }
  }
}

Animation::Animation() = default;
Animation::~Animation() = default;

// Appends a disabled state of weight 0; clip must not be null. A component wrap mode other than
// Default wins over the clip's. The returned pointer survives growth of states_, since the vector
// holds unique_ptrs, but not removal of the state.
AnimationState* Animation::MakeState(AnimationClip* clip, std::string name) {
  auto s = std::make_unique<AnimationState>();
  s->name_ = std::move(name);
  s->clip_ = clip;
  s->wrapMode = wrapMode_ != WrapMode::Default ? wrapMode_ : clip->wrapMode();
  states_.push_back(std::move(s));
  bound_ = false;
  ++statesVersion_;
  return states_.back().get();
}

void Animation::set_clipEntries(std::vector<Ref<AnimationClip>> clips) {
  entries_ = std::move(clips);
  states_.clear();
  ++statesVersion_;
  for (const Ref<AnimationClip>& c : entries_)
    if (c) MakeState(c.get(), c->name());
  // MakeState clears the flag too, but it does not run when the list is empty or holds only
  // missing clips.
  bound_ = false;
}

void Animation::AddClip(AnimationClip* clip, std::string_view name) {
  if (!clip) return;
  // Copied before the erase below, because name may view the name of the very state being
  // replaced.
  const std::string n = name.empty() ? clip->name() : std::string(name);
  if (std::erase_if(states_, [&](const auto& s) { return s->name_ == n; })) ++statesVersion_;
  entries_.emplace_back(clip);
  MakeState(clip, n);
}

AnimationState* Animation::GetState(std::string_view name) const {
  for (const auto& s : states_)
    if (s->name_ == name) return s.get();
  return nullptr;
}

// Restarts the state even if it is already playing. States on other layers keep running and go on
// blending with it.
bool Animation::Play(std::string_view name) {
  AnimationState* target = GetState(name);
  if (!target) return false;
  for (const auto& s : states_)
    if (s.get() != target && s->layer == target->layer) {
      s->enabled = false;
      s->time = 0;
    }
  target->enabled = true;
  target->weight = 1;
  target->time = 0;
  return true;
}

// Only the clocks and flags are reset; nothing is sampled, so properties stay at the values last
// written.
void Animation::Stop() {
  for (const auto& s : states_) {
    s->enabled = false;
    s->time = 0;
  }
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* s = GetState(name)) {
    s->enabled = false;
    s->time = 0;
  }
}

bool Animation::IsPlaying(std::string_view name) const {
  const AnimationState* s = GetState(name);
  return s && s->enabled;
}

bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled; });
}

// Rebuilds the bindings and gives each state one index per curve, in curve order, which Sample
// relies on to look them up by curve number. Two clips that key the same path, type and property
// get the same index, and that is how they blend.
void Animation::Bind() {
  bindings_.clear();
  for (const auto& s : states_) {
    s->bindings_.clear();
    if (!s->clip_) continue;
    for (const AnimationClipData::Curve& c : s->clip_->data().curves) {
      int index = -1;
      for (std::size_t i = 0; i < bindings_.size() && index < 0; ++i)
        if (bindings_[i].path == c.path && bindings_[i].type == c.type &&
            bindings_[i].property == c.property)
          index = static_cast<int>(i);
      if (index < 0) {
        Binding b;
        b.path = c.path;
        b.type = c.type;
        b.property = c.property;
        b.Resolve(transform());
        index = static_cast<int>(bindings_.size());
        bindings_.push_back(std::move(b));
      }
      s->bindings_.push_back(index);
    }
  }
  bound_ = true;
}

// Maps the unbounded state time into the clip. With length 2, Loop turns 5 into 1 and -0.5 into
// 1.5, while PingPong turns 3 into 1 on the way back. Other modes clamp to the ends, and a clip
// without length is sampled at 0.
float Animation::SampleTime(const AnimationState& s) const {
  const float len = s.length();
  if (len <= 0) return 0;
  switch (s.wrapMode) {
    case WrapMode::Loop: {
      const float t = std::fmod(s.time, len);
      return t < 0 ? t + len : t;
    }
    case WrapMode::PingPong: {
      float t = std::fmod(std::fabs(s.time), 2 * len);
      return t > len ? 2 * len - t : t;
    }
    default: return std::clamp(s.time, 0.0f, len);
  }
}

void Animation::Sample() {
  if (!bound_) Bind();
  active_.clear();
  for (const auto& s : states_)
    if (s->enabled && s->weight > 0 && s->clip_) active_.push_back(s.get());
  if (active_.empty()) return;
  // Highest layer first; within a layer the list order.
  std::stable_sort(
      active_.begin(), active_.end(),
      [](const AnimationState* a, const AnimationState* b) { return a->layer > b->layer; });
  // Shares out a total weight of 1, layer by layer. Say layer 1 has weight 0.25 and layer 0 has
  // two states of 0.75: layer 1 takes 0.25 and leaves 0.75, then layer 0's sum of 1.5 is scaled by
  // 0.5, giving each state 0.375 and leaving nothing for lower layers.
  effective_.resize(active_.size());
  float left = 1;
  for (std::size_t i = 0; i < active_.size();) {
    std::size_t end = i;
    float sum = 0;
    while (end < active_.size() && active_[end]->layer == active_[i]->layer)
      sum += active_[end++]->weight;
    const float scale = sum > left ? left / sum : 1;
    for (std::size_t k = i; k < end; ++k) effective_[k] = active_[k]->weight * scale;
    left = std::max(0.0f, left - sum * scale);
    i = end;
  }
  // Bindings outlive a sample, so the totals of the previous one must be cleared first.
  for (Binding& b : bindings_) b.sum = b.weight = 0;
  for (std::size_t i = 0; i < active_.size(); ++i) {
    const AnimationState& s = *active_[i];
    const float w = effective_[i];
    if (w <= 0) continue;
    const float t = SampleTime(s);
    const auto& curves = s.clip_->data().curves;
    for (std::size_t c = 0; c < curves.size(); ++c) {
      Binding& b = bindings_[s.bindings_[c]];
      b.sum += curves[c].Evaluate(t) * w;
      b.weight += w;
    }
  }
  // Written only after every state has added its part, so each property is set once with the final
  // blend. For example, value 8 at weight 0.25 over a present value of 4 gives 2 + 0.75 * 4 = 5.
  // Near full weight the sum is divided by the weight instead, which absorbs rounding and skips
  // reading the property.
  for (const Binding& b : bindings_) {
    if (b.weight <= 0 || b.kind == Kind::None) continue;
    // What the states leave of full weight keeps the value the property has now.
    const float v = b.weight >= 0.9999f ? b.sum / b.weight : b.sum + (1 - b.weight) * b.Get();
    b.Set(v);
  }
}

void Animation::Update() {
  const float dt = Time::deltaTime();
  // Holds copies of the events, so a handler that replaces the clips cannot invalidate the list
  // being sent.
  std::vector<AnimationClipData::Event> due;
  for (const auto& s : states_) {
    if (!s->enabled || !s->clip_) continue;
    const float before = s->time;
    s->time += dt * s->speed;
    const float len = s->length();
    const bool repeats = s->wrapMode == WrapMode::Loop || s->wrapMode == WrapMode::PingPong;
    for (const AnimationClipData::Event& e : s->clip_->data().events) {
      // Events passed in this step, on the unwrapped time (each lap of a repeating clip).
      float at = e.time;
      // Jumps to a lap near the previous time instead of walking from the first. With length 2, an
      // event at 0.5 and a step from 3.9 to 4.6, at becomes 2.5, which is not after 3.9; the loop
      // then reaches 4.5, which is sent.
      if (repeats && len > 0 && before > at) at += std::floor((before - at) / len) * len;
      for (; at <= s->time; at += len) {
        // The window excludes its start, so an event on a step boundary is not sent twice. An
        // event at time 0 would then be missed on the first step, hence the second condition.
        if (at > before || (before == 0 && at == 0)) due.push_back(e);
        // A zero length would never move at forward, so this break also keeps the loop finite.
        if (!repeats || len <= 0) break;
      }
    }
  }
  // Must come before finished states are disabled, or the last pose of a clip that ends in this
  // step would never be applied.
  Sample();
  for (const auto& s : states_)
    if (s->enabled && (s->wrapMode == WrapMode::Once || s->wrapMode == WrapMode::Default) &&
        s->time >= s->length()) {
      // Loop, PingPong and ClampForever states are not stopped here; ClampForever goes on holding
      // its end pose until something stops it.
      s->enabled = false;
      s->time = 0;
    }
  for (const AnimationClipData::Event& e : due) {
    // Checked before each send, because the previous handler may have destroyed this component.
    if (destroyed()) return;
    if (e.parameter.empty()) gameObject()->SendMessage(e.function);
    else gameObject()->SendMessage(e.function, e.parameter);
  }
}

void RegisterAnimationComponents() {
  // Both fields go through the setters, so assigning m_Animations also rebuilds the states.
  ComponentRegistry::Register<Animation>("Animation")
      .Property("m_Animations", &Animation::clipEntries, &Animation::set_clipEntries)
      .Property("m_WrapMode", &Animation::wrapMode, &Animation::set_wrapMode);
}

}  // namespace engine
