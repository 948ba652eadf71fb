#pragma once
// Component types that templates can carry, with their authored fields.
//
//   ComponentRegistry::Register<Image>("Image")
//       .Field("m_Color", &Image::m_Color)
//       .Property("m_Sprite", &Image::sprite, &Image::set_sprite);
//
// - Field types: bool, integers, floats, enums (as numbers), std::string, Vector2/3, Quaternion
//   (as Euler degrees [x,y,z] or [x,y,z,w]), Color ([r,g,b,a]), Rect ([x,y,w,h]), std::vector of those,
//   and Ref<T> to objects of the same template ({"ref": id}) or to assets ({"bundle": "...",
//   "asset": "...", "type": "Sprite"}). Specialise FieldTraits<T> for more.
// - A field whose value has the wrong shape is skipped with a warning naming the field; the rest of
//   the template still loads.
// - Registration is explicit: each library lists its types in one function (the engine's own are
//   registered before first use), so content can name a type no code references directly.
// - The table describes the program, not an engine: it outlives engines. Registering a name again
//   replaces its entry, so whoever builds an engine (runner, tools, fixtures) may register again.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/GameObject.h"

namespace engine {

using Json = nlohmann::json;
class Asset;

// What a field reader can resolve while a template is being instantiated.
class TemplateReadContext {
 public:
  virtual ~TemplateReadContext() = default;
  // The object or component of this template with `id`, or null.
  virtual Object* FindObject(int64_t id) const = 0;
  // A resolved asset or external reference, or null when it is missing.
  virtual Object* FindAsset(const Json& reference) const = 0;
  virtual void Warn(const std::string& message) const = 0;
};

// What a field writer needs while a live object tree is being turned into template data.
class TemplateWriteContext {
 public:
  virtual ~TemplateWriteContext() = default;
  // {"ref": id} for objects of the tree, an asset or external reference for anything else, null for none.
  virtual Json Reference(Object* object) = 0;
};

template <class T, class = void>
struct
    FieldTraits;  // static bool Read(const Json&, T&, TemplateReadContext&); static Json Write(const T&, TemplateWriteContext&)

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static bool Read(const Json& j, T& v, TemplateReadContext&) {
    if (!j.is_number()) return false;
    if constexpr (std::is_integral_v<T>) {
      if (!j.is_number_integer() && !j.is_number_unsigned()) return false;
    }
    v = j.get<T>();
    return true;
  }
  static Json Write(const T& v, TemplateWriteContext&) { return v; }
};
template <>
struct FieldTraits<bool> {
  static bool Read(const Json& j, bool& v, TemplateReadContext&) {
    if (!j.is_boolean()) return false;
    v = j.get<bool>();
    return true;
  }
  static Json Write(const bool& v, TemplateWriteContext&) { return v; }
};
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static bool Read(const Json& j, T& v, TemplateReadContext&) {
    if (!j.is_number_integer() && !j.is_number_unsigned()) return false;
    v = static_cast<T>(j.get<std::underlying_type_t<T>>());
    return true;
  }
  static Json Write(const T& v, TemplateWriteContext&) {
    return static_cast<std::underlying_type_t<T>>(v);
  }
};
template <>
struct FieldTraits<std::string> {
  static bool Read(const Json& j, std::string& v, TemplateReadContext&) {
    if (!j.is_string()) return false;
    v = j.get<std::string>();
    return true;
  }
  static Json Write(const std::string& v, TemplateWriteContext&) { return v; }
};

namespace detail {
bool ReadFloats(const Json& j, float* out, std::size_t n);
}
template <>
struct FieldTraits<Vector2> {
  static bool Read(const Json& j, Vector2& v, TemplateReadContext&) {
    return detail::ReadFloats(j, &v.x, 2);
  }
  static Json Write(const Vector2& v, TemplateWriteContext&) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldTraits<Vector3> {
  static bool Read(const Json& j, Vector3& v, TemplateReadContext&) {
    return detail::ReadFloats(j, &v.x, 3);
  }
  static Json Write(const Vector3& v, TemplateWriteContext&) {
    return Json::array({v.x, v.y, v.z});
  }
};
template <>
struct FieldTraits<Color> {
  static bool Read(const Json& j, Color& v, TemplateReadContext&) {
    return detail::ReadFloats(j, &v.r, 4);
  }
  static Json Write(const Color& v, TemplateWriteContext&) {
    return Json::array({v.r, v.g, v.b, v.a});
  }
};
template <>
struct FieldTraits<Rect> {
  static bool Read(const Json& j, Rect& v, TemplateReadContext&) {
    return detail::ReadFloats(j, &v.x, 4);
  }
  static Json Write(const Rect& v, TemplateWriteContext&) {
    return Json::array({v.x, v.y, v.width, v.height});
  }
};
template <>
struct FieldTraits<Quaternion> {
  static bool Read(const Json& j, Quaternion& v, TemplateReadContext&) {
    if (j.is_array() && j.size() == 4) return detail::ReadFloats(j, &v.x, 4);
    Vector3 e;
    if (!detail::ReadFloats(j, &e.x, 3)) return false;
    v = Quaternion::Euler(e);
    return true;
  }
  static Json Write(const Quaternion& v, TemplateWriteContext&) {
    return Json::array({v.x, v.y, v.z, v.w});
  }
};
template <class T>
struct FieldTraits<std::vector<T>> {
  static bool Read(const Json& j, std::vector<T>& v, TemplateReadContext& ctx) {
    if (!j.is_array()) return false;
    std::vector<T> out(j.size());
    for (std::size_t i = 0; i < j.size(); ++i)
      if (!FieldTraits<T>::Read(j[i], out[i], ctx)) return false;
    v = std::move(out);
    return true;
  }
  static Json Write(const std::vector<T>& v, TemplateWriteContext& ctx) {
    Json a = Json::array();
    for (const T& x : v) a.push_back(FieldTraits<T>::Write(x, ctx));
    return a;
  }
};
template <class T>
struct FieldTraits<Ref<T>> {
  static bool Read(const Json& j, Ref<T>& v, TemplateReadContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
      return true;
    }
    if (!j.is_object()) return false;
    Object* target = nullptr;
    if (auto it = j.find("ref"); it != j.end()) {
      if (!it->is_number_integer()) return false;
      target = ctx.FindObject(it->get<int64_t>());
    } else {
      target = ctx.FindAsset(j);
    }
    v = Convert(target);
    return true;
  }
  static Json Write(const Ref<T>& v, TemplateWriteContext& ctx) { return ctx.Reference(v.get()); }

