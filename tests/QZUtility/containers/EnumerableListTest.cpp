#include "QZUtility/containers/EnumerableList.h"

#include "fixtures/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using QZ::Framework::EnumerableList;

template <class T>
std::vector<T> Walk(EnumerableList<T>& list) {
  std::vector<T> seen;
  for (const T& item : list) {
    seen.push_back(item);
  }
  return seen;
}

EnumerableList<int> ListOf(std::initializer_list<int> items) {
  EnumerableList<int> list;
  for (int item : items) {
    list.Add(item);
  }
  return list;
}

TEST(EnumerableList, AddDuringWalkIsSeenOnlyFromTheNextWalk) {
  auto list = ListOf({1, 2});
  std::vector<int> seen;
  for (int item : list) {
    seen.push_back(item);
    list.Add(item * 10);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(Walk(list), (std::vector<int>{1, 2, 10, 20}));
}

TEST(EnumerableList, RemoveDuringWalkKeepsTheCurrentWalkWhole) {
  auto list = ListOf({1, 2, 3});
  std::vector<int> seen;
  for (int item : list) {
    seen.push_back(item);
    if (item == 1) {
      EXPECT_TRUE(list.Remove(2));
      EXPECT_TRUE(list.Remove(1));  // the item being visited
    }
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Walk(list), (std::vector<int>{3}));
  EXPECT_FALSE(list.Remove(2));
}

TEST(EnumerableList, RemoveWhenTakesOnlyTheFirstMatch) {
  auto list = ListOf({1, 2, 3, 4, 6});
  const auto isEven = [](int item) { return item % 2 == 0; };

  EXPECT_TRUE(list.RemoveWhen(isEven));
  EXPECT_EQ(Walk(list), (std::vector<int>{1, 3, 4, 6}));
  EXPECT_EQ(list.IndexOf(4), 2);
  EXPECT_EQ(list.IndexOf(2), -1);

  EXPECT_FALSE(list.RemoveWhen([](int item) { return item > 100; }));
  EXPECT_EQ(list.Count(), 4);
}

// A callback run from a walk changes the list and walks it again (as a timer callback that
// registers a timer and fires the others would). Strings long enough to live on the heap, so a
// snapshot overwritten under the outer walk reads freed or wrong memory.
struct NestedChange {
  const char* name;
  std::function<void(EnumerableList<std::string>&)> change;
  std::vector<std::string> innerExpected;
};
// Keeps the raw bytes of the parameter out of the test's listed name.
void PrintTo(const NestedChange& c, std::ostream* os) { *os << c.name; }

class EnumerableListNestedWalk : public testing::TestWithParam<NestedChange> {};

TEST_P(EnumerableListNestedWalk, KeepsTheOuterWalkValid) {
  const std::vector<std::string> initial = {std::string(40, 'a'), std::string(40, 'b'),
                                            std::string(40, 'c')};
  EnumerableList<std::string> list;
  for (const auto& item : initial) {
    list.Add(item);
  }

  std::vector<std::string> inner;
  std::function<void()> callback = [&] {
    GetParam().change(list);
    inner = Walk(list);
  };

  std::vector<std::string> outer;
  for (const std::string& item : list) {
    outer.push_back(item);
    if (outer.size() == 1) {
      callback();
    }
  }

  EXPECT_EQ(outer, initial);
  EXPECT_EQ(inner, GetParam().innerExpected);
  EXPECT_EQ(Walk(list), GetParam().innerExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, EnumerableListNestedWalk,
    testing::Values(NestedChange{"ShrinksInPlace",
                                 [](auto& list) { list.Remove(std::string(40, 'b')); },
                                 {std::string(40, 'a'), std::string(40, 'c')}},
                    NestedChange{"GrowsPastCapacity",
                                 [](auto& list) {
                                   for (char c = 'd'; c <= 'k'; ++c) {
                                     list.Add(std::string(40, c));
                                   }
                                 },
                                 [] {
                                   std::vector<std::string> all;
                                   for (char c = 'a'; c <= 'k'; ++c) {
                                     all.emplace_back(40, c);
                                   }
                                   return all;
                                 }()}),
    [](const testing::TestParamInfo<NestedChange>& info) { return info.param.name; });

TEST(EnumerableList, UnchangedListWalksTheSameSnapshotWithoutAllocating) {
  auto list = ListOf({1, 2});
  auto first = list.begin();

  qztest::AllocationCounter allocations;
  allocations.Start();
  int sum = 0;
  for (int item : list) {
    sum += item;
  }
  auto second = list.begin();
  EXPECT_EQ(allocations.Stop(), 0u);
  EXPECT_EQ(sum, 3);
  EXPECT_EQ(&*first, &*second);

  list.Add(3);
  auto third = list.begin();
  EXPECT_NE(&*first, &*third);
  EXPECT_EQ(*first, 1) << "the earlier walk still holds its own snapshot";
}

TEST(EnumerableList, EmptyListWalksNothing) {
  EnumerableList<int> list;
  EXPECT_TRUE(Walk(list).empty());
  list.Add(7);
  EXPECT_EQ(Walk(list), (std::vector<int>{7}));
}

}  // namespace
