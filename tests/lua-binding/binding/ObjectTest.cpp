// Objects in Lua: engine objects held weakly (nil once destroyed, one userdata each), framework
// objects owned jointly, and what class registration makes of them.
#include <memory>
#include <string>

#include "engine/scene/GameObject.h"
#include "fixtures/LuaFixture.h"

namespace {

using engine::GameObject;

// ---- fixtures for framework objects -----------------------------------------------------------------

int g_alive = 0;

// Offers one member of each kind a class can register: plain, const and static fields, a getter
// with a setter, and a virtual method. g_alive tells the tests when an object is really gone. Hand
// Shapes on by reference or shared_ptr: the implicit copy constructor does not count up, while the
// destructor always counts down.
class Shape {
 public:
  Shape() { ++g_alive; }
  explicit Shape(std::string name) : name(std::move(name)) { ++g_alive; }
  virtual ~Shape() { --g_alive; }
  virtual std::string Kind() const { return "shape"; }
  int Sides() const { return sides; }
  void SetSides(int n) { sides = n; }
  std::string name = "unnamed";
  int sides = 0;
  const int id = 7;
  static inline int s_made = 0;
  static inline const int s_limit = 99;
};

class Square : public Shape {
 public:
  // The base constructor runs first and leaves the name "unnamed"; sides then goes from 0 to 4.
  Square() { sides = 4; }
  std::string Kind() const override { return "square"; }
  double Area(double side) const { return side * side; }
};

// A free function whose first parameter is the object, so it can be registered as a method: with
// the name 'ab', q:Describe(2) gives 'abab'. A count of zero or less gives an empty string.
std::string Describe(const Shape& s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s.name;
  return out;
}

// The C++ side's share in an object. While it is set, the object lives on even if Lua has dropped
// its own.
std::shared_ptr<Shape> g_kept;
void Keep(std::shared_ptr<Shape> s) { g_kept = std::move(s); }
std::shared_ptr<Shape> Kept() { return g_kept; }
// The declared type is Shape while the object is a Square, so the binding has to look at the
// object itself to find the right class.
std::shared_ptr<Shape> MakeSquare() { return std::make_shared<Square>(); }
// Reads the same variable as the property "made", which lets a test write by one way and read by
// the other.
int StaticCount() { return Shape::s_made; }
void SetStaticCount(int n) { Shape::s_made = n; }

// ---- fixtures for engine objects --------------------------------------------------------------------

GameObject* g_seen = nullptr;
// Tells a call with a null argument from no call at all, as g_seen is null in both cases.
bool g_called = false;
void See(GameObject* go) {
  g_called = true;
  g_seen = go;
}
engine::Ref<GameObject> g_ref;
void SeeRef(engine::Ref<GameObject> r) { g_ref = r; }
// Returns the transform through its base type Component, so a test can see whether Lua still gets
// the derived class.
engine::Component* AsComponent(GameObject* go) { return go ? go->transform() : nullptr; }

// A sealed class with value operators.
struct Money {
  int cents = 0;
};
struct Bank {};
int g_rate = 3;
// Serves as the factory behind the call M(5) in Lua, in place of a registered constructor.
std::shared_ptr<Money> NewMoney(int cents) { return std::make_shared<Money>(Money{cents}); }
bool MoneyLess(const Money& a, const Money& b) { return a.cents < b.cents; }
bool MoneyEqual(const Money& a, const Money& b) { return a.cents == b.cents; }
std::string MoneyText(const Money& m) { return std::to_string(m.cents) + "c"; }

class ObjectTest : public qztest::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    // These globals outlive a test, so each one starts from zero objects, nothing kept and a made
    // count of 0.
    g_alive = 0;
    g_kept.reset();
    Shape::s_made = 0;
    // What can be written follows from the registration: the const members id and limit, and kind,
    // which has a getter but no setter, are read-only in Lua.
    state_->Class<Shape>("QZ.Test.Shape")
        .Constructor<std::string>()
        .Property<&Shape::name>("name")
        .Property<&Shape::Sides, &Shape::SetSides>("sides")
        .Property<&Shape::id>("id")
        .Property<&Shape::Kind>("kind")
        .Method<&Shape::Kind>("Kind")
        .Method<&Describe>("Describe")
        .StaticProperty<&Shape::s_made>("made")
        .StaticProperty<&Shape::s_limit>("limit")
        .StaticProperty<&StaticCount, &SetStaticCount>("count")
        .Constant("SIDES_MAX", 12)
        .Function<&Keep>("Keep")
        .Function<&Kept>("Kept")
        .Function<&MakeSquare>("MakeSquare");
    // Naming Shape as the base gives Square its properties, methods and statics. The name has no
    // dots, so the class becomes a global.
    state_->Class<Square, Shape>("Square").Constructor<>().Method<&Square::Area>("Area");
    state_->Class<engine::Object>("Object")
        .Function<&See>("See")
        .Function<&SeeRef>("SeeRef")
        .Function<&AsComponent>("AsComponent");
  }
  // C++ gives up its share before the base class closes the Lua state, so no Shape is carried over
  // into the next test.
  void TearDown() override {
    g_kept.reset();
    LuaTest::TearDown();
  }
  // Runs a full collection, so userdata that Lua can no longer reach are finalized now and give up
  // their share in the object.
  void Collect() { lua_gc(L(), LUA_GCCOLLECT, 0); }
  void RegisterSealed() {
    state_->Class<Money>("QZ.Test.Money")
        .Factory<&NewMoney>()
        .Operator<&MoneyLess>("__lt")
        .Operator<&MoneyEqual>("__eq")
        .Operator<&MoneyText>("__tostring")
        .Seal();
    state_->Class<Bank>("QZ.Test.Bank").StaticProperty<&g_rate>("rate").Seal();
  }
};

