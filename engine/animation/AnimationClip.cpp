/*
 * Turns the JSON text of an animation clip into an AnimationClipData, or into null with a message
 * in error. ParseAnimationClip checks the parts in turn and hands each curve to ReadCurve; the
 * first problem ends the parse and drops what was built so far. Length is first derived from the
 * curves and then replaced by an explicit value, so curves must be read before it. Unknown keys
 * are ignored.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine {

namespace {
using Json = nlohmann::json;

// The one table behind both ToString and the parser, so a mode must be listed here to be printed
// and to be read.
struct WrapName {
  const char* name;
  WrapMode mode;
};
constexpr WrapName kWrapNames[] = {{"Default", WrapMode::Default},
                                   {"Once", WrapMode::Once},
                                   {"Loop", WrapMode::Loop},
                                   {"PingPong", WrapMode::PingPong},
                                   {"ClampForever", WrapMode::ClampForever}};

// Always returns false, so ReadCurve can fail in one statement; ParseAnimationClip drops the
// result with a comma and returns nullptr.
bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

// Fills curve as it goes, so after a failure it is half filled and the caller must discard it. A
// missing path stays empty, which Animation takes as its own object.
bool ReadCurve(const Json& cj, AnimationClipData::Curve& curve, std::string& error) {
  if (!cj.is_object()) return Fail(error, "a curve is not an object");
  if (auto it = cj.find("path"); it != cj.end()) {
    if (!it->is_string()) return Fail(error, "curve path is not a string");
    curve.path = it->get<std::string>();
  }
  auto type = cj.find("type");
  auto prop = cj.find("property");
  if (type == cj.end() || !type->is_string() || type->get<std::string>().empty())
    return Fail(error, "curve without a component type");
  if (prop == cj.end() || !prop->is_string() || prop->get<std::string>().empty())
    return Fail(error, "curve without a property");
  curve.type = type->get<std::string>();
  curve.property = prop->get<std::string>();
  auto keys = cj.find("keys");
  // Empty key lists are refused here because the caller takes keys.back() without a check.
  if (keys == cj.end() || !keys->is_array() || keys->empty())
    return Fail(error, "curve " + curve.path + ":" + curve.property + " has no keys");
  for (const Json& k : *keys) {
    if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_number())
      return Fail(error, "a key is not [time, value]");
    const AnimationClipData::Key key{k[0].get<float>(), k[1].get<float>()};
    // Keys must be in time order, but equal times pass: 0, 1, 1, 2 is accepted and 0, 2, 1 is not.
    if (!curve.keys.empty() && key.time < curve.keys.back().time)
      return Fail(error, "keys of " + curve.path + ":" + curve.property + " are not by time");
    curve.keys.push_back(key);
  }
  return true;
}
}  // namespace

std::string_view ToString(WrapMode mode) {
  for (const WrapName& w : kWrapNames)
    if (w.mode == mode) return w.name;
  // Reached only for a value that is not in the table.
  return "?";
}

float AnimationClipData::Curve::Evaluate(float t) const { return EvaluateLinear(keys, t); }

std::shared_ptr<const AnimationClipData> ParseAnimationClip(std::string_view text,
                                                            std::string& error) {
  // The false turns off exceptions; malformed text comes back as a discarded value, tested next.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    error = "not a JSON object";
    return nullptr;
  }
  auto d = std::make_shared<AnimationClipData>();
  if (auto it = j.find("curves"); it != j.end()) {
    if (!it->is_array()) return Fail(error, "curves is not an array"), nullptr;
    for (const Json& cj : *it) {
      AnimationClipData::Curve curve;
      if (!ReadCurve(cj, curve, error)) return nullptr;
      // Keys are in order, so the last is the latest. Curves ending at 1.5 and 2 give a length of
      // 2.
      d->length = std::max(d->length, curve.keys.back().time);
      d->curves.push_back(std::move(curve));
    }
  }
  if (auto it = j.find("length"); it != j.end()) {
    if (!it->is_number() || it->get<float>() < 0)
      return Fail(error, "length is not a number of seconds"), nullptr;
    // Replaces the derived length even when it is shorter than the last key. Zero is allowed,
    // negative is not.
    d->length = it->get<float>();
  }
  if (auto it = j.find("wrapMode"); it != j.end()) {
    // A wrapMode that is not a string matches no name, so it fails with the same message as an
    // unknown one.
    bool known = false;
    for (const WrapName& w : kWrapNames)
      if (it->is_string() && it->get<std::string>() == w.name) {
        d->wrapMode = w.mode;
        known = true;
      }
    if (!known) return Fail(error, "unknown wrapMode " + it->dump()), nullptr;
  }
  if (auto it = j.find("events"); it != j.end()) {
    if (!it->is_array()) return Fail(error, "events is not an array"), nullptr;
    for (const Json& ej : *it) {
      AnimationClipData::Event e;
      // An entry that is not an object gives end() for both lookups, so the single test below
      // rejects it as well.
      auto time = ej.is_object() ? ej.find("time") : ej.end();
      auto fn = ej.is_object() ? ej.find("function") : ej.end();
      if (time == ej.end() || !time->is_number() || fn == ej.end() || !fn->is_string() ||
          fn->get<std::string>().empty())
        return Fail(error, "an event needs a time and a function"), nullptr;
      e.time = time->get<float>();
      e.function = fn->get<std::string>();
      if (auto p = ej.find("parameter"); p != ej.end()) {
        if (!p->is_string()) return Fail(error, "event parameter is not a string"), nullptr;
        e.parameter = p->get<std::string>();
      }
      d->events.push_back(std::move(e));
    }
    // Unlike keys, events may be listed in any order. The stable sort keeps those with equal times
    // in file order.
    std::stable_sort(d->events.begin(), d->events.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
  }
  return d;
}

}  // namespace engine
