#pragma once
// List data and its change notifications, shared between a simple list (UIList) and whoever owns
// the data (Lua: QZ.Framework.ListItemBase, QZ.Framework.ListItemListener).
//
// Protocol: the data changes first, then the change is announced by its 0-based index, so the
// list that reacts already sees the new count through amount(). Deleting everything is announced
// with onDataDeleteAll().
//
// ListItemListener
// - OnDataAdd / OnDataInsert / OnDataChange / OnDataDelete(index), OnDataDeleteAll(): set by the
//   list that owns the listener. onDataXxx(...) calls the matching one when set (IsCallbackSet),
//   and does nothing otherwise.
// - SetOnDestroy(f): the script's destroy callback, single-slot. OnDestroy(), called by the owning
//   list as it goes: f unless the application is quitting (Game::quitting); in every case it is
//   dropped afterwards, so it runs at most once.
//
// ListItemBase
// - _amount: the count provider (may be unset); amount() is its result, 0 without one.
// - listener: made with the object; a list replaces it with its own at set-up.
//
// ListItemArray<T>: the items stored here, and each change announced on the listener.
// - A negative index, or one at or above the count for Change, Delete and Get, is refused with
//   "ListItemArray index out of range: <index>" in the log and changes nothing (Get gives T{}).
//   An Insert index above the count is refused the same way; Insert at the count appends.
// - An empty value (a null pointer, for pointer-like T) is ignored by Add and Insert.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "QZFramework/core/Game.h"
#include "QZUIFramework/widgets/UIBase.h"
#include "QZUtility/log/Common.h"
#include "engine/core/Delegate.h"

namespace QZ::Framework {

class ListItemListener {
 public:
  using IndexAction = engine::Delegate<void(int)>;
  using Action = engine::Delegate<void()>;

  void onDataAdd(int index) { Call(OnDataAdd, index); }
  void onDataInsert(int index) { Call(OnDataInsert, index); }
  void onDataChange(int index) { Call(OnDataChange, index); }
  void onDataDelete(int index) { Call(OnDataDelete, index); }
  void onDataDeleteAll() {
    if (IsCallbackSet(OnDataDeleteAll)) OnDataDeleteAll();
  }
  void SetOnDestroy(Action onDestroy) { m_OnDestroy = std::move(onDestroy); }
  void OnDestroy() {
    Action callback = std::move(m_OnDestroy);
    m_OnDestroy = {};
    if (!Game::quitting() && IsCallbackSet(callback)) callback();
  }

  IndexAction OnDataAdd, OnDataInsert, OnDataChange, OnDataDelete;
  Action OnDataDeleteAll;

 private:
  static void Call(const IndexAction& action, int index) {
    if (IsCallbackSet(action)) action(index);
  }
  Action m_OnDestroy;
};

class ListItemBase {
 public:
  using AmountProvider = engine::Delegate<int()>;
  virtual ~ListItemBase() = default;

  virtual int amount() const { return IsCallbackSet(_amount) ? _amount() : 0; }

  AmountProvider _amount;
  std::shared_ptr<ListItemListener> listener = std::make_shared<ListItemListener>();
};

template <class T>
class ListItemArray : public ListItemBase {
 public:
  int amount() const override { return static_cast<int>(_data.size()); }

  void AddItemData(T data) {
    if (IsEmpty(data)) return;
    _data.push_back(std::move(data));
    if (listener) listener->onDataAdd(amount() - 1);
  }
  void InsertItemData(int index, T data) {
    if (IsEmpty(data)) return;
    if (index < 0 || index > amount()) return Refuse(index);
    _data.insert(_data.begin() + index, std::move(data));
    if (listener) listener->onDataInsert(index);
  }
  void ChangeItemData(int index, T data) {
    if (index < 0 || index >= amount()) return Refuse(index);
    _data[index] = std::move(data);
    if (listener) listener->onDataChange(index);
  }
  void DeleteItemData(int index) {
    if (index < 0 || index >= amount()) return Refuse(index);
    _data.erase(_data.begin() + index);
    if (listener) listener->onDataDelete(index);
  }
  T GetItemData(int index) const {
    if (index < 0 || index >= amount()) {
      Refuse(index);
      return T{};
    }
    return _data[index];
  }

 private:
  static bool IsEmpty(const T& data) {
    if constexpr (std::is_constructible_v<bool, const T&> && !std::is_arithmetic_v<T>) {
      return !static_cast<bool>(data);
    } else {
      return false;
    }
  }
  static void Refuse(int index) {
    Common::LogError("ListItemArray index out of range: " + std::to_string(index));
  }

  std::vector<T> _data;
};

}  // namespace QZ::Framework
