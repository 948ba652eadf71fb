/*
 * Turns mixer JSON into a flat list of groups, parents before children, and builds the live group
 * tree from it. Exposed parameters refer to groups by index, so groups_ must keep the order of the
 * parsed list. The parsed data stays constant: SetFloat changes only the live groups, and
 * ClearFloat goes back to the parsed values. Gain and pitch are worked out on request by walking
 * up the parents, so a change to one group reaches its whole subtree without any update pass.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/assets/ContentJson.h"

namespace engine {

// 20 dB gives 10 and -6 dB about 0.501. At -80 dB the formula would give 0.0001, so the floor
// returns an exact 0.
float DbToGain(float db) {
  if (db <= AudioMixerData::kMinVolumeDb) return 0;
  return std::pow(10.0f, db / 20.0f);
}

std::string AudioMixerGroup::path() const {
  std::string out = name();
  for (const AudioMixerGroup* g = parent_; g; g = g->parent_) out = g->name() + "/" + out;
  return out;
}

// Multiplying gains adds the decibels: -6 dB under -6 dB is about 0.501 * 0.501 = 0.251, the gain
// of -12 dB. One ancestor at the floor makes the product 0 and silences the subtree.
float AudioMixerGroup::effectiveGain() const {
  float gain = 1;
  for (const AudioMixerGroup* g = this; g; g = g->parent_) gain *= DbToGain(g->volumeDb_);
  return gain;
}

float AudioMixerGroup::effectivePitch() const {
  float pitch = 1;
  for (const AudioMixerGroup* g = this; g; g = g->parent_) pitch *= g->pitch_;
  return pitch;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Parsing
// ---------------------------------------------------------------------------------------------
namespace {
using Json = nlohmann::json;

// A missing key is a success that leaves `out` alone, so the caller's default stands.
bool ReadNumber(const Json& object, const char* key, float& out, std::string& error) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_number()) {
    error = std::string("\"") + key + "\" must be a number";
    return false;
  }
  out = it->get<float>();
  // Tested after the conversion, because a number such as 1e39 is finite as a double but too large
  // for a float.
  if (!std::isfinite(out)) {
    error = std::string("\"") + key + "\" must be finite";
    return false;
  }
  return true;
}

// Appends the group, then its children depth first, so a parent's index is below those of its
// descendants; the AudioMixer constructor relies on this. The master has depth 0, so a group at
// depth 32 is still accepted. On failure `data` stays partly filled and the caller must drop it.
bool ReadGroup(const Json& j, int parent, int depth, AudioMixerData& data, std::string& error) {
  if (depth > AudioMixerData::kMaxDepth) {
    error = "groups nested deeper than " + std::to_string(AudioMixerData::kMaxDepth);
    return false;
  }
  if (!j.is_object()) {
    error = "a group must be an object";
    return false;
  }
  AudioMixerData::Group g;
  auto name = j.find("name");
  // Only the master may leave its name out. '/' is refused because it separates the names in a
  // path.
  if (name == j.end() && parent < 0) {
    g.name = "Master";
  } else if (name == j.end() || !name->is_string() || name->get<std::string>().empty() ||
             name->get<std::string>().find('/') != std::string::npos) {
    error = "a group needs a \"name\": a non-empty string without '/'";
    return false;
  } else {
    g.name = name->get<std::string>();
  }
  g.parent = parent;
  if (!ReadNumber(j, "volume", g.volumeDb, error) || !ReadNumber(j, "pitch", g.pitch, error)) {
    error = "group \"" + g.name + "\": " + error;
    return false;
  }
  // Children get the index, not a reference to the group: the recursion grows the vector and may
  // move its elements.
  const int index = static_cast<int>(data.groups.size());
  data.groups.push_back(std::move(g));
  if (auto children = j.find("children"); children != j.end()) {
    if (!children->is_array()) {
      error = "\"children\" must be an array";
      return false;
    }
    for (const Json& child : *children)
      if (!ReadGroup(child, index, depth + 1, data, error)) return false;
  }
  return true;
}

// Must spell paths as AudioMixerGroup::path does; this one follows parsed indices, since no group
// objects exist yet.
std::string GroupPath(const AudioMixerData& data, int index) {
  std::string out = data.groups[static_cast<std::size_t>(index)].name;
  for (int p = data.groups[static_cast<std::size_t>(index)].parent; p >= 0;
       p = data.groups[static_cast<std::size_t>(p)].parent)
    out = data.groups[static_cast<std::size_t>(p)].name + "/" + out;
  return out;
}
}  // namespace

// The groups are read in full before the exposed parameters, which look them up by path. Any
// failure returns null, so a caller gets either complete data or none.
std::shared_ptr<const AudioMixerData> ParseAudioMixer(std::string_view text, std::string& error) {
  // Each level of groups is two levels of JSON (an object in "children").
  if (JsonNestsDeeperThan(text, 2 * AudioMixerData::kMaxDepth + 4)) {
    error = "groups nested deeper than " + std::to_string(AudioMixerData::kMaxDepth);
    return nullptr;
  }
  // The last argument turns exceptions off: bad syntax gives a discarded value, tested next.
  Json root = Json::parse(text.begin(), text.end(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    error = "not a JSON object";
    return nullptr;
  }
  auto data = std::make_shared<AudioMixerData>();
  auto master = root.find("master");
  if (master == root.end()) {
    error = "no \"master\" group";
    return nullptr;
  }
  if (!ReadGroup(*master, -1, 0, *data, error)) return nullptr;
  if (auto exposed = root.find("exposed"); exposed != root.end()) {
    if (!exposed->is_array()) {
      error = "\"exposed\" must be an array";
      return nullptr;
    }
    for (const Json& p : *exposed) {
      AudioMixerData::Parameter param;
      if (!p.is_object() || !p.contains("name") || !p["name"].is_string() ||
          p["name"].get<std::string>().empty() || !p.contains("group") || !p["group"].is_string()) {
        error = "an exposed parameter needs a \"name\" and a \"group\" (strings)";
        return nullptr;
      }
      param.name = p["name"].get<std::string>();
      const std::string group = p["group"].get<std::string>();
      param.group = -1;
      // The search does not stop at the first match, so of groups sharing a path the last one
      // wins: with "Master/SFX" at indices 1 and 2, the parameter drives 2.
      for (std::size_t i = 0; i < data->groups.size(); ++i)
        if (GroupPath(*data, static_cast<int>(i)) == group) param.group = static_cast<int>(i);
      if (param.group < 0) {
        error = "exposed parameter \"" + param.name + "\": no group at the path \"" + group + "\"";
        return nullptr;
      }
      const std::string target = p.value("target", std::string("volume"));
      if (target == "volume") {
        param.target = AudioMixerData::Target::Volume;
      } else if (target == "pitch") {
        param.target = AudioMixerData::Target::Pitch;
      } else {
        error = "exposed parameter \"" + param.name + "\": \"target\" is \"volume\" or \"pitch\"";
        return nullptr;
      }
      const auto& g = data->groups[static_cast<std::size_t>(param.group)];
      // Kept as authored, without clamping. A volume of 30 is stored as 30, while the live group
      // starts at 20 and ClearFloat brings it back to 20.
      param.value = param.target == AudioMixerData::Target::Volume ? g.volumeDb : g.pitch;
      for (const auto& other : data->parameters)
        if (other.name == param.name) {
          error = "exposed parameter \"" + param.name + "\" is named twice";
          return nullptr;
        }
      data->parameters.push_back(std::move(param));
    }
  }
  return data;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] The mixer
// ---------------------------------------------------------------------------------------------
namespace {
float ClampVolume(float db) {
  return std::clamp(db, AudioMixerData::kMinVolumeDb, AudioMixerData::kMaxVolumeDb);
}
// The lower bound stays above 0, at which sources under the group would stop advancing.
float ClampPitch(float pitch) { return std::clamp(pitch, 0.01f, 10.0f); }
}  // namespace

// `data` must not be null and must list parents first, because groups_[g.parent] has to exist
// already. The raw parent and child pointers stay valid while groups_ grows, since each group has
// its own allocation.
AudioMixer::AudioMixer(std::string name, std::shared_ptr<const AudioMixerData> data)
    : Asset(std::move(name)), data_(std::move(data)) {
  for (const auto& g : data_->groups) {
    auto group = std::make_unique<AudioMixerGroup>(g.name);
    group->mixer_ = this;
    group->volumeDb_ = ClampVolume(g.volumeDb);
    group->pitch_ = ClampPitch(g.pitch);
    if (g.parent >= 0) {
      group->parent_ = groups_[static_cast<std::size_t>(g.parent)].get();
      group->parent_->children_.push_back(group.get());
    }
    groups_.push_back(std::move(group));
  }
}

AudioMixer::~AudioMixer() = default;

// Compares whole paths, not text prefixes: "Master/SFX" finds that group and "Master/SFX/UI", but
// not "Master/SFX2".
std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(std::string_view path) const {
  std::vector<AudioMixerGroup*> out;
  // Groups are stored parents first, so a group matches when it or an ancestor has the path.
  for (const auto& g : groups_) {
    bool matches = false;
    for (const AudioMixerGroup* a = g.get(); a && !matches; a = a->parent())
      matches = a->path() == path;
    if (matches) out.push_back(g.get());
  }
  return out;
}

// The pointer leads into data_, which does not change, so it holds as long as the mixer does.
const AudioMixerData::Parameter* AudioMixer::FindParameter(std::string_view name) const {
  for (const auto& p : data_->parameters)
    if (p.name == name) return &p;
  return nullptr;
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
  const auto* p = FindParameter(name);
  // NaN compares false with both bounds and would pass through the clamp, so it is refused here.
  if (!p || !std::isfinite(value)) return false;
  AudioMixerGroup& g = *groups_[static_cast<std::size_t>(p->group)];
  if (p->target == AudioMixerData::Target::Volume) g.volumeDb_ = ClampVolume(value);
  else g.pitch_ = ClampPitch(value);
  return true;
}

// Reads the live group, so it also shows a value set directly on the group, which is not clamped.
bool AudioMixer::GetFloat(std::string_view name, float& value) const {
  const auto* p = FindParameter(name);
  if (!p) return false;
  const AudioMixerGroup& g = *groups_[static_cast<std::size_t>(p->group)];
  value = p->target == AudioMixerData::Target::Volume ? g.volumeDb_ : g.pitch_;
  return true;
}

bool AudioMixer::ClearFloat(std::string_view name) {
  const auto* p = FindParameter(name);
  return p && SetFloat(name, p->value);
}

std::vector<std::string> AudioMixer::exposedParameterNames() const {
  std::vector<std::string> out;
  for (const auto& p : data_->parameters) out.push_back(p.name);
  return out;
}

}  // namespace engine
