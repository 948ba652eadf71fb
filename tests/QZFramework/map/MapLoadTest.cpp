// Loading through the resource manager: the worked map (tests/fixtures/tmx/Town) packed by qzpack
// into the content folder, found by its path like any template.
#if defined(QZ_TEST_HAVE_QZPACK)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>
#include <memory>
#include <string>
#include <vector>

#include "QZFramework/map/Map.h"
#include "QZFramework/resources/ResourceManager.h"
#include "apps/qzpack/pack/Build.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "support/TmxMapObject.h"
#include "../resources/ResourceFixture.h"

namespace fs = std::filesystem;
using engine::Vector2;
using QZ::Framework::Map;
using QZ::Framework::MapHost;
using QZ::Framework::ResourceManager;

namespace {

class MapLoadTest : public qztest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    const fs::path out = root_ / "packed";
    qzpack::BuildOptions options;
    options.source = (fs::path(QZ_TEST_FIXTURES_DIR) / "tmx/Town").string();
    options.output = out.string();
    options.quiet = true;
    options.errors = &errors_;
    ASSERT_EQ(qzpack::Build(options), 0) << testing::PrintToString(errors_);
    fs::copy_file(out / "AssetBundle/maps.ab", root_ / "AssetBundle/maps.ab");
    // The content's manifest plus an empty name map, which the initialisation reads.
    std::ifstream in(out / "Manifest.json");
    nlohmann::json manifest = nlohmann::json::parse(in);
    manifest["assetBundleDictionary"]["__sys"] = {{"name", "sys"}};
    manifest["packageDependenceDictionary"]["sys"] = nlohmann::json::array();
    WriteBundle("default", {{"Empty.txt", qztest::TextBytes("")}});
    WriteBundle("sys", {{"ResourceMap.json", qztest::TextBytes("{}")}});
    WriteFile("Manifest.json", manifest.dump());
    auto initialize = ResourceManager::Initialize();
    ASSERT_TRUE(Finish(initialize));
    ASSERT_TRUE(initialize.Result());
    host_.getMapSizeFunction = [](engine::GameObject* map) {
      const auto* extent = map->GetComponent<QZ::Framework::TmxMapObject>();
      return extent ? Vector2(extent->m_Width, extent->m_Y) : Vector2{};
    };
    host_.mapLoadCompleteProcess = [this](const auto&) { ++completions_; };
  }

  std::vector<std::string> errors_;
  MapHost host_;
  int completions_ = 0;
};

TEST_F(MapLoadTest, ALoadedMapHoldsItsInstanceUnderItsObject) {
  auto map = std::make_shared<Map>("Maps/Town", host_);
  EXPECT_EQ(map->gameObject()->name(), "Maps/Town");
  EXPECT_EQ(map->ConvertOriginalPosition({10, 20}), Vector2(10, 20)) << "unchanged before the load";
  map->_LoadAsync("Maps/Town.tmx");
  ASSERT_TRUE(StepUntil([&] { return map->isLoadComplete(); }));
  EXPECT_EQ(completions_, 1);
  EXPECT_EQ(map->size(), Vector2(200, 150));
  EXPECT_EQ(map->gridList().size(), 1u);
  EXPECT_EQ(map->gameObject()->transform()->childCount(), 1);
  EXPECT_EQ(map->ConvertOriginalPosition({10, 20}), Vector2(10, 130));
  map->_Unload();
}

// A map dropped or unloaded while its instance loads (the template's first load, so not within
// the call): the late instance is destroyed, not left in the scene, and nothing is reported.
void LoseWhileLoading(MapHost& host, bool unload, const std::function<void(float)>& step) {
  auto map = std::make_shared<Map>("Maps/Town", host);
  map->_LoadAsync("Maps/Town.tmx");
  ASSERT_FALSE(map->isLoadComplete());
  if (unload) map->_Unload();
  else map.reset();
  step(0.5f);
  EXPECT_EQ(engine::GameObject::Find("Town(Clone)"), nullptr);
  EXPECT_EQ(engine::GameObject::Find("Town"), nullptr);
}

TEST_F(MapLoadTest, ALateInstanceOfADroppedMapIsDestroyed) {
  LoseWhileLoading(host_, false, [this](float s) { StepSeconds(s); });
  EXPECT_EQ(completions_, 0);
}

TEST_F(MapLoadTest, ALateInstanceOfAnUnloadedMapIsDestroyed) {
  LoseWhileLoading(host_, true, [this](float s) { StepSeconds(s); });
  EXPECT_EQ(completions_, 0);
}

}  // namespace
#endif
