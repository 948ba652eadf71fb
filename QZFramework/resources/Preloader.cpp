/*
 * Holds resources through one referencer per preloader and learns that they have loaded by polling
 * their status from a timer. Three lists carry the state: what is held, what of it is still
 * loading, and what has finished. Loading and discarding edit the lists at once, while the timer
 * check moves entries from the second to the third. A run spans _StartRun to _FinishRun, and its
 * number tells code that has just made a callback whether it is still in the same run. Registered
 * groups sit in one table shared between preloaders.
 */
#include "QZFramework/resources/Preloader.h"

#include <algorithm>
#include <array>

#include "QZFramework/resources/ResourceManager.h"
#include "QZUtility/log/Common.h"
#include "engine/core/Engine.h"

namespace QZ::Framework {

std::unordered_map<std::string, std::vector<PreloaderData>, StringKeyHash, std::equal_to<>>&
    Preloader::_preloadDictionary = s()._preloadDictionary;

namespace {
using LoadMethod = void (Preloader::*)(std::string_view);
struct ExtensionLoader {
  std::string_view extension;
  LoadMethod load;
};
constexpr std::array<ExtensionLoader, 9> kLoadMethodDictionary{{
    {".txt", &Preloader::LoadText},
    {".json", &Preloader::LoadText},
    {".prefab", &Preloader::LoadPrefab},
    {".fbx", &Preloader::LoadPrefab},
    {".tmx", &Preloader::LoadPrefab},
    {".png", &Preloader::LoadImage},
    {".jpg", &Preloader::LoadImage},
    {".mp3", &Preloader::LoadAudio},
    {".wav", &Preloader::LoadAudio},
}};

// Lowers ASCII letters only: ".PNG" finds LoadImage, while "png" without its dot gives null, which
// LoadGroup takes as "skip".
LoadMethod LoaderOf(std::string_view extension) {
  std::string lower(extension);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const ExtensionLoader& entry : kLoadMethodDictionary) {
    if (entry.extension == lower) return entry.load;
  }
  return nullptr;
}

// Only a dot in the last path component counts: "ui/icon.png" gives "ui/icon", but "a.b/icon"
// stays whole because its dot lies before the slash. The result views the argument's text.
std::string_view WithoutExtension(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos) return path;
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos && dot < slash) return path;
  return path.substr(0, dot);
}

