#pragma once
// DevMode: the runner's --dev mode after the boot: it watches the content source folder and puts
// each change into the running game (docs/hot-reload.md has the rule scripts can count on).
//
// A batch of changes (the files written within kSettle of each other) is applied on the main
// thread, at the start of a frame:
// 1. the content is rebuilt into the folder the game reads (the runner's builder: an incremental
//    qzpack build); a failed build logs its errors and changes nothing of the containers (its
//    changed templates and assets are applied with the next build that succeeds);
// 2. each changed script of the scripts folder is reloaded in the game's Lua state (LuaReload.h);
//    an error is logged and the old code keeps running;
// 3. each rebuilt container that the resource manager has open is opened afresh, and each changed
//    file of a bundle folder leaves the resource cache (ResourceManager::EvictResource): it takes
//    effect at its next load;
// 4. each loaded window whose template changed is reopened (WndBase::Reopen: onDestroy, then
//    onInit and onShow with a new tree).
// Changes to other files (the rules, the first scene, the protocol schema) are rebuilt and take
// effect at the next start; the log says so.
//
// Main thread only. One dev mode per engine (engine-owned state; Stop, or the engine going, ends
// it).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QZ::Shell::Dev {

struct Rebuild {
  bool ok = false;
  std::vector<std::string> rebuilt;  // container files written anew, "AssetBundle/ui.common.ab"
  std::vector<std::string> errors;
};
using Builder = std::function<Rebuild()>;

struct Stats {
  int64_t batches = 0;           // batches applied
  int64_t reloadedModules = 0;   // scripts reloaded
  int64_t failedReloads = 0;     // scripts that kept their old code
  int64_t evictedResources = 0;  // resources that left the cache
  int64_t reopenedWindows = 0;
  double lastApplySeconds = 0;  // real time the last batch took (rebuild included)
};

class DevMode {
 public:
  // Files written within this many seconds of real time of each other make one batch.
  static constexpr double kSettle = 0.02;

  // Watches `source` (the folder the builder packs); false, with `error`, when it cannot.
  static bool Start(const std::string& source, Builder builder, std::string& error);
  static void Stop();
  static bool running();

  // The frame hook's work, public for tests: reads the watcher, applies a batch once settled.
  static void Poll();
  // Applies one batch of changed files (paths relative to the source folder).
  static void Apply(const std::vector<std::string>& changed);

  static const Stats& stats();
};

}  // namespace QZ::Shell::Dev
