#pragma once
// Preloader: loads a set of resources ahead of use, keeps them referenced until told to let them
// go, and reports progress while it works.
//
// Groups (static, for the whole process)
// - AddGroup registers a named list of entries; a name is registered once: a second AddGroup of it
//   logs an error and keeps the first list.
// - LoadGroup loads each entry by its extension (below), in order; entries with another extension
//   are skipped silently. An unknown group logs "找不到资源组(<name>)".
//
// Holding (the extension of the path, if any, is dropped first)
// - LoadText / LoadImage / LoadAudio / LoadPrefab: hold the text, texture, audio clip or template
//   resource of the path: this preloader becomes a referencer and the load starts (High) unless the
//   resource is finished already. A resource already held is held once and counted once.
//   Extensions: ".txt" ".json" text; ".png" ".jpg" texture; ".mp3" ".wav" audio; ".prefab" ".fbx"
//   ".tmx" template (compared in lower case).
// - Discard*: let go of one; a resource not held logs "丢弃资源失败，不包含资源：<path>".
// - Destroy: lets go of everything and stops, without calling back. The destructor destroys.
//   Held resources stay referenced, and so loaded, until discarded or destroyed.
//
// Runs and callbacks
// - Idle (finished, the state after construction) or loading. The first resource held while idle
//   starts a run: progress 0, and a per-frame check on the timer service. More resources held
//   during a run join it.
// - Each frame the resources that became Complete or Error (a failure counts as finished) are
//   logged ("已完成预加载文件：<path>") and reported through progressProcess(progress,
//   finishedCount, totalCount, newly finished paths). progress = finishedCount / totalCount, and 1
//   while nothing is held.
// - When everything held has finished (also when everything was discarded), finishedProcess is
//   called once and the run ends.
// - A callback may hold more, discard, Destroy or delete the preloader: afterwards the preloader
//   goes on only if it is still alive, in the same run, and its counts still say finished; a
//   callback that held more keeps the run going. A destroyed preloader is never called again by
//   the timer, not even later in the walk that destroyed it.
//
// Main thread only. Not copyable or movable (the timer entry points back at it).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QZFramework/resources/IResource.h"
#include "QZFramework/resources/PreloaderData.h"
#include "QZFramework/update/VersionConfigData.h"
#include "QZUtility/timer/Timer.h"
#include "engine/assets/Asset.h"
#include "engine/core/Delegate.h"
#include "engine/core/Engine.h"

namespace QZ::Framework {

class Preloader {
 public:
  using FinishedProcess = engine::Delegate<void()>;
  // (progress, finishedCount, totalCount, finishedPaths)
  using ProgressProcess = engine::Delegate<void(float, int, int, std::vector<std::string>)>;
  // The preload group file's shape.
  using GroupDictionary = std::map<std::string, std::vector<PreloaderData>>;

  static void AddGroup(std::string groupName, std::vector<PreloaderData> group);

  explicit Preloader(FinishedProcess finishedProcess = {}, ProgressProcess progressProcess = {});
  ~Preloader();
  Preloader(const Preloader&) = delete;
  Preloader& operator=(const Preloader&) = delete;

  void LoadGroup(std::string_view groupName);
  void LoadText(std::string_view path) { _LoadResource(path, engine::AssetType::Text); }
  void LoadImage(std::string_view path) { _LoadResource(path, engine::AssetType::Texture); }
  void LoadAudio(std::string_view path) { _LoadResource(path, engine::AssetType::AudioClip); }
  void LoadPrefab(std::string_view path) { _LoadResource(path, engine::AssetType::Template); }
  void DiscardText(std::string_view path) { _DiscardResource(path, engine::AssetType::Text); }
  void DiscardImage(std::string_view path) { _DiscardResource(path, engine::AssetType::Texture); }
  void DiscardAudio(std::string_view path) { _DiscardResource(path, engine::AssetType::AudioClip); }
  void DiscardPrefab(std::string_view path) { _DiscardResource(path, engine::AssetType::Template); }
  void Destroy();

  float progress() const { return _progress; }
  bool finished() const { return _finished; }
  int32_t finishedCount() const { return static_cast<int32_t>(_finishedList.size()); }
  int32_t totalCount() const { return static_cast<int32_t>(_resourceList.size()); }
  // This preloader as referencer of what it holds.
  const ResourceReferencer& referencer() const { return _referencer; }

 private:
  // The timer entry's target: it lives only while a run does, so the entry reads dead the moment
  // the run ends, even inside the walk that ends it.
  struct TimerTarget {
    Preloader* owner;
    void OnTimer(float passedTime) { owner->_OnTimer(passedTime); }
  };

  void _LoadResource(std::string_view path, engine::AssetType type);
  void _DiscardResource(std::string_view path, engine::AssetType type);
  bool _Holds(const std::shared_ptr<IResource>& resource) const;
  void _OnTimer(float passedTime);
  void _StartRun();
  void _FinishRun();
  // Calls a callback; true when this preloader is still alive, in the same run, and loading.
  template <class F>
  bool _CallBack(const F& call);

  static std::unordered_map<std::string, std::vector<PreloaderData>, StringKeyHash,
                            std::equal_to<>>& _preloadDictionary;

  float _progress = 1;
  bool _finished = true;
  std::vector<std::shared_ptr<IResource>> _resourceList;
  std::vector<std::shared_ptr<IResource>> _loadingList;
  std::vector<std::shared_ptr<IResource>> _finishedList;
  FinishedProcess _finishedProcess;
  ProgressProcess _progressProcess;
  ResourceReferencer _referencer;
  uint64_t _runId = 0;
  std::shared_ptr<TimerTarget> _timerTarget;
  TimerProcess _timerProcess;
  // Expires with the object: how a callback's caller learns that the callback deleted it.
  std::shared_ptr<const char> _alive = std::make_shared<const char>();

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    std::unordered_map<std::string, std::vector<PreloaderData>, StringKeyHash, std::equal_to<>>
        _preloadDictionary;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
