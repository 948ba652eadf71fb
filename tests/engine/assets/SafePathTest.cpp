/*
 * Runs a table of relative paths through the shared path check and compares both the normalised
 * text and the kind of fault. Backslashes count as slashes, and dot segments are refused, not
 * resolved, so "a/.." fails although it would stay inside.
 */
#include "engine/assets/SafePath.h"

#include <gtest/gtest.h>

using namespace engine;

// The rule every content reader and writer shares: only a whole ".." (or "." or empty) segment is a
// fault, so names such as "a..b" stay legal.
TEST(SafePath, RefusesOnlyPathsThatLeaveTheirFolder) {
  struct Case {
    std::string_view path;
    const char* normalised;  // nullptr: refused
    PathFault fault;
  };
  // The NUL case passes its length, because a view built from the literal alone would end at "a".
  // Drive forms such as "C:/x" count as colon faults, not absolute paths.
  const Case cases[] = {
      {"ui.ab", "ui.ab", PathFault::None},
      {"sub/ui.ab", "sub/ui.ab", PathFault::None},
      {"sub\\ui.ab", "sub/ui.ab", PathFault::None},
      {"a..b", "a..b", PathFault::None},
      {"..a/b..", "..a/b..", PathFault::None},
      {"...", "...", PathFault::None},
      {"", nullptr, PathFault::Empty},
      {std::string_view("a\0b", 3), nullptr, PathFault::Nul},
      {"/etc/passwd", nullptr, PathFault::Absolute},
      {"\\share\\x", nullptr, PathFault::Absolute},
      {"C:/x", nullptr, PathFault::Colon},
      {"C:x", nullptr, PathFault::Colon},
      {"a:b", nullptr, PathFault::Colon},
      {"..", nullptr, PathFault::BadSegment},
      {"../x", nullptr, PathFault::BadSegment},
      {"a/../../x", nullptr, PathFault::BadSegment},
      {"a\\..\\x", nullptr, PathFault::BadSegment},
      {"a/..", nullptr, PathFault::BadSegment},
      {"./a", nullptr, PathFault::BadSegment},
      {"a//b", nullptr, PathFault::BadSegment},
      {"a/", nullptr, PathFault::BadSegment},
  };
  for (const Case& c : cases) {
    // Starts as something other than None, so an accepted path passes only if the call writes the
    // fault.
    PathFault fault = PathFault::Empty;
    const auto normalised = NormaliseRelativePath(c.path, &fault);
    EXPECT_EQ(fault, c.fault) << c.path;
    EXPECT_EQ(IsSafeRelativePath(c.path), c.normalised != nullptr) << c.path;
    if (c.normalised) {
      EXPECT_EQ(normalised.value_or("<refused>"), c.normalised) << c.path;
    }
  }
}
