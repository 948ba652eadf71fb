// Child lookups of a window and how loudly each level reports a miss; bound windows.
#include <gtest/gtest.h>

#include "QZUIFramework/windows/WndInstanceManager.h"
#include "engine/ui/CanvasGroup.h"
#include "QZUIFramework/widgets/UITestFixture.h"

using namespace QZ::Framework;
using engine::LogType;

namespace {

// Runs child lookups against a window that is loaded before the test body starts, and checks both
// the returned id or pointer and the exact log entries left behind. Base node 0 stands for the
// window root, and a lookup can start from it or from an id that an earlier lookup returned. The
// chosen level governs how a missing child or component is reported, while an unknown base node or
// a window that is not loaded is an error whatever the level. The last test binds an existing
// object instead of loading one.
class WndChildLookupTest : public qztest::WndTest {
 protected:
  void SetUp() override {
    WndTest::SetUp();
    // With inline loading the window is complete when ShowWindow returns, so the tests can look up
    // children without finishing a load first.
    loadInline_ = true;
    id_ = Declare("Bag");
    wnd_ = WndPool::Get(id_);
    wnd_->ShowWindow(true);
    // Loading writes its own log lines; clearing them lets the tests count entries from zero.
    log_.Clear();
  }
  RAID id_;
  WndBase* wnd_ = nullptr;
};

TEST_F(WndChildLookupTest, FindsByNameAndPathFromAnyNode) {
  const RAID panel = wnd_->GetChildNodeId(0, "Panel", WndLogLevel::Warning);
  ASSERT_NE(panel, RAID::NULL_ID);
  // Both routes must give the same id: the path taken from the root, and the last segment taken
  // from Panel.
  EXPECT_EQ(wnd_->GetChildNodeId(0, "Panel/Button", WndLogLevel::Warning),
            wnd_->GetChildNodeId(panel, "Button", WndLogLevel::Warning));
  // An empty name means the base node itself, here the root.
  EXPECT_EQ(wnd_->GetChildNodeId(0, "", WndLogLevel::Warning), RAID(0));
  // Button lies below Panel, yet its bare name is enough from the root, because the search is not
  // limited to direct children.
  EXPECT_EQ(wnd_->GetChildGameObject(0, "Button", WndLogLevel::Warning)->name(), "Button");
  EXPECT_EQ(log_.entries().size(), 0u);
}

TEST_F(WndChildLookupTest, MissingChildIsReportedAtTheChosenLevel) {
  struct Case {
    WndLogLevel level;
    LogType type;
    bool reported;
  };
  // The Error row expects silence: a missing child asked for at Error writes no entry, just like
  // None.
  for (const Case c :
       {Case{WndLogLevel::Warning, LogType::Warning, true},
        Case{WndLogLevel::Log, LogType::Log, true}, Case{WndLogLevel::None, LogType::Log, false},
        Case{WndLogLevel::Error, LogType::Error, false}}) {
    SCOPED_TRACE(static_cast<int>(c.level));
    log_.Clear();
    EXPECT_EQ(wnd_->GetChildNodeId(0, "Missing", c.level), RAID::NULL_ID);
    EXPECT_EQ(wnd_->GetChildGameObject(0, "Missing", c.level), nullptr);
    if (c.reported) {
      // Two entries because both lookups above miss, and each reports once.
      ASSERT_EQ(log_.entries().size(), 2u);
      EXPECT_EQ(log_.entries()[0].type, c.type);
      EXPECT_EQ(log_.entries()[0].message, "Bag.UI/Bag#Bag 上找不到 Missing");
    } else {
      EXPECT_EQ(log_.entries().size(), 0u);
    }
  }
}

TEST_F(WndChildLookupTest, UnknownBaseNodeIsAnErrorAtAnyLevel) {
  // The number is the packed id: 40 in the low 16 bits and 3 in the high ones, 3 * 65536 + 40 =
  // 196648.
  ExpectLogged(engine::LogType::Error, "Bag 上找不到 196648 子窗口");
  // None silences a missing child, but not a base node the window does not know.
  EXPECT_EQ(wnd_->GetChildNodeId(RAID(uint16_t{40}, uint16_t{3}), "Button", WndLogLevel::None),
            RAID::NULL_ID);
  ASSERT_EQ(log_.Count(LogType::Error), 1);
  EXPECT_EQ(
      log_.Messages(LogType::Error)[0],
      "Bag 上找不到 " + std::to_string(RAID(uint16_t{40}, uint16_t{3}).intValue()) + " 子窗口");
}

TEST_F(WndChildLookupTest, BaseNodeWhoseObjectIsGoneIsNotRead) {
  const RAID panel = wnd_->GetChildNodeId(0, "Panel", WndLogLevel::Warning);
  // Only the object is destroyed; the window is not told, so the panel id can still be passed as a
  // base. The warning below still says Bag.Panel, a name that no longer comes from a live object.
  engine::DestroyImmediate(wnd_->tree().GetGameObject(panel));
  log_.Clear();
  EXPECT_EQ(wnd_->GetChildNodeId(panel, "Nothing", WndLogLevel::Warning), RAID::NULL_ID);
  ASSERT_EQ(log_.Count(LogType::Warning), 1);
  EXPECT_EQ(log_.Messages(LogType::Warning)[0], "Bag.Panel 上找不到 Nothing");
}

TEST_F(WndChildLookupTest, WindowNotLoadedRefusesLookupsAndChanges) {
  // Four refused calls follow and each logs once, including the lookup made at None.
  ExpectLogged(engine::LogType::Error, "Shop 未加载完成或已被卸载", 4);
  // Declaring starts no load, so this window has a record but no objects.
  const RAID declared = Declare("Shop", "UI/Shop");
  WndBase* shop = WndPool::Get(declared);
  EXPECT_EQ(shop->GetChildNodeId(0, "Panel", WndLogLevel::None), RAID::NULL_ID);
  EXPECT_EQ(shop->CreateChildGameObject(0, "", "New"), RAID::NULL_ID);
  EXPECT_EQ(shop->GetChildComponent<UIWnd>(0, "", WndLogLevel::Warning), nullptr);
  shop->DestroyChildGameObject(0, "Panel");
  EXPECT_EQ(log_.CountContaining("Shop 未加载完成或已被卸载"), 4);
}

TEST_F(WndChildLookupTest, MissingComponentGoesToTheEngineLogWithTheChildAsContext) {
  for (const WndLogLevel level : {WndLogLevel::Warning, WndLogLevel::Log, WndLogLevel::None}) {
    log_.Clear();
    EXPECT_EQ(wnd_->GetChildComponent<engine::CanvasGroup>(0, "Panel", level), nullptr);
    // At None there is no entry to index, so the checks on entry 0 must be skipped.
    if (level == WndLogLevel::None) {
      EXPECT_EQ(log_.entries().size(), 0u);
      continue;
    }
    ASSERT_EQ(log_.entries().size(), 1u);
    EXPECT_EQ(log_.entries()[0].type,
              level == WndLogLevel::Warning ? LogType::Warning : LogType::Log);
    EXPECT_EQ(log_.entries()[0].message, "Bag.Panel 上找不到组件 CanvasGroup");
  }
  auto* added = wnd_->GetOrAddChildComponent<engine::CanvasGroup>(0, "Panel", WndLogLevel::Warning);
  ASSERT_NE(added, nullptr);
  // A plain lookup now finds the component just added, which shows that the call above attached it
  // to Panel itself.
  EXPECT_EQ(wnd_->GetChildComponent<engine::CanvasGroup>(0, "Panel", WndLogLevel::Warning), added);
}

TEST_F(WndChildLookupTest, CreatedAndDestroyedNodes) {
  const RAID created = wnd_->CreateChildGameObject(0, "Panel", "Row");
  ASSERT_NE(created, RAID::NULL_ID);
  EXPECT_EQ(wnd_->GetChildNodeId(0, "Panel/Row", WndLogLevel::Warning), created);
  wnd_->DestroyChildGameObject(0, "Row");
  // No frame runs in between: the node is gone from lookups as soon as the destroy call returns.
  EXPECT_EQ(wnd_->GetChildNodeId(0, "Row", WndLogLevel::None), RAID::NULL_ID);
}

TEST_F(WndChildLookupTest, BoundWindowIsCompleteAtOnce) {
  engine::GameObject* item = MakeWindowObject();
  const RAID id = WndPool::Alloc();
  WndBase* bound = WndPool::Get(id);
  // Setup takes an object that already exists. The given name becomes both the object's name and
  // the path in the description.
  bound->Setup(item, "Item3");
  EXPECT_EQ(item->name(), "Item3");
  EXPECT_EQ(bound->desc().path, "Item3");
  EXPECT_FALSE(bound->desc().isAsync);
  EXPECT_EQ(bound->states().loadState, WndBase::WndLoadState::Complete);
  EXPECT_NE(bound->GetChildGameObject(0, "Button", WndLogLevel::Warning), nullptr);
  // Shows through its UIWnd at once, without loading.
  bound->SetupEvent({}, {}, Record("item.show"), {});
  bound->ShowWindow(true);
  EXPECT_EQ(CountCalls("item.show"), 1);
  EXPECT_EQ(loads_, 1);  // only the fixture's window
  // An empty name keeps the object's own.
  const RAID other = WndPool::Alloc();
  WndPool::Get(other)->Setup(MakeWindowObject(), "");
  EXPECT_EQ(WndPool::Get(other)->desc().name, "tpl");
}

}  // namespace
