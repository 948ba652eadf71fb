/*
 * Checks which world points 2D colliders contain and which collider wins where several overlap.
 * The shape tests build an object with a box, polygon or circle, then run a table of points
 * through ExpectCases, which calls the collider directly. The last test asks Physics2D instead,
 * whose answer depends on z and on the order in which colliders were enabled, so the order of its
 * steps matters.
 */
#include "engine/physics2d/Collider2D.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/physics2d/Physics2D.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::GameObject;
using engine::PolygonCollider2D;
using engine::Vector2;
using engine::Vector3;

namespace {
class Collider2DTest : public qztest::EngineTest {};

// `why` is printed when the point fails, so it names the mistake that the point would reveal.
struct PointCase {
  Vector2 world;
  bool inside;
  const char* why;
};

void ExpectCases(const engine::Collider2D& collider, const std::vector<PointCase>& cases) {
  for (const auto& c : cases)
    EXPECT_EQ(collider.OverlapPoint(c.world), c.inside)
        << c.why << " at (" << c.world.x << ", " << c.world.y << ")";
}
}  // namespace

// Position and rotation on the parent, scale on the child: the whole chain must be inverted.
// Local box x in [-1, 3], y in [-1, 1]; scaled x2 in x, turned 90 degrees, moved to (10, 5):
// world x in [9, 11], y in [3, 11].
TEST_F(Collider2DTest, RotatedScaledOffsetBoxUsesTheWholeTransformChain) {
  // The point (10, 10.9) is (0, 5.9) from the pivot, (5.9, 0) once turned back by 90 degrees and
  // (2.95, 0) after dividing x by 2, just within the box's end at 3. Undoing the steps in another
  // order would give other answers.
  GameObject* pivot = GameObject::Create("pivot");
  pivot->transform()->set_localPosition({10, 5, 0});
  pivot->transform()->set_localEulerAngles({0, 0, 90});
  GameObject* go = GameObject::Create("box", pivot->transform());
  go->transform()->set_localScale({2, 1, 1});
  auto* box = go->AddComponent<BoxCollider2D>();
  box->set_size({4, 2});
  box->set_offset({1, 0});

  ExpectCases(*box, {
                        {{10, 10.9f}, true, "far end of the turned, scaled and shifted box"},
                        {{9.1f, 3.1f}, true, "near corner"},
                        {{10, 2.9f}, false, "beyond the near end"},
                        {{11.1f, 5}, false, "beside it"},
                        {{12, 5}, false, "inside only if the rotation were ignored"},
                    });
  // The turn goes through floating-point sines and cosines, so the bounds are compared with a
  // tolerance.
  const engine::Rect b = box->bounds();
  EXPECT_NEAR(b.xMin(), 9, 1e-4);
  EXPECT_NEAR(b.yMin(), 3, 1e-4);
  EXPECT_NEAR(b.xMax(), 11, 1e-4);
  EXPECT_NEAR(b.yMax(), 11, 1e-4);

  // A scale of 0 can't be inverted. The probe is the pivot itself, local (0, 0), which lay inside
  // the box before it was flattened.
  go->transform()->set_localScale({0, 1, 1});
  EXPECT_FALSE(box->OverlapPoint({10, 5})) << "a flattened box contains nothing";
}

TEST_F(Collider2DTest, ConcavePolygonWithOffset) {
  auto* poly = GameObject::Create("poly")->AddComponent<PolygonCollider2D>();
  poly->set_points({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}});  // an L
  poly->set_offset({10, 0});
  // The offset comes off the point first: (13, 3) becomes (3, 3), above 1 on both axes and so in
  // neither arm. Points exactly on the outline count as inside.
  ExpectCases(*poly, {
                         {{10.5f, 3}, true, "upright arm"},
                         {{13, 0.5f}, true, "foot"},
                         {{13, 3}, false, "the notch of the L (inside its convex hull)"},
                         {{0.5f, 0.5f}, false, "where the shape would be without its offset"},
                         {{12, 1}, true, "on an inner edge"},
                         {{10, 4}, true, "on a vertex"},
                     });
  // The probe, (0.5, 0.5) without the offset, lies exactly on the line between the two points, so
  // the rule that edges count as inside must not apply here.
  poly->set_points({{0, 0}, {1, 1}});
  EXPECT_FALSE(poly->OverlapPoint({10.5f, 0.5f})) << "two points make no area";
}

// Scale (3, 1): the radius grows by the larger axis and the circle stays round.
TEST_F(Collider2DTest, CircleScalesByItsLargerAxis) {
  GameObject* go = GameObject::Create("circle");
  go->transform()->set_localPosition({5, 5, 0});
  go->transform()->set_localScale({3, 1, 1});
  auto* circle = go->AddComponent<CircleCollider2D>();
  circle->set_radius(1);
  circle->set_offset({0, 2});  // centre at (5, 7), radius 3
  // The larger scale, 3, multiplies the radius, while the offset is scaled per axis: (0 × 3, 2 ×
  // 1) added to (5, 5). The two outside points are both 3.1 from the centre.
  ExpectCases(*circle,
              {
                  {{5, 9.9f}, true, "above the centre by nearly 3 (an ellipse would miss it)"},
                  {{7.9f, 7}, true, "right of the centre"},
                  {{8.1f, 7}, false, "just outside"},
                  {{5, 3.9f}, false, "below: the offset moved the centre up"},
              });
}

TEST_F(Collider2DTest, OverlapPointPrefersNearerZThenTheLaterEnabled) {
  auto make = [](const char* name, float z) {
    GameObject* go = GameObject::Create(name);
    go->transform()->set_localPosition({0, 0, z});
    auto* box = go->AddComponent<BoxCollider2D>();
    box->set_size({10, 10});
    return box;
  };
  // The farthest box is made first, and the two at z = 0 differ only in the order they were made.
  BoxCollider2D* back = make("back", 5);
  BoxCollider2D* first = make("first", 0);
  BoxCollider2D* second = make("second", 0);
  EXPECT_EQ(engine::Physics2D::OverlapPoint({1, 1}), second)
      << "equal z: the later one lies on top";

  std::vector<engine::Collider2D*> all;
  engine::Physics2D::OverlapPointAll({1, 1}, all);
  // The list runs from the top down, so its first entry agrees with what OverlapPoint returns.
  EXPECT_EQ(all, (std::vector<engine::Collider2D*>{second, first, back}));

  // Disabling the component and deactivating its object both take a collider out of the query,
  // each uncovering the next one below.
  second->set_enabled(false);
  EXPECT_EQ(engine::Physics2D::OverlapPoint({1, 1}), first);
  first->gameObject()->SetActive(false);
  EXPECT_EQ(engine::Physics2D::OverlapPoint({1, 1}), back);
  first->gameObject()->SetActive(true);  // enabled again: now the latest of the z = 0 pair
  // Enabled after `first` came back, so it is the latest again and returns to the top.
  second->set_enabled(true);
  EXPECT_EQ(engine::Physics2D::OverlapPoint({1, 1}), second);
  engine::DestroyImmediate(second->gameObject());
  EXPECT_EQ(engine::Physics2D::OverlapPoint({1, 1}), first);
  // The boxes reach 5 units from their centres, so x = 6 misses them and the query gives null.
  EXPECT_EQ(engine::Physics2D::OverlapPoint({6, 0}), nullptr);
}
