/*
 * Turns every "\" into "/", then refuses at the first broken rule; the segment loop runs last, on
 * the unified separators.
 */
#include "engine/assets/SafePath.h"

#include <algorithm>

namespace engine {

std::optional<std::string> NormaliseRelativePath(std::string_view path, PathFault* fault) {
  const auto refuse = [&](PathFault why) -> std::optional<std::string> {
    if (fault) *fault = why;
    return std::nullopt;
  };
  if (fault) *fault = PathFault::None;
  std::string name(path);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty()) return refuse(PathFault::Empty);
  if (name.find('\0') != std::string::npos) return refuse(PathFault::Nul);
  if (name.front() == '/') return refuse(PathFault::Absolute);
  if (name.find(':') != std::string::npos) return refuse(PathFault::Colon);
  std::size_t start = 0;
  // The <= lets a trailing "/" yield one last empty part: for "a/", start reaches 2, the size, and
  // the part there is empty, so BadSegment.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part(name.data() + start, end - start);
    if (part.empty() || part == "." || part == "..") return refuse(PathFault::BadSegment);
    start = end + 1;
  }
  return name;
}

}  // namespace engine
