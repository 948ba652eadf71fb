/*
 * Lets callers read and write the placement of a node in a window: rect properties through the Row
 * template, and position, scale and z rotation through the plain transform. Each call resolves its
 * target afresh through WndManipulator and holds nothing between calls. Setters test their numbers
 * first, then look up the node, then write; with a bad number or no target they leave everything
 * as it was. Getters return whether the target was found and fill their outputs with zeros when it
 * was not. The XY variants only split or join vectors around the main methods.
 */
#include "QZUIFramework/windows/WndRectTransformManipulator.h"

#include <cmath>
#include <initializer_list>

#include "QZUIFramework/windows/WndManipulator.h"
#include "QZUtility/log/Common.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

namespace {

using engine::Vector2;
using engine::Vector3;
using Id = int32_t;
using Name = std::string_view;

// Stops at the first NaN or infinity, so a call with several bad values logs once. Setters run it
// before the lookup, which means a bad argument on a missing node reports only the argument.
bool Finite(std::initializer_list<float> values) {
  for (const float v : values) {
    if (!std::isfinite(v)) {
      Common::LogError("参数错误");
      return false;
    }
  }
  return true;
}

// Null covers both a dead window and a missing child; the lookup has already reported which, so
// callers just return.
engine::Transform* TransformOf(Id wndId, Id nodeId, Name name) {
  engine::GameObject* go =
      WndManipulator::GetChildGameObject(wndId, nodeId, name, WndLogLevel::Log);
  return go ? go->transform() : nullptr;
}

// A position read and written in local or world space.
Vector3 PositionOf(const engine::Transform& t, bool local) {
  // Reading and writing must use the same `local`: a position read in one space and written in the
  // other would move the node whenever its parent is not at the identity.
  return local ? t.localPosition() : t.position();
}
void SetPositionOf(engine::Transform& t, bool local, Vector3 p) {
  if (local) t.set_localPosition(p);
  else t.set_position(p);
}

// Changes x and/or y of a position, keeping the rest.
template <class Change>
void ChangePosition(Id wndId, Id nodeId, Name name, bool local, Change change) {
  engine::Transform* t = TransformOf(wndId, nodeId, name);
  if (!t) return;
  // Read, change, write back: components the change leaves alone keep their current value. With a
  // position of (10, 20, 5), SetPositionX to 7 writes (7, 20, 5), so the depth survives the
  // two-dimensional setters.
  Vector3 p = PositionOf(*t, local);
  change(p);
  SetPositionOf(*t, local, p);
}

// The same read-change-write for scale, in local space only. Scale z is carried over, so setting
// (2, 3) on a scale of (1, 1, 1) gives (2, 3, 1).
template <class Change>
void ChangeLocalScale(Id wndId, Id nodeId, Name name, Change change) {
  engine::Transform* t = TransformOf(wndId, nodeId, name);
  if (!t) return;
  Vector3 s = t->localScale();
  change(s);
  t->set_localScale(s);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// WndRectTransformManipulator
// ---------------------------------------------------------------------------------------------
engine::RectTransform* WndRectTransformManipulator::GetWndRT(Id wndId, Id nodeId, Name name) {
  // Shared by the Row methods and TryGetSize, which treat a null result as no target and test it
  // before use.
  return engine::RectTransform::Of(
      WndManipulator::GetChildGameObject(wndId, nodeId, name, WndLogLevel::Log));
}

// Get and Set are member pointers fixed at compile time, so one body serves every Vector2 property
// of the rect. `v` is overwritten even on failure; a caller cannot keep a default in it.
template <Vector2 (engine::RectTransform::*Get)() const,
          void (engine::RectTransform::*Set)(Vector2)>
bool WndRectTransformManipulator::Row<Get, Set>::TryGet(Id wndId, Id nodeId, Name name,
                                                        Vector2& v) {
  const engine::RectTransform* rt = GetWndRT(wndId, nodeId, name);
  v = rt ? (rt->*Get)() : Vector2{};
  return rt != nullptr;
}

template <Vector2 (engine::RectTransform::*Get)() const,
          void (engine::RectTransform::*Set)(Vector2)>
bool WndRectTransformManipulator::Row<Get, Set>::TryGetXY(Id wndId, Id nodeId, Name name, float& x,
                                                          float& y) {
  Vector2 v;
  const bool found = TryGet(wndId, nodeId, name, v);
  x = v.x;
  y = v.y;
  return found;
}

template <Vector2 (engine::RectTransform::*Get)() const,
          void (engine::RectTransform::*Set)(Vector2)>
void WndRectTransformManipulator::Row<Get, Set>::SetValue(Id wndId, Id nodeId, Name name,
                                                          Vector2 v) {
  // Both components are checked together: one bad value rejects the whole vector, and the good one
  // is not applied alone.
  if (!Finite({v.x, v.y})) return;
  if (engine::RectTransform* rt = GetWndRT(wndId, nodeId, name)) (rt->*Set)(v);
}

template <Vector2 (engine::RectTransform::*Get)() const,
          void (engine::RectTransform::*Set)(Vector2)>
void WndRectTransformManipulator::Row<Get, Set>::SetXY(Id wndId, Id nodeId, Name name, float x,
                                                       float y) {
  SetValue(wndId, nodeId, name, {x, y});
}

template <Vector2 (engine::RectTransform::*Get)() const,
          void (engine::RectTransform::*Set)(Vector2)>
void WndRectTransformManipulator::Row<Get, Set>::SetX(Id wndId, Id nodeId, Name name, float x) {
  if (!Finite({x})) return;
  // The other component is read through the same property just before the write. With a sizeDelta
  // of (100, 40), SetX to 250 writes (250, 40).
  if (engine::RectTransform* rt = GetWndRT(wndId, nodeId, name)) (rt->*Set)({x, (rt->*Get)().y});
}

template <Vector2 (engine::RectTransform::*Get)() const,
          void (engine::RectTransform::*Set)(Vector2)>
void WndRectTransformManipulator::Row<Get, Set>::SetY(Id wndId, Id nodeId, Name name, float y) {
  if (!Finite({y})) return;
  if (engine::RectTransform* rt = GetWndRT(wndId, nodeId, name)) (rt->*Set)({(rt->*Get)().x, y});
}

// Row's method bodies are in this source file, so other files can link only to the instantiations
// listed here. Exposing a further rect property needs its own line with the matching getter and
// setter pair.
template struct WndRectTransformManipulator::Row<&engine::RectTransform::sizeDelta,
                                                 &engine::RectTransform::set_sizeDelta>;
template struct WndRectTransformManipulator::Row<&engine::RectTransform::anchorMax,
                                                 &engine::RectTransform::set_anchorMax>;
template struct WndRectTransformManipulator::Row<&engine::RectTransform::anchorMin,
                                                 &engine::RectTransform::set_anchorMin>;
template struct WndRectTransformManipulator::Row<&engine::RectTransform::pivot,
                                                 &engine::RectTransform::set_pivot>;
template struct WndRectTransformManipulator::Row<&engine::RectTransform::offsetMin,
                                                 &engine::RectTransform::set_offsetMin>;
template struct WndRectTransformManipulator::Row<&engine::RectTransform::offsetMax,
                                                 &engine::RectTransform::set_offsetMax>;
template struct WndRectTransformManipulator::Row<&engine::RectTransform::anchoredPosition,
                                                 &engine::RectTransform::set_anchoredPosition>;

bool WndRectTransformManipulator::TryGetSize(Id wndId, Id nodeId, Name name, Vector2& size,
                                             bool local) {
  const engine::RectTransform* rt = GetWndRT(wndId, nodeId, name);
  if (!rt) {
    size = {};
    return false;
  }
  // Takes the size from the computed rect, not from sizeDelta, which equals it only when the
  // anchors coincide on that axis.
  const engine::Rect r = rt->rect();
  size = {r.width, r.height};
  if (!local) {
    // Multiplies by the accumulated scale of the node and its parents: a 200 x 50 rect under a
    // scale of (0.5, 2) gives 100 x 100. Rotation is not considered, and a negative scale gives a
    // negative size.
    const Vector3 scale = rt->lossyScale();
    size = {size.x * scale.x, size.y * scale.y};
  }
  return true;
}

bool WndRectTransformManipulator::TryGetSizeXY(Id wndId, Id nodeId, Name name, float& x, float& y,
                                               bool local) {
  Vector2 size;
  const bool found = TryGetSize(wndId, nodeId, name, size, local);
  x = size.x;
  y = size.y;
  return found;
}

// ---------------------------------------------------------------------------------------------
// WndTransformManipulator
// ---------------------------------------------------------------------------------------------
bool WndTransformManipulator::TryGetPosition(Id wndId, Id nodeId, Name name, Vector2& result,
                                             bool local) {
  const engine::Transform* t = TransformOf(wndId, nodeId, name);
  // The conversion to Vector2 drops z, so a caller sees only the plane that SetPosition writes.
  result = t ? Vector2(PositionOf(*t, local)) : Vector2{};
  return t != nullptr;
}

void WndTransformManipulator::SetPosition(Id wndId, Id nodeId, Name name, Vector2 value,
                                          bool local) {
  if (!Finite({value.x, value.y})) return;
  // `local` chooses the space for the whole step, so in world mode the z that is kept is the world
  // z.
  ChangePosition(wndId, nodeId, name, local, [value](Vector3& p) {
    p.x = value.x;
    p.y = value.y;
  });
}

void WndTransformManipulator::SetPositionX(Id wndId, Id nodeId, Name name, float x, bool local) {
  if (!Finite({x})) return;
  ChangePosition(wndId, nodeId, name, local, [x](Vector3& p) { p.x = x; });
}

void WndTransformManipulator::SetPositionY(Id wndId, Id nodeId, Name name, float y, bool local) {
  if (!Finite({y})) return;
  ChangePosition(wndId, nodeId, name, local, [y](Vector3& p) { p.y = y; });
}

bool WndTransformManipulator::TryGetScale(Id wndId, Id nodeId, Name name, Vector2& scale,
                                          bool local) {
  const engine::Transform* t = TransformOf(wndId, nodeId, name);
  // With `local` false this is the accumulated scale including the parents. The scale setters
  // below write the local scale, so the two agree only when the parents' scale is 1.
  scale = t ? Vector2(local ? t->localScale() : t->lossyScale()) : Vector2{};
  return t != nullptr;
}

bool WndTransformManipulator::TryGetScaleXY(Id wndId, Id nodeId, Name name, float& x, float& y,
                                            bool local) {
  Vector2 scale;
  const bool found = TryGetScale(wndId, nodeId, name, scale, local);
  x = scale.x;
  y = scale.y;
  return found;
}

void WndTransformManipulator::SetLocalScale(Id wndId, Id nodeId, Name name, Vector2 value,
                                            bool /*local: accepted, never consulted*/) {
  SetLocalScaleXY(wndId, nodeId, name, value.x, value.y);
}

void WndTransformManipulator::SetLocalScaleXY(Id wndId, Id nodeId, Name name, float localScaleX,
                                              float localScaleY) {
  // One check covers both axes, and SetLocalScale relies on it by forwarding here. Zero and
  // negative scales are finite and pass through.
  if (!Finite({localScaleX, localScaleY})) return;
  ChangeLocalScale(wndId, nodeId, name, [=](Vector3& s) {
    s.x = localScaleX;
    s.y = localScaleY;
  });
}

void WndTransformManipulator::SetLocalScaleX(Id wndId, Id nodeId, Name name, float localScaleX) {
  if (!Finite({localScaleX})) return;
  ChangeLocalScale(wndId, nodeId, name, [=](Vector3& s) { s.x = localScaleX; });
}

void WndTransformManipulator::SetLocalScaleY(Id wndId, Id nodeId, Name name, float localScaleY) {
  if (!Finite({localScaleY})) return;
  ChangeLocalScale(wndId, nodeId, name, [=](Vector3& s) { s.y = localScaleY; });
}

bool WndTransformManipulator::TryGetLocalRotationZ(Id wndId, Id nodeId, Name name,
                                                   float& localRotation) {
  const engine::Transform* t = TransformOf(wndId, nodeId, name);
  localRotation = t ? t->localEulerAngles().z : 0.0f;
  return t != nullptr;
}

void WndTransformManipulator::SetLocalRotationZ(Id wndId, Id nodeId, Name name,
                                                float localRotation) {
  if (!Finite({localRotation})) return;
  engine::Transform* t = TransformOf(wndId, nodeId, name);
  if (!t) return;
  // Rotation is set as a whole triple, so x and y are read back first; writing z alone with zeros
  // would flatten a node tilted about the other axes.
  Vector3 euler = t->localEulerAngles();
  euler.z = localRotation;
  t->set_localEulerAngles(euler);
}

}  // namespace QZ::Framework