 private:
  // A field typed as a component may name the object that carries it, and the other way round.
  static T* Convert(Object* o) {
    if (!o) return nullptr;
    if (auto* t = dynamic_cast<T*>(o)) return t;
    if constexpr (std::is_base_of_v<Component, T>) {
      if (auto* go = dynamic_cast<GameObject*>(o)) return go->GetComponent<T>();
    }
    if constexpr (std::is_same_v<T, GameObject>) {
      if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    }
    return nullptr;
  }
};

struct ComponentFieldInfo {
  std::string name;
  std::function<bool(Component&, const Json&, TemplateReadContext&)> read;
  std::function<Json(const Component&, TemplateWriteContext&)> write;
};

struct ComponentTypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  // Adds the component to an object (for transform types: creates the object's transform).
  std::function<Component*(GameObject*)> add;
  std::function<std::unique_ptr<Transform>()> createTransform;  // set for transform types
  std::vector<ComponentFieldInfo> fields;
};

template <class T>
class ComponentTypeBuilder {
 public:
  explicit ComponentTypeBuilder(ComponentTypeInfo* info) : info_(info) {}

  template <class V>
  ComponentTypeBuilder& Field(std::string name, V T::* member) {
    info_->fields.push_back({std::move(name),
                             [member](Component& c, const Json& j, TemplateReadContext& ctx) {
                               return FieldTraits<V>::Read(j, static_cast<T&>(c).*member, ctx);
                             },
                             [member](const Component& c, TemplateWriteContext& ctx) {
                               return FieldTraits<V>::Write(static_cast<const T&>(c).*member, ctx);
                             }});
    return *this;
  }
  // A field reached through a getter and a setter (for values whose change has side effects).
  template <class Get, class Set>
  ComponentTypeBuilder& Property(std::string name, Get get, Set set) {
    using V = std::decay_t<std::invoke_result_t<Get, const T&>>;
    info_->fields.push_back({std::move(name),
                             [set](Component& c, const Json& j, TemplateReadContext& ctx) {
                               V v{};
                               if (!FieldTraits<V>::Read(j, v, ctx)) return false;
                               std::invoke(set, static_cast<T&>(c), v);
                               return true;
                             },
                             [get](const Component& c, TemplateWriteContext& ctx) {
                               return FieldTraits<V>::Write(
                                   std::invoke(get, static_cast<const T&>(c)), ctx);
                             }});
    return *this;
  }

 private:
  ComponentTypeInfo* info_;
};

class ComponentRegistry {
 public:
  // Registers (or re-registers, replacing the fields) a component type under `name`.
  template <class T>
  static ComponentTypeBuilder<T> Register(std::string name) {
    ComponentTypeInfo info;
    info.name = name;
    info.type = typeid(T);
    if constexpr (std::is_base_of_v<Transform, T>) {
      info.createTransform = [] { return std::make_unique<T>(); };
      info.add = [](GameObject* go) -> Component* { return dynamic_cast<T*>(go->transform()); };
    } else {
      info.add = [](GameObject* go) -> Component* { return go->AddComponent<T>(); };
    }
    return ComponentTypeBuilder<T>(Insert(std::move(info)));
  }
  static const ComponentTypeInfo* Find(std::string_view name);
  static const ComponentTypeInfo* Find(std::type_index type);
  // Every registered type, in the order first registered (tools check content against it).
  static std::vector<const ComponentTypeInfo*> All();

 private:
  static ComponentTypeInfo* Insert(ComponentTypeInfo info);
};

// The engine's own component types; runs once, before the first lookup.
void RegisterEngineComponentTypes();

}  // namespace engine
