// Clip animation: the `.anim` format, the asset kind in containers and templates, Sample's
// blending by layer and weight, the bound properties and the engine's own playback.
#include "engine/animation/Animation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "engine/Registration.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Template.h"
#include "engine/assets/ZipWriter.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/EngineFixture.h"

using engine::Animation;
using engine::AnimationClip;
using engine::GameObject;

namespace {

// Parses the text and hands the clip to the asset store, which owns it from then on. A parse
// failure is reported with EXPECT, as gtest's ASSERT macros cannot be used in a function that
// returns a value, and gives null.
AnimationClip* MakeClip(const std::string& name, const std::string& json) {
  std::string error;
  auto data = engine::ParseAnimationClip(json, error);
  EXPECT_TRUE(data) << name << ": " << error;
  if (!data) return nullptr;
  return engine::AssetStore::Add(std::make_unique<AnimationClip>(name, data));
}

// One key pair on a property of "Box" below the animated object: value a at 0, b at 1.
std::string Ramp(const std::string& type, const std::string& property, float a, float b,
                 const std::string& path = "Box") {
  // The raw string pieces are joined around the arguments, and std::to_string writes six decimals.
  // With a = 0 and b = 10 the keys become [[0, 0.000000], [1, 10.000000]], so the clip is 1 s long
  // and reads 5 at half time.
  return R"({"curves": [{"path": ")" + path + R"(", "type": ")" + type + R"(", "property": ")" +
         property + R"(", "keys": [[0, )" + std::to_string(a) + "], [1, " + std::to_string(b) +
         "]]}]}";
}

TEST(AnimationClipFormat, ParsesAndRefusesByTable) {
  // The first three rows pin down the length: the last key's time (2) when none is given, the
  // given length (3) even with no curves, and 0 for a clip with only an event, since its time of
  // 0.5 does not count. The length of a refused row is not looked at.
  struct Row {
    const char* text;
    const char* error;  // empty: parses
    float length;
  } rows[] = {
      {R"({"curves": [{"type": "Transform", "property": "localPosition.x", "keys": [[0, 0], [2, 1]]}]})",
       "", 2},
      {R"({"length": 3, "wrapMode": "Loop"})", "", 3},
      {R"({"events": [{"time": 0.5, "function": "Hit"}]})", "", 0},
      {"[]", "not a JSON object", 0},
      {R"({"curves": [{"type": "Transform", "property": "x", "keys": [[1, 0], [0, 1]]}]})",
       "not by time", 0},
      {R"({"curves": [{"property": "x", "keys": [[0, 0]]}]})", "without a component type", 0},
      {R"({"curves": [{"type": "T", "property": "x", "keys": []}]})", "has no keys", 0},
      {R"({"wrapMode": "Sometimes"})", "unknown wrapMode", 0},
      {R"({"events": [{"time": 1}]})", "needs a time and a function", 0},
      {R"({"length": -1})", "length", 0},
  };
  for (const Row& r : rows) {
    std::string error;
    auto data = engine::ParseAnimationClip(r.text, error);
    // Looks at the first character: an empty error text marks a row that must parse.
    if (*r.error == 0) {
      // ASSERT, because the next line reads through the pointer.
      ASSERT_TRUE(data) << r.text << ": " << error;
      EXPECT_FLOAT_EQ(data->length, r.length) << r.text;
    } else {
      EXPECT_FALSE(data) << r.text;
      EXPECT_NE(error.find(r.error), std::string::npos) << r.text << ": " << error;
    }
  }
}

// Sets up a root with the Animation component and one child. Curve paths start at the object that
// carries the component, so the child's name must stay "Box" to match the default path in Ramp.
class AnimationTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    qztest::EngineTest::SetUp();
    engine::RegisterSceneComponentTypes();
    root = engine::RectTransform::CreateUIObject("Root");
    box = engine::RectTransform::CreateUIObject("Box", root->transform());
    animation = root->AddComponent<Animation>();
  }
  engine::RectTransform* boxRect() const { return engine::RectTransform::Of(box); }

  GameObject* root = nullptr;
  GameObject* box = nullptr;
  Animation* animation = nullptr;
};