void Erase(std::vector<std::shared_ptr<IResource>>& list,
           const std::shared_ptr<IResource>& resource) {
  const auto found = std::find(list.begin(), list.end(), resource);
  if (found != list.end()) list.erase(found);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Groups
// ---------------------------------------------------------------------------------------------
void Preloader::AddGroup(std::string groupName, std::vector<PreloaderData> group) {
  // The name may have been moved from by now, so the log below reads it from the map entry.
  const auto [entry, added] =
      _preloadDictionary.try_emplace(std::move(groupName), std::move(group));
  if (!added) Common::LogError("资源组({0})已存在，保留先注册的资源组", entry->first);
}

void Preloader::LoadGroup(std::string_view groupName) {
  const auto found = _preloadDictionary.find(groupName);
  if (found == _preloadDictionary.end()) {
    Common::LogError("找不到资源组({0})", groupName);
    return;
  }
  // Registered lists never change, and the map's nodes do not move: the reference stays valid.
  const std::vector<PreloaderData>& group = found->second;
  // The entry's extension only picks the loader. If every entry is skipped or already held, no run
  // starts and no finishedProcess follows from this call.
  for (const PreloaderData& entry : group) {
    if (const LoadMethod load = LoaderOf(entry.extension)) (this->*load)(entry.name);
  }
}

// ---------------------------------------------------------------------------------------------
// Holding
// ---------------------------------------------------------------------------------------------
Preloader::Preloader(FinishedProcess finishedProcess, ProgressProcess progressProcess)
    : _finishedProcess(std::move(finishedProcess)),
      _progressProcess(std::move(progressProcess)),
      _referencer(ResourceReferencer::New("QZ.Framework.Preloader")) {}

Preloader::~Preloader() { Destroy(); }

// Compares identity, not path: "ui/a.png" and "ui/a.jpg" both loaded as textures reach one
// resource and count once.
bool Preloader::_Holds(const std::shared_ptr<IResource>& resource) const {
  return std::find(_resourceList.begin(), _resourceList.end(), resource) != _resourceList.end();
}

void Preloader::_LoadResource(std::string_view path, engine::AssetType type) {
  const auto resource = ResourceManager::_DoGetResource(WithoutExtension(path), type);
  if (!resource || _Holds(resource)) return;
  // Referenced before the load starts, so the sweep cannot find it Complete without a referencer.
  resource->AddReference(_referencer, "");
  _resourceList.push_back(resource);
  _loadingList.push_back(resource);
  // A resource that is finished already still went into the loading list, so the next check counts
  // and reports it like the others.
  if (!LoadStatusExtend::IsFinished(resource->loadStatus()))
    static_cast<void>(resource->PreLoadAsync(LoadPriority::High));
  if (_finished) _StartRun();
}

void Preloader::_DiscardResource(std::string_view path, engine::AssetType type) {
  const std::string_view stripped = WithoutExtension(path);
  // The type is part of the lookup: what LoadImage held must be let go with DiscardImage, since a
  // text of the same path is another resource.
  const auto resource = ResourceManager::_DoGetResource(stripped, type);
  if (!resource || !_Holds(resource)) {
    Common::LogError("丢弃资源失败，不包含资源：" + std::string(stripped));
    return;
  }
  resource->RemoveReference(_referencer, "");
  Erase(_resourceList, resource);
  Erase(_loadingList, resource);
  Erase(_finishedList, resource);
}

void Preloader::Destroy() {
  // Ending the run first makes a callback that called Destroy come back to a _CallBack that
  // answers false. A second Destroy finds empty lists and changes nothing.
  if (!_finished) _FinishRun();
  for (const auto& resource : _resourceList) resource->RemoveReference(_referencer, "");
  _resourceList.clear();
  _loadingList.clear();
  _finishedList.clear();
  _progress = 1;
}

// ---------------------------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------------------------
void Preloader::_StartRun() {
  _progress = 0;
  _finished = false;
  // A callback may Destroy and then load again, which leaves _finished false as before; only the
  // changed number shows that this is another run.
  ++_runId;
  _timerTarget = std::make_shared<TimerTarget>(TimerTarget{this});
  _timerProcess = TimerProcess::Bind<&TimerTarget::OnTimer>(_timerTarget);
  Util::AddTimer(_timerProcess, 0);
}

void Preloader::_FinishRun() {
  _finished = true;
  // The entry is dead once its target goes; removing it is tidiness, and impossible without an
  // engine (a preloader outliving it).
  if (engine::Engine::exists()) Util::RemoveTimer(_timerProcess);
  _timerProcess = {};
  _timerTarget.reset();
}

template <class F>
bool Preloader::_CallBack(const F& call) {
  // Both values live on the stack because the call may delete this object; the expiry test must
  // come before any member is read.
  const std::weak_ptr<const char> alive = _alive;
  const uint64_t run = _runId;
  call();
  if (alive.expired()) return false;
  return !_finished && _runId == run;
}

void Preloader::_OnTimer(float) {
  if (_finished) return;
  std::vector<std::string> newlyFinished;
  // Walking backwards keeps erase from shifting entries not yet visited. Newly finished paths are
  // therefore reported in reverse order of loading.
  for (std::size_t i = _loadingList.size(); i-- > 0;) {
    if (!LoadStatusExtend::IsFinished(_loadingList[i]->loadStatus())) continue;
    newlyFinished.push_back(_loadingList[i]->path());
    _finishedList.push_back(std::move(_loadingList[i]));
    _loadingList.erase(_loadingList.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // One of four finished gives 0.25. Discarding everything mid-run gives 1 instead of a division
  // by zero, and so lets the run finish.
  _progress = _resourceList.empty()
                  ? 1.0f
                  : static_cast<float>(finishedCount()) / static_cast<float>(totalCount());
  if (!newlyFinished.empty()) {
    for (const std::string& path : newlyFinished) Common::Log("已完成预加载文件：" + path);
    if (_progressProcess) {
      // A copy: the callback may replace or destroy the one it runs from.
      const ProgressProcess process = _progressProcess;
      const float progress = _progress;
      const int32_t finished = finishedCount();
      const int32_t total = totalCount();
      if (!_CallBack([&] { process(progress, finished, total, newlyFinished); })) return;
    }
  } else if (_progress < 1) {
    // Nothing new and not full: wait. With two of three finished, discarding the third gives 2/2,
    // so the check falls through and finishes without a new path.
    return;
  }
  if (finishedCount() != totalCount()) return;
  if (_finishedProcess) {
    const FinishedProcess process = _finishedProcess;
    if (!_CallBack(process)) return;
    // It held more: the run goes on until those finish too.
    if (finishedCount() != totalCount()) return;
  }
  // Ends only after the callback, so resources held inside it join this run instead of starting
  // another; finishedProcess is then called again once they finish.
  _FinishRun();
}

}  // namespace QZ::Framework