TEST_F(ObjectTest, SealedClassesRefuseUnknownStaticNamesAndReadThemAsNil) {
  RegisterSealed();
  // A misspelt name is refused instead of silently creating a new field beside rate. Reading it
  // gives nil, and rawget confirms that nothing was stored.
  EXPECT_NE(Run("QZ.Test.Bank.rat = 4").find("no member 'rat' in class QZ.Test.Bank"),
            std::string::npos);
  EXPECT_EQ(Run("return QZ.Test.Bank.rat, rawget(QZ.Test.Bank, 'rat')"), "nil nil");
  EXPECT_EQ(Run("QZ.Test.Bank.rate = 4; return QZ.Test.Bank.rate"), "4");
  EXPECT_EQ(g_rate, 4);
  // SetUp does not reset this variable, so the test restores it.
  g_rate = 3;
  // A base class's static property is written through the derived class, and read-only there too.
  EXPECT_EQ(Run("Square.made = 9; return QZ.Test.Shape.made, rawget(Square, 'made')"), "9 nil");
  // The message names Square, the class the script wrote to, although limit is registered on
  // Shape.
  EXPECT_NE(Run("Square.limit = 1").find("property 'limit' of Square is read-only"),
            std::string::npos);
  // Open classes (the default) keep taking the script's own fields.
  EXPECT_EQ(Run("function QZ.Test.Shape.Helper() return 'mine' end; return QZ.Test.Shape.Helper()"),
            "mine");
}

TEST_F(ObjectTest, OperatorsCompareObjectsByValue) {
  RegisterSealed();
  // a and M(5) are two objects with 5 cents each: == goes through MoneyEqual and is true, while
  // rawequal compares the userdata and is false.
  EXPECT_EQ(Run("local M = QZ.Test.Money; local a, b = M(5), M(12)\n"
                "return a < b, b < a, a == M(5), a == b, rawequal(a, M(5)), tostring(b)"),
            "true false true false false 12c");
  // Different classes never reach the class's own __eq.
  EXPECT_EQ(Run("return QZ.Test.Money(1) == QZ.Test.Shape('x')"), "false");
}

