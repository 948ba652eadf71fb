// Window records from declaration to time-out: loads, callbacks, the waiting indicator, freeing.
#include <gtest/gtest.h>

#include "QZFramework/config/GameConfig.h"
#include "QZFramework/core/Updater.h"
#include "QZUIFramework/sorting/SortingOrder.h"
#include "QZUIFramework/widgets/UIBase.h"
#include "QZUIFramework/windows/WndInstanceManager.h"
#include "QZUIFramework/widgets/UITestFixture.h"

using namespace QZ::Framework;
using State = WndBase::WndLoadState;
using Calls = std::vector<std::string>;

namespace {

// Drives window records through declaration, loading, showing, hiding, time-out, freeing and
// reopening, and checks the order of callbacks, loader calls and waiting-indicator calls collected
// in calls_. A load either completes inside ShowWindow when loadInline_ is set, or stays in
// pending_ until the test finishes or fails it. Real time is the fixture's now_, which a test
// moves by hand to reach the time-out, except in the one test that ties it to the frame clock. Ids
// stay valid across unload and reload, so the tests fetch the record by id again instead of
// keeping the object.
class WndLifecycleTest : public qztest::WndTest {
 protected:
  void SetUp() override {
    WndTest::SetUp();
    // The time-out tests below calculate with this limit of 5 seconds, so it is set here and not
    // left to the configuration.
    GameConfig::wndTimeout = 5.0f;
  }
  // Looks the record up afresh on each call. A freed or stale id gives null from the pool, and the
  // throw turns that into a failed test with a message instead of a null dereference.
  WndBase& Wnd(RAID id) {
    WndBase* wnd = WndPool::Get(id);
    if (!wnd) throw std::runtime_error("no window");
    return *wnd;
  }
  // Hiding moves the root to HIDDEN_Z and showing puts it back at 0, so this coordinate tells
  // which of the two was applied.
  static float RootZ(const WndBase& wnd) {
    return wnd.gameObject()->transform()->localPosition().z;
  }
};

TEST_F(WndLifecycleTest, DeclaringLoadsNothingAndNamesAreUnique) {
  const RAID first = Declare("Bag");
  EXPECT_EQ(first, 0);
  // A second top window of the same name is refused with the null id, and the first record is left
  // as it was.
  EXPECT_EQ(Declare("Bag"), RAID::NULL_ID);
  EXPECT_EQ(loads_, 0);
  EXPECT_EQ(Wnd(first).states().loadState, State::None);
  EXPECT_FALSE(Wnd(first).states().show);
  // The record has a hide time from the moment it is declared, although it was never hidden.
  EXPECT_FLOAT_EQ(Wnd(first).states().lastHideTime, 100.0f);
  EXPECT_TRUE(Wnd(first).desc().isMain);
  // Names never leave the map: freeing the window does not free its name.
  WndPool::Free(first);
  EXPECT_EQ(Declare("Bag"), RAID::NULL_ID);
}

TEST_F(WndLifecycleTest, ShowLoadsWithWaitingThenInitAndShow) {
  const RAID id = Declare("Bag");
  Wnd(id).ShowWindow(true);
  EXPECT_EQ(Wnd(id).states().loadState, State::Loading);
  EXPECT_TRUE(log_.Contains("WndBase Loading UI/Bag"));
  EXPECT_TRUE(log_.Contains("==========等待转圈：Bag"));
  FinishLoad();
  // The indicator opens after the loader has been called and closes before init, so the callbacks
  // run with the waiting already over.
  EXPECT_EQ(calls_, (Calls{"load UI/Bag", "open Bag", "close Bag", "init", "show"}));
  const WndBase& wnd = Wnd(id);
  EXPECT_EQ(wnd.states().loadState, State::Complete);
  // A loaded root is named path#name when the two differ.
  EXPECT_EQ(wnd.gameObject()->name(), "UI/Bag#Bag");
  EXPECT_EQ(wnd.tree().GetGameObject(RAID(0), "Button")->name(), "Button");
  EXPECT_FLOAT_EQ(RootZ(wnd), 0.0f);
  // The load asked for one sorting pass, which the window manager runs last in the frame.
  EXPECT_TRUE(SortingOrder::isDirty());
  WndManager::LastLateUpdate();
  EXPECT_FALSE(SortingOrder::isDirty());
}

TEST_F(WndLifecycleTest, ShowThenHideWhileLoadingRaisesInitAndHideNeverShow) {
  const RAID id = Declare("Bag");
  Wnd(id).ShowWindow(true);
  // Hiding does not cancel the load; it changes the wanted state, which is applied once the
  // instance arrives.
  Wnd(id).HideWindow();
  FinishLoad();
  EXPECT_EQ(CountCalls("init"), 1);
  EXPECT_EQ(CountCalls("hide"), 1);
  EXPECT_EQ(CountCalls("show"), 0);
  EXPECT_FALSE(Wnd(id).gameObject()->GetComponent<UIWnd>()->IsShow());
  // The instance must end up at the hidden depth although it was never shown.
  EXPECT_FLOAT_EQ(RootZ(Wnd(id)), WndBase::HIDDEN_Z);
}

TEST_F(WndLifecycleTest, ShowTwiceWhileLoadingLoadsOnce) {
  const RAID id = Declare("Bag");
  Wnd(id).ShowWindow(true);
  Wnd(id).ShowWindow(true);
  // The second request finds the record in Loading and starts nothing, so one load is waiting, not
  // two.
  ASSERT_EQ(pending_.size(), 1u);
  FinishLoad();
  EXPECT_EQ(loads_, 1);
  EXPECT_EQ(CountCalls("init"), 1);
  EXPECT_EQ(CountCalls("show"), 1);
  // Once loaded, every show request raises onShow again.
  Wnd(id).ShowWindow(true);
  EXPECT_EQ(CountCalls("show"), 2);
}

TEST_F(WndLifecycleTest, InlineLoadShowsOnceWithoutWaiting) {
  loadInline_ = true;
  const RAID id = Declare("Bag");
  Wnd(id).ShowWindow(true);
  // No open or close appears: the load is over before there is anything to wait for.
  EXPECT_EQ(calls_, (Calls{"load UI/Bag", "init", "show"}));
  EXPECT_EQ(Wnd(id).states().loadState, State::Complete);
}

TEST_F(WndLifecycleTest, FreedDuringLoadDiscardsTheLateInstance) {
  const RAID id = Declare("Bag");
  Wnd(id).ShowWindow(true);
  WndPool::Free(id);
  // The slot is reused at once by another window; the late instance must not land in it.
  const RAID other = WndInstanceManager().LoadWnd("UI/Other", Record("other.init"));
  // The index is the same, so only the version part of the id separates the new window from the
  // freed one.
  EXPECT_EQ(other.index(), id.index());
  log_.Clear();
  // Completes the load started for the freed window. The returned reference follows the late
  // object and turns false once that is destroyed.
  engine::Ref<engine::GameObject> late = FinishLoad();
  // Runs a frame, after which the discarded instance must be gone.
  Step();
  EXPECT_FALSE(late);
  // Counts cannot be negative, so a sum of 0 proves that none of the three callbacks ran.
  EXPECT_EQ(CountCalls("init") + CountCalls("show") + CountCalls("other.init"), 0);
  EXPECT_EQ(CountCalls("close Bag"), 1);  // the indicator opened for it is closed
  // The new window was declared but never shown; any other state would mean that the late load had
  // written to its record.
  EXPECT_EQ(Wnd(other).states().loadState, State::None);
  EXPECT_EQ(Wnd(other).gameObject(), nullptr);
  EXPECT_EQ(log_.Count(engine::LogType::Error) + log_.Count(engine::LogType::Warning), 0);
}

TEST_F(WndLifecycleTest, FailedLoadReturnsToNoneKeepingShowAndClosesWaiting) {
  // One failure line per case, three in all, while the two exceptions belong to one case each. The
  // retry at the end of each pass succeeds and adds none.
  ExpectLogged(engine::LogType::Error, "WndBase Load Failed: UI/Missing", 3);
  ExpectLogged(engine::LogType::Exception, "bundle missing");
  ExpectLogged(engine::LogType::Exception, "loader broke");
  enum class Failure { EmptyInstance, FaultedTask, ThrowingLoader };
  struct Case {
    Failure failure;
    Calls calls;
  };
  const Case cases[] = {
      {Failure::EmptyInstance, {"load UI/Missing", "open Bag", "close Bag"}},
      {Failure::FaultedTask, {"load UI/Missing", "open Bag", "close Bag"}},
      {Failure::ThrowingLoader, {"load UI/Missing"}},  // failed at once: no waiting
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failure));
    // Names stay taken for good, so without this reset the second pass could not declare Bag
    // again.
    WndPool::ClearForTests();
    WndManager::ClearForTests();
    calls_.clear();
    log_.Clear();
    const RAID id = Declare("Bag", "UI/Missing");
    // The loader must throw for the first request only; the flag is dropped right after it so that
    // the retry can load.
    throwOnLoad_ = c.failure == Failure::ThrowingLoader;
    Wnd(id).ShowWindow(true);
    throwOnLoad_ = false;
    // Completes the load with a null object: the task itself succeeds but brings no instance.
    if (c.failure == Failure::EmptyInstance) FinishLoad(nullptr, true);
    if (c.failure == Failure::FaultedTask) FailLoad();
    EXPECT_EQ(calls_, c.calls);
    EXPECT_EQ(Wnd(id).states().loadState, State::None);
    // The wish to be shown survives the failure, although nothing is loaded.
    EXPECT_TRUE(Wnd(id).states().show);
    EXPECT_TRUE(log_.Contains("WndBase Load Failed: UI/Missing"));
    // An empty instance carries no exception, so neither text may appear for it; the other two
    // cases must log one of them.
    EXPECT_EQ(log_.Contains("bundle missing") || log_.Contains("loader broke"),
              c.failure != Failure::EmptyInstance);
    // Not stuck: the next show request loads again.
    Wnd(id).ShowWindow(true);
    // Exactly one load waits, the retry; the failed one left nothing behind.
    ASSERT_EQ(pending_.size(), 1u);
    FinishLoad();
    EXPECT_EQ(CountCalls("init"), 1);
    EXPECT_EQ(CountCalls("show"), 1);
  }
}

