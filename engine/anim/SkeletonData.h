#pragma once
// Skeleton data: what a `.skel` file describes (docs/content-format.md, "Skeleton data"), parsed
// once and shared read-only by every skeleton made from it.
//
// - Bones form a tree in file order: a bone's parent comes before it, bone 0 is the root. The
//   setup pose is each bone's local position (pixels), rotation (degrees, counter-clockwise) and
//   scale relative to its parent.
// - Slots hold attachments by name (a region quad or an unweighted mesh, in the slot bone's space)
//   and name the one shown in the setup pose; they draw in file order.
// - Animations key bone transforms relative to the setup pose (translate adds, rotate adds
//   degrees, scale multiplies), interpolated linearly between keys, and carry timed events.
// - ParseSkeletonData never trusts its input: any wrong shape, unknown key, dangling name or
//   out-of-range number fails the whole parse with a message saying where (nothing half-made).
//   Callers name the file in front of it.
// Everything here is immutable once parsed, so it may be parsed on the worker thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Math.h"

namespace engine::anim {

struct BoneData {
  std::string name;
  int index = 0;
  int parent = -1;  // -1 for the root
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  float length = 0;  // for tools; nothing here draws bones
};

enum class AttachmentKind { Region, Mesh };

struct AttachmentData {
  std::string name;
  AttachmentKind kind = AttachmentKind::Region;
  // Region: a width x height quad centred on (x, y), turned by rotation and scaled, in the bone's
  // space; uv is [u0, v0, u1, v1] of its picture.
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
  float uv[4] = {0, 0, 1, 1};
  // Mesh: vertices in the bone's space, one uv per vertex, triangles as index triples.
  std::vector<Vector2> vertices;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> triangles;
  Color color = Color::white();
};

struct SlotData {
  std::string name;
  int index = 0;
  int bone = 0;
  std::string attachment;  // shown in the setup pose; empty for none
  Color color = Color::white();
  std::vector<AttachmentData> attachments;
  const AttachmentData* FindAttachment(std::string_view name) const;
};

// An event kind declared by the data, with its default values.
class EventData {
 public:
  EventData(std::string name, int intValue, float floatValue, std::string stringValue)
      : name_(std::move(name)),
        intValue_(intValue),
        floatValue_(floatValue),
        stringValue_(std::move(stringValue)) {}
  const std::string& name() const { return name_; }
  int intValue() const { return intValue_; }
  float floatValue() const { return floatValue_; }
  const std::string& stringValue() const { return stringValue_; }

 private:
  std::string name_;
  int intValue_;
  float floatValue_;
  std::string stringValue_;
};

// One keyed event of an animation: its kind, its time in the animation and its values (the kind's
// defaults unless the key overrides them).
class AnimationEvent {
 public:
  AnimationEvent(std::shared_ptr<const EventData> data, float time, int intValue, float floatValue,
                 std::string stringValue)
      : data_(std::move(data)),
        time_(time),
        intValue_(intValue),
        floatValue_(floatValue),
        stringValue_(std::move(stringValue)) {}
  const std::shared_ptr<const EventData>& data() const { return data_; }
  const std::string& name() const { return data_->name(); }
  float time() const { return time_; }
  int intValue() const { return intValue_; }
  float floatValue() const { return floatValue_; }
  const std::string& stringValue() const { return stringValue_; }

 private:
  std::shared_ptr<const EventData> data_;
  float time_;
  int intValue_;
  float floatValue_;
  std::string stringValue_;
};

enum class BoneProperty { Translate, Rotate, Scale };

// Keys of one property of one bone, sorted by time. Rotate keeps its degrees in x.
struct BoneTimeline {
  int bone = 0;
  BoneProperty property = BoneProperty::Translate;
  std::vector<float> times;
  std::vector<Vector2> values;
  // The keyed value at `time`: the first key's before it, the last one's after it, linear between.
  Vector2 Sample(float time) const;
};

class Animation {
 public:
  const std::string& name() const { return name_; }
  float duration() const { return duration_; }
  const std::vector<BoneTimeline>& timelines() const { return timelines_; }
  // Sorted by time.
  const std::vector<std::shared_ptr<const AnimationEvent>>& events() const { return events_; }

 private:
  friend struct SkeletonParser;
  std::string name_;
  float duration_ = 0;
  std::vector<BoneTimeline> timelines_;
  std::vector<std::shared_ptr<const AnimationEvent>> events_;
};

class SkeletonData {
 public:
  const std::vector<BoneData>& bones() const { return bones_; }
  const std::vector<SlotData>& slots() const { return slots_; }
  const std::vector<std::shared_ptr<const EventData>>& events() const { return events_; }
  const std::vector<Animation>& animations() const { return animations_; }
  // Null when there is none of that name (names are exact).
  const BoneData* FindBone(std::string_view name) const;
  const SlotData* FindSlot(std::string_view name) const;
  const EventData* FindEvent(std::string_view name) const;
  const Animation* FindAnimation(std::string_view name) const;

 private:
  friend struct SkeletonParser;
  std::vector<BoneData> bones_;
  std::vector<SlotData> slots_;
  std::vector<std::shared_ptr<const EventData>> events_;
  std::vector<Animation> animations_;
};

// Limits that keep one file cheap; larger counts fail the parse.
inline constexpr std::size_t kMaxSkeletonItems = 10000;  // bones, slots, attachments, keys, ...
inline constexpr int kMaxSkeletonJsonDepth = 16;

// Null with `error` set (without the file name) when the text is not valid skeleton data.
std::shared_ptr<const SkeletonData> ParseSkeletonData(std::string_view text, std::string& error);

// The asset a `.skel` entry loads as.
class SkeletonDataAsset : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::SkeletonData;  // AssetBundle::LoadAsset<T>
  SkeletonDataAsset(std::string name, std::shared_ptr<const SkeletonData> data)
      : Asset(std::move(name)), data_(std::move(data)) {}
  AssetType type() const override { return AssetType::SkeletonData; }
  const SkeletonData& skeletonData() const { return *data_; }
  const std::shared_ptr<const SkeletonData>& data() const { return data_; }

 private:
  std::shared_ptr<const SkeletonData> data_;
};

}  // namespace engine::anim
