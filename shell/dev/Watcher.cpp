/*
 * Turns inotify events into a list of changed paths, without a thread of its own. Open makes the
 * descriptor and _Watch walks the tree, giving each folder its own watch because inotify does not
 * recurse; Read drains the queue and calls _Watch again for folders that appear later. Both rely
 * on _folders, which turns an event's watch descriptor and bare name back into a path.
 */
#include "shell/dev/Watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace QZ::Shell::Dev {

namespace fs = std::filesystem;

namespace {

// IN_CLOSE_WRITE reports a file once its writer is done, and IN_MOVED_TO catches editors that save
// by renaming. IN_CREATE matters only for folders.
constexpr uint32_t kFolderEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE | IN_DELETE_SELF;

bool Ignored(std::string_view name) {
  return name.empty() || name.front() == '.' || name.back() == '~';
}

std::string Join(const std::string& folder, std::string_view name) {
  return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

}  // namespace

Watcher::~Watcher() {
  if (_fd >= 0) ::close(_fd);
}

bool Watcher::Open(const std::string& root, std::string& error) {
  _root = root;
  _fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (_fd < 0) {
    error = std::string("inotify: ") + std::strerror(errno);
    return false;
  }
  return _Watch("", nullptr, error);
}

// The watch is added before the listing, so a file that arrives in between is not missed; if it
// shows up both ways, Read's `add` drops the repeat. A null `existing` means files already there
// are not changes.
bool Watcher::_Watch(const std::string& relative, std::vector<std::string>* existing,
                     std::string& error) {
  const fs::path folder = relative.empty() ? fs::path(_root) : fs::path(_root) / relative;
  const int wd = ::inotify_add_watch(_fd, folder.c_str(), kFolderEvents);
  if (wd < 0) {
    // From inotify_add_watch, ENOSPC means the user's watch limit, not a full disk.
    error = "cannot watch '" + folder.string() + "': " + std::strerror(errno) +
            (errno == ENOSPC ? " (raise fs.inotify.max_user_watches)" : "");
    return false;
  }
  // Watching the same folder again yields the same descriptor, so after a rename from "ui" to
  // "menu" this replaces the old path.
  _folders[wd] = relative;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (Ignored(name)) continue;
    if (entry.is_directory(ec)) {
      if (!_Watch(Join(relative, name), existing, error)) return false;
    } else if (existing) {
      existing->push_back(Join(relative, name));
    }
  }
  return true;
}

std::vector<std::string> Watcher::Read() {
  std::vector<std::string> changed;
  if (_fd < 0) return changed;
  auto add = [&changed](std::string path) {
    if (std::find(changed.begin(), changed.end(), path) == changed.end())
      changed.push_back(std::move(path));
  };
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t length = ::read(_fd, buffer, sizeof buffer);
    if (length <= 0) break;  // EAGAIN: nothing more for now
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // Advances before any `continue` below; a 16-byte header with a `len` of 16 makes a step of
      // 32.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const auto folder = _folders.find(event->wd);
      if (folder == _folders.end()) continue;
      // The entry stays until IN_IGNORED, the last event for a descriptor.
      if (event->mask & (IN_IGNORED | IN_DELETE_SELF)) {
        if (event->mask & IN_IGNORED) _folders.erase(folder);
        continue;
      }
      const std::string_view name = event->len ? event->name : "";
      if (Ignored(name)) continue;
      const std::string path = Join(folder->second, name);
      // Files written before the new folder had its watch raised no event, so the walk collects
      // them. The error is dropped, as the folder may already be gone again.
      if (event->mask & IN_ISDIR) {
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
          std::vector<std::string> inside;
          std::string error;
          _Watch(path, &inside, error);
          for (auto& file : inside) add(std::move(file));
        }
        continue;
      }
      // A file being created is reported when it is closed after writing.
      if (event->mask & IN_CREATE) continue;
      add(path);
    }
  }
  return changed;
}

}  // namespace QZ::Shell::Dev