TEST_F(WndLifecycleTest, HiddenTopWindowTimesOutInRealTimeAndReloadsWithTheSameId) {
  loadInline_ = true;
  const RAID id = Declare("Bag");
  Wnd(id).ShowWindow(true);
  // The reference does not keep the object alive; it serves to see the destruction further down.
  engine::Ref<engine::GameObject> first = Wnd(id).gameObject();
  // Hiding at 200 with a limit of 5 puts the boundary at 205. At 205 the elapsed time equals the
  // limit and the window stays; at 205.5 it is 5.5 and the window goes.
  now_ = 200;
  Wnd(id).HideWindow();
  // Engine time does not count: only real time since start.
  StepSeconds(30);
  now_ = 205;  // exactly wndTimeout later: not yet
  WndManager::RareLateUpdate();
  EXPECT_EQ(Wnd(id).states().loadState, State::Complete);
  now_ = 205.5;
  WndManager::RareLateUpdate();
  EXPECT_EQ(Wnd(id).states().loadState, State::None);
  EXPECT_EQ(CountCalls("destroy"), 1);
  // The record lets go of the object at once, while the object itself is checked only after the
  // next frame.
  EXPECT_EQ(Wnd(id).gameObject(), nullptr);
  EXPECT_TRUE(log_.Contains("WndBase Destroy Start: Bag"));
  EXPECT_TRUE(log_.Contains("WndBase Destroy Success: Bag"));
  Step();
  EXPECT_FALSE(first);
  // Same record, same id, callbacks kept: the next show loads and initialises again.
  EXPECT_EQ(WndManager::GetTopWnd("Bag"), WndPool::Get(id));
  Wnd(id).ShowWindow(true);
  // One load for the first show and one for this, with init run both times.
  EXPECT_EQ(loads_, 2);
  EXPECT_EQ(CountCalls("init"), 2);
  EXPECT_NE(Wnd(id).gameObject(), nullptr);
}

