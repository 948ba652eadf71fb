// Window ids: slot reuse, versions, the slot cap, and the top-window map's hold on ids.
#include <gtest/gtest.h>

#include <set>

#include "QZUIFramework/windows/WndInstanceManager.h"
#include "QZUIFramework/widgets/UITestFixture.h"

using namespace QZ::Framework;

namespace {

// These tests drive the static WndPool directly, and some go through the managers, so ids start
// from slot 0 only because each test begins with an empty pool.
class WndPoolTest : public qztest::WndTest {};

TEST_F(WndPoolTest, IdsCountUpAndAFreedSlotComesBackWithTheNextVersion) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(WndPool::Alloc(), i);
  WndPool::Free(3);
  const RAID again = WndPool::Alloc();
  // An id packs the version above the low 16 bits and the slot index into them, so version 1 of
  // slot 3 is 1 * 65536 + 3 = 65539. The plain number 3 is version 0 of that slot and stops
  // matching once the slot is handed out again.
  EXPECT_EQ(again, 65536 + 3);
  EXPECT_EQ(again.index(), 3);
  EXPECT_EQ(again.version(), 1);
  EXPECT_EQ(WndPool::Get(3), nullptr);
  EXPECT_FALSE(WndPool::IsValid(3));
  ASSERT_NE(WndPool::Get(again), nullptr);
  EXPECT_EQ(WndPool::Get(again)->id, again);
}

TEST_F(WndPoolTest, TheLastFreedSlotIsReusedFirst) {
  for (int i = 0; i < 4; ++i) WndPool::Alloc();
  WndPool::Free(1);
  WndPool::Free(2);
  // Freed slots form a stack: 2 went in last and comes out first, then 1. With the stack empty,
  // the next id takes the new slot 4.
  EXPECT_EQ(WndPool::Alloc().index(), 2);
  EXPECT_EQ(WndPool::Alloc().index(), 1);
  EXPECT_EQ(WndPool::Alloc().index(), 4);
}

TEST_F(WndPoolTest, InvalidIdsAreRefusedQuietly) {
  const RAID id = WndPool::Alloc();
  WndBase* wnd = WndPool::Get(id);
  // Only slot 0 at version 0 is live here, so every id in this list fails on its index or its
  // version.
  for (const RAID bad : {RAID(RAID::NULL_ID), RAID(1), RAID(uint16_t{0}, uint16_t{1}),
                         RAID(uint16_t{40}, uint16_t{0})}) {
    SCOPED_TRACE(bad.intValue());
    EXPECT_EQ(WndPool::Get(bad), nullptr);
    WndPool::Free(bad);  // nothing
  }
  EXPECT_EQ(WndPool::Get(id), wnd);
  // A refused Free must not push anything, or a later Alloc could hand out a slot that is still in
  // use.
  EXPECT_EQ(WndPool::freeCount(), 0);
  WndPool::Free(id);
  WndPool::Free(id);  // a second free of the same id does nothing
  EXPECT_EQ(WndPool::freeCount(), 1);
}

TEST_F(WndPoolTest, VersionWrapsFrom65535ToZero) {
  RAID id = WndPool::Alloc();
  const RAID original = id;
  // Each round raises the version by one, so 65535 rounds take it from 0 to 65535. The id is then
  // -65536 as a signed number, still distinct from NULL_ID.
  for (int i = 0; i < 65535; ++i) {
    WndPool::Free(id);
    id = WndPool::Alloc();
  }
  EXPECT_EQ(id.version(), 65535);
  EXPECT_EQ(id.index(), 0);
  EXPECT_NE(id, RAID::NULL_ID);
  EXPECT_EQ(WndPool::Get(original), nullptr);
  WndPool::Free(id);
  id = WndPool::Alloc();
  EXPECT_EQ(id.version(), 0);
  // After a full wrap a held id matches again: that is the limit of the scheme.
  EXPECT_EQ(id, original);
}

TEST_F(WndPoolTest, TableDoublesAndRecordsStayPut) {
  WndPool::Alloc();
  EXPECT_EQ(WndPool::capacity(), WndPool::INITIAL_CAPACITY);
  WndBase* first = WndPool::Get(0);
  // These make 33 windows in all, which takes the table to 64 slots. Code may hold a WndBase
  // pointer across the growth because the record does not move.
  for (int i = 1; i <= 32; ++i) WndPool::Alloc();
  EXPECT_EQ(WndPool::capacity(), 64);
  EXPECT_EQ(WndPool::Get(0), first);
}

