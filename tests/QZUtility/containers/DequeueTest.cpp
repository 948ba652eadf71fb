#include "QZUtility/containers/Dequeue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using QZ::Framework::Dequeue;

template <class T>
std::vector<T> Items(const Dequeue<T>& queue) {
  std::vector<T> items;
  for (std::int32_t i = 0; i < queue.Count(); ++i) {
    items.push_back(queue[i]);
  }
  return items;
}

TEST(Dequeue, ShrinksToHalfOnlyBelowAQuarter) {
  for (const bool fromHead : {true, false}) {
    SCOPED_TRACE(fromHead ? "PollHead" : "PollBack");
    Dequeue<int> queue(8);
    for (int i = 1; i <= 3; ++i) {
      queue.PushBack(i);
    }
    auto poll = [&] { return fromHead ? queue.PollHead() : queue.PollBack(); };

    EXPECT_EQ(poll(), fromHead ? 1 : 3);
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.Capacity(), 8);

    EXPECT_EQ(poll(), 2);
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.Capacity(), 4);
    EXPECT_EQ(Items(queue), (std::vector<int>{fromHead ? 3 : 1}));
  }
}

TEST(Dequeue, PushIntoFullQueueDoublesAndKeepsOrderAcrossTheWrap) {
  Dequeue<int> queue(8);
  for (int i = 4; i < 8; ++i) {
    queue.PushBack(i);
  }
  for (int i = 3; i >= 0; --i) {
    queue.PushHead(i);  // start wraps to the top of the array
  }
  ASSERT_EQ(queue.Capacity(), 8);

  queue.PushBack(8);
  EXPECT_EQ(queue.Capacity(), 16);
  EXPECT_EQ(Items(queue), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

  Dequeue<int> headFirst(1);
  headFirst.PushHead(1);
  headFirst.PushHead(0);
  EXPECT_EQ(headFirst.Capacity(), 2);
  EXPECT_EQ(Items(headFirst), (std::vector<int>{0, 1}));
}

TEST(Dequeue, PushHeadAtSlotZeroWrapsToTheLastSlot) {
  Dequeue<int> queue(4);
  queue.PushHead(1);
  queue.PushHead(0);
  queue.PushBack(2);
  EXPECT_EQ(Items(queue), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(queue.PeekHead(), 0);
  EXPECT_EQ(queue.PeekBack(), 2);
  EXPECT_EQ(queue.PollBack(), 2);
  EXPECT_EQ(queue.PollBack(), 1);
  EXPECT_EQ(queue.PollBack(), 0);
  EXPECT_EQ(queue.Count(), 0);
}

TEST(Dequeue, InsertAndRemoveInTheMiddleAcrossTheWrap) {
  Dequeue<int> queue(8);
  for (int i = 3; i < 6; ++i) {
    queue.PushBack(i);
  }
  for (int i = 2; i >= 0; --i) {
    queue.PushHead(i);
  }
  // Slots now: 5 6 7 | 0 1 2 -> items 0..5, the middle straddles the wrap.
  queue.Insert(2, 99);
  EXPECT_EQ(Items(queue), (std::vector<int>{0, 1, 99, 2, 3, 4, 5}));
  queue.Insert(7, 100);
  queue.Insert(0, -1);
  EXPECT_EQ(Items(queue), (std::vector<int>{-1, 0, 1, 99, 2, 3, 4, 5, 100}));
  EXPECT_EQ(queue.Capacity(), 16);

  queue.RemoveAt(3);
  queue.RemoveAt(0);
  queue.RemoveAt(queue.Count() - 1);
  EXPECT_EQ(Items(queue), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// An element that knows whether it is a constructed slot of the queue's array: an index outside the
// array (a negative modulo, say) fails the test even in a build without sanitizers.
struct Live {
  static constexpr std::uint64_t Alive = 0x51A7E11F0A11CE;
  std::uint64_t canary = Alive;
  int value = 0;

  Live() = default;
  Live(int v) : value(v) {}
  Live(const Live& other) : value(other.Checked().value) {}
  Live& operator=(const Live& other) {
    Checked();
    value = other.Checked().value;
    return *this;
  }
  ~Live() { canary = 0; }

  const Live& Checked() const {
    if (canary != Alive) {
      ADD_FAILURE() << "touched memory outside the queue's array";
    }
    return *this;
  }
};

std::vector<int> Values(const Dequeue<Live>& queue) {
  std::vector<int> values;
  for (std::int32_t i = 0; i < queue.Count(); ++i) {
    values.push_back(queue[i].Checked().value);
  }
  return values;
}

// Every operation mixed at random against std::deque, through several grow/shrink cycles.
TEST(Dequeue, MatchesAReferenceDequeUnderRandomOperations) {
  std::mt19937 random(12345);
  Dequeue<Live> queue(1);
  std::deque<int> model;
  int next = 0;
  for (int step = 0; step < 5000; ++step) {
    const int size = static_cast<int>(model.size());
    // Biased towards growth in the first half and towards draining in the second.
    const int op = static_cast<int>(random() % 6);
    const bool grow = step < 2500 ? random() % 3 != 0 : random() % 3 == 0;
    if (grow || size == 0) {
      if (op < 2) {
        queue.PushBack(next);
        model.push_back(next);
      } else if (op < 4) {
        queue.PushHead(next);
        model.push_front(next);
      } else {
        const int index = static_cast<int>(random() % (size + 1));
        queue.Insert(index, next);
        model.insert(model.begin() + index, next);
      }
      ++next;
    } else if (op < 2) {
      ASSERT_EQ(queue.PollBack().value, model.back());
      model.pop_back();
    } else if (op < 4) {
      ASSERT_EQ(queue.PollHead().value, model.front());
      model.pop_front();
    } else {
      const int index = static_cast<int>(random() % size);
      queue.RemoveAt(index);
      model.erase(model.begin() + index);
    }
    ASSERT_EQ(Values(queue), std::vector<int>(model.begin(), model.end())) << "step " << step;
    ASSERT_GE(queue.Capacity(), 1);
    ASSERT_GE(queue.Capacity(), queue.Count());
  }
}

// Copy-only, so moving out of a slot leaves a duplicate behind unless the slot is cleared.
struct Held {
  std::shared_ptr<int> owner;
  Held() = default;
  Held(std::shared_ptr<int> p) : owner(std::move(p)) {}
  Held(const Held&) = default;
  Held& operator=(const Held&) = default;
};

TEST(Dequeue, FreedSlotsDropTheirItems) {
  auto tracked = std::make_shared<int>(0);
  Dequeue<Held> queue(16);
  for (int i = 0; i < 8; ++i) {
    queue.PushBack(tracked);
  }
  ASSERT_EQ(tracked.use_count(), 9);
  queue.PollHead();
  EXPECT_EQ(tracked.use_count(), 8) << "PollHead left a copy in the freed slot";
  queue.PollBack();
  EXPECT_EQ(tracked.use_count(), 7) << "PollBack left a copy in the freed slot";
  queue.RemoveAt(2);
  EXPECT_EQ(tracked.use_count(), 6) << "RemoveAt left a copy in the freed slot";
}

TEST(Dequeue, MisuseThrowsAndChangesNothing) {
  EXPECT_THROW(Dequeue<int>(0), std::invalid_argument);
  EXPECT_THROW(Dequeue<int>(-3), std::invalid_argument);

  Dequeue<int> empty(4);
  EXPECT_THROW(empty.PollBack(), std::out_of_range);
  EXPECT_THROW(empty.PollHead(), std::out_of_range);
  EXPECT_THROW(empty.PeekBack(), std::out_of_range);
  EXPECT_THROW(empty.PeekHead(), std::out_of_range);
  EXPECT_THROW(empty[0], std::out_of_range);
  EXPECT_THROW(empty.RemoveAt(0), std::out_of_range);

  Dequeue<int> queue(2);
  queue.PushBack(1);
  queue.PushBack(2);
  EXPECT_THROW(queue[-1], std::out_of_range);
  EXPECT_THROW(queue[2], std::out_of_range);
  EXPECT_THROW(queue.Insert(-1, 9), std::out_of_range);
  EXPECT_THROW(queue.Insert(3, 9), std::out_of_range);
  EXPECT_THROW(queue.RemoveAt(2), std::out_of_range);
  EXPECT_EQ(Items(queue), (std::vector<int>{1, 2}));
  EXPECT_EQ(queue.Capacity(), 2) << "a rejected insert must not grow the queue";
}

}  // namespace
