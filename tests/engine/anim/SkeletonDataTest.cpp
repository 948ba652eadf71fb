/*
 * Checks skeleton loading from raw JSON up to components that play it. The first tests call the
 * parser directly, with a table of malformed texts and then the shared hero skeleton. The fixture
 * tests go further: one packs files into a bundle in a temporary directory, loads the asset and a
 * template from it, instantiates the template and steps frames; the other hands an asset straight
 * to the UI component. Both end by comparing track time and mesh or bounds with values worked out
 * from the hero skeleton's keys.
 */
#include "engine/anim/SkeletonData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/Registration.h"
#include "engine/anim/SkeletonComponents.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Template.h"
#include "engine/assets/ZipWriter.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/EngineFixture.h"
#include "tests/engine/anim/SkeletonFixture.h"

namespace fs = std::filesystem;
using engine::anim::ParseSkeletonData;

namespace {

// Every way a file can be wrong gives one clear message saying where; nothing is half-made.
TEST(SkeletonDataTest, MalformedFilesGiveClearErrors) {
  // A valid root bone, so the rows built on it get past the bone checks and fail in the slots,
  // events or animations they are about.
  const std::string bone = R"({"name": "root"})";
  struct Case {
    std::string text;
    // Part of the expected message, matched as a substring; several rows leave out the leading
    // path.
    const char* error;
  } cases[] = {
      {"not json", "not valid JSON"},
      {"[]", "the file: must be an object"},
      {"{}", "the file: needs \"bones\""},
      {R"({"bones": [], "x": 1})", "the file: unknown key \"x\""},
      {R"({"version": 2, "bones": [{"name": "a"}]})", "only version 1 is known"},
      {R"({"bones": []})", "bones: must be a non-empty array"},
      {R"({"bones": [{"name": ""}]})", "bones[0]: \"name\" must not be empty"},
      {R"({"bones": [{"name": "a", "colour": 1}]})", "bones[0] (a): unknown key \"colour\""},
      {R"({"bones": [{"name": "a", "x": "1"}]})", "bones[0] (a): \"x\" must be a number"},
      {R"({"bones": [{"name": "a"}, {"name": "a", "parent": "a"}]})",
       "bones[1] (a): a second bone of that name"},
      {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "c"}]})",
       "bones[1] (b): parent 'c' is not an earlier bone"},
      {R"({"bones": [{"name": "a"}, {"name": "b"}]})", "bones[1] (b): needs \"parent\""},
      {R"({"bones": [{"name": "a", "length": -1}]})", "\"length\" is out of range"},
      {"{\"bones\": [" + bone + "], \"slots\": [{\"name\": \"s\", \"bone\": \"arm\"}]}",
       "slots[0] (s): bone 'arm' does not exist"},
      {"{\"bones\": [" + bone + "], \"slots\": [{\"name\": \"s\", \"bone\": \"root\", " +
           "\"attachment\": \"box\"}]}",
       "slots[0] (s): attachment 'box' is not one of the slot's attachments"},
      {"{\"bones\": [" + bone + "], \"slots\": [{\"name\": \"s\", \"bone\": \"root\", " +
           "\"color\": [1, 1, 2, 1]}]}",
       "slots[0] (s): \"color\" has a number out of range"},
      {"{\"bones\": [" + bone + "], \"slots\": [{\"name\": \"s\", \"bone\": \"root\", " +
           "\"attachments\": {\"box\": {\"width\": 2}}}]}",
       "slots[0] (s).attachments.box: a region needs \"width\" and \"height\""},
      {"{\"bones\": [" + bone + "], \"slots\": [{\"name\": \"s\", \"bone\": \"root\", " +
           "\"attachments\": {\"m\": {\"type\": \"mesh\", \"vertices\": [0,0, 1,0, 0,1], " +
           "\"uvs\": [0,0, 1,0, 0,1], \"triangles\": [0, 1, 3]}}}]}",
       "\"triangles\" names a vertex that does not exist"},
      {"{\"bones\": [" + bone + "], \"slots\": [{\"name\": \"s\", \"bone\": \"root\", " +
           "\"attachments\": {\"m\": {\"type\": \"clip\"}}}]}",
       "\"type\" must be \"region\" or \"mesh\", not \"clip\""},
      {"{\"bones\": [" + bone + "], \"animations\": {\"a\": {\"bones\": {\"leg\": {}}}}}",
       "animations.a.bones.leg: no bone of that name"},
      {"{\"bones\": [" + bone + "], \"animations\": {\"a\": {\"bones\": {\"root\": " +
           "{\"rotate\": [{\"time\": 0.5, \"angle\": 1}, {\"time\": 0.5, \"angle\": 2}]}}}}}",
       "animations.a.bones.root.rotate[1]: time 0.500000 is not after the previous key's"},
      {"{\"bones\": [" + bone + "], \"animations\": {\"a\": {\"bones\": {\"root\": " +
           "{\"scale\": [{\"time\": -1}]}}}}}",
       "animations.a.bones.root.scale[0]: \"time\" is out of range"},
      {"{\"bones\": [" + bone + "], \"animations\": {\"a\": {\"events\": [{\"time\": 0, " +
           "\"name\": \"hit\"}]}}}",
       "animations.a.events[0]: event 'hit' is not declared in \"events\""},
      {"{\"bones\": [" + bone + "], \"events\": {\"hit\": {\"int\": 1.5}}}",
       "events.hit: \"int\" must be a whole number"},
      {"{\"bones\": [" + bone + "], \"animations\": {\"a\": {\"duration\": 0.5, \"bones\": " +
           "{\"root\": {\"translate\": [{\"time\": 1}]}}}}}",
       "animations.a: \"duration\" is shorter than its last key or event"},
      {std::string(40, '[') + std::string(40, ']'), "nested deeper than 16 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    // A failed parse must return null as well as fill the error; a row that parsed by mistake
    // would show up here.
    EXPECT_EQ(ParseSkeletonData(c.text, error), nullptr);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// What a good file gives: names, the setup pose, durations from the last key unless given, event
// values from the declaration unless the key overrides them.
TEST(SkeletonDataTest, ReadsBonesSlotsAnimationsAndEvents) {
  auto data = qztest::HeroData();
  ASSERT_TRUE(data);
  ASSERT_EQ(data->bones().size(), 3u);
  // The parent is an index into the bone list, not a name: root is 0, arm is 1, hand is 2.
  EXPECT_EQ(data->FindBone("hand")->parent, 1);
  EXPECT_FLOAT_EQ(data->FindBone("arm")->rotation, 90);
  EXPECT_EQ(data->FindSlot("body")->attachment, "box");
  const auto* walk = data->FindAnimation("walk");
  ASSERT_TRUE(walk);
  // No duration is given for "walk", so it comes from the latest key: translate ends at 1 s, after
  // rotate at 0.5 s and the event at 0.25 s. "idle" has no keys and relies on its given 2 s.
  EXPECT_FLOAT_EQ(walk->duration(), 1);
  EXPECT_FLOAT_EQ(data->FindAnimation("idle")->duration(), 2);
  EXPECT_EQ(data->FindAnimation("run"), nullptr);
  ASSERT_EQ(walk->events().size(), 1u);
  const auto& hit = *walk->events()[0];
  EXPECT_EQ(hit.name(), "hit");
  EXPECT_FLOAT_EQ(hit.time(), 0.25f);
  // The key sets only the int, so 7 replaces the declared 1, while the float and string below come
  // from the declaration. The declaration itself, reached through data(), keeps its 1.
  EXPECT_EQ(hit.intValue(), 7);
  EXPECT_FLOAT_EQ(hit.floatValue(), 0.5f);
  EXPECT_EQ(hit.stringValue(), "a");
  EXPECT_EQ(hit.data()->intValue(), 1);
}

// Gives each test a running engine and an empty directory of its own for the bundles it writes.
class SkeletonAssetTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::RegisterSceneComponentTypes();
    // The process id keeps test processes that run at the same time apart. Ids are reused, so
    // whatever an earlier run left under this name is removed before the directory is made.
    dir_ = fs::temp_directory_path() / ("qz-skel-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The engine is torn down first, so the bundle files are still on disk while it shuts down.
    EngineTest::TearDown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// ASSERT_TRUE returns only from this helper: with no current entry the test is marked as failed,
// but the caller carries on with its next line.
void ExpectTrack0(engine::anim::SkeletonPlayer* player, const char* name, float time) {
  const engine::anim::TrackEntry* e = player->state()->GetCurrent(0);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->animationName(), name);
  EXPECT_FLOAT_EQ(e->trackTime(), time);
}

// The reference uses the names without extensions: "chars" for chars.ab and "hero" for hero.skel.
// Renaming the archive or its entry in the test means changing it here too. The time scale 2,
// alpha 0.5 and sorting order 4 are read back after instantiation.
constexpr const char* kHeroTemplate =
    R"({"qzTemplate": 1, "objects": [{"name": "Hero", "id": 1, "components": [
  {"type": "SkeletonPlayer", "id": 2,
   "m_SkeletonData": {"bundle": "chars", "asset": "hero", "type": "SkeletonData"},
   "m_AnimationName": "walk", "m_Loop": true, "m_TimeScale": 2, "m_Color": [1, 1, 1, 0.5]},
  {"type": "SkeletonMeshRenderer", "id": 3, "m_SortingOrder": 4}]}]})";

