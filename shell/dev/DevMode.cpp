/*
 * Applies changes in a source folder to the running game. Start opens a watcher and hooks Poll
 * into the early update of the frame; Poll collects changed paths until they have been quiet for a
 * while and hands them to Apply as one batch. Apply runs the builder, reloads changed Lua modules
 * from source, evicts changed resources, then reopens rebuilt containers and the windows that used
 * them. The session lives in engine-owned State, while the frame hook is registered once per
 * process.
 */
#include "shell/dev/DevMode.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "QZFramework/resources/PathManager.h"
#include "QZFramework/resources/ResourceManager.h"
#include "QZUIFramework/windows/WndBase.h"
#include "QZUIFramework/windows/WndPool.h"
#include "QZUtility/log/Common.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Engine.h"
#include "shell/dev/LuaReload.h"
#include "shell/dev/Watcher.h"
#include "shell/lua/LuaHost.h"

namespace QZ::Shell::Dev {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using QZ::Framework::Common;

namespace {

struct State {
  bool running = false;
  std::string source;
  Builder builder;
  std::unique_ptr<Watcher> watcher;
  // Changed paths without duplicates, held until kSettle seconds pass without a new event.
  std::vector<std::string> pending;
  // Files of bundle folders changed while the content did not build: applied with the next build
  // that succeeds.
  std::vector<std::string> deferred;
  Clock::time_point lastEvent;
  // Only compared with the host's current state, to tell whether that one already has the loader.
  lua_State* loaderInstalledIn = nullptr;
  Stats stats;
};
State& s() { return engine::EngineOwned<State>(); }

// What the rules (qzpack.json) say about where a source file goes.
struct Rules {
  struct Bundle {
    std::string folder, name, key;
  };
  std::vector<Bundle> bundles;
  std::string scripts = "Lua";
};

Rules ReadRules(const fs::path& source) {
  Rules rules;
  std::ifstream in(source / "qzpack.json", std::ios::binary);
  // Exceptions are turned off, so a missing or malformed file gives a value that is not an object,
  // and the defaults apply: scripts in "Lua" and no bundles.
  const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object()) return rules;  // the build reports a broken rule file
  if (const auto scripts = json.find("scripts"); scripts != json.end() && scripts->is_object())
    rules.scripts = scripts->value("folder", std::string("Lua"));
  if (const auto bundles = json.find("bundles"); bundles != json.end() && bundles->is_array()) {
    for (const auto& b : *bundles) {
      if (!b.is_object() || !b.contains("folder") || !b["folder"].is_string()) continue;
      Rules::Bundle bundle;
      bundle.folder = b["folder"].get<std::string>();
      // Without a name or key of its own, the folder "UI/Common" gets the name "ui.common" and the
      // key "UI/Common".
      std::string name = bundle.folder;
      std::replace(name.begin(), name.end(), '/', '.');
      bundle.name = engine::AssetBundle::ToLowerAscii(b.value("name", name));
      bundle.key = b.value("key", bundle.folder);
      rules.bundles.push_back(std::move(bundle));
    }
  }
  return rules;
}

// `path` inside `folder` ("UI/Common/X.prefab" in "UI/Common" -> "X.prefab"), else empty.
std::string Below(const std::string& path, const std::string& folder) {
  // The slash test keeps "UI/CommonExtra/X.prefab" out of "UI/Common", and the + 1 demands at
  // least one character after the slash.
  if (folder.empty() || path.size() <= folder.size() + 1 || !path.starts_with(folder) ||
      path[folder.size()] != '/')
    return {};
  return path.substr(folder.size() + 1);
}

std::string Stem(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // Only a dot after the last slash starts an extension: "UI/X.prefab" gives "ui/x", while "a.b/C"
  // keeps its folder and gives "a.b/c".
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
    path = path.substr(0, dot);
  return engine::AssetBundle::ToLowerAscii(path);
}

// Called on each Poll because the Lua state may appear after Start or be replaced by another; for
// a state already handled it ends at the pointer comparison.
void InstallLoaderOnce() {
  LuaHost* host = LuaHost::instance();
  if (!host || !host->state()) return;
  lua_State* L = host->state()->L();
  if (s().loaderInstalledIn == L) return;
  s().loaderInstalledIn = L;
  InstallSourceLoader(L, (fs::path(s().source) / ReadRules(s().source).scripts).string());
}

void ReloadScript(const fs::path& file, const std::string& module) {
  LuaHost* host = LuaHost::instance();
  if (!host || !host->state()) return;  // the boot has not made the state yet: it reads the build
  std::ifstream in(file, std::ios::binary);
  if (!in) return;  // removed: the old code stays, nothing to run
  std::stringstream code;
  code << in.rdbuf();
  std::string error;
  // Drops four characters, the length of ".lua", so the name has the same form as the module names
  // Apply builds.
  const bool isMain = module == LuaHost::kMainScript.substr(0, LuaHost::kMainScript.size() - 4);
  if (Reload(host->state()->L(), module, code.str(), isMain, error)) {
    ++s().stats.reloadedModules;
    Common::Log("dev: reloaded {0}", module);
  } else {
    ++s().stats.failedReloads;
    Common::LogError("dev: {0} keeps its old code: {1}", module, error);
  }
}

void PollHook() {
  // The hook stays registered after Stop, so the flag decides whether it does anything.
  if (s().running) DevMode::Poll();
}

}  // namespace