TEST_F(WndLifecycleTest, TimeOutRunsOnTheRareLateEventUpToFiveSecondsLate) {
  // Real time runs with the frames here, and the frame driver raises the rare event every 5 s.
  engine::Time::SetRealtimeClock([] { return engine::Time::timeAsDouble(); });
  // The same delegate is kept for adding and removing. The event is static, so a handler left on
  // it would go on running in later tests.
  const engine::Delegate<void()> handler(&WndManager::RareLateUpdate);
  Updater::onRareLateUpdate += handler;
  Updater::Start();
  loadInline_ = true;
  const RAID id = Declare("Bag");
  Wnd(id).ShowWindow(true);
  StepSeconds(1);
  // At 5 s the window has been hidden for 4 s, under the limit; at 10 s for 9 s, over it.
  Wnd(id).HideWindow();  // at 1 s: the rare event at 5 s is too early, the one at 10 s is not
  // 1 + 8.9 stops at 9.9 s, just before the second rare event, and the next 0.2 s crosses 10 s.
  StepSeconds(8.9f);
  const State before = Wnd(id).states().loadState;
  StepSeconds(0.2f);
  const State after = Wnd(id).states().loadState;
  // Both states are read before this point, and the handler is off the event before they are
  // checked.
  Updater::onRareLateUpdate -= handler;
  EXPECT_EQ(before, State::Complete);
  EXPECT_EQ(after, State::None);
  EXPECT_EQ(CountCalls("destroy"), 1);
}

