/*
 * Checks how a component turns its serialized list of named templates into a lookup map, and how
 * those entries survive loading and copying. The first test fills the list by hand and follows the
 * lazy build: the first lookup creates the map and reports bad entries, and later lookups only
 * read it. The second writes a real container to disk, loads and instantiates a window from it,
 * copies the live window and feeds a listed template to a GOTree. Component types must be
 * registered before the window is instantiated.
 */
#include "support/PrefabList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Template.h"
#include "engine/assets/ZipWriter.h"
#include "fixtures/EngineFixture.h"
#include "support/ComponentTypes.h"
#include "support/GOTree.h"

using QZ::Framework::PrefabList;
using QZ::Framework::RAID;
namespace fs = std::filesystem;

namespace {

constexpr const char* kSingle =
    R"({"qzTemplate": 1, "objects": [{"name": "Item", "children": [{"name": "Icon"}]}]})";

class PrefabListTest : public qztest::EngineTest {
 protected:
  // The asset store takes ownership; the tests hold plain pointers, which they compare by
  // identity.
  engine::Template* MakeTemplate(const std::string& name) {
    std::string error;
    auto data = engine::ParseTemplate(kSingle, error);
    EXPECT_TRUE(data) << error;
    return engine::AssetStore::Add(std::make_unique<engine::Template>(name, data));
  }
};

}  // namespace

TEST_F(PrefabListTest, TheFirstCallBuildsTheMapWarnsOnceAndTheFirstEntryOfANameWins) {
  engine::Template* t1 = MakeTemplate("t1");
  engine::Template* t2 = MakeTemplate("t2");
  engine::Template* t3 = MakeTemplate("t3");
  engine::GameObject* go = engine::GameObject::Create("Wnd");
  auto* list = go->AddComponent<PrefabList>();
  // Entry 1 repeats a name, entry 2 has no name and entry 3 has no template, so these three are
  // skipped with a warning that gives their index. Entry 4 is valid although it shares t3 with the
  // rejected entry 2.
  list->m_PrefabList = {{"a", t1}, {"a", t2}, {"", t3}, {"b", nullptr}, {"c", t3}};

  EXPECT_EQ(list->GetPrefab("a"), t1);
  EXPECT_EQ(log_.Messages(engine::LogType::Warning),
            (std::vector<std::string>{"Wnd上存在重复的Entry, i = 1", "Wnd上存在空Entry, i = 2",
                                      "Wnd上存在空Entry, i = 3"}));
  for (const auto& e : log_.entries()) EXPECT_EQ(e.context, go);

  log_.Clear();
  list->m_PrefabList.push_back({"late", t2});  // not seen: the map is built once
  EXPECT_EQ(list->GetPrefab("a"), t1);
  EXPECT_EQ(list->GetPrefab("c"), t3);
  EXPECT_EQ(log_.Count(engine::LogType::Warning), 0);

  // A failed lookup warns on each call, whether the name was never in the map, was rejected while
  // building it, or lost its template later.
  EXPECT_EQ(list->GetPrefab("late"), nullptr);
  EXPECT_EQ(list->GetPrefab("b"), nullptr);
  engine::Resources::UnloadAsset(t3);  // a template unloaded since reads as missing
  EXPECT_EQ(list->GetPrefab("c"), nullptr);
  EXPECT_EQ(log_.Messages(engine::LogType::Warning),
            (std::vector<std::string>{"Wnd上不存在名为late的Prefab", "Wnd上不存在名为b的Prefab",
                                      "Wnd上不存在名为c的Prefab"}));
}

// The whole path a window takes: a container with a window template whose PrefabList names an
// item template, loaded, instantiated, indexed, and a node created from the listed template.
TEST_F(PrefabListTest, TemplatesCarryTheirEntriesThroughTheComponentRegistry) {
  QZ::Framework::RegisterSupportComponentTypes();
  // The process id keeps test processes running at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("qz-prefablist-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  engine::ZipWriter w;
  w.Add("Item.prefab", std::string_view(kSingle));
  // The reference names the bundle without the .ab ending of the file written below, and the asset
  // with its .prefab ending. The entry "blank" has no prefab and must still load, as a list entry
  // with a null template.
  w.Add("Wnd.prefab",
        std::string_view(R"({"qzTemplate": 1, "objects": [{"name": "Wnd", "components": [
    {"type": "PrefabList", "m_PrefabList": [
      {"name": "item", "prefab": {"bundle": "ui.wnd", "asset": "Item.prefab"}},
      {"name": "blank"}]}],
    "children": [{"name": "Content"}]}]})"));
  std::string error;
  ASSERT_TRUE(w.Write((dir / "ui.wnd.ab").string(), error)) << error;
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile((dir / "ui.wnd.ab").string());
  ASSERT_NE(bundle, nullptr);
  auto* item = bundle->LoadAsset<engine::Template>("Item");
  auto* wnd = bundle->LoadAsset<engine::Template>("Wnd");
  ASSERT_TRUE(item && wnd);

  engine::GameObject* root = engine::Instantiate(wnd);
  ASSERT_NE(root, nullptr);
  auto* list = root->GetComponent<PrefabList>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->m_PrefabList.size(), 2u);
  EXPECT_EQ(list->m_PrefabList[1].name, "blank");
  // The reference resolves to the very object that LoadAsset returned, not to a second copy.
  EXPECT_EQ(list->GetPrefab("item"), item);
  EXPECT_EQ(log_.CountContaining("Wnd上存在空Entry, i = 1"), 1);

  // Copying a live window writes the entries back out and reads them in again.
  engine::GameObject* copy = engine::Instantiate(root);
  ASSERT_NE(copy, nullptr);
  auto* copied = copy->GetComponent<PrefabList>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetPrefab("item"), item);

  QZ::Framework::Hierarchy::GOTree tree;
  tree.Build(root);
  const RAID node =
      tree.CreateNodeFromPrefab(tree.GetId(0, "Content"), "Item7", list->GetPrefab("item"));
  // The instance takes the name given here, Item7, while its child keeps the template's name, so
  // the path is Content/Item7/Icon.
  EXPECT_NE(tree.GetId(0, "Content/Item7/Icon"), -1);
  EXPECT_EQ(tree.GetId(0, "Item7"), node);

  bundle->Unload(false);
  fs::remove_all(dir);
}
