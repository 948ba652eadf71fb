#pragma once
// AudioMixer: the mixer asset (".mixer", JSON; docs/content-format.md): a tree of groups under one
// master group, and exposed parameters that drive a group's volume (dB) or pitch by name.
//
// - The asset is also the mixer's live state: SetFloat changes the group it drives at once, for
//   every source that outputs to that group or below it. Loading the same entry again gives the
//   same asset (containers cache what they load), so scripts and templates share one mixer.
// - A group's gain is the product of its own and its ancestors' (10^(dB/20) each); its pitch the
//   product of the pitches up the tree. Sources multiply their own volume and pitch on top.
// - Group names need not be unique; FindMatchingGroups walks paths of names ("Master/Music").
// - Groups are engine objects owned by their mixer: a Ref to one reads null once the mixer goes.
// - ParseAudioMixer refuses bad text with a reason (usable from the worker thread).
// Main thread only, except ParseAudioMixer.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"

namespace engine {

class AudioMixer;

class AudioMixerGroup : public Object {
 public:
  AudioMixer* audioMixer() const { return mixer_; }
  AudioMixerGroup* parent() const { return parent_; }
  const std::vector<AudioMixerGroup*>& children() const { return children_; }
  // "Master/SFX/UI": the names from the master group down.
  std::string path() const;

  float volumeDb() const { return volumeDb_; }
  void set_volumeDb(float db) { volumeDb_ = db; }
  float pitch() const { return pitch_; }
  void set_pitch(float pitch) { pitch_ = pitch; }
  // The effective values, this group's and its ancestors' together.
  float effectiveGain() const;
  float effectivePitch() const;

  explicit AudioMixerGroup(std::string name) : Object(std::move(name)) {}

 private:
  friend class AudioMixer;
  AudioMixer* mixer_ = nullptr;
  AudioMixerGroup* parent_ = nullptr;
  std::vector<AudioMixerGroup*> children_;
  float volumeDb_ = 0;
  float pitch_ = 1;
};

// What the asset file says, parsed once.
struct AudioMixerData {
  struct Group {
    std::string name;
    int parent = -1;  // index into groups; -1 for the master group (always index 0)
    float volumeDb = 0;
    float pitch = 1;
  };
  enum class Target { Volume, Pitch };
  struct Parameter {
    std::string name;
    int group = 0;
    Target target = Target::Volume;
    float value = 0;  // the authored value, which ClearFloat returns to
  };
  std::vector<Group> groups;
  std::vector<Parameter> parameters;

  static constexpr int kMaxDepth = 32;
  static constexpr float kMinVolumeDb = -80;  // at or below: silent
  static constexpr float kMaxVolumeDb = 20;
};

std::shared_ptr<const AudioMixerData> ParseAudioMixer(std::string_view text, std::string& error);

class AudioMixer : public Asset {
 public:
  AudioMixer(std::string name, std::shared_ptr<const AudioMixerData> data);
  ~AudioMixer() override;
  AssetType type() const override { return AssetType::AudioMixer; }

  AudioMixerGroup* master() const { return groups_.front().get(); }
  const std::vector<std::unique_ptr<AudioMixerGroup>>& groups() const { return groups_; }

  // The groups whose path starts with `path` ("Master" gives them all), master first, parents
  // before children. Empty when no group matches.
  std::vector<AudioMixerGroup*> FindMatchingGroups(std::string_view path) const;

  // Exposed parameters. SetFloat / GetFloat / ClearFloat return false for a name the mixer does
  // not expose and change nothing. Volumes are clamped to [kMinVolumeDb, kMaxVolumeDb], pitches
  // to [0.01, 10].
  bool SetFloat(std::string_view name, float value);
  bool GetFloat(std::string_view name, float& value) const;
  bool ClearFloat(std::string_view name);
  std::vector<std::string> exposedParameterNames() const;

 private:
  const AudioMixerData::Parameter* FindParameter(std::string_view name) const;
  std::shared_ptr<const AudioMixerData> data_;
  std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
};

// The dB to linear gain rule of every volume here: kMinVolumeDb and below are silence.
float DbToGain(float db);

}  // namespace engine