// Weight blending: layers from the highest down, a layer over-full is scaled to what is left,
// what is left of 1 keeps the current value. Every clip ramps localPosition.x of Box.
TEST_F(AnimationTest, SampleBlendsByLayerAndWeight) {
  // Clip a ramps from 0 to 10 while b is 100 throughout, so the result shows directly how much of
  // each went in, whatever time b has.
  animation->AddClip(MakeClip("a", Ramp("Transform", "localPosition.x", 0, 10)));
  animation->AddClip(MakeClip("b", Ramp("Transform", "localPosition.x", 100, 100)));
  struct State {
    float weight;
    int layer;
    bool enabled;
  };
  // Worked rows: half weight gives 0.5 x 10 + 0.5 x 20 = 15. Two halves on one layer give 0.5 x 10
  // + 0.5 x 100 = 55, and two full weights are scaled to the same halves. With b a layer higher at
  // 0.25, a gets the remaining 0.75: 25 + 7.5 = 32.5. A start of -3 must leave no trace, since
  // those rows use up the whole weight.
  struct Row {
    const char* what;
    State a, b;
    float timeA, before, expected;
  } rows[] = {
      {"one state, full weight", {1, 0, true}, {0, 0, false}, 0.5f, 7, 5},
      {"half weight keeps half of the value now", {0.5f, 0, true}, {0, 0, false}, 1, 20, 15},
      {"same layer, even weights", {0.5f, 0, true}, {0.5f, 0, true}, 1, -3, 55},
      {"same layer, over-full is scaled", {1, 0, true}, {1, 0, true}, 1, -3, 55},
      {"higher layer takes its weight first", {1, 0, true}, {0.25f, 1, true}, 1, -3, 32.5f},
      {"full higher layer leaves nothing below", {1, 0, true}, {1, 1, true}, 1, -3, 100},
      {"disabled states are not sampled", {1, 0, false}, {1, 0, false}, 1, 42, 42},
      {"past the end the last key holds", {1, 0, true}, {0, 0, false}, 5, 0, 10},
      {"before the start the first key holds", {1, 0, true}, {0, 0, false}, -1, 3, 0},
  };
  animation->set_enabled(false);  // sampling works on a disabled component too
  for (const Row& r : rows) {
    auto* a = animation->GetState("a");
    auto* b = animation->GetState("b");
    // The rows share the same two states, so every field a row depends on is written again; a
    // leftover weight or layer would change the next result.
    a->weight = r.a.weight, a->layer = r.a.layer, a->enabled = r.a.enabled, a->time = r.timeA;
    b->weight = r.b.weight, b->layer = r.b.layer, b->enabled = r.b.enabled, b->time = 0;
    // Has to be set before sampling: weight that the states leave unused keeps this value, and
    // with no enabled state it must come through unchanged.
    box->transform()->set_localPosition({r.before, 0, 0});
    animation->Sample();
    EXPECT_NEAR(box->transform()->localPosition().x, r.expected, 1e-4f) << r.what;
  }
}

// Every kind of bound property, sampled at 0.5 of a 0 -> 1 ramp (active: 0 -> 1 is on past 0.5).
TEST_F(AnimationTest, CurvesDriveTransformRectColourAlphaActiveAndFloatFields) {
  // Both components have to be on the box before sampling, as the curves below find their target
  // by component type.
  auto* image = box->AddComponent<engine::Image>();
  auto* group = box->AddComponent<engine::CanvasGroup>();
  struct Row {
    const char* type;
    const char* property;
    float from, to;
    // Reads the live value when called, after sampling, because the lambdas capture by reference.
    std::function<float()> read;
  } rows[] = {
      {"Transform", "localPosition.y", 0, 8, [&] { return box->transform()->localPosition().y; }},
      {"Transform", "localScale.x", 1, 3, [&] { return box->transform()->localScale().x; }},
      {"Transform", "localEulerAngles.z", 0, 90,
       [&] { return box->transform()->localEulerAngles().z; }},
      {"RectTransform", "anchoredPosition.x", 0, 40,
       [&] { return boxRect()->anchoredPosition().x; }},
      {"RectTransform", "sizeDelta.y", 10, 30, [&] { return boxRect()->sizeDelta().y; }},
      {"Image", "m_Color.a", 1, 0, [&] { return image->color().a; }},
      {"Image", "m_Color.g", 0, 1, [&] { return image->color().g; }},
      {"CanvasGroup", "m_Alpha", 1, 0.5f, [&] { return group->alpha(); }},
      {"Image", "m_FillAmount", 0, 0.5f, [&] { return image->fillAmount(); }},
      {"GameObject", "active", 1, 0, [&] { return box->activeSelf() ? 1.0f : 0.0f; }},
  };
  // Matched to the rows by index, so a new row needs its value at the same place. Each is the
  // midpoint of its ramp, as 1 to 3 gives 2 and 1 to 0.5 gives 0.75, except for the on/off row.
  const float expected[] = {4, 2, 45, 20, 20, 0.5f, 0.5f, 0.75f, 0.25f, 0};  // active: 0.5 is off
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    const std::string name = std::string("clip") + std::to_string(i);
    animation->AddClip(MakeClip(name, Ramp(r.type, r.property, r.from, r.to)));
    ASSERT_TRUE(animation->Play(name));
    // No frames run in this test, so the time is placed by hand and Sample applies it.
    animation->GetState(name)->time = 0.5f;
    animation->Sample();
    EXPECT_NEAR(r.read(), expected[i], 1e-4f) << r.type << "." << r.property;
    animation->GetState(name)->time = 1;
    animation->Sample();
    EXPECT_NEAR(r.read(), r.to, 1e-4f) << r.type << "." << r.property << " at the end";
    // Ends this row's state so that the next clip drives the box alone.
    animation->Stop();
  }
  // The active row comes last and leaves the box switched off; a row added after it would work on
  // an inactive object.
  EXPECT_FALSE(box->activeSelf());
}

