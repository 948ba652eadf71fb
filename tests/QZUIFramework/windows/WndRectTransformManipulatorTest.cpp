// The rect-transform and transform manipulators: the grid of reading and writing forms, sizes at
// world scale, positions that keep z, Euler z in [0, 360), and the missing-target rules.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "QZUIFramework/widgets/UITestFixture.h"
#include "QZUIFramework/windows/WndRectTransformManipulator.h"

using namespace QZ::Framework;
using engine::GameObject;
using engine::LogType;
using engine::Vector2;
using engine::Vector3;
using R = WndRectTransformManipulator;
using T = WndTransformManipulator;

namespace {

// The uneven scale of the parent makes local and world values differ on each axis, so a form that
// mixes them up gives a wrong number. The plain transform is a child that exists but has no rect
// transform.
class WndRectTransformManipulatorTest : public qztest::WndTest {
 protected:
  // Win / Scaled (scale 0.5, 2, 1) / Box (100 x 40); Win / Plain (a plain transform).
  void SetUp() override {
    WndTest::SetUp();
    GameObject* root = Box("Win", nullptr, {0, 0, 1080, 1920}, false);
    GameObject* scaled = Box("Scaled", root, {100, 100, 400, 400}, false);
    scaled->transform()->set_localScale({0.5f, 2, 1});
    box_ = engine::RectTransform::Of(Box("Box", scaled, {10, 10, 100, 40}, false));
    plain_ = GameObject::Create("Plain", root->transform())->transform();
    id_ = WndPool::Alloc();
    // Ties the hierarchy to the id, so that the manipulators can go from a window id and a child
    // name to the object.
    WndPool::Get(id_)->Setup(root, "Win");
    // Lines logged while the scene was built must not count in the checks of a test.
    log_.Clear();
  }
  engine::RectTransform* box_ = nullptr;
  engine::Transform* plain_ = nullptr;
  int32_t id_ = -1;
};

TEST_F(WndRectTransformManipulatorTest, EveryValueHasItsSixForms) {
  using Get = Vector2 (engine::RectTransform::*)() const;
  // One row holds the forms of one property. The pointer types are taken from the SizeDelta
  // functions, so a property whose forms have another signature does not compile in this table.
  struct Row {
    const char* name;
    decltype(R::TryGetSizeDelta) tryGet;
    decltype(R::TryGetSizeDeltaXY) tryGetXY;  // null: no XY reading form
    decltype(R::SetSizeDelta) set;
    decltype(R::SetSizeDeltaXY) setXY;
    decltype(R::SetSizeDeltaX) setX;
    decltype(R::SetSizeDeltaY) setY;
    // Reads the value straight from the engine, so a setter is checked without relying on the
    // reading form that is also under test.
    Get value;
  };
  using RT = engine::RectTransform;
  const Row rows[] = {
      {"SizeDelta", R::TryGetSizeDelta, R::TryGetSizeDeltaXY, R::SetSizeDelta, R::SetSizeDeltaXY,
       R::SetSizeDeltaX, R::SetSizeDeltaY, &RT::sizeDelta},
      {"AnchorMax", R::TryGetAnchorMax, R::TryGetAnchorMaxXY, R::SetAnchorMax, R::SetAnchorMaxXY,
       R::SetAnchorMaxX, R::SetAnchorMaxY, &RT::anchorMax},
      {"AnchorMin", R::TryGetAnchorMin, R::TryGetAnchorMinXY, R::SetAnchorMin, R::SetAnchorMinXY,
       R::SetAnchorMinX, R::SetAnchorMinY, &RT::anchorMin},
      {"Pivot", R::TryGetPivot, R::TryGetPivotXY, R::SetPivot, R::SetPivotXY, R::SetPivotX,
       R::SetPivotY, &RT::pivot},
      {"OffsetMin", R::TryGetOffsetMin, R::TryGetOffsetMinXY, R::SetOffsetMin, R::SetOffsetMinXY,
       R::SetOffsetMinX, R::SetOffsetMinY, &RT::offsetMin},
      {"OffsetMax", R::TryGetOffsetMax, R::TryGetOffsetMaxXY, R::SetOffsetMax, R::SetOffsetMaxXY,
       R::SetOffsetMaxX, R::SetOffsetMaxY, &RT::offsetMax},
      {"AnchoredPosition", R::TryGetAnchoredPosition, nullptr, R::SetAnchoredPosition,
       R::SetAnchoredPositionXY, R::SetAnchoredPositionX, R::SetAnchoredPositionY,
       &RT::anchoredPosition},
  };
  // One error for each of the seven rows, from the NaN write at the end of the loop body.
  ExpectLogged(LogType::Error, "参数错误", 7);
  // Gives z a value other than zero before any write, so that a setter which rebuilds the position
  // from x and y alone would show.
  box_->set_localPosition({box_->localPosition().x, box_->localPosition().y, 7});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The numbers used in this loop are exact in binary, which lets the checks compare with plain
    // equality.
    row.setXY(id_, 0, "Box", 0.25f, 0.75f);
    EXPECT_EQ((box_->*row.value)(), Vector2(0.25f, 0.75f));
    row.setX(id_, 0, "Box", 0.5f);  // y kept
    EXPECT_EQ((box_->*row.value)(), Vector2(0.5f, 0.75f));
    row.setY(id_, 0, "Box", 0.125f);  // x kept
    EXPECT_EQ((box_->*row.value)(), Vector2(0.5f, 0.125f));
    row.set(id_, 0, "Box", {0.375f, 0.625f});
    Vector2 v;
    ASSERT_TRUE(row.tryGet(id_, 0, "Box", v));
    EXPECT_EQ(v, Vector2(0.375f, 0.625f));
    // The AnchoredPosition row holds a null pointer here, and calling it would crash.
    if (row.tryGetXY) {
      float x = 0, y = 0;
      ASSERT_TRUE(row.tryGetXY(id_, 0, "Box", x, y));
      EXPECT_EQ(Vector2(x, y), v);
    }
    // A NaN is refused before anything is written, so both components keep (0.375, 0.625).
    row.setX(id_, 0, "Box", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ((box_->*row.value)(), v);
    EXPECT_EQ(box_->localPosition().z, 7);  // never touched
  }
}

TEST_F(WndRectTransformManipulatorTest, SizeTakesTheWorldScaleUnlessLocal) {
  // With both anchors in the same corner the rect's size equals its size delta, whatever the size
  // of the parent.
  R::SetAnchorMin(id_, 0, "Box", {0, 0});
  R::SetAnchorMax(id_, 0, "Box", {0, 0});
  R::SetSizeDelta(id_, 0, "Box", {100, 40});
  Vector2 size;
  ASSERT_TRUE(R::TryGetSize(id_, 0, "Box", size, false));
  // The parent's scale is applied per axis: 100 * 0.5 = 50 and 40 * 2 = 80.
  EXPECT_EQ(size, Vector2(50, 80));
  ASSERT_TRUE(R::TryGetSize(id_, 0, "Box", size, true));
  EXPECT_EQ(size, Vector2(100, 40));
  float x = 0, y = 0;
  ASSERT_TRUE(R::TryGetSizeXY(id_, 0, "Box", x, y, false));
  EXPECT_EQ(Vector2(x, y), Vector2(50, 80));
  // SetSizeDeltaX on (10, 20) gives (50, 20).
  R::SetSizeDelta(id_, 0, "Box", {10, 20});
  R::SetSizeDeltaX(id_, 0, "Box", 50);
  EXPECT_EQ(box_->sizeDelta(), Vector2(50, 20));
}

TEST_F(WndRectTransformManipulatorTest, MissingTargetsGiveFalseAndZerosAndSetNothing) {
  // Three exceptions, one from each call made with the dead id: two reads and one write.
  ExpectLogged(LogType::Exception,
               "WndManipulator.GetChildGameObject: WndBase is null. wndId: 4660", 3);
  struct Case {
    const char* what;
    int32_t wnd;
    const char* name;
    const char* logged;  // the information line, or null
  };
  // The three ways to miss a target: a child without a rect transform, a name that is not in the
  // window, and an id that no window has. A null last field means that no information line is
  // looked for in that case.
  for (const Case c : {Case{"plain transform", id_, "Plain", nullptr},
                       Case{"missing child", id_, "Nope", "Win.Win 上找不到 Nope"},
                       Case{"dead window", 4660, "Box", nullptr}}) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    // Starts at a value other than zero, so the check tells a cleared output from one left alone.
    Vector2 v{1, 1};
    EXPECT_FALSE(R::TryGetPivot(c.wnd, 0, c.name, v));
    EXPECT_EQ(v, Vector2(0, 0));
    float x = 1, y = 1;
    EXPECT_FALSE(R::TryGetSizeXY(c.wnd, 0, c.name, x, y, true));
    EXPECT_EQ(Vector2(x, y), Vector2(0, 0));
    R::SetPivotXY(c.wnd, 0, c.name, 0.3f, 0.3f);
    if (c.logged) {
      EXPECT_TRUE(log_.Contains(c.logged));
    }
  }
  EXPECT_EQ(box_->pivot(), Vector2(0, 0));  // as Box() made it: the dead id wrote nothing
  // The transform rows take a plain transform.
  Vector2 p;
  // The rect forms refused this same child above; position needs no more than a transform.
  EXPECT_TRUE(T::TryGetPosition(id_, 0, "Plain", p, true));
  float angle = 1;
  EXPECT_FALSE(T::TryGetLocalRotationZ(id_, 0, "Nope", angle));
  // The angle started at 1, so the failed read has cleared it.
  EXPECT_EQ(angle, 0);
}

