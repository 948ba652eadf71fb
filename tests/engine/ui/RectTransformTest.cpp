// Anchor and pivot maths of rect transforms, hand-computed.
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using engine::GameObject;
using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
using engine::Vector3;

namespace {

// The tolerance of 1e-3 absorbs float rounding. Each axis has its own non-fatal check, so one
// failing run reports all the axes that are off, labelled with what.
void ExpectNear(Vector3 expected, Vector3 actual, const char* what) {
  EXPECT_NEAR(expected.x, actual.x, 1e-3f) << what;
  EXPECT_NEAR(expected.y, actual.y, 1e-3f) << what;
  EXPECT_NEAR(expected.z, actual.z, 1e-3f) << what;
}

class RectTransformTest : public qztest::EngineTest {
 protected:
  // A 400 x 300 parent with a centre pivot: its rect is (-200, -150, 400, 300).
  RectTransform* MakeParent() {
    // Created without a parent, so no outer rect adds to the size and sizeDelta alone gives 400 x
    // 300.
    RectTransform* p = RectTransform::Of(RectTransform::CreateUIObject("Parent"));
    p->set_sizeDelta({400, 300});
    return p;
  }
  // The child keeps its creation defaults, which tests that set no anchors rely on: anchors and
  // pivot at the centre. A null parent makes a root object.
  RectTransform* MakeChild(RectTransform* parent, const char* name = "Child") {
    return RectTransform::Of(RectTransform::CreateUIObject(name, parent));
  }
};

// The pivot lands at the anchor point plus anchoredPosition, in the parent's units: (200 - 120,
// -150 + 80) = (80, -70). The parent's own position and scale must not enter that local value.
// They are set to odd numbers so that a mix-up would show, and count only for the world corners.
TEST_F(RectTransformTest, FixedRectPlacesItsPivotAtTheAnchorPlusAnchoredPosition) {
  RectTransform* parent = MakeParent();
  parent->set_localPosition({1000, 500, 0});
  parent->set_localScale({2, 2, 1});
  RectTransform* child = MakeChild(parent);
  child->set_anchorMin({1, 0});  // parent's bottom-right corner: (200, -150)
  child->set_anchorMax({1, 0});
  child->set_pivot({0, 1});
  child->set_sizeDelta({100, 50});
  child->set_anchoredPosition({-120, 80});

  // The rect is measured from the pivot. With the pivot at the top-left, x runs 0 to 100 and y
  // runs -50 to 0.
  EXPECT_EQ((Rect{0, -50, 100, 50}), child->rect());
  ExpectNear({80, -70, 0}, child->localPosition(), "pivot");
  // The offsets run from the anchor to the rect's corners: the minimum is (-120, 80 - 50) and the
  // maximum is (-120 + 100, 80).
  EXPECT_EQ((Vector2{-120, 30}), child->offsetMin());
  EXPECT_EQ((Vector2{-20, 80}), child->offsetMax());

  // World = parent position + 2 * local corner.
  Vector3 c[4];
  // Corners run clockwise from the bottom-left. That corner is (80, -120) in the parent, so the
  // world point is (1000 + 160, 500 - 240).
  child->GetWorldCorners(c);
  ExpectNear({1160, 260, 0}, c[0], "bottom-left");
  ExpectNear({1160, 360, 0}, c[1], "top-left");
  ExpectNear({1360, 360, 0}, c[2], "top-right");
  ExpectNear({1360, 260, 0}, c[3], "bottom-right");
}

TEST_F(RectTransformTest, StretchedRectFollowsOffsetsAndTheParentsSize) {
  RectTransform* parent = MakeParent();
  RectTransform* child = MakeChild(parent);
  child->set_anchorMin({0, 0});
  child->set_anchorMax({1, 1});
  child->set_offsetMin({10, 20});
  child->set_offsetMax({-30, -40});
  // Own corners: (-190, -130) to (170, 110).
  EXPECT_EQ((Rect{-180, -120, 360, 240}), child->rect());
  // With the anchors apart, sizeDelta is the difference from the parent's size: offsetMax -
  // offsetMin = (-30 - 10, -40 - 20). The centre pivot puts anchoredPosition halfway between the
  // two offsets.
  EXPECT_EQ((Vector2{-40, -60}), child->sizeDelta());
  EXPECT_EQ((Vector2{-10, -10}), child->anchoredPosition());
  ExpectNear({-10, -10, 0}, child->localPosition(), "centre");

  // The parent grows to 600 wide: corners (-290, ...) to (270, ...), the same insets.
  parent->set_sizeDelta({600, 300});
  // Nothing is set on the child here. Its width is derived again as 600 - 40 = 560, and its centre
  // stays put because the parent grows evenly on both sides.
  EXPECT_EQ((Rect{-280, -120, 560, 240}), child->rect());
  ExpectNear({-10, -10, 0}, child->localPosition(), "centre after resize");

  // Grandchildren follow in the same call.
  RectTransform* grand = MakeChild(child, "Grand");
  // The anchors span half of the child's width, so the width is 560 / 2 = 280 now and (800 - 40) /
  // 2 = 380 after the resize. sizeDelta is zeroed because it would be added on top.
  grand->set_anchorMin({0, 0});
  grand->set_anchorMax({0.5f, 1});
  grand->set_sizeDelta({0, 0});
  EXPECT_FLOAT_EQ(280, grand->rect().width);
  parent->set_sizeDelta({800, 300});
  EXPECT_FLOAT_EQ(380, grand->rect().width);
}

TEST_F(RectTransformTest, PartlyStretchedRectMixesBothRulesPerAxis) {
  RectTransform* parent = MakeParent();
  RectTransform* child = MakeChild(parent);
  child->set_anchorMin({0.25f, 1});  // x from -100 to 100, y at the top edge
  child->set_anchorMax({0.75f, 1});
  child->set_pivot({0.5f, 1});
  // On x the anchors are 200 apart, so the width is 200 - 20 = 180. On y they coincide, so 40 is
  // the height itself, and the pivot sits at 150 - 10 = 140.
  child->set_sizeDelta({-20, 40});
  child->set_anchoredPosition({5, -10});
  EXPECT_EQ((Rect{-90, -40, 180, 40}), child->rect());
  ExpectNear({5, 140, 0}, child->localPosition(), "pivot");
}

TEST_F(RectTransformTest, PivotChangeKeepsAnchoredPositionAndMovesTheRect) {
  RectTransform* child = MakeChild(MakeParent());
  child->set_sizeDelta({100, 40});
  child->set_anchoredPosition({30, 0});
  // The pivot point stays at (30, 0) in the parent while the rect is laid around it anew. Its
  // lower-left corner goes from (-50, -20) to (0, 0), so the visible box shifts right by 50 and up
  // by 20.
  child->set_pivot({0, 0});
  EXPECT_EQ((Vector2{30, 0}), child->anchoredPosition());
  EXPECT_EQ((Rect{0, 0, 100, 40}), child->rect());
  ExpectNear({30, 0, 0}, child->localPosition(), "pivot");
}

TEST_F(RectTransformTest, SizingHelpers) {
  RectTransform* parent = MakeParent();
  RectTransform* child = MakeChild(parent);
  // Each call settles one axis only, so the pair of calls is needed to place the box fully.
  child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 15, 80);
  child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 5, 30);
  Vector3 c[4];
  // Local corners are relative to the pivot, so localPosition is added below to compare them with
  // the parent's edges.
  child->GetLocalCorners(c);
  // Left edge 15 in from the parent's (-200), top 5 down from 150.
  EXPECT_FLOAT_EQ(-185, child->localPosition().x + c[0].x);
  EXPECT_FLOAT_EQ(145, child->localPosition().y + c[1].y);
  EXPECT_EQ((Vector2{80, 30}), (Vector2{child->rect().width, child->rect().height}));

  child->set_anchorMin({0, 0});
  child->set_anchorMax({1, 1});
  // The helper solves for sizeDelta under the current anchors. They span the parent's 400, so a
  // width of 100 needs 100 - 400 = -300.
  child->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
  EXPECT_FLOAT_EQ(-300, child->sizeDelta().x);
  EXPECT_FLOAT_EQ(100, child->rect().width);
}

