/*
 * Joins two path pieces by looking at the two characters that meet at the seam, then drops, adds
 * or keeps a separator.
 */
#include "QZUtility/file/PathExtend.h"

namespace QZ::Framework {

namespace {
constexpr bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

std::string PathExtend::Combine(std::string_view filePath, std::string_view otherPath) {
  if (filePath.empty() && otherPath.empty()) return {};
  const bool firstEnds = !filePath.empty() && IsSeparator(filePath.back());
  const bool secondStarts = !otherPath.empty() && IsSeparator(otherPath.front());
  std::string out;
  out.reserve(filePath.size() + otherPath.size() + 1);
  out += filePath;
  if (firstEnds && secondStarts) {
    // Removes a single character, so "a/" and "//b" give "a//b".
    otherPath.remove_prefix(1);
  } else if (!firstEnds && !secondStarts) {
    out += '/';
  }
  out += otherPath;
  return out;
}

}  // namespace QZ::Framework
