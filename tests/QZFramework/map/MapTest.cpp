// The map on small imported maps (tests/fixtures/tmx): packed by qzpack, loaded from the container
// and handed to the map as its load completion would. Expected values are worked out by hand from
// the files' numbers (see the comments in the .tmx files).
#if defined(QZ_TEST_HAVE_QZPACK)
#include "QZFramework/map/Map.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "apps/qzpack/pack/Build.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Template.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/sprites/SpriteRenderer.h"
#include "fixtures/EngineFixture.h"
#include "support/TmxMapObject.h"

namespace fs = std::filesystem;
using engine::Vector2;
using engine::Vector3;
using QZ::Framework::Map;
using QZ::Framework::MapBuildData;
using QZ::Framework::MapBuildDataPtr;
using QZ::Framework::MapGrid;
using QZ::Framework::MapHost;
using QZ::Framework::ScriptValue;
using QZ::Framework::TmxMapObject;

namespace {

// The providers the shell installs, as far as these maps need them: the size is the largest
// x + width and the largest y over the map's objects; a building is every object under "object",
// with "y" the file's bottom edge; a mask is a polygon whose last "mask" property trims to "1".
Vector2 MapSize(engine::GameObject* map) {
  std::vector<TmxMapObject*> objects;
  map->GetComponentsInChildren(objects, true);
  Vector2 size{};
  for (const TmxMapObject* o : objects) {
    size.x = std::max(size.x, o->m_X + o->m_Width);
    size.y = std::max(size.y, o->m_Y);
  }
  return size;
}

std::vector<MapBuildDataPtr> BuildSet(engine::GameObject* map) {
  std::vector<MapBuildDataPtr> out;
  engine::Transform* layer = map->transform()->Find("object");
  if (!layer) return out;
  std::vector<TmxMapObject*> objects;
  layer->gameObject()->GetComponentsInChildren(objects, true);
  for (const TmxMapObject* o : objects) {
    auto d = std::make_shared<MapBuildData>();
    const bool box = o->gameObject()->GetComponent<engine::BoxCollider2D>() != nullptr;
    (*d)["name"] = o->m_Name;
    (*d)["type"] = o->m_Type;
    (*d)["x"] = o->m_X;
    (*d)["y"] = o->m_Y + (box ? o->m_Height : 0);
    (*d)["width"] = o->m_Width;
    (*d)["height"] = o->m_Height;
    (*d)["rotation"] = o->m_Rotation;
    for (const auto& p : o->m_Properties) (*d)[p.name] = p.value;
    out.push_back(std::move(d));
  }
  return out;
}

bool IsMask(engine::PolygonCollider2D* polygon) {
  const auto* o = polygon->gameObject()->GetComponent<TmxMapObject>();
  const std::string* v = o ? o->FindLastProperty("mask") : nullptr;
  if (!v) return false;
  const auto first = v->find_first_not_of(" \t\r\n");
  const auto last = v->find_last_not_of(" \t\r\n");
  return first != std::string::npos && v->substr(first, last - first + 1) == "1";
}

std::string Show(const std::vector<Vector2>& points) {
  std::string s = "[";
  for (const Vector2 p : points) s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
  return s + "]";
}

bool Near(Vector2 a, Vector2 b) {
  return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
}

class MapTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    scratch_ = fs::temp_directory_path() / ("qz-map-" + std::to_string(::getpid()));
    fs::remove_all(scratch_);
    container_ = engine::GameObject::Create("MapContainer");
    host_.mapContainer = container_->transform();
    host_.getMapSizeFunction = &MapSize;
    host_.getMapBuildSet = &BuildSet;
    host_.isPolygonMask = &IsMask;
    host_.screenSize = {400, 300};
    host_.viewSize = {400, 300};
  }
  void TearDown() override {
    map_.reset();
    engine::AssetBundle::UnloadAllAssetBundles(true);
    EngineTest::TearDown();
    fs::remove_all(scratch_);
  }

  // Packs tests/fixtures/tmx/<folder> and instantiates Maps/<name>.tmx.
  engine::GameObject* Instance(const char* folder, const char* name) {
    if (!bundle_) {
      qzpack::BuildOptions options;
      options.source = (fs::path(QZ_TEST_FIXTURES_DIR) / "tmx" / folder).string();
      options.output = (scratch_ / "out").string();
      options.quiet = true;
      options.errors = &errors_;
      EXPECT_EQ(qzpack::Build(options), 0) << testing::PrintToString(errors_);
      bundle_ = engine::AssetBundle::LoadFromFile((scratch_ / "out/AssetBundle/maps.ab").string());
    }
    if (!bundle_) return nullptr;
    auto* tmpl = bundle_->LoadAsset<engine::Template>(std::string(name) + ".tmx");
    return tmpl ? engine::Instantiate(tmpl) : nullptr;
  }

  Map& Load(const char* folder, const char* name) {
    map_ = std::make_shared<Map>(name, host_);
    engine::GameObject* instance = Instance(folder, name);
    EXPECT_NE(instance, nullptr);
    map_->_OnLoadComplete(instance);
    return *map_;
  }

  std::vector<Vector2> Path(Vector2 begin, Vector2 end) {
    std::vector<Vector2> result;
    int calls = 0;
    map_->FindPath(begin, end, [&](const std::vector<Vector2>& points) {
      result = points;
      ++calls;
    });
    EXPECT_EQ(calls, 1);
    return result;
  }

  fs::path scratch_;
  std::vector<std::string> errors_;
  engine::AssetBundle* bundle_ = nullptr;
  engine::GameObject* container_ = nullptr;
  MapHost host_;
  std::shared_ptr<Map> map_;
};