TEST_F(ObjectTest, ClassesLiveInNestedNamespacesOrAsGlobals) {
  // QZ and QZ.Test are tables made along the way to the class. Shape stays nil as a global because
  // it was registered only under its full name.
  EXPECT_EQ(Run("return type(QZ), type(QZ.Test), type(QZ.Test.Shape), type(Square), Shape"),
            "table table table table nil");
  EXPECT_EQ(Run("return QZ.Test.Shape.SIDES_MAX"), "12");
}

TEST_F(ObjectTest, PropertiesReadWriteReadOnlyAndStatic) {
  EXPECT_EQ(Run("local s = QZ.Test.Shape.New('tri'); s.sides = 3; s.name = 'T'; return s.name, "
                "s.sides, s.id, s.kind"),
            "T 3 7 shape");
  EXPECT_NE(Run("QZ.Test.Shape('x').id = 1").find("property 'id' of QZ.Test.Shape is read-only"),
            std::string::npos);
  EXPECT_NE(Run("QZ.Test.Shape('x').kind = 'y'").find("read-only"), std::string::npos);
  // On an object, writing an unknown name is an error, while reading one gives nil.
  EXPECT_NE(Run("QZ.Test.Shape('x').colour = 1").find("QZ.Test.Shape has no property 'colour'"),
            std::string::npos);
  EXPECT_EQ(Run("return QZ.Test.Shape('x').nothing"), "nil");

  // made and count are two ways to one variable: it is set to 5 through the field, then raised to
  // 6 through the getter and setter.
  EXPECT_EQ(
      Run("local S = QZ.Test.Shape; S.made = 5; S.count = S.count + 1; return S.made, S.limit"),
      "6 99");
  EXPECT_EQ(Shape::s_made, 6);
  EXPECT_NE(Run("QZ.Test.Shape.limit = 1").find("read-only"), std::string::npos);
  // Unknown static names are the script's own fields.
  EXPECT_EQ(Run("QZ.Test.Shape.extra = 'mine'; return QZ.Test.Shape.extra"), "mine");
}

TEST_F(ObjectTest, InheritanceExtensionMethodsAndDynamicClass) {
  // sides, Describe and made come from Shape, while Kind gives the overridden text. Area(3) is 3 *
  // 3 = 9.
  EXPECT_EQ(Run("local q = Square(); q.name = 'ab'; return q:Kind(), q.sides, q:Area(3), "
                "q:Describe(2), q.made"),
            "square 4 9 abab 0");
  // Made in C++ as a Shape, shown as the Square it is.
  EXPECT_EQ(Run("local q = QZ.Test.Shape.MakeSquare(); return q:Area(2), q.kind"), "4 square");
  EXPECT_NE(Run("QZ.Test.Shape('x'):Area(2)").find("attempt to call method 'Area'"),
            std::string::npos);
  // With a dot instead of a colon no object is passed, so the method finds slot 1 empty.
  EXPECT_NE(
      Run("local s = QZ.Test.Shape('x'); s.Kind()")
          .find("bad argument #1 to 'QZ.Test.Shape.Kind' (QZ.Test.Shape expected, got no value)"),
      std::string::npos);
}

TEST_F(ObjectTest, AnObjectLuaMadeAndCppKeptOutlivesLuasReferences) {
  ASSERT_EQ(Run("local s = QZ.Test.Shape('kept'); QZ.Test.Shape.Keep(s)"), "");
  // The local s ended with its chunk, so this collection takes Lua's share and leaves g_kept as
  // the owner.
  Collect();
  ASSERT_TRUE(g_kept);
  EXPECT_EQ(g_kept->name, "kept");
  // Still one: C++ kept the object Lua made, not a copy of it.
  EXPECT_EQ(g_alive, 1);
  // C++ hands it back: the same object, shared again.
  EXPECT_EQ(Run("local s = QZ.Test.Shape.Kept(); s.name = 'back'; return s.name"), "back");
  EXPECT_EQ(g_kept->name, "back");
  // With C++'s share gone only Lua's unreachable userdata is left, and collecting it destroys the
  // object.
  g_kept.reset();
  Collect();
  EXPECT_EQ(g_alive, 0);
}