// A packed .skel loads as skeleton data, a template refers to it by asset reference, and the
// instance plays the authored animation in simulated frames; a broken one is refused by name.
TEST_F(SkeletonAssetTest, PackedSkeletonLoadsThroughAContainer) {
  engine::ZipWriter w;
  w.Add("hero.skel", std::string_view(qztest::kHeroSkel));
  w.Add("HeroPlayer.prefab", std::string_view(kHeroTemplate));
  // Shares the archive with the good entries: the bundle must still open, and the fault shows only
  // when this entry is loaded.
  w.Add("broken.skel", std::string_view(R"({"bones": []})"));
  std::string error;
  ASSERT_TRUE(w.Write((dir_ / "chars.ab").string(), error)) << error;
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile((dir_ / "chars.ab").string());
  ASSERT_TRUE(bundle);

  auto* asset = bundle->LoadAsset<engine::anim::SkeletonDataAsset>("hero");
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->type(), engine::AssetType::SkeletonData);
  EXPECT_TRUE(asset->skeletonData().FindAnimation("walk"));
  EXPECT_EQ(bundle->LoadAsset("hero.skel"), asset);  // the extension's kind, the same asset

  // The logged line carries the entry's full name and the parser's own message, though the load
  // below asks for it without the extension.
  ExpectLogged(engine::LogType::Error,
               "cannot load 'broken.skel' as SkeletonData: bones: must be a non-empty array");
  EXPECT_EQ(bundle->LoadAsset("broken"), nullptr);

  auto* templ = bundle->LoadAsset<engine::Template>("HeroPlayer");
  ASSERT_TRUE(templ);
  engine::GameObject* hero = engine::Instantiate(templ);
  ASSERT_TRUE(hero);
  auto* player = hero->GetComponent<engine::anim::SkeletonPlayer>();
  ASSERT_TRUE(player);
  // The player must hold the very asset loaded above, not a second copy parsed for the template.
  EXPECT_EQ(player->skeletonData().get(), asset);
  ASSERT_TRUE(player->state());
  EXPECT_FLOAT_EQ(player->state()->timeScale(), 2);
  EXPECT_FLOAT_EQ(player->skeleton()->color().a, 0.5f);
  // No frame has run yet: instantiating alone has started the authored animation, at time 0.
  ExpectTrack0(player, "walk", 0);

  std::vector<engine::Renderer*> renderers;
  hero->GetComponents(renderers);
  ASSERT_EQ(renderers.size(), 1u);  // the template's own: Awake adds none
  EXPECT_EQ(renderers[0]->kind(), engine::Renderer::Kind::Mesh);
  EXPECT_EQ(renderers[0]->sortingOrder(), 4);

  Step(2, 0.125f);  // two frames at time scale 2: half a second in
  // 2 frames x 0.125 s x time scale 2 = 0.5 s.
  ExpectTrack0(player, "walk", 0.5f);
  // The arm has turned 180 degrees: the 20 x 10 box lies flat again, 0.2 x 0.1 world units
  // around the arm at (0.15, -0.02).
  const engine::Rect b = renderers[0]->bounds();
  // The rectangle's x and y are its lowest corner. The arm stands at (10 + 5, -2) in skeleton
  // units, and a hundred of these make one world unit, giving (0.15, -0.02). Half the box is 0.1 x
  // 0.05, so the corner is (0.05, -0.07).
  EXPECT_NEAR(b.x, 0.05f, 1e-4f);
  EXPECT_NEAR(b.y, -0.07f, 1e-4f);
  EXPECT_NEAR(b.width, 0.2f, 1e-4f);
  EXPECT_NEAR(b.height, 0.1f, 1e-4f);
}

