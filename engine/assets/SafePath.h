#pragma once
// The one rule for a relative path that comes from content or from outside (an archive entry, a
// manifest's file name, a content name joined to a folder): it must stay inside the folder it is
// joined to, on every file system the content lands on.
// - "\" is read as "/" first, so "ui\\a.ab" is "ui/a.ab".
// - Refused: an empty path, a NUL byte, an absolute path ("/x"), a drive letter or any ':' ("C:x",
//   "a:b"), and an empty, "." or ".." segment ("a//b", "./a", "a/../b", a trailing "/").
// - Only whole segments count: "a..b" and "..a" are ordinary names.
// Callers that allow a folder name ending in "/" strip that "/" before asking.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class PathFault { None, Empty, Nul, Absolute, Colon, BadSegment };

// The path with "/" separators, or nullopt with `fault` (when given) saying why it is refused.
std::optional<std::string> NormaliseRelativePath(std::string_view path, PathFault* fault = nullptr);
inline bool IsSafeRelativePath(std::string_view path) {
  return NormaliseRelativePath(path).has_value();
}

}  // namespace engine
