#pragma once
// A screen-space overlay canvas (1080 x 1920, canvas units = screen pixels) with a raycaster and
// an event system; boxes are placed by their screen rect; pointer helpers push input and step.
#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/EngineFixture.h"

namespace qztest {

class UIEventTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::SetResolution(1080, 1920);
    canvasObject_ = engine::RectTransform::CreateUIObject("Canvas");
    canvas_ = canvasObject_->AddComponent<engine::Canvas>();
    canvasObject_->AddComponent<engine::GraphicRaycaster>();
    eventSystem_ = engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  }

  // A UI object whose rect is `r` in its parent's space, measured from the parent's bottom-left
  // corner (for children of the canvas: screen pixels). With `hit`, an invisible raycast target.
  engine::GameObject* Box(const std::string& name, engine::GameObject* parent, engine::Rect r,
                          bool hit = true) {
    engine::GameObject* go =
        engine::RectTransform::CreateUIObject(name, (parent ? parent : canvasObject_)->transform());
    auto* rt = engine::RectTransform::Of(go);
    rt->set_anchorMin({0, 0});
    rt->set_anchorMax({0, 0});
    rt->set_pivot({0, 0});
    rt->set_sizeDelta({r.width, r.height});
    rt->set_anchoredPosition({r.x, r.y});
    if (hit) go->AddComponent<engine::EmptyGraphic>();
    return go;
  }

  void Down(engine::Vector2 p, int id = 0) { engine::Input::PushPointerDown(p, id); }
  void Move(engine::Vector2 p, int id = 0) { engine::Input::PushPointerMove(p, id); }
  void Up(engine::Vector2 p, int id = 0) { engine::Input::PushPointerUp(p, id); }
  // A press at `from`, moves in `steps` equal steps to `to`, a release there; one frame each.
  void DragPath(engine::Vector2 from, engine::Vector2 to, int steps, int id = 0,
                float dt = 1.0f / 60) {
    Down(from, id);
    Step(1, dt);
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      Move(from + (to - from) * t, id);
      Step(1, dt);
    }
    Up(to, id);
    Step(1, dt);
  }
  void Click(engine::Vector2 p, int id = 0) {
    Down(p, id);
    Up(p, id);
    Step();
  }

  engine::GameObject* canvasObject_ = nullptr;
  engine::Canvas* canvas_ = nullptr;
  engine::EventSystem* eventSystem_ = nullptr;
};

}  // namespace qztest
