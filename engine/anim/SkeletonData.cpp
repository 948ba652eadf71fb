/*
 * Parses skeleton JSON into checked data and answers lookups and timeline samples on it. The
 * parser works through bones, slots, events and animations in that order, because each section
 * refers by name to entries of earlier ones and these names are resolved to indices or shared
 * pointers on the way. A broken rule throws with the path of the faulty entry, and
 * ParseSkeletonData turns that into an error text and a null result, so callers get complete data
 * or none. Posing and mesh building rely on what is checked here: parents before children, rising
 * key times and valid vertex indices.
 */
#include "engine/anim/SkeletonData.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>

#include "engine/assets/ContentJson.h"

namespace engine::anim {

// Compares names exactly, case included, and returns the first match. The pointer leads into the
// slot's own list, so it holds only as long as that list is unchanged.
const AttachmentData* SlotData::FindAttachment(std::string_view name) const {
  for (const AttachmentData& a : attachments)
    if (a.name == name) return &a;
  return nullptr;
}

// Needs at least one key and strictly rising times, which the parser ensures. Outside the keys the
// first or last value is held rather than extrapolated.
Vector2 BoneTimeline::Sample(float time) const {
  if (time <= times.front()) return values.front();
  if (time >= times.back()) return values.back();
  // Keys are few per timeline; the upper bound finds the key after `time`.
  const std::size_t next =
      static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
  // The two early returns leave a time strictly inside the keys, so `next` is at least 1 and below
  // the size, and t1 - t0 is above zero. With times 0, 0.5, 1.5 and values 0, 10, 30, time 1 gives
  // next 2, f 0.5 and the value 20.
  const float t0 = times[next - 1], t1 = times[next];
  const float f = (time - t0) / (t1 - t0);
  const Vector2 a = values[next - 1], b = values[next];
  // Angles are blended as plain numbers too: from 350 to 10 the value falls through 180 instead of
  // taking the short way over 360.
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
}

namespace {
template <class T>
const T* FindNamed(const std::vector<T>& items, std::string_view name) {
  for (const T& item : items)
    if (item.name == name) return &item;
  return nullptr;
}
}  // namespace

const BoneData* SkeletonData::FindBone(std::string_view name) const {
  return FindNamed(bones_, name);
}
const SlotData* SkeletonData::FindSlot(std::string_view name) const {
  return FindNamed(slots_, name);
}
// Events are stored as shared pointers because animation events hold on to them as well; the raw
// pointer returned here carries no ownership.
const EventData* SkeletonData::FindEvent(std::string_view name) const {
  for (const auto& e : events_)
    if (e->name() == name) return e.get();
  return nullptr;
}
const Animation* SkeletonData::FindAnimation(std::string_view name) const {
  for (const Animation& a : animations_)
    if (a.name() == name) return &a;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Parsing
// ---------------------------------------------------------------------------------------------
using Json = nlohmann::ordered_json;

// Writes into `out` as it goes, so that later entries can look up earlier ones through the data's
// own Find methods. After a Failure `out` is left half filled and must be dropped.
struct SkeletonParser {
  // A type of its own lets ParseSkeletonData catch just the content errors raised here; other
  // exceptions, such as a failed allocation, pass through to its caller.
  struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  SkeletonData& out;

  [[noreturn]] static void Fail(const std::string& where, const std::string& what) {
    throw Failure(where + ": " + what);
  }

  // Hands the same reference back so that a check can wrap an expression in place; nothing is
  // copied, and the document must outlive the result.
  static const Json& Object(const Json& j, const std::string& where) {
    if (!j.is_object()) Fail(where, "must be an object");
    return j;
  }
  // Refusing unknown keys turns a misspelling into an error. Otherwise "rotatoin" would be ignored
  // and the bone would quietly get rotation 0.
  static void Keys(const Json& j, const std::string& where,
                   std::initializer_list<std::string_view> allowed) {
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
        Fail(where, "unknown key \"" + it.key() + "\"");
  }
  static void Count(std::size_t n, const std::string& where) {
    if (n > kMaxSkeletonItems)
      Fail(where, "more than " + std::to_string(kMaxSkeletonItems) + " entries");
  }
  // A missing key gives the fallback, which is not held against min and max. The range is tested
  // as a double before narrowing, so 1e39, finite as a double but too large for a float, is
  // refused instead of overflowing.
  static float Number(const Json& j, std::string_view key, float fallback, const std::string& where,
                      float min = -std::numeric_limits<float>::max(),
                      float max = std::numeric_limits<float>::max()) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) Fail(where, "\"" + std::string(key) + "\" must be a number");
    const double v = it->get<double>();
    if (!std::isfinite(v) || v < min || v > max)
      Fail(where, "\"" + std::string(key) + "\" is out of range");
    return static_cast<float>(v);
  }
  static int Integer(const Json& j, std::string_view key, int fallback, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    // Judges the written form, not the value: 2.0 is stored as a floating-point number and is
    // refused.
    if (!it->is_number_integer())
      Fail(where, "\"" + std::string(key) + "\" must be a whole number");
    // Unsigned values are capped before the signed conversion. Otherwise 18446744073709551615
    // would wrap to -1 and pass the range check below; capped, it fails there as it should.
    const int64_t v = it->is_number_unsigned()
                          ? static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), INT64_MAX))
                          : it->get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      Fail(where, "\"" + std::string(key) + "\" is out of range");
    return static_cast<int>(v);
  }
  // `required` demands only that the key is there, so an empty text passes and callers that need a
  // real name test for it themselves. A present key of another type fails even when it is
  // optional.
  static std::string Text(const Json& j, std::string_view key, const std::string& where,
                          bool required, std::string fallback = {}) {
    auto it = j.find(key);
    if (it == j.end()) {
      if (required) Fail(where, "needs \"" + std::string(key) + "\"");
      return fallback;
    }
    if (!it->is_string()) Fail(where, "\"" + std::string(key) + "\" must be a text");
    return it->get<std::string>();
  }
  // The key must exist, so callers test for it first: at() would throw the JSON library's own
  // exception, which ParseSkeletonData does not catch. The count is checked before memory is
  // reserved.
  static std::vector<float> Floats(const Json& j, std::string_view key, const std::string& where,
                                   float min = -std::numeric_limits<float>::max(),
                                   float max = std::numeric_limits<float>::max()) {
    const Json& a = j.at(key);
    if (!a.is_array()) Fail(where, "\"" + std::string(key) + "\" must be an array of numbers");
    Count(a.size(), where + "." + std::string(key));
    std::vector<float> v;
    v.reserve(a.size());
    for (const Json& e : a) {
      if (!e.is_number()) Fail(where, "\"" + std::string(key) + "\" must be an array of numbers");
      const double d = e.get<double>();
      if (!std::isfinite(d) || d < min || d > max)
        Fail(where, "\"" + std::string(key) + "\" has a number out of range");
      v.push_back(static_cast<float>(d));
    }
    return v;
  }
  static Color ColorOf(const Json& j, const std::string& where) {
    // White leaves the product of skeleton, slot and attachment colours unchanged.
    if (!j.contains("color")) return Color::white();
    const std::vector<float> c = Floats(j, "color", where, 0, 1);
    if (c.size() != 4) Fail(where, "\"color\" must be [r, g, b, a], each 0..1");
    return {c[0], c[1], c[2], c[3]};
  }

  // Accepts exactly one root, at index 0, and every other bone must name a parent that stands
  // earlier in the array. That order is what lets Skeleton::UpdateWorldTransform work in a single
  // pass.
  void Bones(const Json& bones) {
    if (!bones.is_array() || bones.empty()) Fail("bones", "must be a non-empty array");
    Count(bones.size(), "bones");
    for (std::size_t i = 0; i < bones.size(); ++i) {
      const std::string where = "bones[" + std::to_string(i) + "]";
      const Json& b = Object(bones[i], where);
      BoneData bone;
      bone.name = Text(b, "name", where, true);
      if (bone.name.empty()) Fail(where, "\"name\" must not be empty");
      // Once the name is known, messages carry it beside the index, as in "bones[2] (arm)".
      const std::string named = where + " (" + bone.name + ")";
      Keys(b, named, {"name", "parent", "x", "y", "rotation", "scaleX", "scaleY", "length"});
      if (out.FindBone(bone.name)) Fail(named, "a second bone of that name");
      bone.index = static_cast<int>(i);
      if (b.contains("parent")) {
        const std::string parent = Text(b, "parent", named, true);
        // The current bone is added only at the end of the loop, so this search sees earlier bones
        // alone. A bone naming itself or a later one is refused, which also rules out cycles.
        const BoneData* p = out.FindBone(parent);
        if (!p) Fail(named, "parent '" + parent + "' is not an earlier bone");
        if (i == 0) Fail(named, "the first bone is the root and has no parent");
        bone.parent = p->index;
      } else if (i != 0) {
        Fail(named, "needs \"parent\" (only the first bone is the root)");
      }
      bone.x = Number(b, "x", 0, named);
      bone.y = Number(b, "y", 0, named);
      bone.rotation = Number(b, "rotation", 0, named);
      bone.scaleX = Number(b, "scaleX", 1, named);
      bone.scaleY = Number(b, "scaleY", 1, named);
      bone.length = Number(b, "length", 0, named, 0);
      out.bones_.push_back(std::move(bone));
    }
  }

  // Builds one attachment, a region unless "type" says otherwise. Each kind has its own list of
  // allowed keys, so a region with "triangles" or a mesh with "width" is an error.
  static AttachmentData Attachment(const std::string& name, const Json& a,
                                   const std::string& where) {
    Object(a, where);
    AttachmentData att;
    att.name = name;
    const std::string type = Text(a, "type", where, false, "region");
    att.color = ColorOf(a, where);
    if (type == "region") {
      Keys(a, where,
           {"type", "x", "y", "rotation", "scaleX", "scaleY", "width", "height", "uv", "color"});
      att.kind = AttachmentKind::Region;
      att.x = Number(a, "x", 0, where);
      att.y = Number(a, "y", 0, where);
      att.rotation = Number(a, "rotation", 0, where);
      att.scaleX = Number(a, "scaleX", 1, where);
      att.scaleY = Number(a, "scaleY", 1, where);
      // Tested separately because Number would silently turn a missing size into its fallback of
      // 0.
      if (!a.contains("width") || !a.contains("height"))
        Fail(where, "a region needs \"width\" and \"height\"");
      att.width = Number(a, "width", 0, where, 0);
      att.height = Number(a, "height", 0, where, 0);
      if (a.contains("uv")) {
        const std::vector<float> uv = Floats(a, "uv", where, 0, 1);
        // The count has to be settled before the copy, which writes as many values as the list
        // holds into att.uv.
        if (uv.size() != 4) Fail(where, "\"uv\" must be [u0, v0, u1, v1], each 0..1");
        std::copy(uv.begin(), uv.end(), att.uv);
      }
    } else if (type == "mesh") {
      Keys(a, where, {"type", "vertices", "uvs", "triangles", "color"});
      if (!a.contains("vertices") || !a.contains("uvs") || !a.contains("triangles"))
        Fail(where, "a mesh needs \"vertices\", \"uvs\" and \"triangles\"");
      att.kind = AttachmentKind::Mesh;
      const std::vector<float> v = Floats(a, "vertices", where);
      const std::vector<float> uv = Floats(a, "uvs", where, 0, 1);
      // Six numbers are three x, y points, the least that makes a triangle; seven would leave an x
      // without its y.
      if (v.size() < 6 || v.size() % 2)
        Fail(where, "\"vertices\" must hold x, y pairs of at least three points");
      if (uv.size() != v.size()) Fail(where, "\"uvs\" must hold one u, v pair per vertex");
      for (std::size_t i = 0; i < v.size(); i += 2) {
        att.vertices.push_back({v[i], v[i + 1]});
        att.uvs.push_back({uv[i], uv[i + 1]});
      }
      // Indices are read as floats and checked one by one below. The minimum of 0 keeps negatives
      // out of the unsigned cast, 1.5 fails the floor test, and with 3 vertices an index of 3 is
      // refused, so BuildMesh can add its base without checking.
      const std::vector<float> tri = Floats(a, "triangles", where, 0);
      if (tri.empty() || tri.size() % 3)
        Fail(where, "\"triangles\" must hold vertex index triples");
      for (float t : tri) {
        if (t != std::floor(t) || t >= static_cast<float>(att.vertices.size()))
          Fail(where, "\"triangles\" names a vertex that does not exist");
        att.triangles.push_back(static_cast<uint32_t>(t));
      }
    } else {
      Fail(where, "\"type\" must be \"region\" or \"mesh\", not \"" + type + "\"");
    }
    return att;
  }

  // The array order is kept, and BuildMesh emits slots in that order, so moving an entry changes
  // what is drawn over what. Bones must be parsed already, since the bone name becomes an index
  // here.
  void Slots(const Json& slots) {
    if (!slots.is_array()) Fail("slots", "must be an array");
    Count(slots.size(), "slots");
    for (std::size_t i = 0; i < slots.size(); ++i) {
      const std::string where = "slots[" + std::to_string(i) + "]";
      const Json& s = Object(slots[i], where);
      SlotData slot;
      slot.name = Text(s, "name", where, true);
      if (slot.name.empty()) Fail(where, "\"name\" must not be empty");
      const std::string named = where + " (" + slot.name + ")";
      Keys(s, named, {"name", "bone", "attachment", "color", "attachments"});
      if (out.FindSlot(slot.name)) Fail(named, "a second slot of that name");
      slot.index = static_cast<int>(i);
      const std::string bone = Text(s, "bone", named, true);
      const BoneData* b = out.FindBone(bone);
      if (!b) Fail(named, "bone '" + bone + "' does not exist");
      slot.bone = b->index;
      slot.color = ColorOf(s, named);
      if (s.contains("attachments")) {
        const Json& atts = Object(s["attachments"], named + ".attachments");
        Count(atts.size(), named + ".attachments");
        for (auto it = atts.begin(); it != atts.end(); ++it)
          slot.attachments.push_back(
              Attachment(it.key(), it.value(), named + ".attachments." + it.key()));
      }
      // Checked after the attachments are read, as the name must be one of this slot's own.
      // Missing or empty means that the slot shows nothing in the setup pose.
      slot.attachment = Text(s, "attachment", named, false);
      if (!slot.attachment.empty() && !slot.FindAttachment(slot.attachment))
        Fail(named, "attachment '" + slot.attachment + "' is not one of the slot's attachments");
      out.slots_.push_back(std::move(slot));
    }
  }

  // Declares the events that animations may fire. The values given here serve as defaults for each
  // firing that does not set its own.
  void Events(const Json& events) {
    Object(events, "events");
    Count(events.size(), "events");
    for (auto it = events.begin(); it != events.end(); ++it) {
      const std::string where = "events." + it.key();
      const Json& e = Object(it.value(), where);
      Keys(e, where, {"int", "float", "string"});
      if (it.key().empty()) Fail("events", "an event needs a name");
      out.events_.push_back(std::make_shared<const EventData>(it.key(), Integer(e, "int", 0, where),
                                                              Number(e, "float", 0, where),
                                                              Text(e, "string", where, false)));
    }
  }

  // Reads one property's keys for one bone into parallel lists of times and values, which Sample
  // indexes together, so each key must add to both.
  static BoneTimeline Timeline(int bone, BoneProperty property, const Json& keys,
                               const std::string& where) {
    if (!keys.is_array() || keys.empty()) Fail(where, "must be a non-empty array of keys");
    Count(keys.size(), where);
    BoneTimeline t;
    t.bone = bone;
    t.property = property;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::string at = where + "[" + std::to_string(i) + "]";
      const Json& k = Object(keys[i], at);
      if (!k.contains("time")) Fail(at, "needs \"time\"");
      const float time = Number(k, "time", 0, at, 0);
      // Compared after narrowing to float, so two times that differ in the text but round to the
      // same float are refused as well. Equal times would make Sample divide by zero.
      if (!t.times.empty() && time <= t.times.back())
        Fail(at, "time " + std::to_string(time) + " is not after the previous key's");
      Vector2 v;
      // A rotation uses x alone and keeps y at its default, so all three properties share one
      // value type and one sampling method.
      if (property == BoneProperty::Rotate) {
        Keys(k, at, {"time", "angle"});
        v.x = Number(k, "angle", 0, at);
      } else {
        Keys(k, at, {"time", "x", "y"});
        // An axis left out of a key gets the value that changes nothing: x 2 alone means (2, 1)
        // for scale but (2, 0) for translate. It is not carried over from the previous key.
        const float neutral = property == BoneProperty::Scale ? 1.0f : 0.0f;
        v = {Number(k, "x", neutral, at), Number(k, "y", neutral, at)};
      }
      t.times.push_back(time);
      t.values.push_back(v);
    }
    return t;
  }

  void Animations(const Json& animations) {
    Object(animations, "animations");
    Count(animations.size(), "animations");
    for (auto it = animations.begin(); it != animations.end(); ++it) {
      const std::string where = "animations." + it.key();
      if (it.key().empty()) Fail("animations", "an animation needs a name");
      const Json& a = Object(it.value(), where);
      Keys(a, where, {"duration", "bones", "events"});
      Animation anim;
      anim.name_ = it.key();
      // Latest time of any key or event so far. It becomes the duration when none is given, and
      // the lower limit for one that is.
      float last = 0;
      if (a.contains("bones")) {
        const Json& bones = Object(a["bones"], where + ".bones");
        for (auto b = bones.begin(); b != bones.end(); ++b) {
          const std::string bw = where + ".bones." + b.key();
          const BoneData* bone = out.FindBone(b.key());
          if (!bone) Fail(bw, "no bone of that name");
          const Json& props = Object(b.value(), bw);
          Keys(props, bw, {"translate", "rotate", "scale"});
          // Timelines are added in this fixed order for each bone, whatever order the file lists
          // the properties in.
          for (auto [key, property] : {std::pair{"translate", BoneProperty::Translate},
                                       std::pair{"rotate", BoneProperty::Rotate},
                                       std::pair{"scale", BoneProperty::Scale}}) {
            if (!props.contains(key)) continue;
            anim.timelines_.push_back(Timeline(bone->index, property, props[key], bw + "." + key));
            // Key times rise, so the last one is the timeline's latest.
            last = std::max(last, anim.timelines_.back().times.back());
          }
        }
      }
      if (a.contains("events")) {
        const Json& events = a["events"];
        if (!events.is_array()) Fail(where + ".events", "must be an array");
        Count(events.size(), where + ".events");
        for (std::size_t i = 0; i < events.size(); ++i) {
          const std::string at = where + ".events[" + std::to_string(i) + "]";
          const Json& e = Object(events[i], at);
          Keys(e, at, {"time", "name", "int", "float", "string"});
          if (!e.contains("time")) Fail(at, "needs \"time\"");
          const float time = Number(e, "time", 0, at, 0);
          const std::string name = Text(e, "name", at, true);
          std::shared_ptr<const EventData> data;
          // Searched by hand because FindEvent returns a raw pointer, while the animation event
          // needs the shared one.
          for (const auto& d : out.events_)
            if (d->name() == name) data = d;
          if (!data) Fail(at, "event '" + name + "' is not declared in \"events\"");
          // Values missing from the firing come from the declaration: an event declared with int 3
          // and fired without "int" carries 3. The key's presence decides, so an explicit 0 or
          // empty text is kept.
          anim.events_.push_back(std::make_shared<const AnimationEvent>(
              data, time, Integer(e, "int", data->intValue(), at),
              Number(e, "float", data->floatValue(), at),
              Text(e, "string", at, false, data->stringValue())));
          last = std::max(last, time);
        }
        // The file may list events in any order. A stable sort keeps the written order among equal
        // times: a at 0.5, b at 0.2 and c at 0.5 become b, a, c.
        std::stable_sort(anim.events_.begin(), anim.events_.end(),
                         [](const auto& l, const auto& r) { return l->time() < r->time(); });
      }
      // With the last key at 1.2, a missing duration becomes 1.2, 2 is accepted and holds the
      // final values for the rest, and 1 is refused because keys would lie beyond the end.
      anim.duration_ = Number(a, "duration", last, where, 0);
      if (anim.duration_ < last)
        Fail(where,
             "\"duration\" is shorter than its last key or event (" + std::to_string(last) + ")");
      out.animations_.push_back(std::move(anim));
    }
  }

  // The order of the sections is fixed here by their dependencies, not by the order of keys in the
  // file. Only "bones" is required, and a missing version counts as 1.
  void Top(const Json& j) {
    Object(j, "the file");
    Keys(j, "the file", {"version", "bones", "slots", "events", "animations"});
    if (j.contains("version") && Integer(j, "version", 1, "the file") != 1)
      Fail("version", "only version 1 is known");
    if (!j.contains("bones")) Fail("the file", "needs \"bones\"");
    Bones(j["bones"]);
    if (j.contains("slots")) Slots(j["slots"]);
    if (j.contains("events")) Events(j["events"]);
    if (j.contains("animations")) Animations(j["animations"]);
  }
};

// Returns null with `error` set when the text is not valid JSON, is nested too deeply or breaks a
// content rule; on success `error` is not touched.
std::shared_ptr<const SkeletonData> ParseSkeletonData(std::string_view text, std::string& error) {
  JsonFault fault = JsonFault::None;
  std::string reason;
  auto json = ReadOrderedJson(text, kMaxSkeletonJsonDepth, fault, reason);
  if (!json) {
    error = fault == JsonFault::TooDeep
                ? "nested deeper than " + std::to_string(kMaxSkeletonJsonDepth) + " levels"
                : "not valid JSON: " + reason;
    return nullptr;
  }
  auto data = std::make_shared<SkeletonData>();
  try {
    // The parser is a temporary that fills the object behind `data`. On failure that half-filled
    // object is freed on return, and on success it is handed out as const, so several skeletons
    // can share it.
    SkeletonParser{*data}.Top(*json);
  } catch (const SkeletonParser::Failure& e) {
    error = e.what();
    return nullptr;
  }
  return data;
}

}  // namespace engine::anim
