/*
 * Checks a growable record list through a record type that owns a heap string and a shared_ptr, so
 * a stale, lost or duplicated record shows up as a wrong value or a wrong reference count.
 * ListOfIds fills a list through Add, and Ids reads it back by iterating, which lets a case
 * compare the whole order at once. The ownership cases keep one extra shared_ptr outside the list
 * and read its use count after each change. Capacity is asserted as well where growth matters,
 * because a rejected call must not leave a larger array behind.
 */
#include "qz-library-runtime/RefList.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using QZ::Framework::Library::RefList;

struct Unit {
  std::int32_t id = 0;
  float x = 0;
  std::string name;  // heap-backed, so a copy from freed storage shows
  std::shared_ptr<int> owner;

  // Compares owner by pointer identity, so a record equals Unit{} only when its numbers are zero,
  // its name is empty and it holds no reference.
  bool operator==(const Unit&) const = default;
};

Unit MakeUnit(std::int32_t id) {
  return Unit{id, id * 1.5f, "unit-with-a-long-name-" + std::to_string(id), nullptr};
}

std::vector<std::int32_t> Ids(const RefList<Unit>& list) {
  std::vector<std::int32_t> ids;
  for (const Unit& unit : list) {
    ids.push_back(unit.id);
  }
  return ids;
}

RefList<Unit> ListOfIds(std::int32_t capacity, std::initializer_list<std::int32_t> ids) {
  RefList<Unit> list(capacity);
  for (std::int32_t id : ids) {
    list.Add(MakeUnit(id));
  }
  return list;
}

TEST(RefList, ThirtyThirdAddDoublesTheFrameworkCapacity) {
  RefList<Unit> list(32);
  for (std::int32_t id = 0; id < 32; ++id) {
    list.Add(MakeUnit(id));
  }
  EXPECT_EQ(list.Capacity(), 32);

  list.Add(MakeUnit(32));
  EXPECT_EQ(list.Capacity(), 64);
  ASSERT_EQ(list.Count(), 33);
  for (std::int32_t id = 0; id < 33; ++id) {
    EXPECT_EQ(list[id], MakeUnit(id));
  }
}

TEST(RefList, GrowsFromZeroCapacity) {
  RefList<Unit> byValue(0);
  byValue.Add(MakeUnit(1));
  EXPECT_GE(byValue.Capacity(), 1);
  EXPECT_EQ(Ids(byValue), (std::vector<std::int32_t>{1}));

  RefList<Unit> zeroed(0);
  zeroed.Add().id = 2;
  EXPECT_EQ(Ids(zeroed), (std::vector<std::int32_t>{2}));

  RefList<Unit> inserted(0);
  // On an empty list index 0 equals Count, so this is an append that also has to grow from no
  // storage.
  EXPECT_TRUE(inserted.Insert(0, MakeUnit(3)));
  EXPECT_EQ(Ids(inserted), (std::vector<std::int32_t>{3}));
}

TEST(RefList, RecordsAreChangedInPlace) {
  auto list = ListOfIds(4, {1, 2});
  list[1].x = 42;
  Unit& added = list.Add();
  EXPECT_EQ(added, Unit{}) << "Add() hands out a zeroed record";
  added.id = 3;
  for (Unit& unit : list) {
    unit.id *= 10;
  }
  EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{10, 20, 30}));
  EXPECT_EQ(list[1].x, 42);
  // Three records sit in an array created for four, so index 3 has storage behind it and is still
  // refused: the bound is Count, not Capacity.
  EXPECT_THROW(list[3], std::out_of_range);
  EXPECT_THROW(list[-1], std::out_of_range);
}