// The first four curves each miss in their own way: no such child, no such component type, an
// Image the box does not have here, and an axis that does not exist. The fifth is sound and comes
// last, so it applies only if the others are skipped one by one and do not end the sampling.
TEST_F(AnimationTest, UnknownTargetsAreSkippedWithAWarning) {
  animation->AddClip(MakeClip("bad", R"({"curves": [
      {"path": "Nowhere", "type": "Transform", "property": "localPosition.x", "keys": [[0, 1]]},
      {"path": "Box", "type": "Mystery", "property": "m_X", "keys": [[0, 1]]},
      {"path": "Box", "type": "Image", "property": "m_Color.a", "keys": [[0, 1]]},
      {"path": "Box", "type": "Transform", "property": "localPosition.q", "keys": [[0, 1]]},
      {"path": "Box", "type": "Transform", "property": "localPosition.x", "keys": [[0, 6]]}]})"));
  animation->Play("bad");
  animation->Sample();
  EXPECT_FLOAT_EQ(box->transform()->localPosition().x, 6) << "the good curve still applies";
}

// The engine plays by itself only while enabled: Once stops at the end (holding the last key),
// Loop wraps, Play stops the other states of the layer, events go to the object's receivers.
TEST_F(AnimationTest, EnabledComponentPlaysClipsWithTheFrames) {
  // Records each message in order, as "name:parameter" or just the name. The has_value check is
  // needed because any_cast to a value throws on an empty std::any.
  struct Receiver : engine::Component {
    std::vector<std::string> got;
    bool ReceiveMessage(std::string_view message, const std::any& param) override {
      got.push_back(std::string(message) +
                    (param.has_value() ? ":" + std::any_cast<std::string>(param) : ""));
      return true;
    }
  };
  // Sits on the root beside the Animation component, since events go to the object that carries it
  // and not to the box being moved.
  auto* receiver = root->AddComponent<Receiver>();
  animation->AddClip(MakeClip("once", R"({"curves": [{"path": "Box", "type": "Transform",
      "property": "localPosition.x", "keys": [[0, 0], [1, 10]]}],
      "events": [{"time": 0.5, "function": "Half", "parameter": "p"}, {"time": 1, "function": "End"}]})"));
  animation->AddClip(MakeClip("loop", R"({"wrapMode": "Loop", "curves": [{"path": "Box",
      "type": "Transform", "property": "localPosition.y", "keys": [[0, 0], [1, 10]]}],
      "events": [{"time": 0.25, "function": "Lap"}]})"));
  ASSERT_TRUE(animation->Play("once"));
  // 3 x 0.25 = 0.75 s: past the event at 0.5 but short of the one at 1, with x at 7.5.
  Step(3, 0.25f);
  EXPECT_FLOAT_EQ(box->transform()->localPosition().x, 7.5f);
  EXPECT_EQ(receiver->got, (std::vector<std::string>{"Half:p"}));
  // The first of these frames reaches 1 s and fires "End"; the second goes beyond it and must
  // neither fire again nor move the box.
  Step(2, 0.25f);
  EXPECT_FALSE(animation->IsPlaying("once"));
  EXPECT_FLOAT_EQ(box->transform()->localPosition().x, 10) << "the last key stays";
  EXPECT_EQ(receiver->got, (std::vector<std::string>{"Half:p", "End"}));

  receiver->got.clear();
  animation->Play("loop");
  // Keeps the looping state on the layer "once" plays on, which the same-layer check further down
  // depends on.
  animation->GetState("loop")->layer = 0;
  Step(5, 0.5f);  // 2.5 s: laps at 0.25, 1.25, 2.25
  EXPECT_TRUE(animation->IsPlaying("loop"));
  // 2.5 s is half a second into the third pass, so the 0 to 10 ramp reads 5.
  EXPECT_NEAR(box->transform()->localPosition().y, 5, 1e-4f);
  EXPECT_EQ(receiver->got, (std::vector<std::string>{"Lap", "Lap", "Lap"}));

  animation->Play("once");
  EXPECT_FALSE(animation->IsPlaying("loop")) << "same layer";
  // Switched off straight after Play, before any frame, so the state's time must still be 0 after
  // four steps.
  animation->set_enabled(false);
  Step(4, 0.25f);
  EXPECT_FLOAT_EQ(animation->GetState("once")->time, 0) << "a disabled component never advances";
  EXPECT_FALSE(animation->Play("none"));
}

