#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace QZ::Framework::Library {

// A growable array of value records handed out by reference, so callers change them in place
// without copying them out and back.
//
// - The list owns its records. References (operator[], Add(), begin/end) stay valid until the next
//   call that may grow or shift the array: Add, Insert, RemoveAt. Do not keep them across those.
// - When full, the array grows to twice the count (to 4 from an empty array).
// - Records past Count are value-initialised whenever they are handed out again (Add(), RemoveAt);
//   Clear(false) leaves the old bytes in place until then.
// - T must be default-constructible and movable.
template <class T>
class RefList {
 public:
  static constexpr std::int32_t DefaultCapacity = 32;

  // - capacity must not be negative (std::invalid_argument).
  explicit RefList(std::int32_t capacity = DefaultCapacity) {
    if (capacity < 0) {
      throw std::invalid_argument("RefList capacity must not be negative");
    }
    m_Array.resize(static_cast<std::size_t>(capacity));
  }

  std::int32_t Count() const { return m_Count; }
  std::int32_t Capacity() const { return static_cast<std::int32_t>(m_Array.size()); }

  // - 0 <= index < Count, else std::out_of_range.
  T& operator[](std::int32_t index) {
    RequireIndex(index);
    return m_Array[index];
  }
  const T& operator[](std::int32_t index) const {
    RequireIndex(index);
    return m_Array[index];
  }

  // Appending.
  // - The item may be a record of this same list: it is taken out before the array grows.
  // - Add() appends a value-initialised record and returns it for filling in place.
  void Add(const T& item) {
    if (IsFull()) {
      T copy = item;
      Grow();
      m_Array[m_Count++] = std::move(copy);
    } else {
      m_Array[m_Count++] = item;
    }
  }
  void Add(T&& item) {
    if (IsFull()) {
      T moved = std::move(item);
      Grow();
      m_Array[m_Count++] = std::move(moved);
    } else {
      m_Array[m_Count++] = std::move(item);
    }
  }
  T& Add() {
    if (IsFull()) {
      Grow();
    }
    T& record = m_Array[m_Count++];
    record = T{};
    return record;
  }

  // Positional changes.
  // - Insert: 0 <= index <= Count (Count appends); RemoveAt: 0 <= index < Count.
  // - Out of range they return false and change nothing.
  // - Insert copies the item first, so a record of this same list is safe to pass.
  bool Insert(std::int32_t index, const T& item) {
    if (index < 0 || index > m_Count) {
      return false;
    }
    T copy = item;
    InsertMoved(index, std::move(copy));
    return true;
  }
  bool Insert(std::int32_t index, T&& item) {
    if (index < 0 || index > m_Count) {
      return false;
    }
    T moved = std::move(item);
    InsertMoved(index, std::move(moved));
    return true;
  }
  bool RemoveAt(std::int32_t index) {
    if (index < 0 || index >= m_Count) {
      return false;
    }
    std::move(m_Array.begin() + index + 1, m_Array.begin() + m_Count, m_Array.begin() + index);
    --m_Count;
    m_Array[m_Count] = T{};
    return true;
  }

  // - Keeps the capacity. memClear: value-initialise the used records first (drops what they
  //   hold now rather than when they are reused).
  void Clear(bool memClear) {
    if (memClear) {
      std::fill(m_Array.begin(), m_Array.begin() + m_Count, T{});
    }
    m_Count = 0;
  }

  // The used records, for in-place walks.
  T* begin() { return m_Array.data(); }
  T* end() { return m_Array.data() + m_Count; }
  const T* begin() const { return m_Array.data(); }
  const T* end() const { return m_Array.data() + m_Count; }

 private:
  bool IsFull() const { return m_Count == Capacity(); }

  void Grow() {
    if (m_Count > std::numeric_limits<std::int32_t>::max() / 2) {
      throw std::length_error("RefList cannot grow beyond 32-bit capacity");
    }
    const std::int32_t grown = m_Count == 0 ? 4 : m_Count * 2;
    std::vector<T> next(static_cast<std::size_t>(grown));
    std::move(m_Array.begin(), m_Array.begin() + m_Count, next.begin());
    m_Array = std::move(next);
  }

  void InsertMoved(std::int32_t index, T&& item) {
    if (IsFull()) {
      Grow();
    }
    std::move_backward(m_Array.begin() + index, m_Array.begin() + m_Count,
                       m_Array.begin() + m_Count + 1);
    m_Array[index] = std::move(item);
    ++m_Count;
  }

  void RequireIndex(std::int32_t index) const {
    if (index < 0 || index >= m_Count) {
      throw std::out_of_range("RefList index " + std::to_string(index) + " out of range [0, " +
                              std::to_string(m_Count) + ")");
    }
  }

  std::vector<T> m_Array;
  std::int32_t m_Count = 0;
};

}  // namespace QZ::Framework::Library
