// Layout: groups with padding, spacing, expansion and alignment; grids; fitters; element
// priorities; when rebuilds happen.
#include "engine/ui/Layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/assets/Asset.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "fixtures/EngineFixture.h"

using engine::ContentSizeFitter;
using engine::GameObject;
using engine::GridLayoutGroup;
using engine::HorizontalLayoutGroup;
using engine::LayoutElement;
using engine::LayoutRebuilder;
using engine::Rect;
using engine::RectTransform;
using engine::TextAnchor;
using engine::Vector2;
using engine::VerticalLayoutGroup;

namespace {

// A child's box as a group sees it: offset of its top-left corner from the parent's top-left,
// and its size.
struct Box {
  float left, top, width, height;
};

Box BoxOf(const RectTransform* child) {
  const Rect p = child->parentRectTransform()->rect();
  const Rect r = child->rect();
  const auto lp = child->localPosition();
  return {lp.x + r.xMin() - p.xMin(), p.yMax() - (lp.y + r.yMax()), r.width, r.height};
}

void ExpectBox(const Box& expected, const RectTransform* child) {
  const Box b = BoxOf(child);
  EXPECT_NEAR(expected.left, b.left, 1e-3f) << child->name();
  EXPECT_NEAR(expected.top, b.top, 1e-3f) << child->name();
  EXPECT_NEAR(expected.width, b.width, 1e-3f) << child->name();
  EXPECT_NEAR(expected.height, b.height, 1e-3f) << child->name();
}

class LayoutTest : public qztest::EngineTest {
 protected:
  RectTransform* MakeRect(const char* name, Vector2 size, engine::Transform* parent = nullptr) {
    RectTransform* rt = RectTransform::Of(RectTransform::CreateUIObject(name, parent));
    rt->set_sizeDelta(size);
    return rt;
  }
  // Children with layout elements: preferred heights as given, min height 20, widths 40.
  std::vector<RectTransform*> AddChildren(RectTransform* parent, std::vector<float> heights) {
    std::vector<RectTransform*> out;
    for (std::size_t i = 0; i < heights.size(); ++i) {
      RectTransform* c = MakeRect(("C" + std::to_string(i)).c_str(), {10, 10}, parent);
      auto* e = c->gameObject()->AddComponent<LayoutElement>();
      e->set_minHeight(20);
      e->set_preferredHeight(heights[i]);
      e->set_minWidth(40);
      e->set_preferredWidth(40 + 10 * static_cast<float>(i));
      out.push_back(c);
    }
    return out;
  }
};

TEST_F(LayoutTest, VerticalGroupStacksWithPaddingAndSpacing) {
  RectTransform* parent = MakeRect("List", {300, 500});
  auto* group = parent->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->set_padding({10, 20, 30, 40});  // left, right, top, bottom
  group->set_spacing(5);
  group->set_childForceExpandHeight(false);
  auto c = AddChildren(parent, {50, 100, 50});
  LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
  // Widths: controlled and force-expanded to the inner width 300 - 30.
  ExpectBox({10, 30, 270, 50}, c[0]);
  ExpectBox({10, 85, 270, 100}, c[1]);
  ExpectBox({10, 190, 270, 50}, c[2]);
  // The group reports padding + children + spacing.
  EXPECT_FLOAT_EQ(30 + 40 + 200 + 10, group->preferredHeight());
  EXPECT_FLOAT_EQ(30 + 40 + 60 + 10, group->minHeight());
  EXPECT_FLOAT_EQ(30 + 60, group->preferredWidth());  // padding + the widest child

  // Spare 220 shared by the flexible children (force expand gives each 1).
  group->set_childForceExpandHeight(true);
  LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
  const float extra = 220.0f / 3;
  ExpectBox({10, 30, 270, 50 + extra}, c[0]);
  ExpectBox({10, 30 + 50 + extra + 5, 270, 100 + extra}, c[1]);

  // A flexible element takes the whole surplus when the others are not flexible.
  group->set_childForceExpandHeight(false);
  c[1]->gameObject()->GetComponent<LayoutElement>()->set_flexibleHeight(1);
  LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
  ExpectBox({10, 85, 270, 320}, c[1]);
}

TEST_F(LayoutTest, VerticalGroupAlignsLeftoverSpaceAndShrinksTowardMinimums) {
  RectTransform* parent = MakeRect("List", {300, 500});
  auto* group = parent->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->set_padding({10, 20, 30, 40});
  group->set_spacing(5);
  group->set_childForceExpandHeight(false);
  group->set_childForceExpandWidth(false);
  group->set_childAlignment(TextAnchor::LowerRight);
  auto c = AddChildren(parent, {50, 100, 50});
  LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
  // Block of 210 pushed down by the spare 220; each child right-aligned at its preferred width.
  ExpectBox({300 - 20 - 40, 250, 40, 50}, c[0]);
  ExpectBox({300 - 20 - 50, 305, 50, 100}, c[1]);

  // 150 tall: between the min total (140) and preferred (280), each child gets min + 1/14 of the way.
  parent->set_sizeDelta({300, 150});
  LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
  const float t = (150.0f - 140) / (280 - 140);
  ExpectBox({240, 30, 40, 20 + 30 * t}, c[0]);
  ExpectBox({230, 30 + 20 + 30 * t + 5, 50, 20 + 80 * t}, c[1]);
}

TEST_F(LayoutTest, HorizontalGroupWithUncontrolledChildSizes) {
  RectTransform* parent = MakeRect("Row", {400, 100});
  auto* group = parent->gameObject()->AddComponent<HorizontalLayoutGroup>();
  group->set_padding({5, 5, 10, 10});
  group->set_spacing(10);
  group->set_childControlWidth(false);
  group->set_childControlHeight(false);
  group->set_childForceExpandWidth(false);
  group->set_childForceExpandHeight(false);
  group->set_childAlignment(TextAnchor::MiddleCenter);
  RectTransform* a = MakeRect("A", {60, 30}, parent);
  RectTransform* b = MakeRect("B", {100, 50}, parent);
  LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
  // Row of 60 + 10 + 100 = 170 centred in 400: starts at 5 + (390 - 170) / 2 = 115.
  ExpectBox({115, 35, 60, 30}, a);
  ExpectBox({185, 25, 100, 50}, b);
}

TEST_F(LayoutTest, GridFillsCellsFromTheStartCorner) {
  RectTransform* parent = MakeRect("Grid", {400, 400});
  auto* grid = parent->gameObject()->AddComponent<GridLayoutGroup>();
  grid->set_padding({10, 0, 20, 0});
  grid->set_cellSize({100, 50});
  grid->set_spacing({10, 5});
  grid->set_constraint(GridLayoutGroup::Constraint::FixedColumnCount);
  grid->set_constraintCount(2);
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 5; ++i)
    cells.push_back(MakeRect(("G" + std::to_string(i)).c_str(), {1, 1}, parent));
  LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
  const Box expected[] = {{10, 20, 100, 50},
                          {120, 20, 100, 50},
                          {10, 75, 100, 50},
                          {120, 75, 100, 50},
                          {10, 130, 100, 50}};
  for (int i = 0; i < 5; ++i) ExpectBox(expected[i], cells[static_cast<std::size_t>(i)]);
  EXPECT_FLOAT_EQ(10 + 210, grid->preferredWidth());
  EXPECT_FLOAT_EQ(20 + 160, grid->preferredHeight());