TEST_F(ObjectTest, AnObjectCppMadeAndLuaKeptOutlivesCppsReferences) {
  g_kept = std::make_shared<Shape>("cpp");
  ASSERT_EQ(Run("held = QZ.Test.Shape.Kept()"), "");
  // From here the Lua global held is the only owner, and the count must stay at 1.
  g_kept.reset();
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(Run("return held.name, rawequal(held, held)"), "cpp true");
  Run("held = nil");
  Collect();
  EXPECT_EQ(g_alive, 0);
}

TEST_F(ObjectTest, FrameworkObjectsGetOneUserdataEach) {
  g_kept = std::make_shared<Square>();
  // Each call to Kept returns a new shared_ptr, yet both lead to the same userdata, so objects can
  // be compared and used as table keys by identity.
  EXPECT_EQ(Run("local S = QZ.Test.Shape; return rawequal(S.Kept(), S.Kept())"), "true");
}

TEST_F(ObjectTest, EngineObjectsGetOneUserdataEachAndTheirMostDerivedClass) {
  GameObject* go = GameObject::Create("one");
  EXPECT_EQ(Run("local a, b = GameObject.Find('one'), GameObject.Find('one'); return rawequal(a, "
                "b), a.name"),
            "true one");
  // Pushed through a Component*, the transform still has Transform's members.
  EXPECT_EQ(Run("local c = Object.AsComponent(GameObject.Find('one')); return c.childCount, "
                "rawequal(c, GameObject.Find('one').transform)"),
            "0 true");
  EXPECT_EQ(Run("return tostring(GameObject.Find('one'))"), "one (GameObject)");
  (void)go;
}

TEST_F(ObjectTest, DestroyedEngineObjectsReadAsNil) {
  GameObject* go = GameObject::Create("doomed");
  ASSERT_EQ(Run("doomed = GameObject.Find('doomed'); other = GameObject.New('other'); return "
                "isnull(doomed)"),
            "false");
  // Destroys at once, without waiting for the frame to end, while the Lua global still holds its
  // userdata.
  engine::DestroyImmediate(go);
  EXPECT_EQ(Run("return isnull(doomed), tostring(doomed), isnull(nil), isnull(other)"),
            "true null true false");
  g_called = false;
  // Starts from a value that is not null, so the null found afterwards must have been written by
  // the call.
  g_seen = go;
  EXPECT_EQ(Run("Object.See(doomed)"), "");
  EXPECT_TRUE(g_called);
  EXPECT_EQ(g_seen, nullptr);
  // A Ref parameter, like the plain pointer above, receives a destroyed object as empty rather
  // than as an error. Only using its members from Lua raises one.
  EXPECT_EQ(Run("Object.SeeRef(doomed)"), "");
  EXPECT_FALSE(g_ref);
  EXPECT_NE(Run("return doomed.name").find("The object of type 'GameObject' has been destroyed"),
            std::string::npos);
  EXPECT_NE(Run("doomed:SetActive(true)").find("has been destroyed"), std::string::npos);
  // Two destroyed objects compare equal (both are "null"); a live one differs from a dead one.
  engine::DestroyImmediate(GameObject::Find("other"));
  EXPECT_EQ(Run("return doomed == other"), "true");
  EXPECT_EQ(Run("local a = GameObject.New('a'); return a == doomed, a == a"), "false true");
}

TEST_F(ObjectTest, WrongKindsOfObjectsAreRefused) {
  // Both kinds of object are userdata to Lua, so the binding must check the class before it hands
  // C++ a pointer. The two calls try this in both directions.
  EXPECT_NE(Run("Object.See(QZ.Test.Shape('x'))")
                .find("bad argument #1 to 'Object.See' (GameObject expected, got userdata)"),
            std::string::npos);
  EXPECT_NE(
      Run("QZ.Test.Shape.Keep(GameObject.New('g'))").find("(QZ.Test.Shape expected, got userdata)"),
      std::string::npos);
  // io.stdout is a userdata that the Lua library made and this binding knows nothing of; it too
  // must be refused with a message.
  EXPECT_NE(Run("QZ.Test.Shape.Keep(io.stdout)").find("QZ.Test.Shape expected"), std::string::npos);
}

}  // namespace
