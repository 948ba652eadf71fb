// The world's renderers in the frame: their drawing order (sorting layers, orders, groups, ties),
// culling, what each kind looks like, and a golden picture of a small scene under a canvas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RenderFixture.h"
#include "engine/anim/SkeletonComponents.h"
#include "engine/input/Camera.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/WorldRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/ui/SortingLayer.h"
#include "fixtures/AllocationCounter.h"

using engine::Color;
using engine::GameObject;
using engine::Rect;
using engine::SpriteRenderer;
using qztest::Rgba;

namespace {

// Layer ids differ from their values: MapEffectBack has id 4 and value 1, MapObject id 2 and
// value 2, MapTop id 5 and value 4.
constexpr const char* kBack = "MapEffectBack";
constexpr const char* kObject = "MapObject";
constexpr const char* kTop = "MapTop";

class WorldRenderTest : public qztest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // 100 pixels per unit: one sprite pixel is one screen pixel; the view is 1.6 x 1.2 units.
    camera_ = GameObject::Create("Camera")->AddComponent<engine::Camera>();
    camera_->set_orthographicSize(0.6f);
  }
  // World point (units) to the engine's screen pixels (bottom-left origin).
  static int PxX(float x) { return static_cast<int>(x * 100) + kWidth / 2; }
  static int PxY(float y) { return static_cast<int>(y * 100) + kHeight / 2; }

  SpriteRenderer* AddSprite(const char* name, engine::Sprite* sprite, engine::Vector3 at,
                            const char* layer, int order, Color color = Color::white(),
                            GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    go->transform()->set_position(at);
    auto* r = go->AddComponent<SpriteRenderer>();
    r->set_sprite(sprite);
    r->set_sortingLayerName(layer);
    r->set_sortingOrder(order);
    r->set_color(color);
    return r;
  }
  std::vector<std::string> DrawnNames() {
    engine::WorldRenderer* world = engine::FrameRenderer::worldRenderer();
    world->Build();
    std::vector<std::string> names;
    for (const engine::Renderer* r : world->drawOrder()) names.push_back(r->gameObject()->name());
    return names;
  }
  // A white square with a grey border.
  engine::Sprite* FramedSquare(int size, engine::Vector2 pivot = {0.5f, 0.5f}) {
    engine::Texture2D* t = MakeTexture("square", size, size, [size](int x, int y) {
      const bool border = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
      return border ? Rgba{120, 120, 120, 255} : Rgba{255, 255, 255, 255};
    });
    return engine::AssetStore::Add(
        std::make_unique<engine::Sprite>("square", t, Rect{0, 0, float(size), float(size)}, pivot));
  }

  engine::Camera* camera_ = nullptr;
};