TEST_F(WndLifecycleTest, OnlyHiddenLoadedTopWindowsTimeOut) {
  loadInline_ = true;
  const RAID shown = Declare("Shown");
  Wnd(shown).ShowWindow(true);
  const RAID declared = Declare("Declared");
  // A window made through WndInstanceManager is not a top window, so the time-out passes it over
  // even when it is hidden and loaded.
  const RAID instance = WndInstanceManager().LoadWnd("UI/Tip", Record("tip.init"));
  Wnd(instance).ShowWindow(true);
  Wnd(instance).HideWindow();
  // A million seconds is far beyond the limit, so whatever stays loaded does so by its kind or
  // state and not by its age.
  now_ = 1e6;
  WndManager::RareLateUpdate();
  EXPECT_EQ(Wnd(shown).states().loadState, State::Complete);
  EXPECT_EQ(Wnd(declared).states().loadState, State::None);
  EXPECT_EQ(Wnd(instance).states().loadState, State::Complete);
  EXPECT_EQ(CountCalls("destroy"), 0);
}

TEST_F(WndLifecycleTest, RootWithoutUIWndLoadsButNeverShowsOrHides) {
  // Without a UIWnd on the root there is nothing to carry out show and hide, so neither callback
  // comes; the load and init do not depend on it.
  withUIWnd_ = false;
  loadInline_ = true;
  const RAID id = Declare("Bag");
  Wnd(id).ShowWindow(true);
  Wnd(id).HideWindow();
  Wnd(id).ShowWindow(true);
  EXPECT_EQ(calls_, (Calls{"load UI/Bag", "init"}));
}

TEST_F(WndLifecycleTest, ExceptionWhileBindingIsLoggedAndTheWindowStaysComplete) {
  ExpectLogged(engine::LogType::Exception, "script init failed");
  loadInline_ = true;
  // The exception leaves the init callback in the middle of binding. It must end in the log and
  // neither reach the caller of ShowWindow nor turn the load into a failed one.
  const RAID id = WndManager::LoadWnd(
      "Bag", "UI/Bag", Action([] { throw std::runtime_error("script init failed"); }));
  Wnd(id).ShowWindow(true);
  EXPECT_EQ(Wnd(id).states().loadState, State::Complete);
  EXPECT_TRUE(log_.Contains("script init failed"));
}

TEST_F(WndLifecycleTest, ScriptNoOpCallbacksCountAsNotSet) {
  // A script's nil arrives as the delegate's own no-op: the window runs through its whole life as
  // with no callbacks at all.
  const Action& noOp = Action::NoOp();
  // Checked first, because the rest proves nothing unless the no-op counts as unset.
  ASSERT_FALSE(IsCallbackSet(noOp));
  loadInline_ = true;
  const RAID id = WndManager::LoadWnd("Bag", "UI/Bag", noOp, noOp, noOp, noOp);
  Wnd(id).ShowWindow(true);
  Wnd(id).HideWindow();
  now_ = 1e6;
  WndManager::RareLateUpdate();
  EXPECT_EQ(Wnd(id).states().loadState, State::None);
}

