#pragma once
// AnimationClip: a `.anim` asset, curves over time bound to objects below the animated one.
//
// - A curve names its target by path below the animation's object ("a/b"; empty: the object
//   itself), the type name of a component there (as templates name it: "RectTransform", "Image",
//   "CanvasGroup", ...; "GameObject" for the object) and a property of it. Keys are linear in
//   between, held before the first and after the last.
// - Properties: "localPosition.x|y|z", "localScale.x|y|z", "localEulerAngles.x|y|z" (Transform,
//   RectTransform); "anchoredPosition.x|y", "sizeDelta.x|y" (RectTransform); "active" (GameObject,
//   on above 0.5); any float field of a registered component by its template name ("m_Alpha",
//   "m_FillAmount"), or one element of a colour or vector field ("m_Color.a", "m_Color.r").
// - length: seconds (default: the last key's time); wrapMode: what the time does past the end
//   when the engine plays the clip itself; events: function names sent to the object at times.
// The JSON format is in docs/content-format.md. The data is immutable once parsed and shared.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/LinearKeys.h"
#include "engine/assets/Asset.h"

namespace engine {

enum class WrapMode {
  Default = 0,  // as Once
  Once = 1,     // stops at the end (the last key stays applied)
  Loop = 2,
  PingPong = 4,
  ClampForever = 8  // keeps playing, holding the last key
};
std::string_view ToString(WrapMode mode);

struct AnimationClipData {
  using Key = LinearKey;
  struct Curve {
    std::string path;
    std::string type;
    std::string property;
    std::vector<Key> keys;  // by time
    float Evaluate(float t) const;
  };
  struct Event {
    float time = 0;
    std::string function;
    std::string parameter;  // sent as a std::string; empty sends no parameter
  };
  float length = 0;
  WrapMode wrapMode = WrapMode::Default;
  std::vector<Curve> curves;
  std::vector<Event> events;  // by time
};

// Null with `error` set on text that is not a clip. Usable from the worker thread.
std::shared_ptr<const AnimationClipData> ParseAnimationClip(std::string_view text,
                                                            std::string& error);

class AnimationClip : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::AnimationClip;  // AssetBundle::LoadAsset<T>
  AnimationClip(std::string name, std::shared_ptr<const AnimationClipData> data)
      : Asset(std::move(name)), data_(std::move(data)) {}
  AssetType type() const override { return AssetType::AnimationClip; }
  const AnimationClipData& data() const { return *data_; }
  float length() const { return data_->length; }
  WrapMode wrapMode() const { return data_->wrapMode; }

 private:
  std::shared_ptr<const AnimationClipData> data_;
};

}  // namespace engine
