// RAID packing, the tree's name ids and the plain index allocator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/IdAllocator.h"
#include "support/RAID.h"
#include "support/ShortStringId.h"

using QZ::Framework::IdAllocator;
using QZ::Framework::RAID;
using QZ::Framework::Hierarchy::ShortStringId;

// The packed value is version * 65536 + index: index 7 with version 1 gives 65536 + 7 = 0x10007.
// Versions from 0x8000 up set the sign bit, so valid ids can be negative and a test for "less than
// zero" does not mean null. Both halves at 0xFFFF give -1.
TEST(RAIDTest, IndexIsTheLowHalfAndVersionTheHighHalf) {
  struct Case {
    uint16_t index, version;
    int32_t intValue;
  };
  for (const Case& c :
       {Case{0, 0, 0}, Case{7, 1, 0x10007}, Case{0xFFFE, 0x7FFF, 0x7FFFFFFE},
        Case{3, 0x8000, static_cast<int32_t>(0x80000003u)}, Case{0xFFFF, 0xFFFF, -1}}) {
    const RAID fromParts(c.index, c.version);
    EXPECT_EQ(fromParts.intValue(), c.intValue);
    const RAID fromInt = c.intValue;
    EXPECT_EQ(fromInt.index(), c.index);
    EXPECT_EQ(fromInt.version(), c.version);
  }
  EXPECT_TRUE(RAID().IsNull());
  EXPECT_EQ(static_cast<int32_t>(RAID()), RAID::NULL_ID);
}

TEST(ShortStringIdTest, EmptyIsZeroMissingIsMinusOneAndNewStringsCountUp) {
  EXPECT_EQ(ShortStringId::Get(""), 0);
  EXPECT_EQ(ShortStringId::Get(0), "");
  // The cast selects the string overload; Get also takes an integer id and returns its text.
  EXPECT_EQ(ShortStringId::Get(static_cast<const char*>(nullptr)), -1);
  EXPECT_EQ(ShortStringId::Get(-1), "");

  // Ids are interned for the process: names of their own on every run of the test (--gtest_repeat).
  static int run = 0;
  const std::string name = "ShortStringIdTest." + std::to_string(run++) + ".";
  const int32_t first = ShortStringId::Get(name + "first");
  // Register and Get draw on the same counter, so the two names receive neighbouring ids.
  EXPECT_EQ(ShortStringId::Register(name + "second"), first + 1);
  EXPECT_EQ(ShortStringId::Get(name + "first"), first);
  EXPECT_EQ(ShortStringId::Get(name + "FIRST"), first + 2);  // case-sensitive
  EXPECT_EQ(ShortStringId::Get(first + 1), name + "second");
  EXPECT_EQ(ShortStringId::Get(first + 3), "");  // not handed out yet
}

TEST(ShortStringIdTest, ReturnedStringsStayPutWhileThousandsMoreAreInterned) {
  const int32_t shortId = ShortStringId::Get("s");
  const int32_t longId = ShortStringId::Get(std::string(100, 'L'));
  const std::string& shortRef = ShortStringId::Get(shortId);
  const std::string& longRef = ShortStringId::Get(longId);
  const char* shortData = shortRef.data();  // the small one lives inside the string object
  for (int i = 0; i < 20000; ++i) ShortStringId::Get("stay" + std::to_string(i));
  // Callers may keep the returned reference: neither the string object nor its characters may move
  // as the table grows.
  EXPECT_EQ(&ShortStringId::Get(shortId), &shortRef);
  EXPECT_EQ(shortRef.data(), shortData);
  EXPECT_EQ(shortRef, "s");
  EXPECT_EQ(longRef, std::string(100, 'L'));
  // The names were interned one after another directly behind the long string, so name i has id
  // longId + 1 + i. A step of 997 samples 21 of them.
  for (int i = 0; i < 20000; i += 997)
    EXPECT_EQ(ShortStringId::Get("stay" + std::to_string(i)), longId + 1 + i);
}

TEST(IdAllocatorTest, ReusesLastFreedFirstAndNeverHandsOutTheNullIndex) {
  IdAllocator ids;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ids.Alloc(), i);
  // Freed indices come back in reverse order: 0 and then 2 are freed, so 2 and then 0 are handed
  // out, and only then the new index 3.
  ids.Free(0);
  ids.Free(2);
  ids.Free(9);  // never handed out: ignored
  EXPECT_EQ(ids.Alloc(), 2);
  EXPECT_EQ(ids.Alloc(), 0);
  EXPECT_EQ(ids.Alloc(), 3);

  ids.Reset();
  // INVALID is the exclusive upper bound. Once the indices below it are used up, Alloc keeps
  // returning INVALID instead of wrapping to 0, and a single Free makes it usable again.
  for (int i = 0; i < IdAllocator::INVALID; ++i) ASSERT_EQ(ids.Alloc(), i);
  EXPECT_EQ(ids.Alloc(), IdAllocator::INVALID);
  EXPECT_EQ(ids.Alloc(), IdAllocator::INVALID);
  ids.Free(7);
  EXPECT_EQ(ids.Alloc(), 7);
}