  // From the lower right, column by column, flexible: 400 - 10 fits 3 columns and 7 rows of 55.
  grid->set_constraint(GridLayoutGroup::Constraint::Flexible);
  grid->set_startCorner(GridLayoutGroup::Corner::LowerRight);
  grid->set_startAxis(GridLayoutGroup::Axis::Vertical);
  LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
  // 5 cells in one column of 5 (rows fit 7): x 10, the column bottom-up from the last row.
  ExpectBox({10, 20 + 4 * 55, 100, 50}, cells[0]);
  ExpectBox({10, 20, 100, 50}, cells[4]);
}

TEST_F(LayoutTest, FitterSizesAGroupToItsContentAndNestedGroupsReportUpwards) {
  RectTransform* outer = MakeRect("Outer", {200, 10});
  auto* v = outer->gameObject()->AddComponent<VerticalLayoutGroup>();
  v->set_padding({0, 0, 5, 5});
  v->set_spacing(2);
  v->set_childForceExpandHeight(false);
  auto* fitter = outer->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->set_verticalFit(ContentSizeFitter::FitMode::PreferredSize);
  RectTransform* row = MakeRect("Row", {10, 10}, outer);
  auto* h = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
  h->set_childForceExpandHeight(false);
  AddChildren(row, {30, 70});  // the row's preferred height is its tallest child
  AddChildren(outer, {40});
  LayoutRebuilder::ForceRebuildLayoutImmediate(outer);
  EXPECT_FLOAT_EQ(5 + 70 + 2 + 40 + 5, outer->rect().height);
  ExpectBox({0, 5, 200, 70}, row);

  fitter->set_verticalFit(ContentSizeFitter::FitMode::MinSize);
  LayoutRebuilder::ForceRebuildLayoutImmediate(outer);
  EXPECT_FLOAT_EQ(5 + 20 + 2 + 20 + 5, outer->rect().height);
}

