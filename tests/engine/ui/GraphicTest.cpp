// Graphics: meshes of images (simple, sliced, filled), preferred sizes, draw lists, dirtiness,
// and template round trips of the registered components.
#include "engine/ui/Graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/assets/Asset.h"
#include "engine/assets/Template.h"
#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/UIRegistration.h"
#include "fixtures/EngineFixture.h"

using engine::Canvas;
using engine::GameObject;
using engine::Graphic;
using engine::Image;
using engine::Rect;
using engine::RectTransform;
using engine::UIMesh;
using engine::Vector2;

namespace {

// Sums the triangle areas, each half the absolute cross product of two edges, so winding does not
// matter. Overlapping triangles count twice, so a total equal to the rect's area, together with
// matching bounds, speaks against gaps and overlaps.
float Area(const UIMesh& m) {
  float a = 0;
  // Written as i + 2 < size because size() is unsigned: size() - 2 would wrap around on an empty
  // mesh. An empty mesh gives 0.
  for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const auto& p = m.vertices[m.indices[i]].position;
    const auto& q = m.vertices[m.indices[i + 1]].position;
    const auto& r = m.vertices[m.indices[i + 2]].position;
    a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
  }
  return a;
}

Rect Bounds(const UIMesh& m) {
  // Starts inside out so that the first vertex replaces all four limits. An empty mesh keeps them
  // and returns a negative size, so callers need at least one vertex.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const auto& v : m.vertices) {
    x0 = std::min(x0, v.position.x);
    y0 = std::min(y0, v.position.y);
    x1 = std::max(x1, v.position.x);
    y1 = std::max(y1, v.position.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

class GraphicTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::SetResolution(1920, 1080);
    canvas_ = RectTransform::CreateUIObject("Canvas")->AddComponent<Canvas>();
    auto image = std::make_shared<engine::ImageData>();
    image->width = 256;
    image->height = 128;
    // Four bytes per pixel, all 255: an opaque white image.
    image->rgba.assign(256 * 128 * 4, 255);
    // The store takes ownership through the unique_ptr, and the fixture keeps only the raw pointer
    // it returns.
    texture_ = engine::AssetStore::Add(std::make_unique<engine::Texture2D>("atlas", image));
    // A 64 x 32 sprite in the atlas's top-left quarter area.
    sprite_ = engine::AssetStore::Add(
        std::make_unique<engine::Sprite>("icon", texture_, Rect{0, 96, 64, 32}));
  }
  void TearDown() override {
    EngineTest::TearDown();
    // The resolution is static state that SetUp changed, so it is put back for the tests that
    // follow.
    engine::Screen::SetResolution(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
  }
  template <class T = Image>
  T* Make(const char* name, Vector2 size, engine::Transform* parent = nullptr) {
    // Without a parent the object goes directly under the canvas, as its last sibling, so the
    // order of Make calls is also the hierarchy order.
    GameObject* go = RectTransform::CreateUIObject(name, parent ? parent : canvas_->transform());
    RectTransform::Of(go)->set_sizeDelta(size);
    return go->AddComponent<T>();
  }

  Canvas* canvas_ = nullptr;
  engine::Texture2D* texture_ = nullptr;
  engine::Sprite* sprite_ = nullptr;
};

TEST_F(GraphicTest, SimpleImageCoversItsRectOrKeepsTheSpriteAspect) {
  Image* img = Make("Img", {200, 200});
  img->set_sprite(sprite_);
  img->Rebuild();
  // The default pivot is the centre, so a 200 x 200 rect runs from -100 to 100 on both axes.
  EXPECT_EQ((Rect{-100, -100, 200, 200}), Bounds(img->mesh()));
  // uv of the sprite's area in the atlas: x 0..0.25, y 0.75..1.
  EXPECT_FLOAT_EQ(0.25f, img->mesh().vertices[2].uv.x);
  // The sprite starts 96 pixels up an atlas 128 high: 96 / 128 = 0.75. Its width gives 64 / 256 =
  // 0.25. Vertex 0 is the bottom-left corner and vertex 2 the top-right.
  EXPECT_FLOAT_EQ(0.75f, img->mesh().vertices[0].uv.y);

  img->set_preserveAspect(true);  // 2:1 sprite in a square: 200 x 100, centred by the pivot
  img->Rebuild();
  EXPECT_EQ((Rect{-100, -50, 200, 100}), Bounds(img->mesh()));
  // The 100 units of spare height are shared out by the pivot: at 0.5 the image starts 50 above
  // the rect's bottom, at 0 it starts on it.
  img->rectTransform()->set_pivot({0, 0});  // bottom-aligned now
  img->Rebuild();
  EXPECT_EQ((Rect{0, 0, 200, 100}), Bounds(img->mesh()));
}

TEST_F(GraphicTest, SlicedImageKeepsBordersAndSqueezesThemWhenTooSmall) {
  Image* img = Make("Img", {200, 100});
  img->set_sprite(sprite_);
  img->set_type(Image::Type::Sliced);
  // The first pair is left and bottom, the second right and top.
  img->set_border({10, 8}, {20, 8});
  img->Rebuild();
  // Three columns by three rows, one quad for each patch.
  ASSERT_EQ(9, img->mesh().quadCount());
  EXPECT_FLOAT_EQ(200 * 100, Area(img->mesh()));
  // The bottom-left patch is exactly the border: 10 x 8.
  const auto& v = img->mesh().vertices;
  EXPECT_FLOAT_EQ(-100, v[0].position.x);
  EXPECT_FLOAT_EQ(-90, v[2].position.x);
  // The rect's bottom is at -50, and a border of 8 ends at -42.
  EXPECT_FLOAT_EQ(-42, v[2].position.y);

  img->set_fillCenter(false);
  img->Rebuild();
  EXPECT_EQ(8, img->mesh().quadCount());
  // The centre left out is 200 - 10 - 20 = 170 wide and 100 - 8 - 8 = 84 high.
  EXPECT_FLOAT_EQ(200 * 100 - 170 * 84, Area(img->mesh()));

  // 15 wide: borders 10 + 20 shrink by half to 5 + 10; the middle column vanishes.
  img->set_fillCenter(true);
  img->rectTransform()->set_sizeDelta({15, 100});
  img->Rebuild();
  // Two columns by three rows, since a column of zero width emits no quads. The vertical borders
  // still fit into 100 and are not squeezed.
  EXPECT_EQ(6, img->mesh().quadCount());
  EXPECT_FLOAT_EQ(15 * 100, Area(img->mesh()));
  // The preferred width uses the full borders, 10 + 20, not the squeezed ones and not the sprite's
  // 64.
  EXPECT_FLOAT_EQ(30, img->preferredWidth());  // sliced: the borders
}

TEST_F(GraphicTest, FilledImageCoversTheFilledShare) {
  Image* img = Make("Img", {200, 100});
  img->set_sprite(sprite_);
  img->set_type(Image::Type::Filled);
  // One fill setting with the area and bounds its mesh must have. The full rect is 200 x 100, or
  // 20000, so a share of 0.25 covers 5000. The Radial90 half follows the rect's diagonal: a true
  // 45 degree cut from a corner would split the area into 5000 and 15000 instead of two halves.
  struct Case {
    Image::FillMethod method;
    int origin;
    float amount;
    float area;
    Rect bounds;
  } cases[] = {
      {Image::FillMethod::Horizontal, 0, 0.25f, 5000, {-100, -50, 50, 100}},
      {Image::FillMethod::Horizontal, 1, 0.25f, 5000, {50, -50, 50, 100}},
      {Image::FillMethod::Vertical, 1, 0.5f, 10000, {-100, 0, 200, 50}},
      {Image::FillMethod::Radial360,
       0,
       0.5f,
       10000,
       {-100, -50, 100, 100}},  // bottom, clockwise: the left half
      {Image::FillMethod::Radial360, 0, 1, 20000, {-100, -50, 200, 100}},
      {Image::FillMethod::Radial180,
       0,
       0.5f,
       10000,
       {-100, -50, 100, 100}},  // about the bottom edge
      {Image::FillMethod::Radial90, 0, 0.5f, 10000, {-100, -50, 200, 100}},  // diagonal of the rect
      {Image::FillMethod::Radial90, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    // The same image serves every case, so all three settings are written each time and nothing
    // carries over from the case before.
    img->set_fillMethod(c.method);
    img->set_fillOrigin(c.origin);
    img->set_fillAmount(c.amount);
    img->Rebuild();
    const std::string label = std::to_string(static_cast<int>(c.method)) + "/" +
                              std::to_string(c.origin) + "/" + std::to_string(c.amount);
    EXPECT_NEAR(c.area, Area(img->mesh()), 0.5f) << label;
    // A fill of 0 has no area, and Bounds has no meaningful result for an empty mesh.
    if (c.area > 0) {
      const Rect b = Bounds(img->mesh());
      EXPECT_NEAR(c.bounds.x, b.x, 1e-3f) << label;
      EXPECT_NEAR(c.bounds.y, b.y, 1e-3f) << label;
      EXPECT_NEAR(c.bounds.width, b.width, 1e-3f) << label;
      EXPECT_NEAR(c.bounds.height, b.height, 1e-3f) << label;
    }
  }
}

TEST_F(GraphicTest, PreferredSizesComeFromTheSpriteAndTheCanvasPixelsPerUnit) {
  Image* img = Make("Img", {10, 10});
  // With no sprite there is nothing to take a size from.
  EXPECT_FLOAT_EQ(0, img->preferredWidth());
  img->set_sprite(sprite_);
  EXPECT_FLOAT_EQ(64, img->preferredWidth());
  EXPECT_FLOAT_EQ(32, img->preferredHeight());
  canvas_->set_referencePixelsPerUnit(200);  // sprites count double on this canvas
  EXPECT_FLOAT_EQ(128, img->preferredWidth());
  img->SetNativeSize();
  // The native size follows the canvas scale as well: the sprite's height of 32 doubles to 64.
  EXPECT_FLOAT_EQ(64, img->rectTransform()->rect().height);

  auto* raw = Make<engine::RawImage>("Raw", {10, 10});
  raw->set_texture(texture_);
  raw->set_uvRect({0, 0, 0.5f, 0.5f});
  // The raw image asks for the part of the texture its uv rect shows, 256 * 0.5 = 128 by 128 * 0.5
  // = 64. The canvas value of 200 set above does not scale it.
  EXPECT_FLOAT_EQ(128, raw->preferredWidth());
  EXPECT_FLOAT_EQ(64, raw->preferredHeight());
  raw->Rebuild();
  EXPECT_FLOAT_EQ(0.5f, raw->mesh().vertices[2].uv.x);
}

TEST_F(GraphicTest, DirtyGraphicsRebuildInTheFramesCanvasUpdate) {
  Image* img = Make("Img", {100, 100});
  // A new graphic starts without a finished mesh, so one frame is run to get a clean state before
  // the changes are tested.
  Step();
  EXPECT_FALSE(img->verticesDirty());
  img->set_color({1, 0, 0, 1});
  EXPECT_TRUE(img->verticesDirty());
  Step();
  EXPECT_FALSE(img->verticesDirty());
  // The colour is stored in the vertices, which is why changing it has to rebuild the mesh.
  EXPECT_EQ((engine::Color{1, 0, 0, 1}), img->mesh().vertices[0].color);
  // A size change dirties the mesh too.
  img->rectTransform()->set_sizeDelta({50, 100});
  EXPECT_TRUE(img->verticesDirty());
  // Rebuilds at once, without running a frame.
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ((Rect{-25, -50, 50, 100}), Bounds(img->mesh()));
}

TEST_F(GraphicTest, DrawListIsHierarchyOrderWithoutInvisibleGraphics) {
  Image* back = Make("Back", {400, 400});
  Image* child = Make("Child", {50, 50}, back->transform());
  Image* front = Make("Front", {100, 100});
  auto* hitArea = Make<engine::EmptyGraphic>("HitArea", {100, 100});
  std::vector<Graphic*> list;
  canvas_->GetDrawList(list);
  EXPECT_EQ((std::vector<Graphic*>{back, child, front}), list);
  EXPECT_EQ(0, back->depth());
  EXPECT_EQ(1, child->depth());
  // Depth counts hierarchy position even for graphics that are not drawn: front takes 2 and the
  // hit area 3, though the list leaves the hit area out.
  EXPECT_EQ(3, hitArea->depth());
  EXPECT_EQ(canvas_, child->canvas());

  front->transform()->SetAsFirstSibling();
  canvas_->GetDrawList(list);
  // GetDrawList replaces the vector's contents. If it appended, the three entries from the first
  // call would still be here.
  EXPECT_EQ((std::vector<Graphic*>{front, back, child}), list);

  // A mask hiding its graphic still clips; a rect mask culls what lies wholly outside it.
  auto* mask = back->gameObject()->AddComponent<engine::Mask>();
  mask->set_showMaskGraphic(false);
  canvas_->GetDrawList(list);
  EXPECT_EQ((std::vector<Graphic*>{front, child}), list);
  // With the mask gone, back is no longer hidden and the rect mask can be tested by itself.
  engine::DestroyImmediate(mask);
  Image* viewport = Make("Viewport", {100, 100});
  viewport->gameObject()->AddComponent<engine::RectMask2D>();
  Image* inside = Make("Inside", {20, 20}, viewport->transform());
  Image* outside = Make("Outside", {20, 20}, viewport->transform());
  // Outside now spans 290 to 310 in x, while the viewport ends at 50, so no part of it overlaps.
  RectTransform::Of(outside->gameObject())->set_anchoredPosition({300, 0});
  EXPECT_FALSE(inside->culled());
  EXPECT_TRUE(outside->culled());
  canvas_->GetDrawList(list);
  EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), outside));
  EXPECT_NE(list.end(), std::find(list.begin(), list.end(), inside));

  // Graphics under an inactive object or outside any canvas are not listed.
  back->gameObject()->SetActive(false);
  // Child is still active itself, and drops out because its parent back is not.
  canvas_->GetDrawList(list);
  EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), child));
  Image* loose = RectTransform::CreateUIObject("Loose")->AddComponent<Image>();
  EXPECT_EQ(nullptr, loose->canvas());
  // A depth of -1 marks a graphic without a canvas, as 0 is already the first one drawn.
  EXPECT_EQ(-1, loose->depth());
}

