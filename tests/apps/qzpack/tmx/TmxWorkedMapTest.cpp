// The worked map (tests/fixtures/tmx/Town): packed by qzpack, loaded from its container and
// instantiated, every value checked against numbers worked out by hand from the file:
// 4 x 3 tiles of 50 px (200 x 150 px); "House" at (100, 25), 75 x 50; "Pond" at (50, 75) with the
// points (0,0) (50,0) (50,50) (0,25) and the property mask " 1 ".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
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
using QZ::Framework::TmxMapObject;
using QZ::Framework::TmxProperty;

namespace {

class TmxWorkedMapTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    scratch_ = fs::temp_directory_path() / ("qz-tmx-" + std::to_string(::getpid()));
    fs::remove_all(scratch_);
  }
  void TearDown() override {
    engine::AssetBundle::UnloadAllAssetBundles(true);
    EngineTest::TearDown();
    fs::remove_all(scratch_);
  }

  int Pack(const fs::path& source) {
    qzpack::BuildOptions options;
    options.source = source.string();
    options.output = (scratch_ / "out").string();
    options.quiet = true;
    options.errors = &errors_;
    return qzpack::Build(options);
  }

  fs::path scratch_;
  std::vector<std::string> errors_;
};

bool Near(float a, float b) { return std::fabs(a - b) < 1e-6f; }

#define EXPECT_VEC2(v, ex, ey)                                                                    \
  do {                                                                                            \
    const auto v_ = (v);                                                                          \
    EXPECT_TRUE(Near(v_.x, ex) && Near(v_.y, ey)) << #v << " = (" << v_.x << ", " << v_.y << ")"; \
  } while (0)


