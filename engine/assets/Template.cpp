/*
 * Turns template text into a flat, parent-indexed list of objects and builds live object trees
 * from it. Text goes through ParseTemplate, then asset references are resolved into
 * TemplateData::references, and InstantiateAll creates objects first, fills fields second and
 * activates roots last. Copying a live object takes the same road: the tree is written as JSON,
 * parsed again and instantiated, with objects outside the tree carried over in the references
 * list. That list is keyed by the JSON text of a reference, so it must be filled before
 * InstantiateAll runs.
 */
#include "engine/assets/Template.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <typeindex>
#include <unordered_map>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] Parsing
// ---------------------------------------------------------------------------------------------


struct DepthLimit : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The callback's exception leaves through Json::parse, so ParseTemplate catches excess depth and
// bad syntax in the same handler.
Json ParseJsonLimited(std::string_view text, int maxDepth) {
  // The depth check runs as the parser goes, so a deeply nested input is refused before it is built.
  Json::parser_callback_t limit = [maxDepth](int depth, Json::parse_event_t, Json&) {
    if (depth > maxDepth) throw DepthLimit("nesting deeper than " + std::to_string(maxDepth));
    return true;
  };
  return Json::parse(text.begin(), text.end(), limit);
}

// Fills one component entry, or returns false with the error set. On failure out may be half
// filled, so the caller has to drop it.
bool ParseComponent(const Json& j, TemplateComponent& out, std::string& error) {
  if (!j.is_object()) {
    error = "a component must be an object";
    return false;
  }
  auto type = j.find("type");
  if (type == j.end() || !type->is_string()) {
    error = "a component needs a \"type\" text";
    return false;
  }
  // Type is never null in an accepted component; InstantiateAll relies on that and uses it without
  // a check.
  out.type = ComponentRegistry::Find(type->get<std::string>());
  if (!out.type) {
    error = "unknown component type '" + type->get<std::string>() + "'";
    return false;
  }
  // A missing id leaves 0, which means "no id" everywhere below: it is not checked for duplicates
  // and cannot be referred to.
  if (auto id = j.find("id"); id != j.end()) {
    if (!id->is_number_integer()) {
      error = "component id must be an integer";
      return false;
    }
    out.id = id->get<int64_t>();
  }
  if (auto en = j.find("enabled"); en != j.end()) {
    if (!en->is_boolean()) {
      error = "\"enabled\" must be true or false";
      return false;
    }
    out.enabled = en->get<bool>();
  }
  // The entry is copied whole, since the parsed document is gone once ParseTemplate returns while
  // fields are looked up by name at each instantiation.
  out.fields = j;
  return true;
}

// Reads one object without its children; ParseTemplate walks those itself and sets the parent
// index.
bool ParseObject(const Json& j, TemplateObject& out, std::string& error) {
  if (!j.is_object()) {
    error = "an object must be a JSON object";
    return false;
  }
  auto name = j.find("name");
  if (name != j.end()) {
    if (!name->is_string()) {
      error = "\"name\" must be text";
      return false;
    }
    out.name = name->get<std::string>();
  }
  if (auto id = j.find("id"); id != j.end()) {
    if (!id->is_number_integer()) {
      error = "object id must be an integer";
      return false;
    }
    out.id = id->get<int64_t>();
  }
  if (auto a = j.find("active"); a != j.end()) {
    if (!a->is_boolean()) {
      error = "\"active\" must be true or false";
      return false;
    }
    out.active = a->get<bool>();
  }
  if (auto l = j.find("layer"); l != j.end()) {
    // The range is tested as a 64-bit value before the narrowing to int, so 31 passes and 32 or -1
    // fails.
    if (!l->is_number_integer() || l->get<int64_t>() < 0 || l->get<int64_t>() > 31) {
      error = "\"layer\" must be an integer 0..31";
      return false;
    }
    out.layer = l->get<int>();
  }
  if (auto comps = j.find("components"); comps != j.end()) {
    if (!comps->is_array()) {
      error = "\"components\" must be an array";
      return false;
    }
    for (const Json& c : *comps) {
      TemplateComponent tc;
      if (!ParseComponent(c, tc, error)) return false;
      // A type with createTransform supplies the object's own transform, which InstantiateAll
      // needs when it creates the object, before any component is added. Hence it must come first:
      // [other, transform] fails because components is no longer empty, and [transform, transform]
      // because transformType is set.
      if (tc.type->createTransform) {
        if (out.transformType || !out.components.empty()) {
          error = "the transform must be the first component, and only one";
          return false;
        }
        out.transformType = tc.type;
      }
      out.components.push_back(std::move(tc));
    }
  }
  return true;
}