TEST_F(WndLifecycleTest, InstanceWindowsGoUnderTheirParentAndMayRepeatAPath) {
  loadInline_ = true;
  engine::GameObject* parent = Box("Holder", nullptr, {0, 0, 100, 100}, false);
  WndInstanceManager manager;
  const RAID a = manager.LoadWnd("UI/Tip", Record("a.init"), parent->transform());
  // The same path a second time gives a second window, unlike a top window's name, which can be
  // declared once.
  const RAID b = manager.LoadWnd("UI/Tip", Record("b.init"), parent->transform());
  ASSERT_NE(a, RAID::NULL_ID);
  ASSERT_NE(b, RAID::NULL_ID);
  EXPECT_FALSE(Wnd(a).desc().isMain);
  EXPECT_EQ(Wnd(a).desc().name, "UI/Tip");
  Wnd(a).ShowWindow(true);
  EXPECT_EQ(Wnd(a).gameObject()->transform()->parent(), parent->transform());
  EXPECT_EQ(Wnd(a).gameObject()->name(), "UI/Tip");  // path equals name: no "#"
  EXPECT_EQ(CountCalls("a.init"), 1);
  // Instance windows are not registered by name, so a search among the top windows does not find
  // them.
  EXPECT_EQ(WndManager::GetTopWnd("UI/Tip"), nullptr);
}

TEST_F(WndLifecycleTest, LoadedCanvasRootGetsARaycaster) {
  // The load has to stay pending here so that the test can hand in an instance of its own.
  loadInline_ = false;
  const RAID id = Declare("Bag");
  Wnd(id).ShowWindow(true);
  engine::GameObject* instance = MakeWindowObject();
  // The canvas must be on the root before the load finishes, since the raycaster is added while
  // the instance is being bound.
  instance->AddComponent<engine::Canvas>();
  FinishLoad(instance, true);
  EXPECT_NE(instance->GetComponent<engine::GraphicRaycaster>(), nullptr);
}

TEST_F(WndLifecycleTest, EmptyNameOrPathIsABadArgument) {
  ExpectLogged(engine::LogType::Error, "参数错误", 3);
  EXPECT_EQ(WndManager::LoadWnd("", "UI/Bag"), RAID::NULL_ID);
  EXPECT_EQ(WndManager::LoadWnd("Bag", ""), RAID::NULL_ID);
  EXPECT_EQ(WndInstanceManager().LoadWnd("", {}), RAID::NULL_ID);
  EXPECT_EQ(log_.CountContaining("参数错误"), 3);
  // The arguments are checked before a slot is taken, so refused calls leave the pool untouched.
  EXPECT_EQ(WndPool::slotCount(), 0);
}

}  // namespace

// --dev's reopen of a window whose template changed: the whole lifecycle again, only for a loaded
// async window, shown again only when the scripts want it shown.
TEST_F(WndLifecycleTest, ReopenRunsTheLifecycleAgainForALoadedWindow) {
  loadInline_ = true;
  // Three windows for the three cases: loaded and shown, loaded but hidden, and declared without
  // ever loading.
  const RAID shown = Declare("Bag");
  const RAID hidden = Declare("Shop", "UI/Shop");
  const RAID unloaded = Declare("Mail", "UI/Mail");
  Wnd(shown).ShowWindow(true);
  Wnd(hidden).ShowWindow(true);
  Wnd(hidden).HideWindow();
  engine::Ref<engine::GameObject> first = Wnd(shown).gameObject();
  calls_.clear();

  EXPECT_TRUE(Wnd(shown).Reopen());
  // The old instance is torn down, with its destroy callback, before the new one is requested.
  // Loading is inline, so no indicator calls appear in between.
  EXPECT_EQ(calls_, (Calls{"destroy", "load UI/Bag", "init", "show"}));
  EXPECT_EQ(Wnd(shown).states().loadState, State::Complete);
  EXPECT_NE(Wnd(shown).gameObject(), first.get());
  // The old instance outlives the call by up to a frame; after this step it must be gone.
  Step();
  EXPECT_FALSE(first);

  calls_.clear();
  EXPECT_TRUE(Wnd(hidden).Reopen());
  // A hidden window is only unloaded. Reopen still returns true, but no load follows until
  // something asks to show it.
  EXPECT_EQ(calls_, (Calls{"destroy"}));
  EXPECT_EQ(Wnd(hidden).states().loadState, State::None);
  Wnd(hidden).ShowWindow(true);  // the next show loads the new template
  EXPECT_EQ(Wnd(hidden).states().loadState, State::Complete);

  calls_.clear();
  // With nothing loaded there is nothing to reopen: the call returns false and raises no callback.
  EXPECT_FALSE(Wnd(unloaded).Reopen());
  EXPECT_TRUE(calls_.empty());
}