TEST_F(TmxWorkedMapTest, PackedMapHoldsTheHandComputedValues) {
  ASSERT_EQ(Pack(fs::path(QZ_TEST_FIXTURES_DIR) / "tmx/Town"), 0)
      << testing::PrintToString(errors_);
  engine::AssetBundle* bundle =
      engine::AssetBundle::LoadFromFile((scratch_ / "out/AssetBundle/maps.ab").string());
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->GetAllAssetNames().size(), 3u)
      << "the map and two images; the tile set is read, not packed";
  EXPECT_FALSE(bundle->Contains("tiles/Nature.tsx"));
  auto* tmpl = bundle->LoadAsset<engine::Template>("Town.tmx");
  ASSERT_NE(tmpl, nullptr);
  engine::GameObject* map = engine::Instantiate(tmpl);
  ASSERT_NE(map, nullptr);
  engine::Transform* root = map->transform();

  // The root: the map's extent, so that the size provider (largest x + width, largest y) is 200 x 150.
  auto* extent = map->GetComponent<TmxMapObject>();
  ASSERT_NE(extent, nullptr);
  EXPECT_EQ(extent->m_Type, "map");
  EXPECT_EQ(extent->m_X + extent->m_Width, 200);
  EXPECT_EQ(extent->m_Y, 150);
  ASSERT_EQ(root->childCount(), 3);
  EXPECT_EQ(root->GetChild(0)->gameObject()->name(), "db");
  EXPECT_EQ(root->GetChild(1)->gameObject()->name(), "object");
  EXPECT_EQ(root->GetChild(2)->gameObject()->name(), "mesh");

  // Tiles: centre = (column * 50 + w / 2, (row + 1) * 50 - h / 2) px, y negated, over 100.
  engine::Transform* db = root->Find("db");
  EXPECT_EQ(db->childCount(), 10) << "twelve cells, two empty";
  struct TileCase {
    const char* name;
    float x, y;
    const char* sprite;
    bool flipX;
  } tiles[] = {
      {"tile_0_0", 0.25f, -0.25f, "grass", false},  // (25, 25) px
      {"tile_1_1", 0.75f, -0.5f, "tree", false},    // 50 x 100: bottom at 100 px, centre 50 px up
      {"tile_3_2", 1.75f, -1.25f, "grass", true},   // gid 0x80000001: flipped horizontally
  };
  for (const TileCase& c : tiles) {
    SCOPED_TRACE(c.name);
    engine::Transform* t = db->Find(c.name);
    ASSERT_NE(t, nullptr);
    EXPECT_VEC2(t->localPosition(), c.x, c.y);
    auto* sprite = t->gameObject()->GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->sprite());
    EXPECT_NE(sprite->sprite()->name().find(c.sprite), std::string::npos);
    EXPECT_EQ(sprite->flipX(), c.flipX);
    EXPECT_EQ(sprite->sortingOrder(), 0);
  }
  EXPECT_EQ(db->Find("tile_2_0"), nullptr) << "gid 0 is an empty cell";

  // The building: at (100 / 100, -25 / 100); the box 0.75 x 0.5 centred (0.375, -0.25) from it.
  engine::Transform* house = root->Find("object/House");
  ASSERT_NE(house, nullptr);
  EXPECT_VEC2(house->localPosition(), 1.0f, -0.25f);
  auto* houseObject = house->gameObject()->GetComponent<TmxMapObject>();
  ASSERT_NE(houseObject, nullptr);
  EXPECT_EQ(houseObject->m_Id, 1);
  EXPECT_EQ(houseObject->m_X, 100);
  EXPECT_EQ(houseObject->m_Y, 25) << "the file's top-left y";
  EXPECT_EQ(houseObject->m_Width, 75);
  EXPECT_EQ(houseObject->m_Height, 50);
  EXPECT_EQ(houseObject->m_Rotation, 0);
  EXPECT_EQ(houseObject->m_Name, "House");
  EXPECT_EQ(houseObject->m_Type, "building");
  EXPECT_EQ(houseObject->m_Properties,
            (std::vector<TmxProperty>{{"label", "string", "Town hall"}, {"level", "int", "3"}}));
  auto* box = house->gameObject()->GetComponent<engine::BoxCollider2D>();
  ASSERT_NE(box, nullptr);
  EXPECT_VEC2(box->size(), 0.75f, 0.5f);
  EXPECT_VEC2(box->offset(), 0.375f, -0.25f);
  // The building set moves the object to the box's world minimum, (1.0, -0.75) = the file's
  // bottom-left corner (100, 25 + 50), and reads y + height = 75 as the bottom edge; the map then
  // flips it with its height: the building spans x [100, 175), y [150 - 75, 150 - 75 + 50).
  const engine::Rect bounds = box->bounds();
  EXPECT_VEC2(engine::Vector2(bounds.x, bounds.y), 1.0f, -0.75f);
  const float bottomEdge = houseObject->m_Y + houseObject->m_Height;
  const float mapY = extent->m_Y - bottomEdge;
  EXPECT_EQ(bottomEdge, 75);
  EXPECT_EQ(mapY, 75);
  EXPECT_EQ(houseObject->m_X + houseObject->m_Width, 175);
  EXPECT_EQ(mapY + houseObject->m_Height, 125);
  EXPECT_EQ(house->gameObject()->GetComponent<engine::PolygonCollider2D>(), nullptr);

  // The mask polygon: at (0.5, -0.75); points (px / 100, -py / 100).
  engine::Transform* pond = root->Find("mesh/Pond");
  ASSERT_NE(pond, nullptr);
  EXPECT_VEC2(pond->localPosition(), 0.5f, -0.75f);
  auto* polygon = pond->gameObject()->GetComponent<engine::PolygonCollider2D>();
  ASSERT_NE(polygon, nullptr);
  const std::vector<engine::Vector2> points{{0, 0}, {0.5f, 0}, {0.5f, -0.5f}, {0, -0.25f}};
  ASSERT_EQ(polygon->points().size(), points.size());
  // The map's mesh vertices: (trunc((L.x + p.x) * 100), trunc(150 + (L.y + p.y) * 100)), the file's
  // points (50,75) (100,75) (100,125) (50,100) with y flipped by the height.
  const int vertices[][2] = {{50, 75}, {100, 75}, {100, 25}, {50, 50}};
  const engine::Vector3 at = pond->localPosition();
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_VEC2(polygon->points()[i], points[i].x, points[i].y);
    EXPECT_EQ(static_cast<int>((at.x + polygon->points()[i].x) * 100), vertices[i][0]) << i;
    EXPECT_EQ(static_cast<int>(extent->m_Y + (at.y + polygon->points()[i].y) * 100), vertices[i][1])
        << i;
  }
  auto* pondObject = pond->gameObject()->GetComponent<TmxMapObject>();
  ASSERT_NE(pondObject, nullptr);
  EXPECT_EQ(pondObject->m_X, 50);
  EXPECT_EQ(pondObject->m_Y, 75);
  EXPECT_EQ(pondObject->m_Width, 0);
  ASSERT_NE(pondObject->FindLastProperty("mask"), nullptr);
  EXPECT_EQ(*pondObject->FindLastProperty("mask"), " 1 ");
  EXPECT_EQ(pond->gameObject()->GetComponent<engine::BoxCollider2D>(), nullptr);
  engine::Destroy(map);
}

TEST_F(TmxWorkedMapTest, MalformedMapFailsTheBuildNamingItsPath) {
  const fs::path source = scratch_ / "src";
  fs::create_directories(source / "Maps");
  std::ofstream(source / "qzpack.json") << R"({ "bundles": [{ "folder": "Maps" }] })";
  std::ofstream(source / "Maps/Broken.tmx") << R"(<map orientation="hexagonal"/>)";
  EXPECT_EQ(Pack(source), 1);
  ASSERT_EQ(errors_.size(), 1u) << testing::PrintToString(errors_);
  EXPECT_EQ(errors_[0],
            "Maps/Broken.tmx: orientation \"hexagonal\" is not supported (only orthogonal)");
  EXPECT_FALSE(fs::exists(scratch_ / "out"));
}

}  // namespace