// Gathers each object that has both "bundle" and "asset", at any depth, using its own stack
// instead of recursion. A match is not searched further. The pointers lead into j, so j must stay
// unchanged while they are used.
void CollectAssetReferences(const Json& j, std::vector<const Json*>& out) {
  std::vector<const Json*> stack{&j};
  while (!stack.empty()) {
    const Json* v = stack.back();
    stack.pop_back();
    if (v->is_object()) {
      if (v->contains("bundle") && v->contains("asset")) {
        out.push_back(v);
        continue;
      }
      for (auto& [k, child] : v->items()) stack.push_back(&child);
    } else if (v->is_array()) {
      for (const Json& child : *v) stack.push_back(&child);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Instantiation
// ---------------------------------------------------------------------------------------------
class ReadContext : public TemplateReadContext {
 public:
  // Keeps a reference to data, not a copy, so the template data must outlive the context.
  ReadContext(const TemplateData& data, std::string name) : data_(data), name_(std::move(name)) {}
  // Objects and components share this one map. It is filled while the tree is created and complete
  // before the first field is read.
  std::unordered_map<int64_t, Object*> ids;

  Object* FindObject(int64_t id) const override {
    auto it = ids.find(id);
    return it == ids.end() ? nullptr : it->second;
  }
  // Compares dumped JSON text, so a key must have been made by dump() as well. This serves both
  // asset references and the "external" ones of a live copy. A reference that was found missing
  // and one that was never listed both give null.
  Object* FindAsset(const Json& reference) const override {
    const std::string key = reference.dump();
    for (auto& [k, ref] : data_.references)
      if (k == key) return ref.get();
    return nullptr;
  }
  void Warn(const std::string& message) const override {
    Debug::LogWarning(name_ + ": " + message);
  }

 private:
  const TemplateData& data_;
  std::string name_;
};

}  // namespace

namespace detail {
// The length must match exactly. Elements are written as they are checked, so [1, "x"] with n = 2
// stores out[0] and then returns false; use out only after true.
bool ReadFloats(const Json& j, float* out, std::size_t n) {
  if (!j.is_array() || j.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!j[i].is_number()) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}
}  // namespace detail

// Returns data that owns copies of all it needs, so the text may be freed afterwards. Any failure
// returns null and drops what was gathered so far.
std::shared_ptr<TemplateData> ParseTemplate(std::string_view text, std::string& error) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    text.remove_prefix(3);
  Json root;
  try {
    root = ParseJsonLimited(text, TemplateData::kMaxDepth);
  } catch (const std::exception& e) {
    error = std::string("not valid JSON: ") + e.what();
    return nullptr;
  }
  // The contains test has to come before root["objects"], because indexing a non-const object with
  // a missing key would insert it.
  if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
    error = "a template is an object with an \"objects\" array";
    return nullptr;
  }
  auto data = std::make_shared<TemplateData>();
  // Depth-first without recursion: (json, parent index, depth).
  struct Pending {
    // Points into root, which is not changed during the walk.
    const Json* json;
    int parent;
    int depth;
  };
  std::vector<Pending> stack;
  const Json& roots = root["objects"];
  // Pushed in reverse so that they pop in text order. Roots A (with child A1) and B give A = 0, A1
  // = 1 with parent 0, then B = 2 with parent -1; this is the pre-order that InstantiateAll
  // depends on.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({&*it, -1, 0});
  while (!stack.empty()) {
    Pending p = stack.back();
    stack.pop_back();
    if (p.depth > TemplateData::kMaxDepth) {
      error = "objects nested deeper than " + std::to_string(TemplateData::kMaxDepth);
      return nullptr;
    }
    TemplateObject obj;
    if (!ParseObject(*p.json, obj, error)) {
      // The number is the object's pre-order position, counted from 0 across the whole template,
      // not its place among its siblings.
      error = "object " + std::to_string(data->objects.size()) + ": " + error;
      return nullptr;
    }
    obj.parent = p.parent;
    // Taken before the push, so it is the slot this object lands in, and its children record it as
    // their parent.
    const int index = static_cast<int>(data->objects.size());
    data->objects.push_back(std::move(obj));
    if (auto children = p.json->find("children"); children != p.json->end()) {
      if (!children->is_array()) {
        error = "\"children\" must be an array";
        return nullptr;
      }
      for (auto it = children->rbegin(); it != children->rend(); ++it)
        stack.push_back({&*it, index, p.depth + 1});
    }
  }
  // Ids, when given, are unique across objects and components.
  std::unordered_map<int64_t, int> seen;
  for (auto& o : data->objects) {
    // One map covers objects and components because a reference names only an id; an object and a
    // component sharing one would be ambiguous.
    if (o.id && !seen.emplace(o.id, 1).second) {
      error = "id " + std::to_string(o.id) + " is used twice";
      return nullptr;
    }
    for (auto& c : o.components)
      if (c.id && !seen.emplace(c.id, 1).second) {
        error = "id " + std::to_string(c.id) + " is used twice";
        return nullptr;
      }
  }
  return data;
}