TEST_F(RectTransformTest, MovingTheTransformDirectlyMovesTheAnchoredPosition) {
  RectTransform* parent = MakeParent();
  RectTransform* child = MakeChild(parent);
  child->set_anchorMin({0, 0});
  child->set_anchorMax({0, 0});  // anchor at (-200, -150)
  // Writing the position works backwards to the anchored value: (-150 + 200, -100 + 150) = (50,
  // 50). The z passes through unchanged.
  child->set_localPosition({-150, -100, 7});
  EXPECT_EQ((Vector2{50, 50}), child->anchoredPosition());
  EXPECT_FLOAT_EQ(7, child->anchoredPosition3D().z);

  // Reparenting keeps the world position; the anchored position is taken against the new parent.
  RectTransform* other = RectTransform::Of(RectTransform::CreateUIObject("Other"));
  other->set_localPosition({100, 0, 0});
  other->set_sizeDelta({0, 0});
  const Vector3 world = child->position();
  // The world point (-150, -100) is (-250, -100) from the new parent at x 100. That parent's rect
  // has no size, so its lower-left anchor is its own origin and the anchored position is the same
  // pair.
  child->SetParent(other);
  ExpectNear(world, child->position(), "world kept");
  EXPECT_EQ((Vector2{-250, -100}), child->anchoredPosition());

  // Without the world position, the local values are kept and the rect is placed anew.
  child->SetParent(parent, false);
  EXPECT_EQ((Vector2{-250, -100}), child->anchoredPosition());
  // The anchor is back at (-200, -150), so adding (-250, -100) gives this point.
  ExpectNear({-450, -250, 7}, child->localPosition(), "placed from the anchors");
}