// The grid whose first vertex is (x, y).
const MapGrid* GridAt(const Map& map, int x, int y) {
  for (const auto& g : map.gridList())
    if (!g->pointList.empty() && g->pointList[0]->x == x && g->pointList[0]->y == y) return g.get();
  return nullptr;
}

TEST_F(MapTest, PathCasesOnTheCorridorAndTwoRegions) {
  Map& map = Load("MapMesh", "Paths");
  ASSERT_EQ(map.size(), Vector2(400, 300));
  ASSERT_EQ(map.gridList().size(), 7u);
  ASSERT_EQ(map.gridSetList().size(), 4u) << "corridor, B, and each mask on its own";
  // One table, run in order on one map: the stamps of earlier searches stay behind.
  struct Case {
    const char* why;
    Vector2 begin, end;
    std::vector<Vector2> expected;
  } cases[] = {
      {"closer than 4: no search", {10, 10}, {12, 12}, {{10, 10}}},
      {"same grid", {10, 10}, {60, 60}, {{60, 60}}},
      {"a straight line through both shared edges", {80, 50}, {150, 150}, {{150, 150}}},
      {"the bend: the blocking edge's nearer vertex",
       {50, 20},
       {130, 180},
       {{100, 100}, {130, 180}}},
      {"begin outside every grid: G1's nearest boundary point first",
       {40, 150},
       {60, 60},
       {{40, 100}, {60, 60}}},
      {"end outside every grid: G3's nearest boundary point last",
       {50, 50},
       {150, 250},
       {{100, 100}, {150, 200}}},
      {"end in another region", {50, 50}, {325, 50}, {{50, 50}}},
      // B's counter reaches 2 with B2 stamped 2 and a predecessor; A's counter then reaches 2 in
      // the next search to B2: the end must fail on its region, not pass on an equal stamp.
      {"B: B1 to B2", {310, 50}, {380, 50}, {{380, 50}}},
      {"B: B1 to B2 again", {310, 50}, {380, 50}, {{380, 50}}},
      {"A: one search", {50, 50}, {150, 150}, {{150, 150}}},
      {"A to B2 with equal stamps", {50, 50}, {380, 50}, {{50, 50}}},
      {"outside every region box", {-50, -50}, {60, 60}, {{-50, -50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<Vector2> got = Path(c.begin, c.end);
    EXPECT_TRUE(got.size() == c.expected.size() &&
                std::equal(got.begin(), got.end(), c.expected.begin(), Near))
        << Show(got) << " expected " << Show(c.expected);
  }
  map.FindPath({10, 10}, {60, 60}, nullptr);  // no callback: nothing happens
}

TEST_F(MapTest, MasksAndTheirMoveToFront) {
  Map& map = Load("MapMesh", "Paths");
  const MapGrid* m1 = GridAt(map, 300, 200);
  const MapGrid* m2 = GridAt(map, 340, 240);
  ASSERT_NE(m1, nullptr);
  ASSERT_NE(m2, nullptr);
  ASSERT_EQ(map.maskGridList(),
            (std::vector<MapGrid*>{const_cast<MapGrid*>(m1), const_cast<MapGrid*>(m2)}))
      << "\"1\" and \" 1 \" are masks, the plain grids are not";
  struct Case {
    Vector2 point;
    bool mask;
    const MapGrid* front;
  } cases[] = {
      {{360, 260}, true, m1},  // both: M1 is tested first and stays
      {{390, 290}, true, m2},  // only M2: it moves to the front
      {{360, 260}, true, m2},  // both again: M2 now answers first
      {{320, 220}, true, m1},  // only M1
      {{50, 50}, false, m1},   // walkable, not a mask
      {{390, 210}, false, m1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.point.x << ", " << c.point.y << ")");
    EXPECT_EQ(map.IsPositionMask(c.point), c.mask);
    EXPECT_EQ(map.maskGridList().front(), c.front);
  }
}

TEST_F(MapTest, WeldingAndEdgesOfOneWeldedVertex) {
  Map& map = Load("MapMesh", "Weld");
  // S1 + S2 share two welded vertices (6), S3 + S4 do not (8), D's last two are one (4).
  EXPECT_EQ(map.pointList().size(), 18u);
  EXPECT_EQ(map.gridSetList().size(), 4u) << "S1+S2, S3, S4, D";
  const MapGrid* s2 = map.gridList()[1].get();
  EXPECT_EQ(s2->pointList[0], map.gridList()[0]->pointList[1]) << "(104, 4) is (100, 0)";
  EXPECT_EQ(s2->nearList.size(), 1u);
  EXPECT_TRUE(map.gridList()[3]->nearList.empty()) << "5 px apart: no shared edge";

  const MapGrid* d = map.gridList()[4].get();
  ASSERT_EQ(d->pointList.size(), 5u);
  ASSERT_EQ(d->pointList[1], d->pointList[2]);
  EXPECT_TRUE(d->Contain({50, 200})) << "the edge of one vertex has no side";
  EXPECT_TRUE(d->Contain({1, 240}));
  EXPECT_FALSE(d->Contain({50, 145}));
  EXPECT_TRUE(Near(d->GetMinDisPt({60, 160}), {60, 150}));
  // Left 3600, top 8100, right 1600 (a decrease), then the repeat (1700, which would end the
  // walk), then the bottom: 100.
  EXPECT_FLOAT_EQ(d->GetMinDis2({60, 160}), 100);
}

TEST_F(MapTest, NonFiniteVerticesLeaveTheirPolygonOut) {
  engine::GameObject* root = engine::GameObject::Create("Hand");
  engine::GameObject* mesh = engine::GameObject::Create("mesh", root->transform());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Poly {
    const char* name;
    std::vector<Vector2> points;
  } polys[] = {
      {"bad", {{0, 0}, {nan, 0}, {1, 1}}},
      {"good", {{0, 0}, {1, 0}, {1, 1}}},
      {"huge", {{0, 0}, {inf, 0}, {1, 1}}},
      {"far", {{0, 0}, {1e30f, 0}, {1, 1}}},
  };
  for (const Poly& p : polys)
    engine::GameObject::Create(p.name, mesh->transform())
        ->AddComponent<engine::PolygonCollider2D>()
        ->set_points(p.points);
  ExpectLogged(engine::LogType::Error, "地图网格顶点异常：bad");
  ExpectLogged(engine::LogType::Error, "地图网格顶点异常：huge");
  ExpectLogged(engine::LogType::Error, "地图网格顶点异常：far");
  host_.getMapSizeFunction = [](engine::GameObject*) { return Vector2(100, 100); };
  map_ = std::make_shared<Map>("Hand", host_);
  map_->_OnLoadComplete(root);
  ASSERT_EQ(map_->gridList().size(), 1u);
  EXPECT_EQ(map_->gridList()[0]->pointList[2]->x, 100);
  EXPECT_EQ(map_->gridList()[0]->pointList[2]->y, 200);
}

// Town (tests/fixtures/tmx/Town): 200 x 150 px; "House" x [100, 175), y [150 - 75, 125).
TEST_F(MapTest, BuildingsTheirPropertiesAndSorting) {
  std::vector<MapBuildDataPtr> reported;
  int completions = 0;
  host_.mapLoadCompleteProcess = [&](const std::vector<MapBuildDataPtr>& builds) {
    reported = builds;
    ++completions;
  };
  Map& map = Load("Town", "Town");
  EXPECT_TRUE(map.isLoadComplete());
  EXPECT_EQ(map.size(), Vector2(200, 150));
  EXPECT_EQ(map.gameObject()->transform()->localPosition(), Vector3(0, 1.5f, 0));
  ASSERT_EQ(completions, 1);
  ASSERT_EQ(reported.size(), 1u);
  ASSERT_EQ(map.buildList().size(), 1u);
  EXPECT_EQ(reported[0], map.buildList()[0].data) << "the scripts get the map's own dictionaries";
  const MapBuildData& house = *reported[0];
  const auto number = [&](const char* key) {
    const double* n = house.at(key).get_if<double>();
    return n ? *n : std::nan("");
  };
  EXPECT_EQ(*house.at("name").get_if<std::string>(), "House");
  EXPECT_EQ(*house.at("label").get_if<std::string>(), "Town hall");
  EXPECT_EQ(*house.at("level").get_if<std::string>(), "3");
  EXPECT_EQ(number("x"), 100);
  EXPECT_EQ(number("y"), 75) << "rewritten to map coordinates";
  EXPECT_EQ(map.ConvertOriginalPosition({10, 20}), Vector2(10, 130));

  // Sorting: "db" tiles at -1; the mesh: the pond, one grid, a mask.
  std::vector<engine::SpriteRenderer*> tiles;
  map.gameObject()->transform()->Find("Town/db")->gameObject()->GetComponentsInChildren(tiles);
  ASSERT_EQ(tiles.size(), 10u);
  for (const auto* t : tiles) EXPECT_EQ(t->sortingOrder(), -1);
  ASSERT_EQ(map.gridList().size(), 1u);
  EXPECT_EQ(map.maskGridList().size(), 1u);
  EXPECT_TRUE(map.IsPositionMask({75, 60}));  // the pond: (50,75) (100,75) (100,25) (50,50)

  struct Hit {
    const char* why;
    Vector2 at;
    bool house;
  };
  const auto check = [&](std::initializer_list<Hit> hits) {
    for (const Hit& h : hits) {
      SCOPED_TRACE(h.why);
      EXPECT_EQ(map._GetBuildData(h.at) != nullptr, h.house);
    }
  };
  check({{"lower-left corner", {100, 75}, true},
         {"inside", {174, 124}, true},
         {"right edge is exclusive", {175, 80}, false},
         {"top edge is exclusive", {120, 125}, false},
         {"below", {120, 74}, false}});
  map.ChangeBuildEnable("House", false);
  check({{"disabled", {120, 80}, false}});
  map.ChangeBuildEnable("House", true);
  map.ChangeBuildPosition("House", {10, 20});
  EXPECT_EQ(number("x"), 10);
  EXPECT_EQ(number("y"), 20);
  check({{"moved away", {120, 80}, false},
         {"moved here", {10, 20}, true},
         {"new top", {84, 69}, true},
         {"new right", {85, 30}, false}});
  ExpectLogged(engine::LogType::Error, "找不到建筑：Nope", 2);
  map.ChangeBuildEnable("Nope", false);
  map.ChangeBuildPosition("Nope", {0, 0});
}

// The bounds and limits worked out by hand for Town (200 x 150):
// - larger than the screen (160, 120) and the view (100, 80): bounds x -80 / -120, y -90 / -60;
//   limits x -50 / -150, y -110 / -40; the container (0, 0) is corrected to (-50, -40).
// - smaller than the screen (400, 300) and the view (300, 200): bounds and limits (-100, -75) on
//   both sides; the container is corrected to (-100, -75).
TEST_F(MapTest, ScreenAndMapPositionsLargerAndSmallerThanTheView) {
  struct Conversion {
    Vector2 screen, map;
  };
  struct Case {
    const char* why;
    Vector2 screenSize, viewSize;
    Vector2 minBounds, maxBounds, minLimit, maxLimit;
    Vector3 container;
    std::vector<Conversion> conversions;
    Vector2 viewCenter;
  } cases[] = {
      {"larger",
       {160, 120},
       {100, 80},
       {-80, -90},
       {-120, -60},
       {-50, -110},
       {-150, -40},
       {-50, -40, 0},
       {{{0, 0}, {-30, -20}}, {{80, 60}, {50, 40}}, {{160, 120}, {130, 100}}},
       {50, 40}},
      {"smaller",
       {400, 300},
       {300, 200},
       {-100, -75},
       {-100, -75},
       {-100, -75},
       {-100, -75},
       {-100, -75, 0},
       {{{0, 0}, {0, 0}}, {{50, 60}, {50, 60}}},
       {200, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    host_.screenSize = c.screenSize;
    host_.viewSize = c.viewSize;
    container_->transform()->set_localPosition({0, 0, 0});
    bundle_ = nullptr;
    engine::AssetBundle::UnloadAllAssetBundles(true);
    Map& map = Load("Town", "Town");
    EXPECT_EQ(map.minBounds(), c.minBounds);
    EXPECT_EQ(map.maxBounds(), c.maxBounds);
    EXPECT_EQ(map.minLimit(), c.minLimit);
    EXPECT_EQ(map.maxLimit(), c.maxLimit);
    EXPECT_EQ(container_->transform()->localPosition(), c.container);
    for (const Conversion& v : c.conversions) {
      EXPECT_EQ(map.Screen2Map(v.screen), v.map);
      EXPECT_EQ(map.Map2Screen(v.map), v.screen);
    }
    EXPECT_EQ(map.GetViewCenter(), c.viewCenter);
    map._Unload();
  }
}

TEST_F(MapTest, ViewCentreAndContainerMovesStayInTheLimits) {
  host_.screenSize = {160, 120};
  host_.viewSize = {100, 80};
  Map& map = Load("Town", "Town");  // limits x [-150, -50], y [-110, -40]
  struct Step {
    const char* why;
    bool centre;  // SetViewCenterTo(v), else _Move(v)
    Vector2 v;
    Vector3 container;
  } steps[] = {
      {"centre on the house", true, {100, 75}, {-100, -75, 0}},
      {"centre on the origin: clamped", true, {0, 0}, {-50, -40, 0}},
      {"drag far left: clamped", false, {-500, 0}, {-150, -40, 0}},
      {"drag down: clamped", false, {0, -500}, {-150, -110, 0}},
      {"drag back inside", false, {20, 30}, {-130, -80, 0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    if (s.centre) map.SetViewCenterTo(s.v);
    else map._Move(Vector3(s.v.x, s.v.y, 7));
    EXPECT_EQ(container_->transform()->localPosition(), s.container);
  }
  map.SetViewCenterTo({100, 75});
  const engine::Rect rect = map.GetViewRect();
  EXPECT_EQ(rect.center(), Vector2(100, 75));
  EXPECT_EQ(Vector2(rect.width, rect.height), Vector2(100, 80));

  ExpectLogged(engine::LogType::Error, "SetViewCenterTo 传入的坐标异常");
  ExpectLogged(engine::LogType::Error, "offset 计算异常");
  ExpectLogged(engine::LogType::Error, "position 校正位置异常");
  map.SetViewCenterTo({std::numeric_limits<float>::quiet_NaN(), 0});
}

TEST_F(MapTest, DragHandlersOnlyForTheCurrentMapAndClearedOnUnload) {
  engine::GameObject* drag = engine::GameObject::Create("DragLayout");
  drag->AddComponent<engine::BoxCollider2D>();
  host_.dragger = drag->AddComponent<QZ::Framework::Dragger>();
  host_.screenSize = {400, 300};
  host_.viewSize = {400, 300};  // Town is smaller: container (-100, -75), screen = map
  int completions = 0;
  host_.mapLoadCompleteProcess = [&](const std::vector<MapBuildDataPtr>&) { ++completions; };

  host_.isCurrent = [](const Map*) { return false; };
  Load("Town", "Town");
  EXPECT_FALSE(host_.dragger->clickProcess) << "a replaced map installs nothing";
  EXPECT_EQ(completions, 0) << "and reports no completion";
  map_->_Unload();

  host_.isCurrent = nullptr;
  host_.viewCenterMapPosition = Vector2(50, 60);
  Map& map = Load("Town", "Town");
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(map.GetViewCenter(), Vector2(200, 150)) << "smaller than the view: fixed";

  std::vector<std::pair<Vector2, bool>> clicks;
  std::vector<Vector3> begins, ends;
  host_.clickProcess = [&](Vector2 m, MapBuildDataPtr d) { clicks.emplace_back(m, d != nullptr); };
  host_.dragBeginProcess = [&](Vector3 m) { begins.push_back(m); };
  host_.dragEndProcess = [&](Vector3 m) { ends.push_back(m); };
  host_.dragger->clickProcess(Vector3(120, 80, 5));
  host_.dragger->clickProcess(Vector3(20, 20, 0));
  host_.dragger->dragBeginProcess(Vector3(1, 2, 3));
  host_.dragger->dragEndProcess(Vector3(4, 5, 6));
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0], std::make_pair(Vector2(120, 80), true));
  EXPECT_EQ(clicks[1], std::make_pair(Vector2(20, 20), false));
  EXPECT_EQ(begins, std::vector<Vector3>{Vector3(1, 2, 0)});
  EXPECT_EQ(ends, std::vector<Vector3>{Vector3(4, 5, 0)});

  const engine::Ref<engine::GameObject> object = map.gameObject();
  map._Unload();
  EXPECT_FALSE(host_.dragger->moveProcess);
  EXPECT_FALSE(host_.dragger->clickProcess);
  Step();
  EXPECT_FALSE(object) << "destroyed with its instance";
  EXPECT_TRUE(map.gridList().empty());
}

// The welding hash must find what a scan of the vertex list in order finds: the lowest-index vertex
// within 4 in both axes. Dense random triangles around the origin (negative cells too).
TEST_F(MapTest, WeldingMatchesAScanInOrder) {
  engine::GameObject* root = engine::GameObject::Create("Random");
  engine::GameObject* mesh = engine::GameObject::Create("mesh", root->transform());
  std::mt19937 random(28);
  std::uniform_int_distribution<int> coordinate(-40, 40);
  std::vector<std::pair<int, int>> raw;
  for (int i = 0; i < 300; ++i) {
    std::vector<Vector2> points;
    for (int k = 0; k < 3; ++k) {
      const int x = coordinate(random), y = coordinate(random);
      raw.emplace_back(x, y);
      points.push_back(
          {x / 100.0f + 0.001f * (x >= 0 ? 1 : -1), y / 100.0f + 0.001f * (y >= 0 ? 1 : -1)});
    }
    engine::GameObject::Create("t", mesh->transform())
        ->AddComponent<engine::PolygonCollider2D>()
        ->set_points(points);
  }
  std::vector<std::pair<int, int>> expected;
  std::vector<std::size_t> expectedIndex;
  for (const auto& [x, y] : raw) {
    std::size_t i = 0;
    while (i < expected.size() &&
           !(std::abs(expected[i].first - x) <= 4 && std::abs(expected[i].second - y) <= 4))
      ++i;
    if (i == expected.size()) expected.emplace_back(x, y);
    expectedIndex.push_back(i);
  }
  Map map("Random", host_);
  map._BuildMesh(root);
  ASSERT_EQ(map.pointList().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(std::make_pair(map.pointList()[i]->x, map.pointList()[i]->y), expected[i]) << i;
  for (std::size_t g = 0; g < map.gridList().size(); ++g)
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_EQ(map.gridList()[g]->pointList[k], map.pointList()[expectedIndex[g * 3 + k]].get());
}

// Regions: left and right squares come first (two regions), the middle one joins them: the right
// region merges into the left one and leaves the list; neighbour links come from both sides.
TEST_F(MapTest, AJoiningGridMergesTwoRegions) {
  engine::GameObject* root = engine::GameObject::Create("Hand");
  engine::GameObject* mesh = engine::GameObject::Create("mesh", root->transform());
  for (const float x : {0.0f, 2.0f, 1.0f})
    engine::GameObject::Create("square", mesh->transform())
        ->AddComponent<engine::PolygonCollider2D>()
        ->set_points({{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}});
  Map map("Hand", host_);
  map._BuildMesh(root);
  ASSERT_EQ(map.gridSetList().size(), 1u);
  const auto& set = *map.gridSetList()[0];
  EXPECT_EQ(set.gridList.size(), 3u);
  EXPECT_EQ(set.minPoint, Vector2(0, 0));
  EXPECT_EQ(set.maxPoint, Vector2(300, 100));
  for (const auto& g : map.gridList()) EXPECT_EQ(g->parent, &set);
  EXPECT_EQ(map.gridList()[0]->nearList.size(), 1u);
  EXPECT_EQ(map.gridList()[1]->nearList.size(), 1u);
  EXPECT_EQ(map.gridList()[2]->nearList.size(), 2u);
}

}  // namespace
#endif