bool DevMode::Start(const std::string& source, Builder builder, std::string& error) {
  // Kept for the process, not in State: registering again on a second Start would poll twice per
  // frame.
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    engine::Engine::RegisterFrameHook(engine::Engine::FramePhase::EarlyUpdate, &PollHook);
  }
  auto watcher = std::make_unique<Watcher>();
  // The new watcher is opened before State is touched, so a failed Start leaves a running session
  // as it was.
  if (!watcher->Open(source, error)) return false;
  State& state = s();
  state.source = source;
  state.builder = std::move(builder);
  state.watcher = std::move(watcher);
  state.pending.clear();
  state.deferred.clear();
  state.running = true;
  Common::Log("dev: watching {0}", source);
  return true;
}

void DevMode::Stop() {
  State& state = s();
  state.running = false;
  state.watcher.reset();
  // Changes still waiting are dropped, not applied; Start clears the deferred ones.
  state.pending.clear();
}

bool DevMode::running() { return s().running; }

const Stats& DevMode::stats() { return s().stats; }

void DevMode::Poll() {
  State& state = s();
  InstallLoaderOnce();
  if (!state.watcher) return;
  const auto now = Clock::now();
  for (std::string& path : state.watcher->Read()) {
    // Repeated events for a known path also restart the wait, so a file still being written holds
    // back the whole batch.
    state.lastEvent = now;
    if (std::find(state.pending.begin(), state.pending.end(), path) == state.pending.end())
      state.pending.push_back(std::move(path));
  }
  if (state.pending.empty() ||
      std::chrono::duration<double>(now - state.lastEvent).count() < kSettle)
    return;
  // Taken out before Apply runs. The clear() puts the moved-from vector into a known empty state.
  std::vector<std::string> batch = std::move(state.pending);
  state.pending.clear();
  Apply(batch);
}

void DevMode::Apply(const std::vector<std::string>& changed) {
  State& state = s();
  const auto started = Clock::now();
  ++state.stats.batches;
  const fs::path source = state.source;
  const Rules rules = ReadRules(source);

  Rebuild rebuild;
  if (state.builder) rebuild = state.builder();
  // A failed build does not end the batch: scripts are read from the source folder and still
  // reload, while bundle files are deferred below.
  if (!rebuild.ok) {
    for (const std::string& e : rebuild.errors) Common::LogError("dev: {0}", e);
    Common::LogError("dev: the content does not build; the game keeps the containers it has");
  }

  std::vector<std::string> batch = changed;
  // Paths left over from failed builds join this batch once each, since this build covers them
  // too.
  if (rebuild.ok) {
    for (std::string& path : state.deferred)
      if (std::find(batch.begin(), batch.end(), path) == batch.end()) batch.push_back(path);
    state.deferred.clear();
  }
  std::set<std::string> evicted;  // resource paths without extension, lower case
  for (const std::string& path : batch) {
    // Scripts are tested first, so a file in the script folder never counts as a bundle file; one
    // that is not ".lua" is passed over silently.
    if (const std::string script = Below(path, rules.scripts); !script.empty()) {
      if (script.ends_with(".lua")) {
        std::string module = script.substr(0, script.size() - 4);
        // "Lua/ui/Main.lua" has become "ui/Main" by now and turns into the module "ui.Main".
        std::replace(module.begin(), module.end(), '/', '.');
        ReloadScript(source / path, module);
      }
      continue;
    }
    bool inBundle = false;
    // The first bundle whose folder contains the file takes it; both outcomes below leave the
    // loop.
    for (const Rules::Bundle& bundle : rules.bundles) {
      const std::string entry = Below(path, bundle.folder);
      if (entry.empty()) continue;
      inBundle = true;
      if (!rebuild.ok) {
        if (std::find(state.deferred.begin(), state.deferred.end(), path) == state.deferred.end())
          state.deferred.push_back(path);
        break;
      }
      // The key replaces the source folder: with folder "Art/UI" and key "UI", "Art/UI/X.prefab"
      // is evicted as "UI/X.prefab" and remembered as "ui/x".
      const std::string resource = bundle.key + "/" + entry;
      if (Framework::ResourceManager::EvictResource(resource)) ++state.stats.evictedResources;
      evicted.insert(Stem(resource));
      break;
    }
    if (!inBundle) Common::Log("dev: {0} changed; it takes effect at the next start", path);
  }

  if (rebuild.ok) {
    // Containers are reopened after the evictions and before the windows, so that a window loading
    // again meets the rebuilt content.
    for (const std::string& file : rebuild.rebuilt) {
      const std::string name = fs::path(file).stem().string();
      if (Framework::ResourceManager::ReopenContainer(name))
        Common::Log("dev: reopened the rebuilt container {0}", file);
    }
    for (const Framework::RAID id : Framework::WndPool::ActiveIds()) {
      Framework::WndBase* wnd = Framework::WndPool::Get(id);
      if (!wnd || !wnd->desc().isAsync) continue;
      // Both sides go through Stem, so letter case and extension do not matter. Only a window
      // whose own path was evicted reopens, not one that merely uses a changed resource.
      if (!evicted.contains(Stem(Framework::PathManager::GetPath(wnd->desc().path)))) continue;
      if (wnd->Reopen()) ++state.stats.reopenedWindows;
    }
  }
  // Covers the whole batch, the build included.
  state.stats.lastApplySeconds = std::chrono::duration<double>(Clock::now() - started).count();
}

}  // namespace QZ::Shell::Dev
