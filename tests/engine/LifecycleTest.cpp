/*
 * Drives the engine one frame at a time and checks which callbacks it makes, in what order, and
 * what becomes of objects that are destroyed, deactivated or carried across a scene load. Recorder
 * appends "tag.Callback" to the shared list g_calls. The ordering tests set up objects, clear the
 * list, call Step and compare the whole list, so an extra or missing call fails as surely as a
 * misplaced one. Other tests cover hierarchy lookups, world positions, frame times, work posted
 * from a thread and the quit announcement.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "fixtures/EngineFixture.h"

using namespace engine;

namespace {
// Kept outside the components so that a recorded OnDestroy can still be read after its Recorder is
// gone.
std::vector<std::string> g_calls;

class Recorder : public Behaviour {
 public:
  // On an active object Awake and OnEnable run inside AddComponent, before the caller can set a
  // tag, so those two entries carry the default "r".
  std::string tag = "r";
  void Awake() override { g_calls.push_back(tag + ".Awake"); }
  void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
  void Start() override { g_calls.push_back(tag + ".Start"); }
  void Update() override { g_calls.push_back(tag + ".Update"); }
  void LateUpdate() override { g_calls.push_back(tag + ".LateUpdate"); }
  void OnGUI() override { g_calls.push_back(tag + ".OnGUI"); }
  void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
};

// The lower order runs first. Plain Recorder declares no order and is expected to fall between
// -100 and 100.
class Early : public Recorder {
 public:
  static constexpr int kExecutionOrder = -100;
};
class Late : public Recorder {
 public:
  static constexpr int kExecutionOrder = 100;
};

class Thrower : public Behaviour {
 public:
  void Update() override { throw std::runtime_error("boom in update"); }
};

class SelfDestroyer : public Behaviour {
 public:
  int updates = 0;
  void Update() override {
    ++updates;
    DestroyImmediate(gameObject());
    // Still safe: the memory lives until the frame ends.
    ++updates;
  }
};

class LifecycleTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The list is global, so entries from an earlier test would otherwise carry over into this
    // one.
    g_calls.clear();
  }
};
}  // namespace

TEST_F(LifecycleTest, CallbacksRunInEngineOrderAcrossAFrame) {
  auto* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  // Checked before any Step: both calls happen during AddComponent, while Start waits for the
  // first frame and is absent from the second.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  g_calls.clear();
  Step();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate", "r.OnGUI"}));
  g_calls.clear();
  Step();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnGUI"}));
}

TEST_F(LifecycleTest, ExecutionOrderBeatsCreationOrderInEveryPhase) {
  auto* go = GameObject::Create("a");
  // Added in the reverse of the expected order, so running by creation order would fail. The
  // expected list also shows that each phase finishes for all components before the next phase
  // begins.
  go->AddComponent<Late>()->tag = "late";
  go->AddComponent<Recorder>()->tag = "mid";
  go->AddComponent<Early>()->tag = "early";
  // The first frame uses up the Start calls, leaving only the recurring phases for the compared
  // one.
  Step();
  g_calls.clear();
  Step();
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"early.Update", "mid.Update", "late.Update",
                                      "early.LateUpdate", "mid.LateUpdate", "late.LateUpdate",
                                      "early.OnGUI", "mid.OnGUI", "late.OnGUI"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  auto* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>();
  Ref<GameObject> goRef(go);
  Ref<Recorder> rRef(r);
  Step();
  g_calls.clear();
  // Destroy only marks the object, which still gets its full frame of Update, LateUpdate and OnGUI
  // before OnDisable and OnDestroy.
  Destroy(go);
  EXPECT_TRUE(goRef);  // still there until the frame ends
  Step();
  EXPECT_FALSE(goRef);
  EXPECT_FALSE(rRef);
  // A Ref to a destroyed object compares equal to null, and using it throws instead of touching
  // freed memory.
  EXPECT_TRUE(rRef == nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Update", "r.LateUpdate", "r.OnGUI", "r.OnDisable",
                                               "r.OnDestroy"}));
  EXPECT_THROW(rRef->enabled(), NullReferenceError);
}

TEST_F(LifecycleTest, DestroyingOwnObjectInsideUpdateIsSafe) {
  auto* go = GameObject::Create("a");
  auto* s = go->AddComponent<SelfDestroyer>();
  // The outcome is read through the Ref, because the raw pointer s must not be used once the frame
  // has ended.
  Ref<SelfDestroyer> ref(s);
  Step();
  EXPECT_FALSE(ref);
  Step(3);  // never called again
}

TEST_F(LifecycleTest, ThrowingCallbackIsLoggedAndTheFrameGoesOn) {
  // The thrower is created first, so the good object's calls show that the exception did not cut
  // the frame short.
  GameObject::Create("bad")->AddComponent<Thrower>();
  GameObject::Create("good")->AddComponent<Recorder>();
  Step(2);
  // Two steps give two entries, so a component that throws stays in use and is called again in the
  // next frame.
  ExpectLogged(LogType::Exception, "boom in update", 2);
  EXPECT_EQ(log_.Count(LogType::Exception), 2);
  EXPECT_EQ(log_.entries()[0].context->name(), "bad");
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "r.LateUpdate"), g_calls.end());
}

TEST_F(LifecycleTest, DeactivationDisablesChildrenAndReactivationEnablesThem) {
  auto* parent = GameObject::Create("p");
  auto* child = GameObject::Create("c", parent->transform());
  child->AddComponent<Recorder>();
  g_calls.clear();
  // Only the parent is switched off. No frame has run yet, so the child's Start is still due and
  // comes after it is enabled again; Awake is not repeated.
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  Step();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnDisable"}));
  g_calls.clear();
  parent->SetActive(true);
  Step();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate",
                                               "r.OnGUI"}));
}

TEST_F(LifecycleTest, InactiveObjectAwakesOnFirstActivation) {
  auto* parent = GameObject::Create("p");
  parent->SetActive(false);
  auto* child = GameObject::Create("c", parent->transform());
  child->AddComponent<Recorder>();
  // Adding a component under an inactive parent calls nothing; Awake is held back until the parent
  // is activated.
  EXPECT_TRUE(g_calls.empty());
  parent->SetActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
}

TEST_F(LifecycleTest, SceneLoadKeepsPersistentAndDontSaveObjects) {
  // Held through a Ref because this object is destroyed by the load, after which a raw pointer
  // could not be tested.
  Ref<GameObject> plain(GameObject::Create("plain"));
  auto* kept = GameObject::Create("kept");
  DontDestroyOnLoad(kept);
  auto* hidden = GameObject::Create("hidden");
  hidden->set_hideFlags(HideFlags::DontSave);
  int loaded = 0;
  Delegate<void(const Scene&)> onLoaded([&](const Scene& s) {
    ++loaded;
    EXPECT_EQ(s.name, "Second");
  });
  SceneManager::sceneLoaded().Add(onLoaded);
  SceneManager::LoadScene("Second");
  // The same delegate object is passed to remove the handler, which captures the local counter by
  // reference and must not be called after this test.
  SceneManager::sceneLoaded().Remove(onLoaded);
  EXPECT_FALSE(plain);
  EXPECT_NE(GameObject::Find("kept"), nullptr);
  EXPECT_NE(GameObject::Find("hidden"), nullptr);
  EXPECT_EQ(loaded, 1);
}

TEST_F(LifecycleTest, FindAndHierarchyQueries) {
  auto* root = GameObject::Create("Root");
  auto* a = GameObject::Create("A", root->transform());
  auto* b = GameObject::Create("B", a->transform());
  EXPECT_EQ(GameObject::Find("B"), b);
  // A path with slashes is matched from a root object, while Transform::Find starts below the
  // transform it is called on.
  EXPECT_EQ(GameObject::Find("Root/A/B"), b);
  EXPECT_EQ(root->transform()->Find("A/B"), b->transform());
  EXPECT_EQ(root->transform()->Find("A/X"), nullptr);
  b->transform()->SetParent(nullptr);
  EXPECT_EQ(a->transform()->childCount(), 0);
  EXPECT_EQ(GameObject::Find("Root/A/B"), nullptr);
  root->transform()->SetParent(b->transform());  // no cycle problem: b is not below root any more
  EXPECT_EQ(root->transform()->parent(), b->transform());
  // The chain is now b, then root, then a, so putting b under a would close a loop. The engine
  // logs an error, which has to be declared.
  b->transform()->SetParent(a->transform());  // would be a cycle
  ExpectLogged(LogType::Error, "own ancestor");
  EXPECT_TRUE(log_.Contains("own ancestor"));
}

TEST_F(LifecycleTest, WorldPositionFollowsParent) {
  auto* parent = GameObject::Create("p");
  parent->transform()->set_localPosition({10, 0, 0});
  parent->transform()->set_localScale({2, 2, 2});
  auto* child = GameObject::Create("c", parent->transform());
  child->transform()->set_localPosition({1, 1, 0});
  // Parent position plus scale times local position: 10 + 2 * 1 = 12 and 0 + 2 * 1 = 2. Setting a
  // world position inverts this: (0 - 10) / 2 = -5.
  EXPECT_EQ(child->transform()->position(), Vector3(12, 2, 0));
  child->transform()->set_position({0, 0, 0});
  EXPECT_EQ(child->transform()->localPosition(), Vector3(-5, 0, 0));
}

TEST_F(LifecycleTest, TickRefusesBadFrameTimes) {
  EXPECT_THROW(engine_->Tick(-0.1f), std::invalid_argument);
  // NaN needs its own case, since a plain "less than zero" comparison is false for it. A zero
  // frame time is allowed.
  EXPECT_THROW(engine_->Tick(std::nanf("")), std::invalid_argument);
  EXPECT_NO_THROW(engine_->Tick(0));
}

TEST_F(LifecycleTest, PostedWorkRunsOnTheMainThreadAtTheNextFrame) {
  int ran = 0;
  std::thread worker([&] { Engine::Post([&] { ++ran; }); });
  // Joining first proves the work was already posted when ran is read as 0, so Post queues it
  // rather than running it on the worker.
  worker.join();
  EXPECT_EQ(ran, 0);
  Step();
  EXPECT_EQ(ran, 1);
}

TEST_F(LifecycleTest, QuitIsAnnouncedOnce) {
  struct QuitWatcher : Behaviour {
    int* count = nullptr;
    void OnApplicationQuit() override { ++*count; }
  };
  int behaviourCalls = 0, eventCalls = 0;
  // The pointer must be set before the quit is announced, because OnApplicationQuit writes through
  // it unchecked.
  GameObject::Create("w")->AddComponent<QuitWatcher>()->count = &behaviourCalls;
  Delegate<void()> onQuit([&] { ++eventCalls; });
  Application::quitting().Add(onQuit);
  engine_->AnnounceQuit();
  // The second announcement must reach neither the behaviour nor the event, so both counters stay
  // at 1.
  engine_->AnnounceQuit();
  EXPECT_EQ(behaviourCalls, 1);
  EXPECT_EQ(eventCalls, 1);
}