TEST_F(WndPoolTest, CappedAt65535SlotsSoNoIdIsMinusOneOrAliasesSlotZero) {
  // The two errors come from the two refused allocations below: the direct Alloc and the one
  // inside LoadWnd.
  ExpectLogged(engine::LogType::Error, "WndPool: 窗口数量超过上限 65535", 2);
  std::set<int32_t> ids;
  // Index 65535 is never used, since together with version 65535 it would set all 32 bits and read
  // as -1. The highest id at version 0 is therefore 65534.
  for (int i = 0; i < WndPool::MAX_SLOTS; ++i) ids.insert(WndPool::Alloc());
  EXPECT_EQ(ids.size(), 65535u);
  EXPECT_EQ(ids.count(RAID::NULL_ID), 0u);
  EXPECT_EQ(*ids.rbegin(), 65534);
  log_.Clear();
  EXPECT_EQ(WndPool::Alloc(), RAID::NULL_ID);
  EXPECT_TRUE(log_.Contains("WndPool: 窗口数量超过上限 65535"));
  EXPECT_EQ(WndPool::slotCount(), 65535);
  EXPECT_EQ(WndPool::Get(RAID::NULL_ID), nullptr);
  // Declaring through the managers fails cleanly as well.
  EXPECT_EQ(WndManager::LoadWnd("Full", "UI/Full"), RAID::NULL_ID);
  EXPECT_EQ(WndManager::GetTopWnd("Full"), nullptr);
  // A freed slot is still handed out.
  WndPool::Free(7);
  EXPECT_EQ(WndPool::Alloc(), 65536 + 7);
}

TEST_F(WndPoolTest, FreeResetsTheRecordAndDestroysItsRootWithoutCallbacks) {
  loadInline_ = true;
  const RAID id = Declare("Bag");
  WndBase* wnd = WndPool::Get(id);
  wnd->ShowWindow(true);
  engine::Ref<engine::GameObject> root = wnd->gameObject();
  // Drops what loading and showing recorded, so that anything found later was called by Free.
  calls_.clear();
  WndPool::Free(id);
  Step();
  EXPECT_FALSE(root);
  EXPECT_TRUE(calls_.empty());
  // The record is reset and not deleted, so the old pointer can still be read here.
  EXPECT_EQ(wnd->gameObject(), nullptr);
  EXPECT_EQ(wnd->desc().name, "");
  EXPECT_EQ(wnd->states().loadState, WndBase::WndLoadState::None);
  EXPECT_EQ(wnd->tree().nodeCount(), 0);
  EXPECT_FALSE(wnd->events().onInit);
}

TEST_F(WndPoolTest, TopWindowMapKeepsIdsSoAReusedSlotIsNotHandedOut) {
  loadInline_ = true;
  const RAID bag = Declare("Bag");
  ASSERT_EQ(WndManager::GetTopWnd("Bag"), WndPool::Get(bag));
  WndPool::Free(bag);
  // The slot goes to an unrelated window.
  const RAID tip = WndInstanceManager().LoadWnd("UI/Tip", Record("tip.init"));
  // The test needs both windows to share one slot; with different slots the lookups below would
  // prove nothing.
  ASSERT_EQ(tip.index(), bag.index());
  EXPECT_EQ(WndManager::GetTopWnd("Bag"), nullptr);
  // The map still stores the old id, and GetTopWnd gives null because the pool finds a newer
  // version in that slot.
  EXPECT_EQ(WndManager::GetTopWndId("Bag"), bag);
  // Nor does the time-out pass reach it through the old name.
  WndPool::Get(tip)->ShowWindow(true);
  WndPool::Get(tip)->HideWindow();
  // Moves the clock far ahead so that a time-out counted from the hide would be due.
  now_ = 1e6;
  WndManager::RareLateUpdate();
  EXPECT_EQ(WndPool::Get(tip)->states().loadState, WndBase::WndLoadState::Complete);
}

}  // namespace
