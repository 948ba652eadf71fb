/*
 * Checks the world-space box of a sprite renderer and the fields it takes from a template. The
 * fixture registers the scene component types and owns one texture, from which the bounds test
 * makes a sprite for each case. That test sets the transform, pivot and flips, reads the box, then
 * takes the sprite away and reads it again. The template test parses JSON text, instantiates it
 * and reads the values back from the resulting child, including the sorting group it finds on its
 * parent.
 */
#include "engine/sprites/SpriteRenderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/Registration.h"
#include "engine/assets/Template.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/SortingLayer.h"
#include "fixtures/EngineFixture.h"

using engine::GameObject;
using engine::Rect;
using engine::SpriteRenderer;

namespace {

class SpriteRendererTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The template test names its components by type string, so the types have to be registered
    // before a template is instantiated.
    engine::RegisterSceneComponentTypes();
    auto image = std::make_shared<engine::ImageData>();
    image->width = 200;
    image->height = 100;
    // Four bytes for each pixel, 200 * 100 * 4 = 80000, all 255: opaque white.
    image->rgba.assign(200 * 100 * 4, 255);
    texture_ = std::make_unique<engine::Texture2D>("T", image);
  }
  // The sprite is given a bare pointer to the texture the fixture owns, so it should not be used
  // after the fixture is gone.
  std::unique_ptr<engine::Sprite> MakeSprite(engine::Vector2 pivot) {
    return std::make_unique<engine::Sprite>("S", texture_.get(), Rect{0, 0, 200, 100}, pivot);
  }
  std::unique_ptr<engine::Texture2D> texture_;
};

// A 200 x 100 pixel sprite is 2 x 1 world units, placed by its pivot and mirrored by the flips.
TEST_F(SpriteRendererTest, BoundsFollowPivotScaleAndFlips) {
  struct Case {
    const char* what;
    engine::Vector2 pivot;
    engine::Vector3 scale;
    bool flipX, flipY;
    // Written as left, bottom, width, height. Centred: 10 - 0.5 * 2 = 9 and 20 - 0.5 * 1 = 19.5.
    // Flipped in x with the pivot at the left edge, the box runs from 10 - 2 = 8 to 10, the same
    // as with a scale of -1.
    Rect bounds;  // with the object at (10, 20)
  } cases[] = {
      {"centred", {0.5f, 0.5f}, {1, 1, 1}, false, false, {9, 19.5f, 2, 1}},
      {"bottom-left pivot", {0, 0}, {1, 1, 1}, false, false, {10, 20, 2, 1}},
      {"scaled", {0, 0}, {2, 3, 1}, false, false, {10, 20, 4, 3}},
      {"flipped in x about the pivot", {0, 0}, {1, 1, 1}, true, false, {8, 20, 2, 1}},
      {"flipped in y about the pivot", {0, 0}, {1, 1, 1}, false, true, {10, 19, 2, 1}},
      {"negative scale", {0, 0}, {-1, 1, 1}, false, false, {8, 20, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sprite = MakeSprite(c.pivot);
    GameObject* go = GameObject::Create("Sprite");
    go->transform()->set_position({10, 20, 0});
    go->transform()->set_localScale(c.scale);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->set_sprite(sprite.get());
    r->set_flipX(c.flipX);
    r->set_flipY(c.flipY);
    EXPECT_EQ(r->bounds(), c.bounds);
    // The renderer lets go of the sprite before the local owner frees it at the end of the pass.
    r->set_sprite(nullptr);
    EXPECT_EQ(r->bounds(), (Rect{10, 20, 0, 0})) << "no sprite: an empty box at the object";
    engine::DestroyImmediate(go);
  }
}

TEST_F(SpriteRendererTest, TemplatesCarryTheFieldsAndGroupsSortTheirSubtree) {
  // The id is looked up and spliced into the JSON, so the test does not rely on a particular
  // number.
  const int mapObject = engine::SortingLayer::NameToID("MapObject");
  const std::string kTemplate = R"({
    "qzTemplate": 1,
    "objects": [{
      "name": "Root",
      "components": [{ "type": "Transform" },
                     { "type": "SortingGroup", "m_SortingLayerID": )" +
                                std::to_string(mapObject) + R"(, "m_SortingOrder": 7 }],
      "children": [{ "name": "Tile", "components": [
        { "type": "Transform" },
        { "type": "SpriteRenderer", "m_Enabled": false, "m_SortingLayerID": )" +
                                std::to_string(mapObject) + R"(, "m_SortingOrder": -3,
          "m_Color": [1, 0.5, 0, 1], "m_FlipX": true, "m_FlipY": false } ] }]
    }]
  })";
  std::string error;
  auto data = engine::ParseTemplate(kTemplate, error);
  ASSERT_TRUE(data) << error;
  const auto roots = engine::InstantiateAll(*data);
  ASSERT_EQ(roots.size(), 1u);
  auto* r = roots[0]->transform()->GetChild(0)->gameObject()->GetComponent<SpriteRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->enabled());
  EXPECT_FALSE(r->isVisible());
  EXPECT_EQ(r->sortingLayerName(), "MapObject");
  EXPECT_EQ(r->sortingOrder(), -3);
  EXPECT_EQ(r->color(), (engine::Color{1, 0.5f, 0, 1}));
  EXPECT_TRUE(r->flipX());
  EXPECT_FALSE(r->flipY());
  // The tile has no group of its own; this one sits on its parent. The renderer still reports its
  // own order, -3, beside the group's 7.
  ASSERT_NE(r->sortingGroup(), nullptr);
  EXPECT_EQ(r->sortingGroup()->sortingOrder(), 7);
  EXPECT_EQ(r->sortingGroup()->sortingLayerID(), mapObject);
  EXPECT_EQ(r->kind(), engine::Renderer::Kind::Sprite);
}

}  // namespace
