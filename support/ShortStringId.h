#pragma once
// ShortStringId: the process-wide name ids of the game-object tree index.
//
// - A separate table from StringIdManager's: its ids only mean something to GOTree.
// - Get(str) registers a new string (ids 1, 2, 3, ... in order of first use; "" is 0) and is the
//   same as Register(str). Only a missing string (null) gives -1.
// - Get(id) returns the registered string, or "" for a negative id or one not handed out yet. The
//   returned reference stays valid for the life of the process: ids are never removed.
// - Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "QZUtility/text/StringIdManager.h"

namespace QZ::Framework::Hierarchy {

class ShortStringId {
 public:
  static int32_t Get(std::string_view str) { return Table().Intern(str); }
  static int32_t Get(const char* str) { return str ? Get(std::string_view(str)) : -1; }
  static int32_t Register(std::string_view str) { return Get(str); }
  static int32_t Register(const char* str) { return Get(str); }
  static const std::string& Get(int32_t id) { return Table().Get(id); }

 private:
  // m_Strings and m_StringToId, in one table. Inline, with the lookup: the tree index makes one per
  // object it indexes.
  static StringInternTable& Table() {
    static StringInternTable table;
    return table;
  }
};

}  // namespace QZ::Framework::Hierarchy