// Names a tree of renderers by spec, then reads the order they are drawn in.
TEST_F(WorldRenderTest, DrawingOrderByLayerOrderGroupAndVisit) {
  struct Node {
    const char* name;
    int parent;  // index into the case's nodes, -1 for a root
    const char* layer;
    int order;
    bool group = false;    // a SortingGroup (with `layer` and `order`) instead of a renderer
    bool renderer = true;  // a group may carry a renderer of its own (layer Default, order 0)
    bool visible = true;   // false: the renderer is disabled
    float x = 0;           // far outside the view: culled
    bool active = true;    // false: the object is inactive
  };
  struct Case {
    const char* what;
    std::vector<Node> nodes;
    std::vector<std::string> drawn;
  } cases[] = {
      {"the layer's value decides before the order (not its id)",
       {{"top", -1, kTop, -5}, {"object", -1, kObject, 100}, {"back", -1, kBack, 7}},
       {"back", "object", "top"}},
      {"the order within a layer",
       {{"b3", -1, "Default", 3}, {"b1", -1, "Default", 1}, {"b2", -1, "Default", 2}},
       {"b1", "b2", "b3"}},
      {"ties by hierarchy: parents before children, then later siblings",
       {{"a", -1, kObject, 0}, {"b", -1, kObject, 0}, {"a.child", 0, kObject, 0}},
       {"a", "a.child", "b"}},
      {"a group sorts its subtree by its own layer and order, as one piece",
       {{"below", -1, kObject, 4},
        {"group", -1, kObject, 5, true, false},
        {"inTop", 1, kTop, 100},
        {"inDefault", 1, "Default", 0},
        {"above", -1, kObject, 6},
        {"tiedLater", -1, kObject, 5}},
       {"below", "inDefault", "inTop", "tiedLater", "above"}},
      {"inside a group the own order breaks ties, then the visit",
       {{"before", -1, "Default", 0},
        {"group", -1, "Default", 0, true, true},
        {"o2", 1, "Default", 2},
        {"o1", 1, "Default", 1},
        {"o1.later", 1, "Default", 1},
        {"after", -1, "Default", 0}},
       {"before", "group", "o1", "o1.later", "o2", "after"}},
      {"a group sorts against a renderer of a higher layer",
       {{"mid", -1, kObject, 0},
        {"group", -1, kBack, 0, true, false},
        {"inTop", 1, kTop, 0},
        {"front", -1, kTop, -100}},
       {"inTop", "mid", "front"}},
      {"disabled, inactive and culled renderers are left out",
       {{"shown", -1, "Default", 0},
        {"disabled", -1, "Default", 0, false, true, false},
        {"inactive", -1, "Default", 0, false, true, true, 0, false},
        {"underInactive", 2, "Default", 0},
        {"far", -1, "Default", 0, false, true, true, 50}},
       {"shown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<GameObject*> objects;
    for (const Node& n : c.nodes) {
      GameObject* go = GameObject::Create(n.name);
      if (n.parent >= 0)
        go->transform()->SetParent(objects[static_cast<std::size_t>(n.parent)]->transform(), false);
      go->transform()->set_position({n.x, 0, 0});
      if (n.group) {
        auto* g = go->AddComponent<engine::SortingGroup>();
        g->set_sortingLayerName(n.layer);
        g->set_sortingOrder(n.order);
      }
      if (n.renderer) {
        // Without a sprite: nothing to draw, but a place in the order (an empty box in view).
        auto* r = go->AddComponent<SpriteRenderer>();
        if (!n.group) {
          r->set_sortingLayerName(n.layer);
          r->set_sortingOrder(n.order);
        }
        r->set_enabled(n.visible);
      }
      if (!n.active) go->SetActive(false);
      objects.push_back(go);
    }
    EXPECT_EQ(DrawnNames(), c.drawn);
    for (GameObject* go : objects)
      if (!go->transform()->parent()) engine::DestroyImmediate(go);
  }
}

TEST_F(WorldRenderTest, WithoutAMainCameraNothingOfTheWorldIsDrawn) {
  AddSprite("S", FramedSquare(20), {0, 0, 0}, "Default", 0);
  EXPECT_EQ(DrawnNames(), std::vector<std::string>{"S"});
  camera_->set_enabled(false);
  EXPECT_TRUE(DrawnNames().empty());
}

// Probes of what each kind looks like: the sprite's pixels land where its pivot, scale and flip
// put them, in its tint; the camera's position moves the picture.
TEST_F(WorldRenderTest, SpritesSkeletonsAndParticlesLandWhereTheCameraSeesThem) {
  // 20 x 10 px: the left half red, the right half blue; the pivot at the bottom-left corner.
  engine::Texture2D* t = MakeTexture("halves", 20, 10, [](int x, int) {
    return x < 10 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
  });
  auto* halves = engine::AssetStore::Add(
      std::make_unique<engine::Sprite>("halves", t, Rect{0, 0, 20, 10}, engine::Vector2{0, 0}));
  SpriteRenderer* plain = AddSprite("Plain", halves, {-0.6f, 0.3f, 0}, "Default", 0);
  SpriteRenderer* flipped = AddSprite("Flipped", halves, {0.6f, 0.3f, 0}, "Default", 0);
  flipped->set_flipX(true);
  SpriteRenderer* big = AddSprite("Big", halves, {-0.6f, -0.5f, 0}, "Default", 0, {0, 1, 0, 1});
  big->transform()->set_localScale({2, 2, 1});
  Frame();
  EXPECT_EQ(At(PxX(-0.6f) + 5, PxY(0.3f) + 5), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(PxX(-0.6f) + 15, PxY(0.3f) + 5), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(At(PxX(-0.6f) - 2, PxY(0.3f) + 5), (Rgba{0, 0, 0, 255}));
  // Mirrored about the pivot: it reaches left of its position, red now on the right.
  EXPECT_EQ(At(PxX(0.6f) - 5, PxY(0.3f) + 5), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(PxX(0.6f) - 15, PxY(0.3f) + 5), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(At(PxX(0.6f) + 2, PxY(0.3f) + 5), (Rgba{0, 0, 0, 255}));
  // Scaled twice and tinted green: red x green is black, blue x green too; 40 x 20 px.
  EXPECT_EQ(At(PxX(-0.6f) + 38, PxY(-0.5f) + 18), (Rgba{0, 0, 0, 255}));
  big->set_color({1, 1, 1, 1});
  Frame();
  EXPECT_EQ(At(PxX(-0.6f) + 38, PxY(-0.5f) + 18), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(At(PxX(-0.6f) + 2, PxY(-0.5f) + 18), (Rgba{255, 0, 0, 255}));

  // The camera moved right by 0.1 units: everything shifts left by 10 px.
  camera_->transform()->set_position({0.1f, 0, 0});
  Frame();
  EXPECT_EQ(At(PxX(-0.6f) - 10 + 5, PxY(0.3f) + 5), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(PxX(-0.6f) - 10 + 15, PxY(0.3f) + 5), (Rgba{0, 0, 255, 255}));
  camera_->transform()->set_position({0, 0, 0});
  engine::DestroyImmediate(plain->gameObject());
  engine::DestroyImmediate(flipped->gameObject());
  engine::DestroyImmediate(big->gameObject());

  // A skeleton: a 30 x 20 px orange box centred on its object, in vertex colours.
  std::string error;
  auto data = engine::anim::ParseSkeletonData(
      R"({"version": 1, "bones": [{"name": "root"}],
          "slots": [{"name": "body", "bone": "root", "attachment": "box",
                     "attachments": {"box": {"width": 30, "height": 20,
                                             "color": [1, 0.5, 0, 1]}}}]})",
      error);
  ASSERT_TRUE(data) << error;
  auto* asset =
      engine::AssetStore::Add(std::make_unique<engine::anim::SkeletonDataAsset>("box.skel", data));
  GameObject* skel = GameObject::Create("Skeleton");
  skel->transform()->set_position({-0.4f, 0, 0});
  skel->AddComponent<engine::anim::SkeletonPlayer>()->set_skeletonData(asset);
  // Particles: a burst of 3 at the start, not moving, 10 px squares in yellow.
  GameObject* fx = GameObject::Create("Particles");
  fx->transform()->set_position({0.4f, 0, 0});
  auto* ps = fx->AddComponent<engine::ParticleSystem>();
  if (!fx->GetComponent<engine::ParticleSystemRenderer>())
    fx->AddComponent<engine::ParticleSystemRenderer>();
  ps->set_rateOverTime(0);
  ps->set_bursts({{0, 3}});
  ps->set_startSpeed({0, 0});
  ps->set_startSize({0.1f, 0.1f});
  ps->set_startColor({1, 1, 0, 1});
  ps->Simulate(0.5f);
  Frame();
  EXPECT_EQ(At(PxX(-0.4f), PxY(0)), (Rgba{255, 128, 0, 255}));
  EXPECT_EQ(At(PxX(-0.4f) + 13, PxY(0) + 8), (Rgba{255, 128, 0, 255}));
  EXPECT_EQ(At(PxX(-0.4f) + 17, PxY(0)), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(At(PxX(0.4f), PxY(0)), (Rgba{255, 255, 0, 255}));
  EXPECT_EQ(At(PxX(0.4f) + 4, PxY(0) - 4), (Rgba{255, 255, 0, 255}));
  EXPECT_EQ(At(PxX(0.4f) + 7, PxY(0)), (Rgba{0, 0, 0, 255}));
}

TEST_F(WorldRenderTest, AFrameInASteadyStateAllocatesNothing) {
  engine::Sprite* square = FramedSquare(16);
  for (int i = 0; i < 10; ++i)
    AddSprite("S", square, {-0.7f + 0.14f * static_cast<float>(i), 0, 0}, i % 2 ? kTop : kObject,
              i % 3);
  GameObject* fx = GameObject::Create("Particles");
  auto* ps = fx->AddComponent<engine::ParticleSystem>();
  if (!fx->GetComponent<engine::ParticleSystemRenderer>())
    fx->AddComponent<engine::ParticleSystemRenderer>();
  ps->set_startSize({0.05f, 0.05f});
  ps->set_startSpeed({0.1f, 0.1f});
  ps->set_randomSeed(1);
  ps->Simulate(2);
  Frame();
  Frame();
  qztest::AllocationCounter allocations;
  allocations.Start();
  engine::FrameRenderer::worldRenderer()->Build();
  EXPECT_EQ(0u, allocations.Stop());
  EXPECT_EQ(engine::FrameRenderer::worldRenderer()->drawOrder().size(), 11u);
}

// Two overlapping sprites on different layers (the one made first on top), a sorting group whose
// children draw below a sprite of a lower order outside it, a flipped sprite, seeded particles
// stepped to 1.5 s, and a half-transparent panel of the canvas over all of them.
TEST_F(WorldRenderTest, GoldenWorldUnderACanvas) {
  engine::FrameRenderer::set_clearColor({0.11f, 0.12f, 0.15f, 1});
  engine::Sprite* square = FramedSquare(40);
  AddSprite("Top", square, {-0.45f, 0.2f, 0}, kTop, -10, {0.9f, 0.3f, 0.3f, 1});
  AddSprite("Object", square, {-0.6f, 0.35f, 0}, kObject, 50, {0.3f, 0.5f, 0.9f, 1});

  GameObject* group = GameObject::Create("Group");
  group->transform()->set_position({0.15f, 0.25f, 0});
  auto* sg = group->AddComponent<engine::SortingGroup>();
  sg->set_sortingLayerName(kObject);
  sg->set_sortingOrder(1);
  // Inside: the later child draws below by its order; both below "Cover" (order 2), their own
  // layer notwithstanding.
  AddSprite("High", square, {0.05f, 0.3f, 0}, kTop, 10, {0.3f, 0.8f, 0.4f, 1}, group);
  AddSprite("Low", square, {0.2f, 0.2f, 0}, kTop, 5, {0.9f, 0.8f, 0.2f, 1}, group)
      ->transform()
      ->set_localScale({0.75f, 0.75f, 1});
  AddSprite("Cover", square, {0.32f, 0.38f, 0}, kObject, 2, {0.7f, 0.4f, 0.9f, 0.85f});

  // An arrow pointing right, drawn flipped: it points left.
  engine::Texture2D* arrowTex = MakeTexture("arrow", 30, 16, [](int x, int y) {
    const int dy = std::abs(2 * y - 15);
    if (x >= 18) return (30 - x) * 4 >= dy * 3 ? Rgba{250, 250, 250, 255} : Rgba{0, 0, 0, 0};
    return dy <= 5 ? Rgba{200, 120, 40, 255} : Rgba{0, 0, 0, 0};
  });
  auto* arrow = engine::AssetStore::Add(
      std::make_unique<engine::Sprite>("arrow", arrowTex, Rect{0, 0, 30, 16}));
  AddSprite("Arrow", arrow, {-0.5f, -0.35f, 0}, "Default", 0)->set_flipX(true);

  GameObject* fx = GameObject::Create("Particles");
  fx->transform()->set_position({0.3f, -0.5f, 0});
  auto* ps = fx->AddComponent<engine::ParticleSystem>();
  if (!fx->GetComponent<engine::ParticleSystemRenderer>())
    fx->AddComponent<engine::ParticleSystemRenderer>();
  fx->GetComponent<engine::ParticleSystemRenderer>()->set_sortingLayerName(kTop);
  ps->set_rateOverTime(12);
  ps->set_startLifetime({1, 2});
  ps->set_startSpeed({0.1f, 0.25f});
  ps->set_startSize({0.03f, 0.06f});
  ps->set_startColor({1, 0.9f, 0.5f, 0.9f});
  ps->set_shapeArc(120);
  ps->set_randomSeed(42);
  ps->Simulate(1.5f);

  Solid("Panel", {118, 4, 38, 50}, {0.1f, 0.6f, 0.6f, 0.7f});
  Frame();
  ExpectMatchesGolden("world_scene");
}

}  // namespace
