#pragma once
// The window manipulator's simple-list rows (Lua: QZ.Framework.WndManipulator.List_*): the
// UIList at (wndId, nodeId, name), looked up as WndManipulator looks up components, at Log level.
// A missing list, or one whose set-up stopped, does nothing; Init and BindData then give null.
#include <cstdint>
#include <memory>
#include <string_view>

#include "QZUIFramework/lists/UIList.h"

namespace QZ::Framework {

class ListManipulator {
 public:
  using Id = int32_t;
  using Name = std::string_view;

  static UIList* GetList(Id wndId, Id nodeId, Name name);
  static std::shared_ptr<ListItemBase> List_Init(Id wndId, Id nodeId, Name name,
                                                 UIList::AmountProvider getAmount,
                                                 UIList::DataShow onDataShow);
  static std::shared_ptr<ListItemBase> List_BindData(Id wndId, Id nodeId, Name name,
                                                     UIList::AmountProvider getAmount);
  static void List_SetUniqueCheckGroup(Id wndId, Id nodeId, Name name);
  static void List_SetRefreshInterval(Id wndId, Id nodeId, Name name, float interval);
};

}  // namespace QZ::Framework
