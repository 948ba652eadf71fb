#pragma once
// Watcher: the files that change under a folder, from inotify (Linux).
//
// - Open watches the folder and every folder below it (hidden ones, ".git" say, are skipped);
//   folders made later are watched as they appear, and the files already in them count as changed.
// - Read never blocks: it returns the paths (relative to the root, '/' separated) of files written
//   and closed, moved in, or removed since the last call, each once, in the order first seen.
//   Names starting with '.' or ending with '~' (editors' temporary files) are left out.
// - One watcher per root; not copyable. Closing the descriptor ends every watch.
#include <map>
#include <string>
#include <vector>

namespace QZ::Shell::Dev {

class Watcher {
 public:
  Watcher() = default;
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // False, with `error` set, when inotify or a watch cannot be set up.
  bool Open(const std::string& root, std::string& error);
  std::vector<std::string> Read();
  bool isOpen() const { return _fd >= 0; }

 private:
  bool _Watch(const std::string& relative, std::vector<std::string>* existing, std::string& error);

  int _fd = -1;
  std::string _root;
  std::map<int, std::string> _folders;  // watch descriptor -> folder relative to the root
};

}  // namespace QZ::Shell::Dev