// Resolves each distinct reference text once, however many components use it. Run it before
// InstantiateAll, which only looks up the results.
void ResolveTemplateAssets(TemplateData& data, const std::string& templateName) {
  for (auto& o : data.objects)
    for (auto& c : o.components) {
      std::vector<const Json*> refs;
      CollectAssetReferences(c.fields, refs);
      for (const Json* r : refs) {
        const std::string key = r->dump();
        bool known = false;
        for (auto& [k, v] : data.references) known = known || k == key;
        if (known) continue;
        const Json& b = (*r)["bundle"];
        const Json& a = (*r)["asset"];
        Asset* asset = nullptr;
        if (b.is_string() && a.is_string()) {
          // The optional "type" narrows the lookup; a name that matches no candidate leaves Any.
          AssetType type = AssetType::Any;
          if (auto t = r->find("type"); t != r->end() && t->is_string()) {
            const std::string tn = t->get<std::string>();
            for (AssetType candidate :
                 {AssetType::Text, AssetType::Binary, AssetType::Texture, AssetType::Sprite,
                  AssetType::AudioClip, AssetType::Template, AssetType::SkeletonData,
                  AssetType::AudioMixer, AssetType::AnimationClip})
              if (tn == ToString(candidate)) type = candidate;
          }
          if (AssetBundle* bundle = AssetBundle::Find(b.get<std::string>()))
            asset = bundle->LoadAsset(a.get<std::string>(), type);
        }
        // Covers a non-text bundle or asset name, a bundle that is not open and an asset that is
        // not in it. The null is stored too, so the same text is not looked up or logged again.
        if (!asset) Debug::LogWarning(templateName + ": reference to a missing asset " + key);
        data.references.emplace_back(key, Ref<Object>(asset));
      }
    }
}

// Matches the exact dynamic type, so a derived component does not stand in for its base. The
// object's own transform and destroyed components are passed over, as is anything already in
// claimed.
static Component* UnclaimedOfType(GameObject* go, std::type_index type,
                                  const std::vector<Component*>& claimed) {
  for (auto& owned : go->components()) {
    Component* c = owned.get();
    if (c == go->transform() || c->destroyed() || std::type_index(typeid(*c)) != type) continue;
    if (std::find(claimed.begin(), claimed.end(), c) == claimed.end()) return c;
  }
  return nullptr;
}