TEST_F(GraphicTest, CanvasGroupAlphaMultipliesDownToGraphics) {
  Image* panel = Make("Panel", {100, 100});
  Image* icon = Make("Icon", {10, 10}, panel->transform());
  icon->set_color({1, 1, 1, 0.5f});
  panel->gameObject()->AddComponent<engine::CanvasGroup>()->set_alpha(0.5f);
  // The result includes the graphic's own colour alpha: 0.5 from the icon times 0.5 from the
  // panel's group.
  EXPECT_FLOAT_EQ(0.25f, icon->inheritedAlpha());
  auto* inner = icon->gameObject()->AddComponent<engine::CanvasGroup>();
  inner->set_ignoreParentGroups(true);
  // The inner group cuts off the panel's factor and adds none of its own, leaving the icon's
  // colour alpha of 0.5.
  EXPECT_FLOAT_EQ(0.5f, icon->inheritedAlpha());
}

TEST_F(GraphicTest, RegisteredComponentsSurviveATemplateRoundTrip) {
  engine::RegisterUICoreComponents();
  Image* img = Make("Img", {120, 40});
  RectTransform* rt = img->rectTransform();
  rt->set_anchorMin({0, 1});
  rt->set_anchorMax({1, 1});
  rt->set_pivot({0.5f, 1});
  rt->set_anchoredPosition({4, -6});
  img->set_color({0.5f, 0.25f, 1, 1});
  img->set_sprite(sprite_);
  img->set_type(Image::Type::Filled);
  img->set_fillAmount(0.3f);
  img->set_raycastTarget(false);
  auto* group = img->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
  group->set_padding({1, 2, 3, 4});
  group->set_spacing(7);
  // One graphic per object: the empty graphic rides on a child.
  RectTransform::CreateUIObject("Hit", rt)->AddComponent<engine::EmptyGraphic>();

  // The copy goes under the same canvas because the anchors stretch across the parent's width, so
  // the rects compared below match only with an equal parent.
  GameObject* copy = engine::Instantiate(img->gameObject(), canvas_->transform());
  ASSERT_NE(nullptr, copy);
  RectTransform* crt = RectTransform::Of(copy);
  ASSERT_NE(nullptr, crt);
  EXPECT_EQ(rt->anchorMin(), crt->anchorMin());
  EXPECT_EQ(rt->anchorMax(), crt->anchorMax());
  EXPECT_EQ(rt->pivot(), crt->pivot());
  EXPECT_EQ(rt->sizeDelta(), crt->sizeDelta());
  EXPECT_EQ(rt->anchoredPosition(), crt->anchoredPosition());
  EXPECT_EQ(rt->rect(), crt->rect());
  auto* cimg = copy->GetComponent<Image>();
  ASSERT_NE(nullptr, cimg);
  EXPECT_EQ(img->color(), cimg->color());
  // The copy refers to the same sprite object; assets are shared, not duplicated.
  EXPECT_EQ(sprite_, cimg->sprite());
  EXPECT_EQ(Image::Type::Filled, cimg->type());
  EXPECT_FLOAT_EQ(0.3f, cimg->fillAmount());
  EXPECT_FALSE(cimg->raycastTarget());
  auto* cgroup = copy->GetComponent<engine::VerticalLayoutGroup>();
  ASSERT_NE(nullptr, cgroup);
  EXPECT_EQ((engine::RectOffset{1, 2, 3, 4}), cgroup->padding());
  EXPECT_FLOAT_EQ(7, cgroup->spacing());
  // The hit area came along as a child, so the copy takes in the whole subtree.
  ASSERT_EQ(1, copy->transform()->childCount());
  EXPECT_NE(nullptr,
            copy->transform()->GetChild(0)->gameObject()->GetComponent<engine::EmptyGraphic>());
}

}  // namespace