TEST_F(WndRectTransformManipulatorTest, PositionsScaleAndRotation) {
  // The three errors belong to the writes of infinity and NaN at the end of this test.
  ExpectLogged(LogType::Error, "参数错误", 3);
  plain_->set_localPosition({1, 2, 3});
  // Local and world forms, z kept in the space written.
  T::SetPositionXY(id_, 0, "Plain", 10, 20, true);
  EXPECT_EQ(plain_->localPosition(), Vector3(10, 20, 3));
  T::SetPositionX(id_, 0, "Plain", 11, true);
  T::SetPositionY(id_, 0, "Plain", 21, true);
  EXPECT_EQ(plain_->localPosition(), Vector3(11, 21, 3));
  // Taken before the world write, since z must be kept in world space there and not in local
  // space.
  const float worldZ = plain_->position().z;
  T::SetPosition(id_, 0, "Plain", {300, 400}, false);
  EXPECT_EQ(plain_->position().x, 300);
  EXPECT_EQ(plain_->position().y, 400);
  EXPECT_EQ(plain_->position().z, worldZ);
  Vector2 p;
  ASSERT_TRUE(T::TryGetPositionXY(id_, 0, "Plain", p, false));
  EXPECT_EQ(p, Vector2(300, 400));
  ASSERT_TRUE(T::TryGetPosition(id_, 0, "Plain", p, true));
  // The world write changed the local position too, so the local read is compared with what the
  // engine holds now.
  EXPECT_EQ(p, Vector2(plain_->localPosition()));

  // World scale of a child of Scaled (0.5, 2, 1).
  T::SetLocalScale(id_, 0, "Box", {2, 3}, false);  // `local` is not consulted
  // The two given numbers replace x and y, and z keeps its 1.
  EXPECT_EQ(box_->localScale(), Vector3(2, 3, 1));
  T::SetLocalScaleX(id_, 0, "Box", 4);
  T::SetLocalScaleY(id_, 0, "Box", 0.5f);
  EXPECT_EQ(box_->localScale(), Vector3(4, 0.5f, 1));
  float sx = 0, sy = 0;
  ASSERT_TRUE(T::TryGetScaleXY(id_, 0, "Box", sx, sy, false));
  // Own scale times the parent's: 4 * 0.5 = 2 and 0.5 * 2 = 1.
  EXPECT_EQ(Vector2(sx, sy), Vector2(2, 1));
  Vector2 s;
  ASSERT_TRUE(T::TryGetScale(id_, 0, "Box", s, true));
  EXPECT_EQ(s, Vector2(4, 0.5f));
  // Back to one on each axis, which the refused write of infinity further down must leave in
  // place.
  T::SetLocalScaleXY(id_, 0, "Box", 1, 1);
  EXPECT_EQ(box_->localScale(), Vector3(1, 1, 1));

  struct Turn {
    float set, read;
  };
  // A negative angle is read back one turn higher: -30 gives 330. For -1e-6 adding 360 rounds to
  // exactly 360 in a float, which lies outside the range, so the result has to be 0.
  for (const Turn t : {Turn{30, 30}, Turn{-30, 330}, Turn{0, 0}, Turn{-1e-6f, 0}}) {
    SCOPED_TRACE(t.set);
    T::SetLocalRotationZ(id_, 0, "Plain", t.set);
    float z = -1;
    ASSERT_TRUE(T::TryGetLocalRotationZ(id_, 0, "Plain", z));
    EXPECT_NEAR(z, t.read, 1e-3);
    // The tolerance above would let a tiny negative angle pass; these two bounds do not.
    EXPECT_GE(z, 0);
    EXPECT_LT(z, 360);
  }
  // Euler x and y stay.
  plain_->set_localEulerAngles({10, 20, 0});
  // Only z may change: a setter that built the rotation from z alone would lose the 10 and the 20.
  T::SetLocalRotationZ(id_, 0, "Plain", 45);
  const Vector3 e = plain_->localEulerAngles();
  EXPECT_NEAR(e.x, 10, 1e-3);
  EXPECT_NEAR(e.y, 20, 1e-3);
  EXPECT_NEAR(e.z, 45, 1e-3);

  const float inf = std::numeric_limits<float>::infinity();
  T::SetPositionX(id_, 0, "Plain", inf, true);
  T::SetLocalScaleY(id_, 0, "Box", -inf);
  // The refused angle leaves the 45 set just before.
  T::SetLocalRotationZ(id_, 0, "Plain", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(box_->localScale(), Vector3(1, 1, 1));
  EXPECT_NEAR(plain_->localEulerAngles().z, 45, 1e-3);
}

}  // namespace
