#include "support/GOTree.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"
#include "support/ShortStringId.h"

using QZ::Framework::RAID;
using QZ::Framework::Hierarchy::GOTree;
using QZ::Framework::Hierarchy::ShortStringId;

namespace {

// Root with A/Btn and B/Btn, and an inactive C that hides its subtree from the index.
constexpr const char* kButtons = R"({"qzTemplate": 1, "objects": [{"name": "Root", "children": [
  {"name": "A", "children": [{"name": "Btn"}]},
  {"name": "B", "components": [{"type": "Transform", "localPosition": [100, 0, 0]}],
   "children": [{"name": "Btn"}]},
  {"name": "C", "active": false, "children": [{"name": "Hidden"}]}]}]})";

constexpr const char* kItem = R"({"qzTemplate": 1, "objects": [{"name": "Item",
  "components": [{"type": "Transform", "localPosition": [5, 0, 0]}],
  "children": [{"name": "Icon"}, {"name": "Label", "active": false}]}]})";

class GOTreeTest : public qztest::EngineTest {
 protected:
  std::shared_ptr<engine::TemplateData> Parse(const char* json) {
    std::string error;
    auto data = engine::ParseTemplate(json, error);
    EXPECT_TRUE(data) << error;
    return data;
  }
  engine::GameObject* Spawn(const char* json) {
    return engine::InstantiateAll(*Parse(json)).front();
  }
  engine::Template* MakeTemplate(const char* json) {
    return engine::AssetStore::Add(std::make_unique<engine::Template>("Item", Parse(json)));
  }
  static engine::GameObject* Find(engine::GameObject* root, std::string_view path) {
    if (path.empty()) return root;
    engine::Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }

  GOTree tree_;
};