TEST_F(LayoutTest, IgnoredAndInactiveChildrenAreLeftOut) {
  RectTransform* parent = MakeRect("List", {100, 300});
  auto* group = parent->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->set_childForceExpandHeight(false);
  auto c = AddChildren(parent, {50, 50, 50});
  c[0]->gameObject()->GetComponent<LayoutElement>()->set_ignoreLayout(true);
  c[1]->gameObject()->SetActive(false);
  LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
  ExpectBox({0, 0, 100, 50}, c[2]);
  EXPECT_FLOAT_EQ(50, group->preferredHeight());
}

TEST_F(LayoutTest, ElementPriorityDecidesBetweenSources) {
  auto image = std::make_shared<engine::ImageData>();
  image->width = 64;
  image->height = 64;
  image->rgba.assign(64 * 64 * 4, 255);
  auto* tex = engine::AssetStore::Add(std::make_unique<engine::Texture2D>("t", image));
  auto* sprite =
      engine::AssetStore::Add(std::make_unique<engine::Sprite>("s", tex, Rect{0, 0, 64, 48}));
  RectTransform* rt = MakeRect("Icon", {10, 10});
  rt->gameObject()->AddComponent<engine::Image>()->set_sprite(sprite);
  EXPECT_FLOAT_EQ(64, engine::LayoutUtility::GetPreferredWidth(*rt));
  auto* e = rt->gameObject()->AddComponent<LayoutElement>();
  e->set_preferredWidth(100);
  EXPECT_FLOAT_EQ(100, engine::LayoutUtility::GetPreferredWidth(*rt));
  EXPECT_FLOAT_EQ(48, engine::LayoutUtility::GetPreferredHeight(*rt));  // not set by the element
  e->set_minWidth(150);  // preferred is never below min
  EXPECT_FLOAT_EQ(150, engine::LayoutUtility::GetPreferredWidth(*rt));
  e->set_layoutPriority(-1);
  EXPECT_FLOAT_EQ(64, engine::LayoutUtility::GetPreferredWidth(*rt));
  EXPECT_FLOAT_EQ(0, engine::LayoutUtility::GetFlexibleWidth(*rt));
}

TEST_F(LayoutTest, ChangesQueueOneRebuildForTheNextFrame) {
  RectTransform* parent = MakeRect("List", {100, 300});
  auto* group = parent->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->set_childForceExpandHeight(false);
  auto c = AddChildren(parent, {50});
  Step();
  ExpectBox({0, 0, 100, 50}, c[0]);

  // A new child and a changed element wait for the frame's update.
  auto more = AddChildren(parent, {30});
  c[0]->gameObject()->GetComponent<LayoutElement>()->set_preferredHeight(60);
  EXPECT_TRUE(LayoutRebuilder::IsQueued(parent));
  ExpectBox({0, 0, 100, 50}, c[0]);
  Step();
  EXPECT_FALSE(LayoutRebuilder::IsQueued(parent));
  ExpectBox({0, 0, 100, 60}, c[0]);
  ExpectBox({0, 60, 100, 30}, more[0]);

  // A mark on a nested element queues the outermost group's object.
  RectTransform* inner = MakeRect("Inner", {10, 10}, parent);
  inner->gameObject()->AddComponent<VerticalLayoutGroup>()->set_childForceExpandHeight(false);
  Step();
  auto deep = AddChildren(inner, {35});
  EXPECT_TRUE(LayoutRebuilder::IsQueued(parent));
  EXPECT_FALSE(LayoutRebuilder::IsQueued(inner));
  Step();
  EXPECT_FLOAT_EQ(35, deep[0]->rect().height);
  EXPECT_FLOAT_EQ(35, inner->rect().height);

  // Reordering siblings re-lays them out.
  more[0]->SetAsFirstSibling();
  Step();
  ExpectBox({0, 0, 100, 30}, more[0]);
  ExpectBox({0, 30, 100, 60}, c[0]);

  // So does a resize of the group's own rect.
  parent->set_sizeDelta({150, 300});
  EXPECT_TRUE(LayoutRebuilder::IsQueued(parent));
  Step();
  ExpectBox({0, 30, 150, 60}, c[0]);
}

}  // namespace
