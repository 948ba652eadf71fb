/*
 * Tests how queued pointer events become mouse callbacks on colliders. Each test pushes events
 * with the Input::PushPointer calls, which have no effect until Step() runs a frame and drains the
 * queue. The drain picks the collider under the press through the camera, and the Recorder on that
 * object appends a line to g_calls, which the test takes out with Calls() and compares. Event
 * order, target and the mouse position at the time of the call are therefore all checked in one
 * list of strings.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/input/Camera.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "fixtures/EngineFixture.h"

using engine::GameObject;
using engine::Input;
using engine::Vector2;
using engine::Vector3;

namespace {
// Shared by all Recorders, so calls on different objects land in one list in the order they
// happened. SetUp clears it, as it outlives each test.
std::vector<std::string> g_calls;

// Reads the mouse position while the callback runs, not after the frame. Two moves drained in one
// frame therefore give two different entries, such as 600,960 and then 610,960.
std::string At(const char* what, const std::string& who) {
  const Vector3 p = Input::mousePosition();
  return who + "." + what + "@" + std::to_string(static_cast<int>(p.x)) + "," +
         std::to_string(static_cast<int>(p.y));
}

class Recorder : public engine::Behaviour, public engine::IPointerHandler {
 public:
  void OnMouseDown() override { g_calls.push_back(At("down", name())); }
  void OnMouseDrag() override { g_calls.push_back(At("drag", name())); }
  void OnMouseUp() override { g_calls.push_back(At("up", name())); }
  void OnMouseUpAsButton() override { g_calls.push_back(At("button", name())); }
};

// Stands in front of a Recorder on the same object to show that an exception from one handler does
// not stop the next.
class Thrower : public engine::Behaviour, public engine::IPointerHandler {
 public:
  void OnMouseDown() override { throw std::runtime_error("handler failed"); }
};

// Screen 1080 x 1920; the camera looks at (500, -300) with 10 pixels per world unit.
// "small" covers world [515, 525] x [-295, -285] at z -1, i.e. screen around (740, 1060);
// "big" covers world [450, 550] x [-350, -250] at z 0, i.e. screen x 40..1040, y 460..1460.
class InputTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_calls.clear();
    engine::Screen::SetResolution(1080, 1920);
    GameObject* cam = GameObject::Create("camera");
    cam->transform()->set_localPosition({500, -300, -10});
    camera_ = cam->AddComponent<engine::Camera>();
    // The size is half the visible height in world units: 1920 / (2 * 96) = 10 pixels per unit.
    camera_->set_orthographicSize(96);
    // At z -1 this box is nearer to the camera at z -10 than "big" at z 0, so it takes the press
    // where the two overlap.
    small_ = AddBox("small", {520, -290, -1}, {10, 10});
    big_ = AddBox("big", {500, -300, 0}, {100, 100});
  }
  // Static, so that a scene-building lambda without a captured fixture can call it too.
  static GameObject* AddBox(const char* name, Vector3 at, Vector2 size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_localPosition(at);
    go->AddComponent<engine::BoxCollider2D>()->set_size(size);
    go->AddComponent<Recorder>();
    return go;
  }
  // Empties the log as it returns it, so each expectation sees just the calls made since the one
  // before.
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    out.swap(g_calls);
    return out;
  }

  engine::Camera* camera_ = nullptr;
  GameObject* small_ = nullptr;
  GameObject* big_ = nullptr;
};
}  // namespace

TEST_F(InputTest, ScreenPointsMapThroughTheCameraAwayFromTheOrigin) {
  // x = 540 + (520 - 500) * 10 = 740, y = 960 + (-290 + 300) * 10 = 1060, and z is the distance
  // from the camera, 0 - (-10) = 10.
  const Vector3 screen = camera_->WorldToScreenPoint({520, -290, 0});
  EXPECT_NEAR(screen.x, 740, 1e-3);
  EXPECT_NEAR(screen.y, 1060, 1e-3);
  EXPECT_NEAR(screen.z, 10, 1e-3);
  const Vector3 world = camera_->ScreenToWorldPoint({740, 1060, 10});
  EXPECT_NEAR(world.x, 520, 1e-3);
  EXPECT_NEAR(world.y, -290, 1e-3);
  EXPECT_NEAR(world.z, 0, 1e-3);
  EXPECT_EQ(engine::Camera::main(), camera_);
}

TEST_F(InputTest, PressDragAndReleaseGoToTheColliderThatWasPressed) {
  small_->GetComponent<Recorder>()->set_enabled(false);  // disabled handlers still hear the mouse

  Input::PushPointerDown({740, 1060});
  EXPECT_TRUE(Calls().empty()) << "events wait for the frame's drain";
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"small.down@740,1060"}));

  // Screen (600, 960) is world (506, -300), left of "small", which begins at 515. The drags still
  // go to "small" because it took the press.
  Input::PushPointerMove({600, 960});  // now over "big" only
  Input::PushPointerMove({610, 960});
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"small.drag@600,960", "small.drag@610,960"}));

  Input::PushPointerUp({610, 960});
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"small.up@610,960"}))
      << "released elsewhere: no button press";

  // Press and release in the same frame still give the full sequence, with the button call last.
  Input::PushPointerDown({100, 960});
  Input::PushPointerUp({100, 960});
  Step();
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"big.down@100,960", "big.up@100,960", "big.button@100,960"}));

  // World (553, -395) is outside both boxes. A press that hit nothing stays without a target, even
  // when the pointer later moves onto "small" and is released there.
  Input::PushPointerDown({1070, 10});  // no collider there
  Input::PushPointerMove({740, 1060});
  Input::PushPointerUp({740, 1060});
  Step();
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Input::mousePosition(), (Vector3{740, 1060, 0}));
}

TEST_F(InputTest, OnlyThePointerThatPressedFirstActsAsTheMouse) {
  Input::PushPointerDown({740, 1060}, 3);
  Input::PushPointerDown({100, 960}, 4);  // a second finger on "big"
  Input::PushPointerMove({120, 960}, 4);
  Input::PushPointerUp({120, 960}, 4);
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"small.down@740,1060"}));
  EXPECT_EQ(Input::mousePosition(), (Vector3{740, 1060, 0}));

  // Once pointer 3 is up, the next press may take over the mouse role, here within the same drain.
  // Pointer 4 has to press anew for that.
  Input::PushPointerUp({740, 1060}, 3);
  Input::PushPointerDown({100, 960}, 4);
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"small.up@740,1060", "small.button@740,1060",
                                               "big.down@100,960"}));
}

TEST_F(InputTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
  auto* throwerObject = GameObject::Create("thrower");
  throwerObject->AddComponent<engine::BoxCollider2D>()->set_size({10000, 10000});
  // The box reaches 5000 units each way, so it covers world (500, -300) under the press, and z -5
  // puts it in front of "big".
  throwerObject->transform()->set_localPosition({0, 0, -5});
  throwerObject->AddComponent<Thrower>();
  // Added after the Thrower, so its entry in the log proves that delivery went on past the
  // exception.
  throwerObject->AddComponent<Recorder>();
  Input::PushPointerDown({540, 960});
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"thrower.down@540,960"}));
  ExpectLogged(engine::LogType::Exception, "handler failed");
  EXPECT_EQ(log_.Count(engine::LogType::Exception), 1);
}

// The drain runs before every other Update, and its hidden object survives scene loads.
TEST_F(InputTest, UpdatesOfTheSameFrameSeeTheEventsAndTheDrainSurvivesSceneLoads) {
  struct Watcher : engine::Behaviour {
    std::vector<bool> pressed;
    void Update() override { pressed.push_back(Input::mousePressed()); }
  };
  auto* watcher = GameObject::Create("watcher")->AddComponent<Watcher>();
  Step();
  Input::PushPointerDown({100, 960});
  Step();
  EXPECT_EQ(watcher->pressed, (std::vector<bool>{false, true}));
  EXPECT_EQ(Input::pressedObject(), big_);
  Input::PushPointerUp({100, 960});
  Step();
  // Throws away the entries of the press and release on "big", so the last check sees the new
  // scene alone.
  Calls();

  engine::SceneManager::LoadScene("Next", [] {
    GameObject* cam = GameObject::Create("camera");
    // 1920 / (2 * 960) = 1 pixel per unit, so the box at the origin covers screen x 535..545 and y
    // 955..965, around the press at (540, 960).
    cam->AddComponent<engine::Camera>()->set_orthographicSize(960);
    InputTest::AddBox("again", {0, 0, 0}, {10, 10});
  });
  Input::PushPointerDown({540, 960});
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"again.down@540,960"}));
}
