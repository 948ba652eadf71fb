// Content built by the real qzpack, loaded through the resource manager: manifest, name map,
// package dependencies, template instances and their release.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>

#include "QZFramework/resources/PathManager.h"
#include "QZFramework/resources/PrefabResourceUser.h"
#include "QZFramework/resources/ResourceManager.h"
#include "QZUtility/coroutine/CoroutineAgent.h"
#include "QZUtility/log/Common.h"
#include "engine/core/Time.h"
#include "fixtures/EngineFixture.h"
#include "integration/ContentFiles.h"
#include "integration/ProcessRun.h"
#include "shell/ComponentTypes.h"

namespace fs = std::filesystem;
using namespace QZ::Framework;

namespace {

using qztest::WriteFile;

using qztest::WritePng;

class ResourceContentTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    QZ::Shell::RegisterAllComponentTypes();
    root_ = qztest::ScratchDir("resource-content");
    const fs::path src = root_ / "src";
    out_ = root_ / "out";
    WriteFile(src / "qzpack.json", R"({
      "version": "1.0.0",
      "bundles": [
        {"folder": "UI/Common"},
        {"folder": "UI/Bag"},
        {"folder": "__sys", "name": "sys"},
        {"folder": "Shared", "name": "default", "package": false}
      ]
    })");
    WritePng(src / "UI/Common/Icon.png");
    WriteFile(src / "UI/Bag/Bag.prefab", R"({"objects": [{"name": "Bag", "components": [
        {"type": "RectTransform"},
        {"type": "Image", "m_Sprite": {"bundle": "ui.common", "asset": "Icon.png", "type": "Sprite"}}]}]})");
    WriteFile(src / "__sys/ResourceMap.json", R"({"Bag": "UI/Bag/Bag"})");
    WriteFile(src / "Shared/Notes.txt", "shared");
    const auto packed =
        qztest::RunProgram(QZPACK_PATH, "build " + src.string() + " " + out_.string());
    ASSERT_EQ(packed.status, 0) << packed.output;
    engine::Application::SetDataPaths(out_.string(), (root_ / "save").string());
    ResourceManager::isEditor = false;
  }
  void TearDown() override {
    StepUntil([] {
      return AResourceBase<>::validLoaderCount() == AResourceBase<>::kMaxLoaderCount &&
             CoroutineAgent::ins()->GetCounts().total() == 0;
    });
    EngineTest::TearDown();
    fs::remove_all(root_);
  }
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 20000) {
    for (int frame = 0; frame < maxFrames && !done(); ++frame) Step();
    return done();
  }
  fs::path root_, out_;
};

}  // namespace

TEST_F(ResourceContentTest, TemplatesLoadThroughTheManifestAndTheirPackagesCloseOnceReleased) {
  auto initialize = ResourceManager::Initialize();
  ASSERT_TRUE(StepUntil([&] { return initialize.IsCompleted(); }));
  ASSERT_TRUE(initialize.Result());
  EXPECT_EQ(PathManager::GetPath("Bag"), "UI/Bag/Bag");
  EXPECT_EQ(ResourceManager::defaultPackage()->loadStatus(), LoadStatus::Complete);

  // The template's dependency comes from the manifest qzpack wrote.
  const auto bag = ResourceManager::GetResource<engine::Template>("Bag");
  EXPECT_EQ(bag->path(), "UI/Bag/Bag.prefab");
  const auto icon = ResourceManager::GetResource<engine::Texture2D>("UI/Common/Icon");
  ASSERT_EQ(bag->dependenceList().size(), 1u);
  EXPECT_EQ(bag->dependenceList()[0], icon);

  engine::GameObject* called = nullptr;
  auto create =
      ResourceManager::CreatePrefabInstance("Bag", [&](engine::GameObject* go) { called = go; });
  ASSERT_TRUE(StepUntil([&] { return create.IsCompleted(); }));
  engine::GameObject* instance = create.Result();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(called, instance);
  EXPECT_EQ(instance->name(), "Bag");
  ASSERT_NE(instance->GetComponent<PrefabResourceUser>(), nullptr);
  EXPECT_EQ(bag->referencerCount(), 1);
  const auto bagPackage = ResourceManager::GetPackage("UI/Bag");
  const auto commonPackage = ResourceManager::GetPackage("UI/Common");
  EXPECT_EQ(commonPackage->loadStatus(), LoadStatus::Complete);  // opened as a dependency
  EXPECT_EQ(commonPackage->referenceCount(), 1);

  engine::Destroy(instance);
  Step();
  EXPECT_EQ(bag->referencerCount(), 0);
  ASSERT_TRUE(StepUntil([&] {
    return bagPackage->loadStatus() == LoadStatus::None &&
           commonPackage->loadStatus() == LoadStatus::None;
  }));
  EXPECT_GE(Common::time(), bagPackage->lastUseTime() + ResourceManager::cacheResourceTime);
  EXPECT_EQ(bag->loadStatus(), LoadStatus::None);
  EXPECT_EQ(icon->loadStatus(), LoadStatus::None);
  EXPECT_EQ(icon->referencerCount(), 0);
}