// Passing a record of the list itself when the next step grows (or shifts) the array.
TEST(RefList, OwnRecordIsCopiedBeforeTheArrayGrows) {
  auto copied = ListOfIds(2, {1, 2});
  // The list is full, so Add has to grow while its argument still refers to a record in the old
  // array.
  copied.Add(copied[0]);
  EXPECT_EQ(copied[2], MakeUnit(1));
  EXPECT_EQ(copied[0], MakeUnit(1));

  auto moved = ListOfIds(2, {1, 2});
  moved.Add(std::move(moved[1]));
  // Only the new record is compared, since moved[1] was handed over as an rvalue and its content
  // is no longer fixed.
  EXPECT_EQ(moved[2], MakeUnit(2));

  auto insertedFull = ListOfIds(2, {1, 2});
  insertedFull.Insert(0, insertedFull[1]);
  EXPECT_EQ(insertedFull[0], MakeUnit(2));
  EXPECT_EQ(Ids(insertedFull), (std::vector<std::int32_t>{2, 1, 2}));

  auto insertedShift = ListOfIds(8, {1, 2, 3});
  insertedShift.Insert(0, insertedShift[0]);  // the shift moves the source before it is read
  EXPECT_EQ(Ids(insertedShift), (std::vector<std::int32_t>{1, 1, 2, 3}));
  EXPECT_EQ(insertedShift[0], MakeUnit(1));
}

TEST(RefList, InsertWithinZeroToCountShiftsOutsideChangesNothing) {
  struct Case {
    std::int32_t index;
    bool accepted;
    std::vector<std::int32_t> expected;
  };
  const Case cases[] = {
      {0, true, {9, 1, 2, 3}}, {1, true, {1, 9, 2, 3}}, {3, true, {1, 2, 3, 9}},
      {-1, false, {1, 2, 3}},  {4, false, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    auto list = ListOfIds(3, {1, 2, 3});
    EXPECT_EQ(list.Insert(c.index, MakeUnit(9)), c.accepted);
    EXPECT_EQ(Ids(list), c.expected);
    // The list starts full at 3, so an accepted insert doubles it to 6. A refused index has to be
    // turned away before any growth, which leaves 3.
    EXPECT_EQ(list.Capacity(), c.accepted ? 6 : 3);
  }
}

TEST(RefList, RemoveAtWithinZeroToCountMinusOneOutsideChangesNothing) {
  struct Case {
    std::int32_t index;
    bool accepted;
    std::vector<std::int32_t> expected;
  };
  const Case cases[] = {
      {0, true, {2, 3}},     {1, true, {1, 3}},      {2, true, {1, 2}},
      {3, false, {1, 2, 3}}, {-1, false, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    auto list = ListOfIds(4, {1, 2, 3});
    EXPECT_EQ(list.RemoveAt(c.index), c.accepted);
    EXPECT_EQ(Ids(list), c.expected);
  }
}

// Zeroing the freed record matters when records hold ownership: a stale duplicate past Count would
// keep the resource alive.
TEST(RefList, RemoveAtZeroesTheFreedRecord) {
  auto tracked = std::make_shared<int>(0);
  RefList<Unit> list(4);
  for (std::int32_t id = 1; id <= 3; ++id) {
    list.Add(Unit{id, 0, "", tracked});
  }
  // One reference is held by tracked itself and three by the records.
  ASSERT_EQ(tracked.use_count(), 4);
  list.RemoveAt(0);
  EXPECT_EQ(tracked.use_count(), 3);
  EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{2, 3}));
  // Reads through the iterator because operator[] would throw at Count. The slot is still inside
  // the four allocated ones.
  EXPECT_EQ(list.begin()[list.Count()], Unit{}) << "slot past Count after removal";
}

TEST(RefList, ClearZeroesOnlyWhenAsked) {
  auto tracked = std::make_shared<int>(0);
  for (const bool memClear : {true, false}) {
    SCOPED_TRACE(memClear);
    RefList<Unit> list(4);
    list.Add(Unit{1, 0, "", tracked});
    list.Add(Unit{2, 0, "", tracked});
    list.Clear(memClear);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 4);
    // Without zeroing, the two cleared records keep their references, giving 1 + 2 = 3.
    EXPECT_EQ(tracked.use_count(), memClear ? 1 : 3);
    EXPECT_EQ(list.Add(), Unit{}) << "a reused record is zeroed either way";
    // Add reuses the first slot and zeroes it, which drops one stale reference. The second slot
    // still holds its own, so the count goes from 3 to 2.
    EXPECT_EQ(tracked.use_count(), memClear ? 1 : 2);
  }
}

TEST(RefList, NegativeCapacityIsRejected) {
  EXPECT_THROW(RefList<Unit>(-1), std::invalid_argument);
}

}  // namespace