TEST_F(RectTransformTest, PlainTransformsAreNotRects) {
  GameObject* plain = GameObject::Create("Plain");
  EXPECT_EQ(nullptr, RectTransform::Of(plain));
  // The cast gives the null argument a GameObject pointer type. A null object gives null, just
  // like one without a rect.
  EXPECT_EQ(nullptr, RectTransform::Of(static_cast<GameObject*>(nullptr)));
  // Under a plain parent a rect measures against a zero rect: stretched means sizeDelta.
  RectTransform* child = MakeChild(nullptr);
  child->SetParent(plain->transform(), false);
  child->set_anchorMin({0, 0});
  child->set_anchorMax({1, 1});
  child->set_sizeDelta({50, 60});
  EXPECT_EQ((Rect{-25, -30, 50, 60}), child->rect());
}

TEST_F(RectTransformTest, ScreenPointConversionsThroughTheOverlayPlane) {
  RectTransform* rt = MakeParent();
  rt->set_localPosition({500, 400, 0});
  rt->set_localScale({2, 2, 1});
  Vector2 local;
  // Screen units act as world units here. The offset from the pivot is (100, -100), and undoing
  // the scale of 2 gives (50, -50).
  ASSERT_TRUE(engine::ScreenPointToLocalPointInRectangle(*rt, {600, 300}, nullptr, local));
  EXPECT_NEAR(50, local.x, 1e-4f);
  EXPECT_NEAR(-50, local.y, 1e-4f);
  // The rect spans x 100..900 and y 100..700 on screen.
  struct Case {
    // The points (100, 100) and (900, 700) are opposite corners and count as inside, while one
    // pixel beyond an edge is outside.
    Vector2 p;
    bool inside;
  } cases[] = {{{100, 100}, true},
               {{900, 700}, true},
               {{99, 400}, false},
               {{500, 701}, false},
               {{500, 400}, true}};
  for (const auto& c : cases)
    EXPECT_EQ(c.inside, engine::RectangleContainsScreenPoint(*rt, c.p, nullptr))
        << c.p.x << "," << c.p.y;
}

}  // namespace