// The UI variant carries the same state and draws the skeleton as the graphic's mesh, tinted by
// the graphic's colour.
TEST_F(SkeletonAssetTest, UIRendererPlaysAndBuildsItsMesh) {
  // Ownership moves into the store; the test keeps only the plain pointer it gets back.
  auto* asset = engine::AssetStore::Add(
      std::make_unique<engine::anim::SkeletonDataAsset>("hero", qztest::HeroData()));
  engine::GameObject* go = engine::RectTransform::CreateUIObject("Skeleton");
  auto* ui = go->AddComponent<engine::anim::SkeletonUIRenderer>();
  EXPECT_FALSE(ui->state());  // no data yet
  ui->m_AnimationName = "walk";
  ui->set_color({1, 1, 1, 0.5f});
  // Giving the data builds the state and starts the animation named above; the test makes no
  // SetAnimation call.
  ui->set_skeletonData(asset);
  ASSERT_TRUE(ui->state());
  // Nothing here sets looping, so this checks the default.
  EXPECT_TRUE(ui->startingLoop());
  ASSERT_TRUE(ui->state()->GetCurrent(0));
  Step(2, 0.25f);
  EXPECT_FLOAT_EQ(ui->state()->GetCurrent(0)->trackTime(), 0.5f);
  // Called by hand so the mesh can be read at once. The single box slot gives one quad: four
  // corners and two triangles of three indices.
  ui->Rebuild();
  ASSERT_EQ(ui->mesh().vertices.size(), 4u);
  EXPECT_EQ(ui->mesh().indices.size(), 6u);
  // The slot sets no colour of its own, so the alpha seen here is the graphic's 0.5.
  EXPECT_FLOAT_EQ(ui->mesh().vertices[0].color.a, 0.5f);
  ui->state()->ClearTracks();
  EXPECT_FALSE(ui->state()->GetCurrent(0));
}

}  // namespace
