/*
 * Assembles the start scene in one pass: the optional entry object, the UI camera and the canvas
 * drawn through it, the map layout tree, then the event system, quality panel and Fps object.
 * Nothing is returned; later code reaches objects by name, as Game does for "UICamera", so
 * renaming one here breaks its lookup.
 */
#include "shell/boot/DefaultScene.h"

#include "QZFramework/config/QualitySettingsPanel.h"
#include "engine/input/Camera.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "shell/boot/Game.h"
#include "shell/debug/Fps.h"
#include "shell/lua/LuaHost.h"

namespace QZ::Shell {

void BuildDefaultFirstScene(bool withEntry) {
  using engine::GameObject;
  if (withEntry) {
    GameObject* entry = GameObject::Create("Game");
    entry->AddComponent<::Game>();
    entry->AddComponent<::LuaHost>();
  }
  GameObject* cameraObject = GameObject::Create("UICamera");
  // For a camera looking along +z, the plane distance of 100 set below puts the canvas at -100 +
  // 100 = 0.
  cameraObject->transform()->set_localPosition({0, 0, -100});
  auto* camera = cameraObject->AddComponent<engine::Camera>();

  GameObject* ui = engine::RectTransform::CreateUIObject("UICanvas");
  auto* canvas = ui->AddComponent<engine::Canvas>();
  canvas->set_renderMode(engine::RenderMode::ScreenSpaceCamera);
  canvas->set_worldCamera(camera);
  canvas->set_planeDistance(100);
  canvas->set_sortingLayerName("UI");
  ui->AddComponent<engine::CanvasScaler>();
  ui->AddComponent<engine::GraphicRaycaster>();

  GameObject* map = GameObject::Create("MapCanvas");
  GameObject* container = GameObject::Create("MapContainer", map->transform());
  // Only this layout is scaled: x = 2 inside it lands at 200 in the container, while the three
  // siblings below stay as created.
  GameObject::Create("MapLayout", container->transform())
      ->transform()
      ->set_localScale({100, 100, 1});
  for (const char* name : {"MapObjectLayout", "MapEffectFrontLayout", "MapEffectBackLayout"})
    GameObject::Create(name, container->transform());
  GameObject::Create("DragLayout", map->transform())->AddComponent<engine::BoxCollider2D>();

  GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
  GameObject::Create("QualityLevelPanel")->AddComponent<QZ::Framework::QualitySettingsPanel>();
  GameObject::Create("Fps")->AddComponent<QZ::Framework::Fps>();  // kept across scene loads
}

}  // namespace QZ::Shell