// Runs `work` on a thread with a 128 KiB stack: a walk that recursed once per level of a few
// thousand levels would overflow it.
void RunOnSmallStack(std::function<void()> work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 128 * 1024);
  pthread_t thread;
  auto entry = [](void* arg) -> void* {
    (*static_cast<std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, entry, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace

TEST_F(GOTreeTest, NameAndPathLookupsFollowTheIndexNotTheScene) {
  engine::GameObject* root = Spawn(kButtons);
  tree_.Build(root);
  ASSERT_EQ(tree_.rootId(), 0);
  EXPECT_EQ(tree_.nodeCount(), 5);  // C and Hidden are not indexed

  struct Case {
    const char* base;  // scene path of the base node below Root
    const char* nameOrPath;
    const char* expected;  // scene path of the result, or null for -1
  };
  const Case cases[] = {
      {"", "Btn", "B/Btn"},  // the one indexed last
      {"", "A/Btn", "A/Btn"},
      {"", "B/Btn", "B/Btn"},
      {"", "Btn/x", nullptr},  // Btn is no direct child of Root
      {"", "", ""},
      {"", "C", nullptr},
      {"", "Hidden", nullptr},
      {"", "C/Hidden", nullptr},
      {"", "A/", nullptr},  // the empty segment names a child with an empty name
      {"", "Nope", nullptr},
      {"A", "Btn", "A/Btn"},  // only below the base node
      {"A", "B/Btn", nullptr},
      {"A/Btn", "Btn", nullptr},  // proper descendants only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " : " + c.nameOrPath);
    const RAID base = std::string_view(c.base).empty() ? tree_.rootId() : tree_.GetId(0, c.base);
    ASSERT_TRUE(tree_.IsExist(base));
    const RAID id = tree_.GetId(base, c.nameOrPath);
    if (!c.expected) {
      EXPECT_EQ(id, -1);
      EXPECT_EQ(tree_.GetGameObject(base, c.nameOrPath), nullptr);
    } else {
      EXPECT_EQ(tree_.GetGameObject(id), Find(root, c.expected));
    }
  }
  EXPECT_EQ(tree_.GetId(0, static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(tree_.GetId(-1, ""), -1);
  EXPECT_EQ(tree_.GetId(-1, "Btn"), -1);
  EXPECT_EQ(tree_.GetId(RAID(0, 1), ""), -1);  // right position, wrong version
  EXPECT_FALSE(tree_.IsExist(RAID(1, 0)));     // position 1 holds the head of Root's name chain
  EXPECT_FALSE(tree_.IsExist(RAID(500, 0)));
}

TEST_F(GOTreeTest, DestroyNodeKillsTheSubtreeIdsAndTheirPositionsComeBackWithNewVersions) {
  engine::GameObject* root = Spawn(kButtons);
  tree_.Build(root);
  const RAID a = tree_.GetId(0, "A");
  const RAID aBtn = tree_.GetId(0, "A/Btn");
  const RAID bBtn = tree_.GetId(0, "B/Btn");

  tree_.DestroyNode(a);
  EXPECT_FALSE(tree_.IsExist(a));
  EXPECT_FALSE(tree_.IsExist(aBtn));
  EXPECT_EQ(tree_.GetId(a, ""), -1);
  EXPECT_EQ(tree_.GetId(0, "A"), -1);
  EXPECT_EQ(tree_.GetId(0, "Btn"), bBtn);
  EXPECT_EQ(tree_.GetId(0, "B/Btn"), bBtn);
  EXPECT_EQ(tree_.nodeCount(), 3);

  tree_.DestroyNode(a);  // stale: nothing happens
  tree_.DestroyNode(-1);
  EXPECT_EQ(tree_.nodeCount(), 3);
  EXPECT_NE(Find(root, "A"), nullptr);  // the object goes at the end of the frame
  Step();
  EXPECT_EQ(Find(root, "A"), nullptr);

  // The node was freed last, so its position is reused first, one version on.
  const RAID fresh = tree_.CreateNode(0, "Fresh");
  EXPECT_EQ(fresh.index(), a.index());
  EXPECT_EQ(fresh.version(), a.version() + 1);
  EXPECT_FALSE(tree_.IsExist(a));
  EXPECT_EQ(tree_.GetId(0, "Fresh"), fresh);
}

TEST_F(GOTreeTest, RemovingAnyChildKeepsItsSiblingsReachableByPath) {
  // Registered in reverse, so the child list (name-id order) runs opposite to the scene order.
  const std::vector<std::string> names = {"SiblingTest.c", "SiblingTest.b", "SiblingTest.a"};
  for (const auto& n : names) ShortStringId::Get(n);
  constexpr const char* kParent =
      R"({"qzTemplate": 1, "objects": [{"name": "Root", "children": [{"name": "P",
    "children": [{"name": "SiblingTest.a", "children": [{"name": "Leaf"}]},
                 {"name": "SiblingTest.b", "children": [{"name": "Leaf"}]},
                 {"name": "SiblingTest.c", "children": [{"name": "Leaf"}]}]}]}]})";

  for (const std::string& victim : names) {  // first, middle, last in the child list
    SCOPED_TRACE(victim);
    engine::GameObject* root = Spawn(kParent);
    tree_.Build(root);
    const RAID p = tree_.GetId(0, "P");
    tree_.DestroyNode(tree_.GetId(0, "P/" + victim));
    for (const std::string& n : names) {
      const RAID leaf = tree_.GetId(0, "P/" + n + "/Leaf");
      if (n == victim) {
        EXPECT_EQ(leaf, -1);
      } else {
        EXPECT_EQ(tree_.GetGameObject(leaf), Find(root, "P/" + n + "/Leaf"));
      }
    }
    // Inserting walks the same links again.
    const RAID back = tree_.CreateNode(p, victim);
    EXPECT_EQ(tree_.GetId(0, "P/" + victim), back);
    for (const std::string& n : names)
      if (n != victim) {
        EXPECT_NE(tree_.GetId(0, "P/" + n + "/Leaf"), -1);
      }
  }
}

