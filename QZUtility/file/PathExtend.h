#pragma once
// PathExtend: joins two pieces of a file path or a URL with exactly one separator between them.
#include <string>
#include <string_view>

namespace QZ::Framework {

class PathExtend {
 public:
  // A piece ends (the first) or starts (the second) with a separator when that character is '/' or
  // '\'; an empty piece does neither.
  // - Neither: filePath + "/" + otherPath ("a", "b" -> "a/b"; "", "b" -> "/b"; "a", "" -> "a/").
  // - Both: one of the two separators is dropped ("a/", "/b" -> "a/b").
  // - Exactly one: plain concatenation ("a\", "b" -> "a\b").
  // - Both pieces empty: "".
  static std::string Combine(std::string_view filePath, std::string_view otherPath);
};

}  // namespace QZ::Framework
