/*
 * Passes clipboard, frame rate and brightness calls on to the engine, and keeps state of its own
 * for opening addresses. OpenURL checks an address, then records it or gives it to the opener;
 * with DesktopOpener that leads to Spawn, which notes the child's pid for a later ReapOpeners. The
 * hook, the record and the pids share one engine-owned State.
 */
#include "shell/device/Device.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "QZFramework/resources/ResourceManager.h"
#include "QZUtility/log/Common.h"
#include "engine/core/Clipboard.h"
#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"

extern char** environ;

namespace QZ::Framework {

namespace {
// An empty `opener` selects recording into `opened`; `children` holds pids started but not yet
// reaped.
struct State {
  Device::Opener opener;
  std::vector<std::string> opened;
  std::vector<pid_t> children;
};
State& s() { return engine::EngineOwned<State>(); }
}  // namespace

std::string Device::copyText() { return engine::Clipboard::systemCopyBuffer(); }
void Device::set_copyText(std::string text) {
  engine::Clipboard::set_systemCopyBuffer(std::move(text));
}

int Device::targetFrameRate() { return engine::Application::targetFrameRate(); }
void Device::set_targetFrameRate(int fps) { engine::Application::set_targetFrameRate(fps); }

void Device::SetBrightness(float brightness) { engine::Screen::set_brightness(brightness); }

void Device::OpenURL(std::string_view url) {
  // Comes before the checks, so even a refused address clears out finished children.
  ReapOpeners();
  if (url.empty()) {
    Common::LogError("参数错误");
    return;
  }
  if (url.front() == '-') {
    Common::LogError("OpenURL refused an address that starts with '-': " + std::string(url));
    return;
  }
  std::string address(url);
  if (!s().opener) {
    s().opened.push_back(std::move(address));
    return;
  }
  // With DesktopOpener, true means only that the program started; its exit status is not looked
  // at.
  if (!s().opener(address)) Common::LogError("OpenURL could not open " + address);
}

void Device::GarbageCollect() {
  if (ResourceManager::initialized()) ResourceManager::TryUnloadImmediatelyAllResource();
}

void Device::SetOpener(Opener opener) { s().opener = std::move(opener); }
const std::vector<std::string>& Device::openedUrls() { return s().opened; }

bool Device::Spawn(const std::string& program, const std::string& url) {
  // argv needs writable char pointers, hence the local copies.
  std::string arg0 = program, arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so strerror takes `rc`, not errno.
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Common::LogError("OpenURL: cannot start " + program + ": " + std::strerror(rc));
    return false;
  }
  s().children.push_back(pid);
  return true;
}

Device::Opener Device::DesktopOpener() {
  return [](const std::string& url) { return Spawn("xdg-open", url); };
}

// Waits on each recorded pid rather than on -1, which would also collect children started
// elsewhere in the process. With three openers and one finished, a call without `wait` returns 2.
int Device::ReapOpeners(bool wait) {
  auto& children = s().children;
  for (auto it = children.begin(); it != children.end();) {
    int status = 0;
    pid_t r = waitpid(*it, &status, wait ? 0 : WNOHANG);
    // Zero comes only with WNOHANG and means the child is still running.
    if (r == 0) {
      ++it;
    } else {
      it = children.erase(it);  // reaped, or no longer ours (ECHILD)
    }
  }
  return static_cast<int>(children.size());
}

}  // namespace QZ::Framework