TEST_F(GOTreeTest, CreatedNodeIsFoundBeforeTemplateNodesButPathsTakeTheEarliestSibling) {
  engine::GameObject* root = Spawn(kButtons);
  tree_.Build(root);
  const RAID created = tree_.CreateNode(0, "Btn");
  ASSERT_NE(created, -1);
  engine::GameObject* go = tree_.GetGameObject(created);
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->name(), "Btn");
  EXPECT_EQ(go->transform()->parent(), root->transform());
  EXPECT_EQ(tree_.GetId(0, "Btn"), created);
  EXPECT_EQ(tree_.GetGameObject(0, "A/Btn"), Find(root, "A/Btn"));

  const RAID secondA = tree_.CreateNode(0, "A");
  EXPECT_EQ(tree_.GetId(0, "A"), secondA);
  EXPECT_EQ(tree_.GetGameObject(0, "A/Btn"), Find(root, "A/Btn"));  // the template's A came first

  const int children = root->transform()->childCount();
  EXPECT_EQ(tree_.CreateNode(-1, "x"), -1);
  EXPECT_EQ(tree_.CreateNode(RAID(created.index(), created.version() + 1), "x"), -1);
  EXPECT_EQ(root->transform()->childCount(), children);
}

TEST_F(GOTreeTest, CreatingUnderANodeWhoseObjectWasDestroyedElsewhereLogsAndCreatesNothing) {
  engine::GameObject* root = Spawn(kButtons);
  engine::Template* item = MakeTemplate(kItem);
  tree_.Build(root);
  const RAID a = tree_.GetId(0, "A");
  engine::DestroyImmediate(Find(root, "A"));
  ASSERT_EQ(tree_.GetId(0, "A"), a);  // the index does not follow the scene
  EXPECT_EQ(tree_.GetGameObject(a), nullptr);

  log_.Clear();
  EXPECT_EQ(tree_.CreateNode(a, "x"), -1);
  EXPECT_EQ(tree_.CreateNodeFromPrefab(a, "y", item), -1);
  ExpectLogged(engine::LogType::Error, "Root.A exists but gameObject is null", 2);
  EXPECT_EQ(log_.Messages(engine::LogType::Error),
            (std::vector<std::string>(2, "IndexTree: Root.A exists but gameObject is null")));
  EXPECT_EQ(tree_.nodeCount(), 5);
  EXPECT_EQ(tree_.GetId(0, "x"), -1);
}

TEST_F(GOTreeTest, CreateNodeFromPrefabIndexesTheActivePartOfTheInstance) {
  engine::GameObject* root = Spawn(kButtons);
  engine::Template* item = MakeTemplate(kItem);
  tree_.Build(root);
  const RAID b = tree_.GetId(0, "B");

  const RAID id = tree_.CreateNodeFromPrefab(b, "Item1", item);
  ASSERT_NE(id, -1);
  engine::GameObject* instance = tree_.GetGameObject(id);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->name(), "Item1");
  EXPECT_EQ(instance->transform()->parent(), Find(root, "B")->transform());
  EXPECT_FLOAT_EQ(instance->transform()->localPosition().x, 5.0f);  // B's world offset not undone
  EXPECT_EQ(tree_.GetId(0, "B/Item1"), id);
  EXPECT_EQ(tree_.GetGameObject(0, "B/Item1/Icon"), Find(instance, "Icon"));
  EXPECT_EQ(tree_.GetId(id, "Label"), -1);
  EXPECT_EQ(tree_.nodeCount(), 7);

  EXPECT_EQ(tree_.CreateNodeFromPrefab(b, "x", nullptr), -1);
  engine::Resources::UnloadAsset(item);
  EXPECT_EQ(tree_.CreateNodeFromPrefab(b, "x", item), -1);
  EXPECT_EQ(tree_.CreateNodeFromPrefab(-1, "x", MakeTemplate(kItem)), -1);
  EXPECT_EQ(tree_.nodeCount(), 7);
}