// Builds all objects in data order; created and components run parallel to data.objects. The
// result holds the roots only, in order.
std::vector<GameObject*> InstantiateAll(const TemplateData& data, Transform* parent,
                                        const std::string& name) {
  ReadContext ctx(data, name);
  std::vector<GameObject*> created(data.objects.size(), nullptr);
  std::vector<GameObject*> roots;
  std::vector<std::vector<Component*>> components(data.objects.size());

  // Pass 1: the objects and their components, inside inactive roots so nothing wakes up yet.
  for (std::size_t i = 0; i < data.objects.size(); ++i) {
    const TemplateObject& o = data.objects[i];
    // Pre-order guarantees that the parent's index is below i, so created already holds it.
    Transform* p = o.parent < 0 ? parent : created[static_cast<std::size_t>(o.parent)]->transform();
    GameObject* go = nullptr;
    if (o.transformType) {
      go = GameObject::CreateWithTransform(o.name, p, o.transformType->createTransform());
    } else {
      go = GameObject::Create(o.name, p);
    }
    if (o.parent < 0) {
      // Roots are switched off whatever the template says, and their own active flag is applied at
      // the very end. Children get theirs at once, as the inactive root keeps them asleep.
      go->SetActive(false);
      roots.push_back(go);
    } else if (!o.active) {
      go->SetActive(false);
    }
    go->set_layer(o.layer);
    created[i] = go;
    if (o.id) ctx.ids[o.id] = go;
    for (const TemplateComponent& tc : o.components) {
      // A component that an earlier entry's requirements added stands for this entry, so a
      // template that lists both does not get two.
      Component* c = UnclaimedOfType(go, tc.type->type, components[i]);
      if (!c) c = tc.type->add(go);
      // A null is stored as well, to keep position k here in step with o.components[k] in the
      // second pass.
      components[i].push_back(c);
      if (c && tc.id) ctx.ids[tc.id] = c;
    }
  }
  // Pass 2: fields, now that every reference target exists.
  for (std::size_t i = 0; i < data.objects.size(); ++i) {
    const TemplateObject& o = data.objects[i];
    for (std::size_t k = 0; k < o.components.size(); ++k) {
      Component* c = components[i][k];
      const TemplateComponent& tc = o.components[k];
      if (!c) continue;
      for (const ComponentFieldInfo& f : tc.type->fields) {
        auto it = tc.fields.find(f.name);
        // A field the template leaves out keeps the value the component was built with.
        if (it == tc.fields.end()) continue;
        bool ok = false;
        // A field that throws or reports a wrong shape costs only itself: it is logged and the
        // remaining fields are still read.
        try {
          ok = f.read(*c, *it, ctx);
        } catch (const std::exception& e) {
          ctx.Warn("field " + f.name + " of " + tc.type->name + ": " + e.what());
          continue;
        }
        if (!ok)
          ctx.Warn("field " + f.name + " of " + tc.type->name + " on '" + o.name +
                   "' has the wrong shape; skipped");
      }
      // Done before the roots are activated, so a disabled behaviour is already disabled when the
      // tree wakes.
      if (auto* b = dynamic_cast<Behaviour*>(c); b && !tc.enabled) b->set_enabled(false);
    }
  }
  // Wake the tree up: Awake and OnEnable run now, with every field in place.
  for (std::size_t i = 0, r = 0; i < data.objects.size(); ++i) {
    if (data.objects[i].parent >= 0) continue;
    GameObject* root = roots[r++];
    // Waking one root runs component code that may destroy a later root, hence the check just
    // before each activation.
    if (data.objects[i].active && !root->destroyed()) root->SetActive(true);
  }
  return roots;
}

// Every root of the template is built under parent, though only the first is returned.
GameObject* Instantiate(const Template* original, Transform* parent) {
  if (!original || original->destroyed()) {
    Debug::LogError("Instantiate: the template is missing or destroyed");
    return nullptr;
  }
  const TemplateData& data = *original->data();
  if (data.objects.empty()) return nullptr;
  auto roots = InstantiateAll(data, parent, original->name());
  return roots.empty() ? nullptr : roots.front();
}

bool LoadSceneFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open '" + path + "'";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // Nothing is created until the whole text has parsed, so a bad file leaves the scene as it was.
  auto data = ParseTemplate(text.str(), error);
  if (!data) {
    error = path + ": " + error;
    return false;
  }
  ResolveTemplateAssets(*data, path);
  InstantiateAll(*data, nullptr, path);
  return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Copying live objects
// ---------------------------------------------------------------------------------------------
namespace {
// Collects what field writers refer to. SerializeTree must fill ids before the first write, or
// references inside the tree would be taken for external ones.
class WriteContext : public TemplateWriteContext {
 public:
  std::unordered_map<const Object*, int64_t> ids;
  std::vector<std::pair<std::string, Ref<Object>>> externals;

