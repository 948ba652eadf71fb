#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace QZ::Framework {

// A list that may be changed while it is being walked.
//
// A walk (range-for) goes over a snapshot of the items taken when the walk begins; Add/Remove during
// the walk change the live list only and show from the next walk on. Each walk keeps its own
// reference to its snapshot, so a nested walk that refreshes the snapshot builds a new vector and
// never invalidates the outer walk. Walking an unchanged list reuses the snapshot (no allocation).
//
// Main thread only: nothing here is synchronised.
template <class T>
class EnumerableList {
 public:
  using value_type = T;
  using Snapshot = std::shared_ptr<const std::vector<T>>;

  class Sentinel {};

  // Forward iterator over one snapshot; it owns a reference to it, so it stays valid whatever
  // happens to the list while it lives.
  class Iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using pointer = const T*;

    Iterator() = default;
    Iterator(Snapshot snapshot, std::size_t index)
        : _snapshot(std::move(snapshot)), _index(index) {}

    reference operator*() const { return (*_snapshot)[_index]; }
    pointer operator->() const { return &(*_snapshot)[_index]; }
    Iterator& operator++() {
      ++_index;
      return *this;
    }
    Iterator operator++(int) {
      Iterator old = *this;
      ++_index;
      return old;
    }
    bool operator==(const Iterator& other) const {
      return _snapshot == other._snapshot && _index == other._index;
    }
    bool operator==(Sentinel) const { return !_snapshot || _index >= _snapshot->size(); }

   private:
    Snapshot _snapshot;
    std::size_t _index = 0;
  };

  // Changing the live list.
  // - Add appends; Remove / RemoveWhen take out the first matching item only and return false
  //   (changing nothing) when none matches.
  // - Changes never touch a walk in progress.
  void Add(const T& member) {
    _contentList.push_back(member);
    _hasChanged = true;
  }
  void Add(T&& member) {
    _contentList.push_back(std::move(member));
    _hasChanged = true;
  }

  bool Remove(const T& member) {
    auto it = std::find(_contentList.begin(), _contentList.end(), member);
    return EraseAt(it);
  }

  template <class Condition>
  bool RemoveWhen(Condition&& condition) {
    auto it =
        std::find_if(_contentList.begin(), _contentList.end(), std::forward<Condition>(condition));
    return EraseAt(it);
  }

  // Queries on the live list (not the snapshot). IndexOf: −1 when absent.
  std::int32_t IndexOf(const T& member) const {
    auto it = std::find(_contentList.begin(), _contentList.end(), member);
    return it == _contentList.end() ? -1 : static_cast<std::int32_t>(it - _contentList.begin());
  }
  std::int32_t Count() const { return static_cast<std::int32_t>(_contentList.size()); }

  // Walking.
  // - begin() takes the snapshot: a fresh copy of the live list if it changed since the last walk
  //   (or there is none yet), otherwise the previous one. end() is a sentinel, so a range-for
  //   refreshes exactly once.
  Iterator begin() { return Iterator(TakeSnapshot(), 0); }
  Sentinel end() const { return {}; }

 private:
  bool EraseAt(typename std::vector<T>::iterator it) {
    if (it == _contentList.end()) {
      return false;
    }
    _contentList.erase(it);
    _hasChanged = true;
    return true;
  }

  const Snapshot& TakeSnapshot() {
    if (_hasChanged || !_enumerateList) {
      // A new vector rather than an assignment: an outer walk may still hold the old one.
      _enumerateList = std::make_shared<const std::vector<T>>(_contentList);
      _hasChanged = false;
    }
    return _enumerateList;
  }

  std::vector<T> _contentList;
  Snapshot _enumerateList;
  bool _hasChanged = false;
};

}  // namespace QZ::Framework
