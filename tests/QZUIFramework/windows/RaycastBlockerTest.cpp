// The map's raycast-blocked test: hits on pointer-taking UI count unless a dead canvas group sits
// above them; the pointer position comes from the input, not the argument.
#include "QZUIFramework/sorting/RaycastBlocker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "QZUIFramework/sorting/RaycastTarget.h"
#include "QZUIFramework/widgets/EventListener.h"
#include "QZUIFramework/widgets/EventSystemBuffer.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/Toggle.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;

namespace {

// Asks whether UI that takes the pointer lies under it, by running real raycasts against a small
// overlay canvas. The fixture builds the canvas, Area places hit areas at its centre, and
// BlockedAt moves the pointer, runs a frame and then puts the question. Tests compare a hit at the
// centre with a miss near the corner, or change what covers or contains a button between two
// questions. The path test at the end stands apart and runs an engine of its own.
class RaycastBlockerTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::SetResolution(1920, 1080);
    canvas_ = engine::RectTransform::CreateUIObject("UICanvas");
    canvas_->AddComponent<engine::Canvas>();  // overlay: world = screen pixels
    canvas_->AddComponent<engine::GraphicRaycaster>();
  }
  // A 200 x 200 hit area centred on the screen, under `parent`.
  engine::GameObject* Area(const char* name, engine::GameObject* parent = nullptr) {
    // With no parent given the area goes straight under the canvas, as a later sibling of what is
    // already there.
    engine::GameObject* go =
        engine::RectTransform::CreateUIObject(name, (parent ? parent : canvas_)->transform());
    // On the 1920 x 1080 screen this spans x 860 to 1060 and y 440 to 640, so kCentre is inside
    // and (10, 10) is outside.
    engine::RectTransform::Of(go)->set_sizeDelta({200, 200});
    go->AddComponent<RaycastTarget>();
    return go;
  }
  // The order matters: the move is queued, the step lets the input take it in, and the forced
  // update brings the canvases up to date with areas added since the last frame.
  bool BlockedAt(engine::Vector2 pointer) {
    engine::Input::PushPointerMove(pointer);
    Step();
    engine::Canvas::ForceUpdateCanvases();
    // The point is far outside the areas, so a true result can come from the pushed pointer alone.
    return RaycastBlocker::IsPositionOnRaycastBlocker({-5000, -5000});  // the argument is not read
  }
  static constexpr engine::Vector2 kCentre{960, 540};
  engine::GameObject* canvas_ = nullptr;
};

}  // namespace

TEST_F(RaycastBlockerTest, PointerTakingComponentsBlockAndPlainGraphicsDoNot) {
  const struct {
    const char* what;
    std::function<void(engine::GameObject*)> add;
    bool blocked;
  } cases[] = {
      {"plain graphic", [](engine::GameObject*) {}, false},
      {"RaycastBlocker", [](engine::GameObject* go) { go->AddComponent<RaycastBlocker>(); }, true},
      {"EventListener", [](engine::GameObject* go) { go->AddComponent<EventListener>(); }, true},
      {"Button", [](engine::GameObject* go) { go->AddComponent<engine::Button>(); }, true},
      {"Toggle", [](engine::GameObject* go) { go->AddComponent<engine::Toggle>(); }, true},
  };
  for (const auto& c : cases) {
    engine::GameObject* area = Area(c.what);
    c.add(area);
    EXPECT_EQ(BlockedAt(kCentre), c.blocked) << c.what;
    EXPECT_FALSE(BlockedAt({10, 10})) << c.what << " (off the area)";
    EXPECT_TRUE(EventSystemBuffer::raycastResults().empty()) << c.what;
    // Destroyed at once, within the loop: a leftover blocking area at the same spot would make the
    // next case pass whatever its own component does.
    engine::DestroyImmediate(area);
  }
}

TEST_F(RaycastBlockerTest, AButtonUnderAPlainGraphicStillCountsAsTheWalkGoesOn) {
  Area("button")->AddComponent<engine::Button>();
  Area("cover");  // drawn later: the top hit, takes no pointer
  EXPECT_TRUE(BlockedAt(kCentre));
}

TEST_F(RaycastBlockerTest, AGroupNeitherInteractableNorBlockingAboveTheButtonStopsIt) {
  engine::GameObject* panel = engine::RectTransform::CreateUIObject("panel", canvas_->transform());
  engine::GameObject* button = Area("button", panel);
  button->AddComponent<engine::Button>();
  // A baseline, so that the later false is the group's doing.
  EXPECT_TRUE(BlockedAt(kCentre));
  auto* group = panel->AddComponent<engine::CanvasGroup>();
  group->set_interactable(false);
  EXPECT_TRUE(BlockedAt(kCentre)) << "still blocks raycasts";
  group->set_blocksRaycasts(false);
  EXPECT_FALSE(BlockedAt(kCentre));
  // The walk reads the group's flags whether or not it is enabled.
  group->set_enabled(false);
  EXPECT_FALSE(BlockedAt(kCentre));
}

TEST(RaycastBlockerPathTest, FullPathNamesEveryObjectFromTheRoot) {
  // Declared before the engine, so it is destroyed after it and still captures during the engine's
  // shutdown.
  qztest::LogCapture log;
  engine::Engine engine;
  engine.LoadFirstScene();
  engine::GameObject* root = engine::GameObject::Create("Root");
  engine::GameObject* wnd = engine::GameObject::Create("Window", root->transform());
  engine::GameObject* button = engine::GameObject::Create("Button", wnd->transform());
  EXPECT_EQ(RaycastBlocker::GetFullPath(button->transform()), "/Root/Window/Button");
  EXPECT_EQ(RaycastBlocker::GetFullPath(root->transform()), "/Root");
  EXPECT_EQ(RaycastBlocker::GetFullPath(nullptr), "");
}