  // Gives null for a missing object, {"ref": id} inside the tree and {"external": n} outside it.
  // Each external call takes the next number, even for an object seen before, so the keys stay
  // distinct.
  Json Reference(Object* object) override {
    if (!object || object->destroyed()) return nullptr;
    if (auto it = ids.find(object); it != ids.end()) return Json{{"ref", it->second}};
    // Outside the copied tree: keep pointing at the same object (assets included).
    Json ref{{"external", static_cast<int64_t>(externals.size())}};
    externals.emplace_back(ref.dump(), Ref<Object>(object));
    return ref;
  }
};

Json SerializeTree(GameObject* root, WriteContext& ctx) {
  // Ids first, so references inside the tree point forwards and backwards alike.
  std::vector<GameObject*> order;
  std::vector<GameObject*> stack{root};
  // Numbering starts at 1 because the parser treats 0 as no id. A root with two components takes
  // 1, 2 and 3, and its first child gets 4.
  int64_t next = 1;
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    order.push_back(go);
    ctx.ids[go] = next++;
    for (auto& c : go->components()) ctx.ids[c.get()] = next++;
    for (auto it = go->children().rbegin(); it != go->children().rend(); ++it)
      stack.push_back(it->get());
  }
  std::unordered_map<const GameObject*, Json*> jsonOf;
  Json top = Json::array();
  for (GameObject* go : order) {
    Json o{{"name", go->name()},
           {"id", ctx.ids[go]},
           {"active", go->activeSelf()},
           {"layer", go->layer()}};
    Json comps = Json::array();
    for (auto& c : go->components()) {
      const Component& component = *c;  // typeid of a plain reference: no call inside its operand
      const ComponentTypeInfo* info = ComponentRegistry::Find(std::type_index(typeid(component)));
      if (!info) continue;  // not a content type: it is not copied
      Json cj{{"type", info->name}, {"id", ctx.ids[c.get()]}};
      // Written only when false, since ParseComponent assumes true.
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->enabled()) cj["enabled"] = false;
      for (auto& f : info->fields) cj[f.name] = f.write(*c, ctx);
      comps.push_back(std::move(cj));
    }
    o["components"] = std::move(comps);
    o["children"] = Json::array();
    Transform* p = go->transform()->parent();
    // Pre-order: a parent's array only grows again once the subtree of its previous child is
    // complete, so the pointers kept in jsonOf stay valid for as long as they are used.
    Json* parentJson = go == root ? nullptr : jsonOf[p->gameObject()];
    Json& slot = parentJson ? (*parentJson)["children"] : top;
    slot.push_back(std::move(o));
    jsonOf[go] = &slot.back();
  }
  return Json{{"qzTemplate", 1}, {"objects", std::move(top)}};
}
}  // namespace

// A null root gives an empty text; otherwise this is the tree a live copy uses, indented for
// reading.
std::string SerializeTemplate(GameObject* root) {
  if (!root) return {};
  WriteContext ctx;
  return SerializeTree(root, ctx).dump(2);
}

GameObject* Instantiate(GameObject* original, Transform* parent) {
  if (!original || original->destroyed()) {
    Debug::LogError("Instantiate: the original is missing or destroyed");
    return nullptr;
  }
  WriteContext ctx;
  const Json tree = SerializeTree(original, ctx);
  std::string error;
  // The copy obeys the same limits as a template file, so a live tree nested too deeply is refused
  // here and nothing is created.
  auto data = ParseTemplate(tree.dump(), error);
  if (!data) {
    Debug::LogError("Instantiate of '" + original->name() + "': " + error);
    return nullptr;
  }
  // Takes the place of ResolveTemplateAssets: assets were written as externals too, and FindAsset
  // finds them under the same text. It has to happen before the fields are read.
  data->references = std::move(ctx.externals);
  auto roots = InstantiateAll(*data, parent, original->name());
  if (roots.empty()) return nullptr;
  // The name changes after InstantiateAll, so Awake and OnEnable still see the original's name;
  // "Tree" then becomes "Tree(Clone)".
  roots.front()->set_name(original->name() + "(Clone)");
  return roots.front();
}

}  // namespace engine
