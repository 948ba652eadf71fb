/*
 * Carries a resource from announcement through loading to release, with _loadStatus as the state
 * the steps share. _Initialize must run first, because outside editor mode it finds the package
 * and dependencies the rest relies on. PreLoadAsync then references the dependencies, starts a
 * load and waits on the status; the load itself runs unawaited, takes a slot from the shared
 * budget and reports through _OnLoadFinished. Release is the reverse: with the referencer set
 * empty and the time out, TryUnload drops the asset and lets go of the dependencies.
 */
#include "QZFramework/resources/AResourceBase.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "QZFramework/resources/ResourceManager.h"
#include "QZUtility/awaiter/Awaiters.h"
#include "QZUtility/file/PathExtend.h"
#include "QZUtility/log/Common.h"

namespace QZ::Framework {

int32_t& AResourceBase<void, void>::_validLoaderCount = budget()._validLoaderCount;
int32_t& AResourceBase<void, void>::_lowPriorityValidLoaderCount =
    budget()._lowPriorityValidLoaderCount;
int32_t& AResourceBase<void, void>::_waitingHighPriorityCount = budget()._waitingHighPriorityCount;

// Pre-increment makes the first epoch 1, so two budgets do not share a number and a load slot can
// tell whose budget it came from.
uint64_t AResourceBase<void, void>::Budget::NextEpoch() {
  static std::atomic<uint64_t> epochs{0};
  return ++epochs;
}

namespace {
// Engine objects' instance ids are positive 32-bit numbers: framework referencers count above them.
constexpr uint64_t kFirstFrameworkReferencerId = uint64_t{1} << 32;
// The first id handed out is 4294967296, one above the largest value Of can produce, so the two
// kinds cannot collide in a referencer set.
std::atomic<uint64_t> g_nextReferencerId{kFirstFrameworkReferencerId};

// The dot must come after the last slash, so a dotted folder does not count: "UI.Common/Panel" has
// its dot at 2 and slash at 9 and gives false, while "UI/Panel.x" gives true.
bool HasExtension(std::string_view path) {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos) return false;
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos || dot > slash;
}

// A wait object the routine agent does not know: the await ends after one agent pass.
class NextPass final : public engine::YieldInstruction {
 public:
  bool keepWaiting() const override { return false; }
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Referencers
// ---------------------------------------------------------------------------------------------
ResourceReferencer ResourceReferencer::Of(const engine::Object* object) {
  if (!object) return {};
  // The cast through uint32_t keeps a negative id below 2^32: -1 becomes 4294967295. Widened
  // directly it would sign-extend into the range New counts in.
  return {static_cast<uint64_t>(static_cast<uint32_t>(object->GetInstanceID())),
          engine::DemangledTypeName(typeid(*object))};
}

ResourceReferencer ResourceReferencer::New(std::string name) {
  // Relaxed order is enough: the ids must be unique, but they order no other memory.
  return {g_nextReferencerId.fetch_add(1, std::memory_order_relaxed), std::move(name)};
}

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------
AResourceBase<void, void>::AResourceBase(std::string path, bool needGetDependence)
    : _path(std::move(path)),
      _needGetDependence(needGetDependence),
      _referencer(ResourceReferencer::New({})) {}

void AResourceBase<void, void>::_Initialize() {
  // The flag is set before the work, so a dependency lookup that leads back here returns at once.
  if (std::exchange(_initialized, true)) return;
  // The name waits until now because fullName is pure virtual and cannot be called from the
  // constructor.
  _referencer.name = std::string(fullName());
  _lastUseTime = Common::time();
  if (ResourceManager::isEditor) return;
  if (_needGetDependence) {
    if (HasExtension(_path)) {
      _dependenceList = ResourceManager::_GetDependenceList(_path);
    } else {
      // The order of the extensions decides which entry wins. If none has an entry, _path stays as
      // given and the dependency list stays empty.
      for (std::string_view extension : _extensionArray()) {
        std::string candidate = _path + std::string(extension);
        if (!ResourceManager::_HasDependenceEntry(candidate)) continue;
        _path = std::move(candidate);
        // Looks up by _path because candidate has just been moved from.
        _dependenceList = ResourceManager::_GetDependenceList(_path);
        break;
      }
    }
    // Holding itself, it could never be released.
    std::erase_if(_dependenceList, [this](const std::shared_ptr<IResource>& dependence) {
      // Nulls go too, which lets the loops over _dependenceList dereference without a check.
      return !dependence || dependence.get() == static_cast<IResource*>(this);
    });
  }
  // Split after the extension search, since that may have replaced _path and the asset path must
  // match the final one.
  const auto [key, asset] = ResourceManager::SplitAssetPath(_path, _isPrefab());
  if (!key.empty()) {
    _assetPath = std::string(asset);
    _package = ResourceManager::GetPackage(key);
    if (_package) {
      _package->AddResource(shared_from_this());
      return;
    }
    Common::LogError("找不到资源包({0})", key);
  }
  // Reached for an empty key as well as for a package that was not found. SetPreloadStatus ignores
  // Error, so the dependencies are not referenced from here.
  _loadStatus = LoadStatus::Error;
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------
void AResourceBase<void, void>::SetPreloadStatus() {
  // Only an unloaded resource is announced; anything further along already holds its dependencies.
  if (_loadStatus != LoadStatus::None) return;
  // Set before the dependencies are visited: with A and B depending on each other, B finds A
  // already in Preload and the recursion stops.
  _loadStatus = LoadStatus::Preload;
  _ReferenceDependences();
}

void AResourceBase<void, void>::_ReferenceDependences() {
  if (_holdsDependences) return;
  _holdsDependences = true;  // first: a dependency circle leads back here
  for (const auto& dependence : _dependenceList) {
    dependence->AddReference(_referencer, _assetPath);
    if (dependence->loadStatus() == LoadStatus::None) dependence->SetPreloadStatus();
  }
}

void AResourceBase<void, void>::_ReleaseDependences(std::string_view description,
                                                    bool tryUnloadImmediately) {
  if (!_holdsDependences) return;
  // Cleared before the loop, because removing a reference can reset a dependency whose own release
  // leads back here; that second visit must find nothing to do.
  _holdsDependences = false;
  for (const auto& dependence : _dependenceList) {
    dependence->RemoveReference(_referencer, description);
    if (tryUnloadImmediately) dependence->TryUnloadImmediately();
  }
}

engine::Task<> AResourceBase<void, void>::PreLoadAsync(LoadPriority thePriority) {
  auto self = shared_from_this();
  if (_loadStatus == LoadStatus::None) SetPreloadStatus();
  if (_loadStatus == LoadStatus::Preload) {
    _StartLoad(thePriority);
  } else if (_isWaiting && thePriority != _priority) {
    // A waiting load takes over the new priority, and the High count moves with it: Low to High
    // adds one, which then holds back the other waiting loads. Once a slot is taken, the priority
    // no longer changes here.
    if (_priority == LoadPriority::High) --_waitingHighPriorityCount;
    if (thePriority == LoadPriority::High) ++_waitingHighPriorityCount;
    _priority = thePriority;
  }
  while (!LoadStatusExtend::IsFinished(_loadStatus)) {
    // Back to None or Preload while waited for: the package closed under it. Whoever waits wants it.
    if (_loadStatus == LoadStatus::None) SetPreloadStatus();
    if (_loadStatus == LoadStatus::Preload) {
      _StartLoad(thePriority);
      continue;
    }
    // Waits for any state but Loading, so a fall back to None also wakes the waiter and the loop
    // can start again.
    WaitCondition settled = [self] { return self->_loadStatus != LoadStatus::Loading; };
    co_await settled;
  }
}

void AResourceBase<void, void>::_StartLoad(LoadPriority thePriority) {
  // Set before the load starts, so that a second PreLoadAsync waits instead of starting another
  // one. The task is not awaited; callers learn the outcome from the status.
  _loadStatus = LoadStatus::Loading;
  if (ResourceManager::isEditor) {
    static_cast<void>(_EditorLoadAsync());
    return;
  }
  _priority = thePriority;
  static_cast<void>(_LoadAsync());
}

// First try of a new load. With 30 slots and 5 for Low, five Low loads leave 25 and 0: a sixth Low
// load is refused while High loads still get in. A refusal changes no counter.
bool AResourceBase<void, void>::_TryTakeSlot(LoadPriority priority) {
  if (_validLoaderCount <= 0) return false;
  if (priority != LoadPriority::High && _lowPriorityValidLoaderCount <= 0) return false;
  --_validLoaderCount;
  if (priority == LoadPriority::Low) --_lowPriorityValidLoaderCount;
  return true;
}

// A wait test with a side effect: a yes takes the slot, leaves the High queue and clears
// _isWaiting together. It must not be called just to look, and a no leaves every counter as it
// was.
bool AResourceBase<void, void>::_TakeSlotFromWait() {
  if (_validLoaderCount <= 0) return false;
  // Unlike the first try, this also gives way while any High load is waiting.
  if (_priority != LoadPriority::High &&
      (_waitingHighPriorityCount != 0 || _lowPriorityValidLoaderCount <= 0)) {
    return false;
  }
  --_validLoaderCount;
  if (_priority == LoadPriority::High) --_waitingHighPriorityCount;
  if (_priority == LoadPriority::Low) --_lowPriorityValidLoaderCount;
  _isWaiting = false;
  return true;
}

engine::Task<> AResourceBase<void, void>::_LoadAsync() {
  auto self = shared_from_this();
  if (!_TryTakeSlot(_priority)) {
    // Paired with the decrement in _TakeSlotFromWait. Count and _isWaiting must change together,
    // or the count would keep lower loads out for good.
    if (_priority == LoadPriority::High) ++_waitingHighPriorityCount;
    _isWaiting = true;
    // The test takes the slot when it says yes.
    WaitCondition admitted = [self] { return self->_TakeSlotFromWait(); };
    while (_isWaiting) co_await admitted;
  }
  // The slot goes back however the load ends.
  struct LoadSlot {
    // A copy, so that the destructor gives back to the same counters the slot was taken from.
    LoadPriority priority;
    uint64_t epoch = budget().epoch;
    ~LoadSlot() {
      if (epoch != budget().epoch) return;  // taken from an engine that has gone
      ++_validLoaderCount;
      if (priority == LoadPriority::Low) ++_lowPriorityValidLoaderCount;
    }
  };
  engine::Object* asset = nullptr;
  {
    // The inner scope ends before _OnLoadFinished, so the slot is free again by the time the
    // status changes.
    const LoadSlot slot{_priority};
    try {
      const engine::Task<engine::Object*> load = _DoLoadAsync();
      asset = co_await load;
    } catch (...) {
      // An exception becomes a null asset and so ends in Error. If it escaped, the status would
      // stay Loading and those waiting would not wake.
      Common::LogException(std::current_exception());
      asset = nullptr;
    }
  }
  _OnLoadFinished(asset);
}

engine::Task<engine::Object*> AResourceBase<void, void>::_DoLoadAsync() {
  auto self = shared_from_this();
  _LogEffect("加载");
  // A null result is the failure signal; _OnLoadFinished turns it into Error.
  if (!_package) co_return nullptr;
  const engine::Task<engine::Asset*> load = _package->LoadAssetAsync(_assetPath, _assetType());
  engine::Object* asset = co_await load;
  co_return asset;
}

void AResourceBase<void, void>::_OnLoadFinished(engine::Object* loadedAsset) {
  // An asset of the wrong type is refused by _SetAsset and ends in Error just like a null one.
  if (loadedAsset && _SetAsset(loadedAsset)) {
    _loadStatus = LoadStatus::Complete;
    return;
  }
  Common::LogError("载入资源({0})失败", _path);
  _loadStatus = LoadStatus::Error;
  // Error is final: nothing will load this asset, so nothing needs its dependencies through it.
  _ReleaseDependences(_assetPath, false);
}

// ---------------------------------------------------------------------------------------------
// Editor mode
// ---------------------------------------------------------------------------------------------
engine::Task<> AResourceBase<void, void>::_EditorLoadAsync() {
  auto self = shared_from_this();
  const auto nextPass = std::make_shared<NextPass>();
  // The pass in between keeps an editor load from finishing inside the call that started it.
  co_await nextPass;
  engine::Object* asset = nullptr;
  if (!ResourceManager::editorLoadAssetFunction) {
    Common::LogError("编辑器模式下未设置editorLoadAssetFunction，无法载入资源：" + _path);
  } else {
    try {
      asset = _EditorLoadAsset();
    } catch (...) {
      Common::LogException(std::current_exception());
      asset = nullptr;
    }
  }
  _OnLoadFinished(asset);
}

engine::Object* AResourceBase<void, void>::_EditorLoadAsset() {
  if (HasExtension(_path)) return _EditorDoLoadAsset(_path);
  // The first extension that yields an asset of the right type becomes part of _path, so later
  // loads go straight to that file.
  for (std::string_view extension : _extensionArray()) {
    std::string candidate = _path + std::string(extension);
    if (engine::Object* asset = _EditorDoLoadAsset(candidate)) {
      _path = std::move(candidate);
      return asset;
    }
  }
  return nullptr;
}

engine::Object* AResourceBase<void, void>::_EditorDoLoadAsset(const std::string& assetPath) {
  const auto& load = ResourceManager::editorLoadAssetFunction;
  if (!load) return nullptr;
  engine::Object* loaded =
      load(PathExtend::Combine(ResourceManager::assetRoot, assetPath), _assetType());
  if (!_isSprite()) Common::Log("载入：" + assetPath);
  // A wrong type counts as not found, which lets the caller try the next extension.
  return _IsAsset(loaded) ? loaded : nullptr;
}

// ---------------------------------------------------------------------------------------------
// References
// ---------------------------------------------------------------------------------------------
void AResourceBase<void, void>::AddReference(const ResourceReferencer& referencer,
                                             std::string_view description) {
  if (!Common::inSafeThread()) {
    Common::LogError("在错误线程调用 AddReference {0} {1}", referencer.name, description);
    return;
  }
  if (!referencer) {
    Common::LogError("参数错误");
    return;
  }
  // A duplicate leaves the set unchanged, so one RemoveReference is enough to let that referencer
  // go.
  if (!_referencerSet.insert(referencer.id).second) {
    Common::LogError("({0})添加引用时，引用者({1})已存在，描述：{2}", _path, referencer.name,
                     description);
  }
}

void AResourceBase<void, void>::RemoveReference(const ResourceReferencer& referencer,
                                                std::string_view description) {
  if (!Common::inSafeThread()) {
    Common::LogError("在错误线程调用 RemoveReference {0} {1}", referencer.name, description);
    return;
  }
  if (!referencer) {
    Common::LogError("参数错误");
    return;
  }
  if (_referencerSet.erase(referencer.id) == 0) {
    Common::LogError("({0})移除引用时，引用者不存在：{1} 描述：{2}", _path, referencer.name,
                     description);
    return;
  }
  // Announced for someone who no longer needs it: nothing else would ever let go of its
  // dependencies (and their packages).
  if (_loadStatus == LoadStatus::Preload && _referencerSet.empty()) {
    // None comes before the release, so a circle that leads back here no longer sees Preload and
    // stops.
    _loadStatus = LoadStatus::None;
    _ReleaseDependences(_assetPath, false);
  }
}

// With referencers 7 and 9, ignoring 7 gives true because of 9; ignoring both gives false, as does
// an empty set.
bool AResourceBase<void, void>::_HasReferencerOutside(std::span<const uint64_t> ignored) const {
  return std::any_of(_referencerSet.begin(), _referencerSet.end(), [ignored](uint64_t id) {
    return std::find(ignored.begin(), ignored.end(), id) == ignored.end();
  });
}

// ---------------------------------------------------------------------------------------------
// Release
// ---------------------------------------------------------------------------------------------
bool AResourceBase<void, void>::_isTimeOut() const {
  return _skipTimeOut || _isOverTime ||
         Common::time() - _lastUseTime >= ResourceManager::cacheResourceTime;
}

bool AResourceBase<void, void>::_canUnload() const {
  if (ResourceManager::isEditor) return false;
  return _loadStatus == LoadStatus::Complete && _referencerSet.empty() && _isTimeOut();
}

// The flag does not skip the time-out; it is passed on so that the dependencies are tried at once
// too. Skipping is done by TryUnloadImmediately.
bool AResourceBase<void, void>::TryUnload(bool immediately) {
  if (!Common::inSafeThread()) {
    Common::LogError("在非主线程卸载资源：" + _assetPath);
    return false;
  }
  if (!_canUnload()) return false;
  _DoUnload(immediately);
  return true;
}

void AResourceBase<void, void>::TryUnloadImmediately() {
  // Holds for this one attempt; left set, it would make later ordinary checks pass without
  // waiting.
  _skipTimeOut = true;
  const bool unloaded = TryUnload(true);
  _skipTimeOut = false;
  // Nothing loaded is nothing refused.
  if (!unloaded && _loadStatus != LoadStatus::None) {
    Common::Log("尝试立刻卸载({0})失败，引用数：{1}", _path, referencerCount());
  }
}

void AResourceBase<void, void>::_DoUnload(bool immediately) {
  // Asset release and the counts are main-thread state: a worker would race the frame.
  if (!Common::inSafeThread()) {
    Common::LogError("在非主线程卸载资源：" + _assetPath);
    return;
  }
  // _Unload needs the asset pointer that _ForgetAsset clears, so it goes first. The status is None
  // before the dependencies are released, so a circle coming back finds nothing left to unload.
  _Unload();
  _isOverTime = false;
  _ForgetAsset();
  _loadStatus = LoadStatus::None;
  _ReleaseDependences(_assetPath, immediately);
  if (!_isSprite()) Common::Log("卸载(" + std::string(fullName()) + ")资源(" + _path + ")");
}

void AResourceBase<void, void>::_ResetForPackageClose() {
  if (_loadStatus == LoadStatus::Complete) {
    // Goes past _canUnload on purpose of the close: referencers and time-out do not hold the asset
    // back, and the referencers stay in the set.
    _DoUnload(false);
  } else if (_loadStatus == LoadStatus::Preload) {
    _loadStatus = LoadStatus::None;
    _ReleaseDependences(_assetPath, false);
  }
}

void AResourceBase<void, void>::_LogEffect(std::string_view action) const {
  // The match is case-sensitive and covers the whole path, folders included.
  if (_path.find("Effect") == std::string::npos) return;
  Common::DebugLog("黑块相关",
                   std::string(action) + "(" + std::string(fullName()) + ")资源(" + _path + ")",
                   ELogType::Error);
}

}  // namespace QZ::Framework