TEST_F(GOTreeTest, BuildStartsOverAndRefusesAMissingOrInactiveRoot) {
  engine::GameObject* root = Spawn(kButtons);
  tree_.Build(root);
  tree_.DestroyNode(tree_.GetId(0, "A/Btn"));
  const RAID extra = tree_.CreateNode(0, "Extra");
  Step();
  // A used tree rebuilt gives exactly the ids a fresh one does, from the scene as it is now.
  tree_.Build(root);
  GOTree fresh;
  fresh.Build(root);
  EXPECT_EQ(tree_.nodeCount(), 5);
  for (const char* path : {"A", "B", "B/Btn", "Extra"})
    EXPECT_EQ(tree_.GetId(0, path), fresh.GetId(0, path)) << path;
  EXPECT_EQ(tree_.GetId(0, "A/Btn"), -1);
  EXPECT_NE(tree_.GetId(0, "Extra"), extra);

  tree_.Build(nullptr);
  EXPECT_FALSE(tree_.IsExist(0));
  root->SetActive(false);
  tree_.Build(root);
  EXPECT_FALSE(tree_.IsExist(0));
  EXPECT_EQ(tree_.nodeCount(), 0);
  ExpectLogged(engine::LogType::Error, "IndexTree: root is null");
  ExpectLogged(engine::LogType::Error, "IndexTree: root is not active");
  EXPECT_EQ(log_.Messages(engine::LogType::Error),
            (std::vector<std::string>{"IndexTree: root is null", "IndexTree: root is not active"}));
  EXPECT_EQ(log_.entries().back().context, root);
}

TEST_F(GOTreeTest, ARebuildSeesRenamedAndReplacedObjectsAtTheirOldPositions) {
  // A rebuild of the same shape puts every object at its old position, where the entry still
  // remembers that object's name id: a rename, or another object in its place, must not be missed.
  engine::GameObject* root = Spawn(kButtons);
  tree_.Build(root);
  engine::GameObject* a = Find(root, "A");
  const RAID oldA = tree_.GetId(0, "A");
  const RAID oldBBtn = tree_.GetId(0, "B/Btn");
  a->set_name("Z");  // same length: the text may change in place
  engine::DestroyImmediate(Find(root, "B/Btn"));
  engine::GameObject* newBtn = engine::GameObject::Create("Btn", Find(root, "B")->transform());

  tree_.Build(root);
  EXPECT_EQ(tree_.GetId(0, "Z"), oldA);
  EXPECT_EQ(tree_.GetGameObject(oldA), a);
  EXPECT_EQ(tree_.GetId(0, "A"), -1);
  EXPECT_EQ(tree_.GetGameObject(0, "Z/Btn"), Find(root, "Z/Btn"));
  EXPECT_EQ(tree_.GetId(0, "B/Btn"), oldBBtn);
  EXPECT_EQ(tree_.GetGameObject(oldBBtn), newBtn);

  a->set_name("A");
  tree_.Build(root);
  EXPECT_EQ(tree_.GetGameObject(0, "A"), a);
  EXPECT_EQ(tree_.GetId(0, "Z"), -1);
}

TEST_F(GOTreeTest, AnInstanceIsIndexedEvenWhenItsOwnRootIsInactive) {
  // Only Build refuses an inactive root; an instance made under a node is indexed either way.
  engine::GameObject* root = Spawn(kButtons);
  tree_.Build(root);
  const RAID off =
      tree_.CreateNodeFromPrefab(0, "Off", MakeTemplate(R"({"qzTemplate": 1, "objects": [
    {"name": "T", "active": false, "children": [{"name": "Inner"}]}]})"));
  ASSERT_NE(off, -1);
  EXPECT_FALSE(tree_.GetGameObject(off)->activeSelf());
  EXPECT_NE(tree_.GetId(off, "Inner"), -1);
}

