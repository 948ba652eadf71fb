/*
 * Gives tests a small UI scene and an in-memory source of assets, so code that loads through the
 * resource manager runs without files on disk. A test registers content by path; when a load asks
 * the editor loader for a full path, the fixture reduces it to that same key, looks it up by asset
 * type and counts the hit. Content must be registered before the load that wants it, because an
 * unknown path yields null. Loading tasks advance only as frames are stepped, so a test waits by
 * stepping a bounded number of them.
 */
#pragma once
// A first scene with the UI's named objects ("UICamera", "UICanvas" in camera mode), content served
// from memory through the resource manager's editor loader, and frame stepping until a task ends.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "QZFramework/resources/ResourceManager.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Template.h"
#include "engine/core/Screen.h"
#include "engine/core/Task.h"
#include "engine/input/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/EngineFixture.h"

namespace qztest {

class UISceneTest : public EngineTest {
 protected:
  static constexpr const char* kDefaultResolution =
      R"({"minResolution": [1280, 720], "maxResolution": [1560, 720], "useMaxSize": false})";

  void SetUp() override {
    EngineTest::SetUp();
    QZ::Framework::ResourceManager::isEditor = true;
    QZ::Framework::ResourceManager::editorLoadAssetFunction = [this](const std::string& fullPath,
                                                                     engine::AssetType type) {
      return Serve(fullPath, type);
    };
  }
  void TearDown() override {
    // The loader is a static that captured this fixture. Clearing it here keeps a later load from
    // calling into a destroyed object.
    QZ::Framework::ResourceManager::editorLoadAssetFunction = nullptr;
    EngineTest::TearDown();
  }

  // Content at a resource path (no extension): a text, or a template.
  void AddText(const std::string& path, std::string_view text) {
    auto bytes = std::make_shared<const engine::Bytes>(text.begin(), text.end());
    // The store takes ownership and the map keeps a plain pointer for lookup. Adding the same path
    // again makes later loads get the new asset.
    texts_[path] = engine::AssetStore::Add(std::make_unique<engine::TextAsset>(path, bytes));
  }
  void AddTemplate(const std::string& path, std::string_view json) {
    std::string error;
    auto data = engine::ParseTemplate(json, error);
    // A parse failure leaves this function only: the path stays unregistered and the calling test
    // runs on, already marked as failed.
    ASSERT_TRUE(data) << error;
    templates_[path] = engine::AssetStore::Add(std::make_unique<engine::Template>(path, data));
  }
  int served(const std::string& path) const {
    auto it = served_.find(path);
    return it == served_.end() ? 0 : it->second;
  }

  // The named objects of the first scene, on a screen of width x height pixels.
  void BuildScene(int width, int height, bool withCamera = true, bool withCanvas = true) {
    engine::Screen::SetResolution(width, height);
    if (withCamera) {
      camera_ = engine::GameObject::Create("UICamera")->AddComponent<engine::Camera>();
      // The orthographic size is half the visible height, so one world unit covers 100 pixels: a
      // height of 720 gives 3.6.
      camera_->set_orthographicSize(static_cast<float>(height) / 200.0f);
      camera_->transform()->set_localPosition({0, 0, -100});
    }
    if (withCanvas) {
      engine::GameObject* go = engine::RectTransform::CreateUIObject("UICanvas");
      canvas_ = go->AddComponent<engine::Canvas>();
      canvas_->set_renderMode(engine::RenderMode::ScreenSpaceCamera);
      if (camera_) canvas_->set_worldCamera(camera_);
    }
  }

  // Steps frames until the task has completed (at most `frames`).
  template <class T>
  bool Finish(const engine::Task<T>& task, int frames = 600) {
    for (int i = 0; i < frames && !task.IsCompleted(); ++i) Step();
    return task.IsCompleted();
  }

  engine::Camera* camera_ = nullptr;
  engine::Canvas* canvas_ = nullptr;

 private:
  engine::Object* Serve(const std::string& fullPath, engine::AssetType type) {
    const std::string prefix = QZ::Framework::ResourceManager::assetRoot + "/";
    if (fullPath.rfind(prefix, 0) != 0) return nullptr;
    std::string path = fullPath.substr(prefix.size());
    // Strips the extension to match the registered keys: "ui/main.json" becomes "ui/main". A dot
    // followed by a slash belongs to a folder name and stays, as in "v1.2/main".
    if (auto dot = path.rfind('.');
        dot != std::string::npos && path.find('/', dot) == std::string::npos)
      path.erase(dot);
    auto& table = type == engine::AssetType::Template ? templates_ : texts_;
    auto it = table.find(path);
    if (it == table.end()) return nullptr;
    // Misses are not counted, and a text and a template under the same path share one count.
    ++served_[path];
    return it->second;
  }

  std::map<std::string, engine::Object*> texts_;
  std::map<std::string, engine::Object*> templates_;
  std::map<std::string, int> served_;
};

}  // namespace qztest
