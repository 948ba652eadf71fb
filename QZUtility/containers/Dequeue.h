#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace QZ::Framework {

// Ring-buffer double-ended queue.
//
// Items live in `arr` from `start` (first item) to `end` (one past the last), wrapping at
// `capacity`. It grows to twice its size when a push or insert finds it full, and halves when a
// poll or removal leaves it under a quarter full (never below capacity 1). Resizing lays the items
// out from slot 0 again.
//
// - Every element argument is taken by value, so passing an item of the same queue is safe even
//   when the push resizes.
// - References returned by Peek*/operator[] are invalidated by any push, poll, insert or removal.
// - T must be default-constructible: free slots hold value-initialised records.
template <class T>
class Dequeue {
 public:
  // - capacity must be at least 1 (std::invalid_argument otherwise).
  explicit Dequeue(std::int32_t initialCapacity) : capacity(initialCapacity) {
    if (initialCapacity < 1) {
      throw std::invalid_argument("Dequeue capacity must be at least 1");
    }
    arr.resize(static_cast<std::size_t>(initialCapacity));
  }

  // Adding at either end; grows first when full.
  void PushBack(T element) {
    GrowIfFull();
    arr[end] = std::move(element);
    end = Next(end);
    ++size;
  }
  void PushHead(T element) {
    GrowIfFull();
    start = Prev(start);
    arr[start] = std::move(element);
    ++size;
  }

  // Taking from either end.
  // - Throw std::out_of_range on an empty queue.
  // - The freed slot is reset to T{}, so the queue keeps no stale copy (or ownership) of the item.
  T PollBack() {
    RequireItems("PollBack");
    end = Prev(end);
    T item = std::move(arr[end]);
    arr[end] = T{};
    --size;
    ShrinkIfSparse();
    return item;
  }
  T PollHead() {
    RequireItems("PollHead");
    T item = std::move(arr[start]);
    arr[start] = T{};
    start = Next(start);
    --size;
    ShrinkIfSparse();
    return item;
  }

  // Looking without removing. Throw std::out_of_range on an empty queue / bad index;
  // operator[] counts from the head.
  T& PeekBack() {
    RequireItems("PeekBack");
    return arr[Prev(end)];
  }
  const T& PeekBack() const {
    RequireItems("PeekBack");
    return arr[Prev(end)];
  }
  T& PeekHead() {
    RequireItems("PeekHead");
    return arr[start];
  }
  const T& PeekHead() const {
    RequireItems("PeekHead");
    return arr[start];
  }
  T& operator[](std::int32_t index) {
    RequireIndex(index, size);
    return arr[Slot(index)];
  }
  const T& operator[](std::int32_t index) const {
    RequireIndex(index, size);
    return arr[Slot(index)];
  }

  std::int32_t Count() const { return size; }
  std::int32_t Capacity() const { return capacity; }

  // Positional changes; both keep the order of the other items.
  // - Insert: 0 <= index <= Count (Count appends); the items from index on shift towards the back.
  // - RemoveAt: 0 <= index < Count; the items after it shift towards the head; shrinks like a poll.
  // - A bad index throws std::out_of_range and changes nothing.
  void Insert(std::int32_t index, T element) {
    RequireIndex(index, size + 1);
    GrowIfFull();
    for (std::int32_t position = size; position > index; --position) {
      arr[Slot(position)] = std::move(arr[Slot(position - 1)]);
    }
    arr[Slot(index)] = std::move(element);
    end = Next(end);
    ++size;
  }
  void RemoveAt(std::int32_t index) {
    RequireIndex(index, size);
    for (std::int32_t position = index; position < size - 1; ++position) {
      arr[Slot(position)] = std::move(arr[Slot(position + 1)]);
    }
    end = Prev(end);
    arr[end] = T{};
    --size;
    ShrinkIfSparse();
  }

 private:
  // Wrapping is spelled out: `%` of a negative index would stay negative.
  std::int32_t Next(std::int32_t slot) const { return slot + 1 == capacity ? 0 : slot + 1; }
  std::int32_t Prev(std::int32_t slot) const { return slot == 0 ? capacity - 1 : slot - 1; }
  // position < capacity and start < capacity, so one subtraction wraps it.
  std::int32_t Slot(std::int32_t position) const {
    const std::int32_t slot = start + position;
    return slot >= capacity ? slot - capacity : slot;
  }

  void RequireItems(const char* operation) const {
    if (size == 0) {
      throw std::out_of_range(std::string("Dequeue::") + operation + " on an empty queue");
    }
  }
  static void RequireIndex(std::int32_t index, std::int32_t limit) {
    if (index < 0 || index >= limit) {
      throw std::out_of_range("Dequeue index " + std::to_string(index) + " out of range [0, " +
                              std::to_string(limit) + ")");
    }
  }

  void GrowIfFull() {
    if (size < capacity) {
      return;
    }
    if (size > std::numeric_limits<std::int32_t>::max() / 2) {
      throw std::length_error("Dequeue cannot grow beyond 32-bit capacity");
    }
    Resize(size * 2);
  }
  void ShrinkIfSparse() {
    if (size < capacity / 4) {
      Resize(capacity / 2);
    }
  }

  void Resize(std::int32_t newCapacity) {
    if (newCapacity < 1) {
      newCapacity = 1;
    }
    std::vector<T> next(static_cast<std::size_t>(newCapacity));
    for (std::int32_t position = 0; position < size; ++position) {
      next[position] = std::move(arr[Slot(position)]);
    }
    arr = std::move(next);
    capacity = newCapacity;
    start = 0;
    end = size == capacity ? 0 : size;
  }

  std::vector<T> arr;
  std::int32_t capacity = 0;
  std::int32_t size = 0;
  std::int32_t start = 0;
  std::int32_t end = 0;
};

}  // namespace QZ::Framework