TEST_F(GOTreeTest, GrowingTheTableKeepsEveryLinkIntact) {
  // 1,365 objects (fan-out 4, five levels below the root), each with a name of its own, so every
  // node brings a name head right after it. Built twice: with a root name of its own, nodes sit at
  // even positions and the table doubles while a node is added; with the root named like its first
  // child, one head fewer shifts them to odd positions and the table doubles between a node and its
  // head.
  for (const char* rootName : {"GrowRoot", "grow0"}) {
    SCOPED_TRACE(rootName);
    engine::GameObject* root = engine::GameObject::Create(rootName);
    std::map<std::string, engine::GameObject*> byPath;
    std::map<std::string, engine::GameObject*> byName;
    int counter = 0;
    std::function<void(engine::GameObject*, const std::string&, int)> grow =
        [&](engine::GameObject* parent, const std::string& path, int depth) {
          if (depth == 5) return;
          for (int i = 0; i < 4; ++i) {
            const std::string name = "grow" + std::to_string(counter++);
            engine::GameObject* go = engine::GameObject::Create(name, parent->transform());
            const std::string childPath = path.empty() ? name : path + "/" + name;
            byPath[childPath] = go;
            byName[name] = go;
            grow(go, childPath, depth + 1);
          }
        };
    grow(root, "", 0);

    GOTree tree;  // a fresh table, starting at 32 entries
    tree.Build(root);
    EXPECT_EQ(tree.nodeCount(), 1365);
    for (const auto& [path, go] : byPath) {
      if (path.find('/') != std::string::npos) {
        ASSERT_EQ(tree.GetGameObject(0, path), go) << path;
      }
    }
    for (const auto& [name, go] : byName) ASSERT_EQ(tree.GetGameObject(0, name), go) << name;
  }
}

TEST_F(GOTreeTest, DeepContentIsIndexedAndFreedWithoutRecursion) {
  constexpr int kDepth = 5000;
  engine::GameObject* root = engine::GameObject::Create("DeepRoot");
  engine::GameObject* leaf = root;
  for (int i = 0; i < kDepth; ++i) leaf = engine::GameObject::Create("Level", leaf->transform());
  engine::GameObject* bottom = engine::GameObject::Create("Bottom", leaf->transform());

  engine::GameObject* found = nullptr;
  int countAfterDestroy = -1;
  RunOnSmallStack([&] {
    tree_.Build(root);
    found = tree_.GetGameObject(0, "Bottom");
    tree_.DestroyNode(tree_.GetId(0, "Level/Level"));
    countAfterDestroy = tree_.nodeCount();
  });
  EXPECT_EQ(found, bottom);
  EXPECT_EQ(countAfterDestroy, 2);  // the root and the first level
  EXPECT_EQ(tree_.GetId(0, "Bottom"), -1);
}

TEST_F(GOTreeTest, AFullTableStopsIndexingWithAnErrorAndNeverWrapsOntoNodeZero) {
  engine::GameObject* root = engine::GameObject::Create("FullRoot");
  std::vector<engine::GameObject*> children;
  for (int i = 0; i < GOTree::MAX_ENTRIES + 10; ++i)
    children.push_back(engine::GameObject::Create("n", root->transform()));

  tree_.Build(root);
  // Positions: root, the root name's head, then child 0 and the head of "n", then one per child.
  EXPECT_EQ(tree_.nodeCount(), GOTree::MAX_ENTRIES - 2);
  ExpectLogged(engine::LogType::Error, "IndexTree: node table is full",
               2);  // the build, then the refused node
  EXPECT_EQ(log_.CountContaining("IndexTree: node table is full"), 1);
  const RAID last = tree_.GetId(0, "n");
  EXPECT_EQ(last.index(), GOTree::MAX_ENTRIES - 1);
  EXPECT_EQ(tree_.GetGameObject(last), children[GOTree::MAX_ENTRIES - 4]);
  EXPECT_EQ(tree_.GetGameObject(0), root);

  log_.Clear();
  EXPECT_EQ(tree_.CreateNode(0, "n"), -1);
  EXPECT_EQ(log_.CountContaining("IndexTree: node table is full"), 1);
  Step();  // the object made for the refused node is gone again
  EXPECT_EQ(root->transform()->childCount(), GOTree::MAX_ENTRIES + 10);

  tree_.DestroyNode(last);
  const RAID again = tree_.CreateNode(0, "n");
  EXPECT_EQ(again.index(), last.index());
  EXPECT_EQ(again.version(), 1);
}
