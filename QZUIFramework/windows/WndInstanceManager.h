#pragma once
// WndInstanceManager: declares instance windows (by template path; exported to Lua, constructible
// there, no state of its own).
//
// - LoadWnd(path, init [, parent]): a new window record (WndBase::Setup(false, path, path,
//   parent)) with onInit = init and no other callback; parent defaults to UIHierarchy::frontRT().
//   Returns its id. Not entered into the top-window map: the same path may be declared any number
//   of times, and the window never times out. Loads on first ShowWindow.
// - -1 for an empty path ("参数错误") or a full pool.
#include <string>

#include "QZUIFramework/windows/WndBase.h"
#include "engine/scene/Transform.h"
#include "support/RAID.h"

namespace QZ::Framework {

class WndInstanceManager {
 public:
  RAID LoadWnd(std::string path, WndBase::Action init) const;
  RAID LoadWnd(std::string path, WndBase::Action init, engine::Transform* parent) const;
};

}  // namespace QZ::Framework