// `.anim` entries load as AnimationClip assets; a template's clip list keeps its missing entry
// and makes states for the others.
TEST_F(AnimationTest, AnimEntriesLoadFromContainersAndTemplates) {
  engine::ZipWriter writer;
  const std::string good = Ramp("Transform", "localScale.x", 1, 2), bad = "{\"length\": \"x\"}";
  writer.Add("Pop.anim", std::vector<uint8_t>(good.begin(), good.end()));
  writer.Add("Bad.anim", std::vector<uint8_t>(bad.begin(), bad.end()));
  std::string error;
  // The process id keeps parallel runs from writing the same file. It also ends up in the bundle's
  // name, which is why the template below takes the name from the loaded bundle.
  const auto file =
      std::filesystem::temp_directory_path() / ("qz-anim-" + std::to_string(::getpid()) + ".ab");
  ASSERT_TRUE(writer.Write(file.string(), error)) << error;
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(file.string());
  ASSERT_NE(bundle, nullptr);
  auto* clip = bundle->LoadAsset<AnimationClip>("Pop");
  ASSERT_NE(clip, nullptr);
  EXPECT_FLOAT_EQ(clip->length(), 1);
  ExpectLogged(engine::LogType::Error, "length is not a number");
  // The broken entry fails on its own, after "Pop" from the same bundle has loaded.
  EXPECT_EQ(bundle->LoadAsset("Bad", engine::AssetType::Any), nullptr);

  // The clip list holds one real reference and one null, and the child is called "Box" so that the
  // packed clip's curve finds it.
  const std::string kTemplate = R"({"qzTemplate": 1, "objects": [{"name": "Fx", "components": [
      {"type": "RectTransform"}, {"type": "Animation", "m_Animations": [
        {"bundle": ")" + bundle->name() +
                                R"(", "asset": "Pop", "type": "AnimationClip"}, null]}],
      "children": [{"name": "Box", "components": [{"type": "RectTransform"}]}]}]})";
  auto data = engine::ParseTemplate(kTemplate, error);
  ASSERT_TRUE(data) << error;
  // Parsing only reads the text; the asset references are resolved in this separate step, which
  // has to come before the objects are made from the data.
  engine::ResolveTemplateAssets(*data, "test");
  GameObject* fx = engine::InstantiateAll(*data).at(0);
  auto* made = fx->GetComponent<Animation>();
  ASSERT_NE(made, nullptr);
  // The list keeps both entries, the null one in its place, but only the real clip counts and gets
  // a state.
  EXPECT_EQ(made->clipEntries().size(), 2u);
  EXPECT_EQ(made->clipEntries()[1].get(), nullptr);
  // ASSERT, since the next line takes the first state without a check.
  ASSERT_EQ(made->GetClipCount(), 1);
  EXPECT_EQ(made->states()[0]->name(), "Pop");
  made->Play("Pop");
  made->GetState("Pop")->time = 0.5f;
  made->Sample();
  // Halfway along the ramp from 1 to 2 the scale is 1.5, which shows that the clip from the bundle
  // drives the template's own child.
  EXPECT_FLOAT_EQ(fx->transform()->Find("Box")->localScale().x, 1.5f);
  // The bundle is unloaded before its file is deleted; keep this order.
  bundle->Unload(true);
  std::filesystem::remove(file);
}

}  // namespace
