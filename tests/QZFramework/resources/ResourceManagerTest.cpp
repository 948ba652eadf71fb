// The resource manager proper: initialisation from the content manifest, file locations, the
// loading calls, the sweep and the unloading calls.
#include "QZFramework/resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "QZFramework/resources/PathManager.h"
#include "QZFramework/resources/PrefabResourceUser.h"
#include "QZFramework/update/UpdateManager.h"
#include "QZUtility/timer/Timer.h"
#include "ResourceFixture.h"

using namespace QZ::Framework;
using qztest::Png;
using qztest::TemplateBytes;
using qztest::TextBytes;

namespace {

// "UI/Common" before "UI": the order a sorted dictionary would not keep.
constexpr std::string_view kManifest = R"({
  "version": "1.0.0",
  "assetBundleDictionary": {"UI/Common": {"name": "ui.common"}, "UI": {"name": "ui"}, "__sys": {"name": "sys"}},
  "packageDependenceDictionary": {"ui.common": [], "ui": ["ui.common"], "sys": []},
  "resourceDependenceDictionary": {"UI/Common/Bag.prefab": ["UI/Common/Icon.png"], "UI/Common/Icon.png": [],
                                   "UI/Title.txt": []}
})";

// Writes the bundles for each test but no manifest, so a test can choose when, or with what
// content, initialisation runs.
class ResourceManagerTest : public qztest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    // "Broken.prefab" holds a lone brace, which is not valid JSON: the entry exists and can be
    // read, but cannot become a template. That differs from an entry missing from the bundle.
    WriteBundle("ui.common", {{"Bag.prefab", TemplateBytes("Bag")},
                              {"Icon.png", Png(2, 2)},
                              {"Broken.prefab", TextBytes("{")}});
    WriteBundle("ui", {{"Title.txt", TextBytes("title")},
                       {"Click.wav", qztest::Wav(80)},
                       {"Other/Frame.png", Png(1, 1)}});
    WriteBundle("default", {{"Shared.txt", TextBytes("shared")}});
    // "Bag" is a short name for a real path. "Outside" maps to a path that climbs out of the
    // content folder, which the location test expects to be refused even though it arrives through
    // the map.
    WriteBundle("sys", {{"ResourceMap.json",
                         TextBytes(R"({"Bag": "UI/Common/Bag", "Outside": "../secret.txt"})")}});
  }
  // Initialises with kManifest and records when the sweep was registered.
  void Init() {
    // Init passes its own callback instead of using the fixture's Initialize, because OnSweepBeat
    // measures from the moment that callback runs.
    WriteFile("Manifest.json", kManifest);
    auto initialize = ResourceManager::Initialize([this] { registered_ = Common::time(); });
    ASSERT_TRUE(Finish(initialize));
    ASSERT_TRUE(initialize.Result());
  }
  // Whether `time` falls on a sweep (every 10 s from registration), within a frame or two.
  bool OnSweepBeat(float time) const {
    // Valid only after Init has set registered_. With registration at 2.0 and a 10 s interval, a
    // time of 22.02 has phase 0.02 and passes, 21.98 has phase 9.98 and passes too, and 25 has
    // phase 3 and fails. Both ends are tested because a time just before a beat has a phase near
    // 10, not near 0.
    const float phase = std::fmod(time - registered_, ResourceManager::kSweepInterval);
    return phase < 0.05f || phase > ResourceManager::kSweepInterval - 0.05f;
  }
  // Counts the timer entries whose process is the manager's update function. One means the sweep
  // is registered exactly once; zero means initialisation did not get that far.
  static int SweepEntries() {
    int entries = 0;
    for (const auto& entry : Timer::instance()->timerDataList) {
      entries += entry->process() == TimerProcess(&ResourceManager::_OnUpdate);
    }
    return entries;
  }
  template <class R>
  void Load(const std::shared_ptr<R>& resource) {
    // Takes no lasting reference: a resource loaded here can still be released by the sweep unless
    // the test adds a referencer. A failed assertion leaves only this helper, not the calling
    // test.
    auto load = resource->PreLoadAsync(LoadPriority::High);
    ASSERT_TRUE(Finish(load));
  }
  // Steps until `done`; the time it became true.
  float TimeWhen(const std::function<bool()>& done) {
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void. If the
    // step limit runs out, the failure is recorded and the current time is still returned.
    EXPECT_TRUE(StepUntil(done));
    return Common::time();
  }

  // Stays at -1 until Init's callback runs.
  float registered_ = -1;
  // An explicit referencer for tests that must keep a resource held without creating an instance
  // or a user component.
  ResourceReferencer holder_ = ResourceReferencer::New("Holder");
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Initialisation
// ---------------------------------------------------------------------------------------------
TEST_F(ResourceManagerTest, InitializeAppliesTheManifestInFileOrderAndLoadsTheNameMap) {
  // The startup cover's bundle, opened before: the manifest's entry keeps it.
  engine::AssetBundle* early =
      engine::AssetBundle::LoadFromFile((root_ / "AssetBundle/ui.common.ab").string());
  // Registered before initialisation under the key and bundle name the manifest also uses, so
  // applying the manifest meets an existing package. The pointer comparisons after Init show that
  // neither the package object nor its open bundle was replaced.
  ASSERT_TRUE(ResourceManager::AddAssetBundle("UI/Common", "ui.common", early));
  const auto earlyPackage = ResourceManager::GetPackage("UI/Common");
  Init();
  EXPECT_EQ(ResourceManager::GetPackage("UI/Common"), earlyPackage);
  EXPECT_EQ(earlyPackage->assetBundle(), early);

  // Keys walked in file order: a texture path stops at the first key, a template at the longest.
  EXPECT_EQ(ResourceManager::SplitAssetPath("UI/Common/Icon.png", false).first, "UI/Common");
  // "UI/Common" is no prefix of this path, so the walk goes on to "UI". For the path above both
  // keys match, and it is the file order that decides: in sorted order "UI" would come first and
  // win.
  EXPECT_EQ(ResourceManager::SplitAssetPath("UI/Other/Frame.png", false).first, "UI");
  EXPECT_EQ(ResourceManager::SplitAssetPath("UI/Common/Bag.prefab", true).first, "UI/Common");
  // Fatal, because the next line dereferences the optional.
  ASSERT_NE(ResourceManager::GetPackage("UI")->dependentPackageList(), std::nullopt);
  EXPECT_EQ(ResourceManager::GetPackage("UI")->dependentPackageList()->front(), earlyPackage.get());

  // The dependency table teaches a path its extension.
  EXPECT_EQ(ResourceManager::GetResource<engine::Texture2D>("UI/Common/Icon")->path(),
            "UI/Common/Icon.png");
  const auto bag = ResourceManager::GetResource<engine::Template>("Bag");  // through the name map
  EXPECT_EQ(bag->path(), "UI/Common/Bag.prefab");
  // The single dependence is the icon that the manifest lists for "UI/Common/Bag.prefab".
  ASSERT_EQ(bag->dependenceList().size(), 1u);

  // The default bundle is open, outside the dictionary.
  ASSERT_NE(ResourceManager::defaultPackage(), nullptr);
  // The default package needs no load call from the test: it is already complete when Initialize
  // ends, though a lookup by key does not find it.
  EXPECT_EQ(ResourceManager::defaultPackage()->loadStatus(), LoadStatus::Complete);
  EXPECT_EQ(ResourceManager::GetPackage("default"), nullptr);
  EXPECT_TRUE(ResourceManager::CheckAssetExist("Bag"));
  EXPECT_EQ(SweepEntries(), 1);
  // The streamed message is evaluated only if the comparison fails, which means at least one error
  // exists, so front() has an element to return.
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0) << log_.Messages(engine::LogType::Error).front();

  // Once initialised, a call only calls back.
  int calls = 0;
  // Completes without a frame being stepped, and the sweep count below stays at 1, so a repeated
  // call does not register a second timer.
  auto again = ResourceManager::Initialize([&] { ++calls; });
  ASSERT_TRUE(again.IsCompleted());
  EXPECT_TRUE(again.Result());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log_.Contains("资源管理器已初始化"));
  EXPECT_EQ(SweepEntries(), 1);
}

// Two calls overlap with no frame between them. The second must neither finish early nor set
// things up again: both callbacks run, in call order, and one sweep entry remains.
TEST_F(ResourceManagerTest, InitializeCalledWhileRunningWaitsForTheFirstCall) {
  WriteFile("Manifest.json", kManifest);
  std::vector<std::string> calls;
  auto first = ResourceManager::Initialize([&] { calls.push_back("first"); });
  auto second = ResourceManager::Initialize([&] { calls.push_back("second"); });
  EXPECT_FALSE(second.IsCompleted());
  ASSERT_TRUE(Finish(first) && Finish(second));
  EXPECT_TRUE(first.Result() && second.Result());
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(SweepEntries(), 1);
}

TEST_F(ResourceManagerTest, BrokenContentFailsInitializeWithAnErrorNamingTheFile) {
  ExpectLogged(engine::LogType::Error, "载入文件失败：");
  // The count of 4 matches the four manifest cases below; the name map failure further down has
  // its own expected error.
  ExpectLogged(engine::LogType::Error, "资源清单", 4);
  ExpectLogged(engine::LogType::Error, "清单格式错误(VersionConfigData): 不是合法的JSON");
  ExpectLogged(engine::LogType::Error,
               "清单格式错误(VersionConfigData): 顶层 应为对象，实际为array");
  ExpectLogged(engine::LogType::Error, "资源名映射表(__sys/ResourceMap)格式错误：");
  const std::string manifestFile = (root_ / "Manifest.json").string();
  // A missing manifest and an empty one are separate inputs, hence the optional: nullopt writes no
  // file, while "" writes one of zero length. Both are expected to give the same message.
  struct Case {
    const char* what;
    std::optional<std::string> manifest;  // nullopt: no file
    std::string error;
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, "资源清单(" + manifestFile + ")不存在或为空"},
      {"empty", "", "资源清单(" + manifestFile + ")不存在或为空"},
      {"not JSON", "{\"assetBundleDictionary\": ", "资源清单(" + manifestFile + ")格式错误"},
      {"not a manifest", "[1, 2]", "资源清单(" + manifestFile + ")格式错误"},
  };
  for (const Case& c : cases) {
    // Removes the previous case's file, so that "missing" really has none. Removing a file that
    // does not exist is no error here.
    std::filesystem::remove(manifestFile);
    if (c.manifest) WriteFile("Manifest.json", *c.manifest);
    // The first two cases expect the same text, and so do the last two, so without clearing, a
    // message left from one case could satisfy the next.
    log_.Clear();
    bool calledBack = false;
    auto initialize = ResourceManager::Initialize([&] { calledBack = true; });
    ASSERT_TRUE(Finish(initialize)) << c.what;
    EXPECT_FALSE(initialize.Result()) << c.what;
    EXPECT_FALSE(calledBack) << c.what;
    EXPECT_TRUE(log_.Contains(c.error)) << c.what;
    // The manager must stay uninitialised after a failure. Otherwise the next case would take the
    // path that just calls back and its manifest would not be read.
    EXPECT_FALSE(ResourceManager::initialized()) << c.what;
    EXPECT_EQ(SweepEntries(), 0) << c.what;
  }

  // A name map that is not an object of strings is broken content too.
  WriteBundle("sys", {{"ResourceMap.json", TextBytes(R"({"Bag": 7})")}});
  // The manifest is valid this time, so initialisation gets past it and fails at the later step,
  // the name map, where 7 stands in place of a path string. Even this late failure must leave no
  // sweep registered.
  WriteFile("Manifest.json", kManifest);
  auto badMap = ResourceManager::Initialize();
  ASSERT_TRUE(Finish(badMap));
  EXPECT_FALSE(badMap.Result());
  EXPECT_TRUE(log_.Contains("资源名映射表(__sys/ResourceMap)格式错误"));
  EXPECT_EQ(SweepEntries(), 0);

  // Mended content: the next call sets everything up.
  auto close = ResourceManager::ForceUnloadPackage("__sys");
  ASSERT_TRUE(Finish(close));
  WriteBundle("sys", {{"ResourceMap.json", TextBytes(R"({"Bag": "UI/Common/Bag"})")}});
  Init();
  // Shows that the mended map was really applied: the short name now resolves to the full path.
  EXPECT_EQ(PathManager::GetPath("Bag"), "UI/Common/Bag");
}

// ---------------------------------------------------------------------------------------------
// Locations
// ---------------------------------------------------------------------------------------------
TEST_F(ResourceManagerTest, FileLocationsPreferTheHotUpdateCopy) {
  const std::filesystem::path packaged = root_ / "Manifest.json";
  WriteFile("Manifest.json", kManifest);
  EXPECT_EQ(ResourceManager::GetFileRealPath("Manifest.json"),
            packaged.string());  // no version yet

  // Setting the version is what gives the manager a hot-update folder, here <save>/1.0.1. The
  // choice is made file by file: while that folder lacks the manifest, the packaged path is still
  // returned.
  UpdateManager::Initialize("1.0.1");
  const std::filesystem::path updated = root_ / "save" / "1.0.1" / "Manifest.json";
  EXPECT_EQ(ResourceManager::updateFullPath(), (root_ / "save" / "1.0.1").string());
  EXPECT_EQ(ResourceManager::GetFileRealPath("Manifest.json"), packaged.string());  // no copy there
  // The path is absolute, so WriteFile takes it as it stands and creates the version folder on the
  // way.
  WriteFile(updated, kManifest);
  EXPECT_EQ(ResourceManager::GetFileRealPath("Manifest.json"), updated.string());

  // A bundle updated in the hot-update folder is the one that loads.
  engine::ZipWriter writer;
  // WriteBundle writes under the packaged folder only, so this bundle is written by hand. It has
  // the same file name as the packaged "ui.ab" but a different title, which makes the chosen copy
  // visible in the loaded text.
  writer.Add("Title.txt", std::string_view("updated title"));
  std::string error;
  std::filesystem::create_directories(updated.parent_path() / "AssetBundle");
  ASSERT_TRUE(writer.Write((updated.parent_path() / "AssetBundle" / "ui.ab").string(), error))
      << error;
  // Init rewrites the packaged manifest, but the copy in the version folder is the preferred one;
  // both hold the same text. The other bundles have no updated copy and come from the packaged
  // folder.
  Init();
  auto title = ResourceManager::LoadTextAsync("UI/Title");
  ASSERT_TRUE(Finish(title));
  EXPECT_EQ(title.Result(), "updated title");
}

TEST_F(ResourceManagerTest, FileLocationsOutsideTheContentFoldersAreRefused) {
  // Seven refusals, one for each name in the loop. The empty name further down is reported as a
  // bad argument instead and is not counted here.
  ExpectLogged(engine::LogType::Error, "拒绝文件路径(", 7);
  ExpectLogged(engine::LogType::Error, "参数错误");
  Init();  // the name map maps "Outside" to "../secret.txt"
  UpdateManager::Initialize("1.0.1");
  // The names cover a parent step at the start, one in the middle, the same with backslashes,
  // paths rooted by a slash, a backslash or a drive letter, and a harmless-looking name that the
  // map turns into a parent step. The last one needs Init to have loaded the map.
  for (const char* name : {"../Manifest.json", "AssetBundle/../../x.ab", "a\\..\\..\\x",
                           "/etc/passwd", "\\share\\x", "C:/x.ab", "Outside"}) {
    // Cleared for every name, so that each refusal has to log its own message.
    log_.Clear();
    EXPECT_EQ(ResourceManager::GetFileRealPath(name), "") << name;
    EXPECT_TRUE(log_.Contains("拒绝文件路径(")) << name;
  }
  EXPECT_EQ(ResourceManager::GetFileRealPath(""), "");
  EXPECT_TRUE(log_.Contains("参数错误"));
  // ".." inside a name is not a parent folder.
  EXPECT_EQ(ResourceManager::GetFileRealPath("a..b/c..txt"), (root_ / "a..b/c..txt").string());
}

TEST_F(ResourceManagerTest, AContainerThatDoesNotOpenIsNullUnlessRequired) {
  // Two errors, because "none.ab" is tried twice, once as optional and once as required. The
  // outside path is refused before an open is attempted and logs the other message.
  ExpectLogged(engine::LogType::Error, "Unable to open the AssetBundle", 2);
  ExpectLogged(engine::LogType::Error, "拒绝文件路径(../outside.ab)");
  Init();
  // The bundle name is lower-cased and its dot kept; the folder and the ".ab" extension are added
  // around it.
  EXPECT_EQ(ResourceManager::ContainerPathOf("UI.Common"), "AssetBundle/ui.common.ab");
  EXPECT_EQ(ResourceManager::OpenContainer("AssetBundle/none.ab", false), nullptr);
  for (const char* path : {"AssetBundle/none.ab", "../outside.ab"}) {
    // With `true` a failure throws instead of returning null, and a refused path ends in the same
    // exception text as a container that is absent. If the call returns, ADD_FAILURE reports it.
    try {
      ResourceManager::OpenContainer(path, true);
      ADD_FAILURE() << path << " opened";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("cannot open the container \""), std::string::npos)
          << e.what();
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------------------
TEST_F(ResourceManagerTest, LoadCallsCallBackOnlyWithAResult) {
  // "Elsewhere" matches no key of the manifest, so this load fails before a bundle is involved.
  // The two missing entries get as far as the bundle and log twice each: once for the bundle and
  // once for the resource.
  ExpectLogged(engine::LogType::Error, "(Elsewhere/Title)拆分失败");
  ExpectLogged(engine::LogType::Error, "AssetBundle 'ui' has no asset 'Nothing'");
  ExpectLogged(engine::LogType::Error, "AssetBundle 'ui' has no asset 'Silence'");
  ExpectLogged(engine::LogType::Error, "载入资源(UI/Nothing)失败");
  ExpectLogged(engine::LogType::Error, "载入资源(UI/Silence)失败");
  Init();
  std::vector<std::string> texts;
  // All five loads are started before the first frame is stepped, so they are in flight together
  // and a failing one must not disturb the others.
  auto title = ResourceManager::LoadTextAsync(
      "UI/Title", [&](const std::string& text) { texts.push_back(text); });
  auto missing = ResourceManager::LoadTextAsync(
      "UI/Nothing", [&](const std::string& text) { texts.push_back(text); });
  auto outside = ResourceManager::LoadTextAsync(
      "Elsewhere/Title", [&](const std::string& text) { texts.push_back(text); });
  int clips = 0;
  // This callback counts only a real clip, while the one for "UI/Silence" counts every call. The
  // expected total of 1 therefore fails if the first gets null or if the second is called at all.
  auto click = ResourceManager::LoadAudioClipAsync(
      "UI/Click", [&](engine::AudioClip* clip) { clips += clip != nullptr; });
  auto silent =
      ResourceManager::LoadAudioClipAsync("UI/Silence", [&](engine::AudioClip*) { ++clips; });
  ASSERT_TRUE(Finish(title) && Finish(missing) && Finish(outside) && Finish(click) &&
              Finish(silent));
  EXPECT_EQ(title.Result(), "title");
  // A failed text load yields an empty string and a failed audio load yields null. An empty result
  // alone cannot be told from an empty text; the callback, which is skipped on failure, can.
  EXPECT_EQ(missing.Result(), "");
  EXPECT_EQ(outside.Result(), "");
  EXPECT_EQ(texts, std::vector<std::string>{"title"});
  EXPECT_NE(click.Result(), nullptr);
  EXPECT_EQ(silent.Result(), nullptr);
  EXPECT_EQ(clips, 1);
}

TEST_F(ResourceManagerTest, InstancesHoldTheirTemplateAndAFailedTemplateIsNotRetried) {
  ExpectLogged(engine::LogType::Error, "cannot load 'Broken.prefab' as Template");
  ExpectLogged(engine::LogType::Error, "载入资源(UI/Common/Broken)失败");
  Init();
  const auto bag = ResourceManager::GetResource<engine::Template>("UI/Common/Bag");
  std::vector<engine::GameObject*> calledBack;
  auto first = ResourceManager::CreatePrefabInstance(
      "UI/Common/Bag", [&](engine::GameObject* go) { calledBack.push_back(go); });
  ASSERT_TRUE(Finish(first));
  // A different call and a path with the extension reach the same template resource as the first
  // one, which the loop below checks through each instance's user.
  auto second = ResourceManager::CreateTileMapAsync("UI/Common/Bag.prefab");
  ASSERT_TRUE(second.IsCompleted());  // finished already: no wait
  engine::GameObject* a = first.Result();
  engine::GameObject* b = second.Result();
  ASSERT_TRUE(a && b && a != b);
  EXPECT_EQ(calledBack, std::vector<engine::GameObject*>{a});
  // Each instance carries its own PrefabResourceUser whose referencer holds the template, so two
  // instances make a count of 2. The `bag` handle in this test adds nothing to it.
  for (engine::GameObject* instance : {a, b}) {
    const auto* user = instance->GetComponent<PrefabResourceUser>();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->resource(), bag);
    EXPECT_TRUE(bag->isReferencedBy(user->referencer()));
  }
  EXPECT_EQ(bag->referencerCount(), 2);

  int failedCalls = 0;
  auto broken = ResourceManager::CreatePrefabInstance("UI/Common/Broken",
                                                      [&](engine::GameObject*) { ++failedCalls; });
  ASSERT_TRUE(Finish(broken));
  EXPECT_EQ(broken.Result(), nullptr);
  // The failure is remembered, so the second call completes without a frame. The "载入资源：Broken"
  // line, logged once for two calls, confirms that no second load was started.
  auto again = ResourceManager::CreatePrefabInstance("UI/Common/Broken",
                                                     [&](engine::GameObject*) { ++failedCalls; });
  ASSERT_TRUE(again.IsCompleted());
  EXPECT_EQ(again.Result(), nullptr);
  EXPECT_EQ(failedCalls, 0);
  EXPECT_EQ(log_.CountContaining("载入资源：Broken"), 1);
}

TEST_F(ResourceManagerTest, DestroyedInstanceLetsGoAndALaterSweepClosesThePackage) {
  Init();
  const auto bag = ResourceManager::GetResource<engine::Template>("UI/Common/Bag");
  const auto package = ResourceManager::GetPackage("UI/Common");
  auto create = ResourceManager::CreatePrefabInstance("UI/Common/Bag");
  ASSERT_TRUE(Finish(create));
  engine::Ref<engine::GameObject> instance = create.Result();
  // Taken as a Ref, which tests false once the asset is gone; the last line relies on that to see
  // the template itself released, not just the resource's status reset.
  engine::Ref<engine::Template> original = bag->asset();

  // Held: sweeps come and go, the package stays.
  StepUntilTime(package->lastUseTime(),
                ResourceManager::cacheResourceTime + ResourceManager::kSweepInterval + 1);
  EXPECT_EQ(package->loadStatus(), LoadStatus::Complete);
  engine::Destroy(instance.get());
  Step();
  // Checked after one frame has run, not straight after the Destroy call.
  EXPECT_EQ(bag->referencerCount(), 0);

  // The reference is gone, but the package stays open until a beat of the sweep closes it, so the
  // time is compared with the beat and not with the moment of destruction.
  const float closed = TimeWhen([&] { return package->loadStatus() == LoadStatus::None; });
  EXPECT_TRUE(OnSweepBeat(closed)) << closed;
  EXPECT_EQ(bag->loadStatus(), LoadStatus::None);
  EXPECT_FALSE(original);
}

// ---------------------------------------------------------------------------------------------
// The sweep and the unloading calls
// ---------------------------------------------------------------------------------------------
TEST_F(ResourceManagerTest, SweepReleasesAResourceOnTheFirstBeatThirtySecondsAfterItsCreation) {
  Init();
  const auto icon = ResourceManager::GetResource<engine::Texture2D>("UI/Common/Icon");
  // Read before loading, as the idle time is expected to count from the creation of the resource,
  // not from the end of its load.
  const float created = icon->lastUseTime();
  Load(icon);
  ASSERT_EQ(icon->loadStatus(), LoadStatus::Complete);
  // The worker decodes in real time, so a load may take any number of frames.
  const float releasable = std::max(created + ResourceManager::cacheResourceTime, Common::time());
  const float released = TimeWhen([&] { return icon->loadStatus() == LoadStatus::None; });
  EXPECT_GE(released, created + ResourceManager::cacheResourceTime);
  EXPECT_LT(released, releasable + ResourceManager::kSweepInterval + 0.05f);
  EXPECT_TRUE(OnSweepBeat(released)) << released;
}

TEST_F(ResourceManagerTest, MarkedResourceGoesOnTheNextSweepOnceNobodyHoldsIt) {
  // Rules out the idle limit as a cause of release, so that if the icon goes, it goes because of
  // the mark.
  ResourceManager::cacheResourceTime = 1000;  // never idle enough within this test
  Init();
  const auto icon = ResourceManager::GetResource<engine::Texture2D>("UI/Common/Icon");
  // Referenced before the mark is set, so the first sweep meets a resource that is marked but
  // still held.
  icon->AddReference(holder_, "");
  Load(icon);
  ResourceManager::TryUnloadImmediatelyImage("UI/Common/Icon.png");
  EXPECT_EQ(icon->loadStatus(), LoadStatus::Complete);  // nothing goes inside the call

  // Slightly more than one interval, which guarantees that at least one beat falls within it
  // wherever the last one was.
  StepUntilTime(Common::time(), ResourceManager::kSweepInterval + 0.1f);
  EXPECT_EQ(icon->loadStatus(), LoadStatus::Complete);  // referenced: a sweep passed it by
  icon->RemoveReference(holder_, "");
  const float removed = Common::time();
  const float released = TimeWhen([&] { return icon->loadStatus() == LoadStatus::None; });
  // The mark must survive the sweep that passed the resource by. Had it been dropped there, the
  // icon would now wait out the 1000 s idle limit.
  EXPECT_LE(released, removed + ResourceManager::kSweepInterval + 0.05f);  // the next sweep
  EXPECT_TRUE(OnSweepBeat(released)) << released;
}

TEST_F(ResourceManagerTest, UnloadingCallsReleaseNowOrForceThePackage) {
  ExpectLogged(engine::LogType::Error, "强制卸载失败，找不到：Nowhere");
  Init();
  const auto title = ResourceManager::GetResource<engine::TextAsset>("UI/Title");
  const auto icon = ResourceManager::GetResource<engine::Texture2D>("UI/Common/Icon");
  Load(title);
  Load(icon);
  // Only the icon gets a reference, so a single call below shows both outcomes: the title is
  // unloaded at once, and the icon stays and is reported with its count.
  icon->AddReference(holder_, "");
  ResourceManager::TryUnloadImmediatelyAllResource();
  EXPECT_EQ(title->loadStatus(), LoadStatus::None);
  EXPECT_EQ(icon->loadStatus(), LoadStatus::Complete);
  EXPECT_TRUE(log_.Contains("尝试立刻卸载(UI/Common/Icon.png)失败，引用数：1"));

  // An unknown key is answered at once with an error; there is nothing to wait for.
  auto unknown = ResourceManager::ForceUnloadPackage("Nowhere");
  EXPECT_TRUE(unknown.IsCompleted());
  EXPECT_TRUE(log_.Contains("强制卸载失败，找不到：Nowhere"));
  // Forcing disregards references: holder_ still holds the icon, yet both the package and the icon
  // end up unloaded. The package object itself stays registered and can still be looked up.
  auto force = ResourceManager::ForceUnloadPackage("UI/Common");
  ASSERT_TRUE(Finish(force));
  EXPECT_EQ(ResourceManager::GetPackage("UI/Common")->loadStatus(), LoadStatus::None);
  EXPECT_EQ(icon->loadStatus(), LoadStatus::None);
}

// ---------------------------------------------------------------------------------------------
// External files
// ---------------------------------------------------------------------------------------------
TEST_F(ResourceManagerTest, ExternalFilesAreReadWholeOrReportedMissing) {
  // Three failures: the missing file read as text and as a stream, then the folder. The empty path
  // is reported as a bad argument instead.
  ExpectLogged(engine::LogType::Error, "载入文件失败：", 3);
  ExpectLogged(engine::LogType::Error, "参数错误");
  // The text starts with the three-byte UTF-8 mark, which the loader is expected to strip. The
  // letter after the last escape must not be a hex digit, or the compiler would read it as part of
  // that escape.
  WriteFile("Data/bom.txt", "\xEF\xBB\xBFtext after the mark");
  const std::filesystem::path outside = root_ / "save" / "download.bin";
  // The length is given because the first byte is zero: built from the bare literal, the view
  // would be empty.
  WriteFile(outside, std::string_view("\x00\x01\x02", 3));

  // No Init here: external files are named by full path and read without a manifest. The tasks are
  // complete on return, so no frames are stepped.
  auto packaged = ResourceManager::LoadExternalTextAsync((root_ / "Data/bom.txt").string());
  ASSERT_TRUE(packaged.IsCompleted());
  EXPECT_EQ(packaged.Result(), "text after the mark");
  auto stream = ResourceManager::LoadExternalFileAsync(outside.string());
  ASSERT_TRUE(stream.IsCompleted() && stream.Result());
  std::ostringstream bytes;
  // Copies the stream whole, so the zero byte at the front has to survive for the comparison to
  // hold.
  bytes << stream.Result()->rdbuf();
  EXPECT_EQ(bytes.str(), std::string("\x00\x01\x02", 3));

  const std::string missing = (root_ / "nothing.txt").string();
  EXPECT_EQ(ResourceManager::LoadExternalTextAsync(missing).Result(), "");
  EXPECT_EQ(ResourceManager::LoadExternalFileAsync(missing).Result(), nullptr);
  // Each of the two calls logs its own error naming the path; the results alone, "" and null, do
  // not say which file was missing.
  EXPECT_EQ(log_.CountContaining("载入文件失败：" + missing), 2);
  EXPECT_EQ(ResourceManager::LoadExternalTextAsync(root_.string()).Result(),
            "");  // a folder is no file
  log_.Clear();
  EXPECT_EQ(ResourceManager::LoadExternalTextAsync("").Result(), "");
  // Compares the whole list, so an empty path must give this one error and no file error beside
  // it.
  EXPECT_EQ(log_.Messages(engine::LogType::Error), std::vector<std::string>{"参数错误"});
}

namespace {

// --dev after a rebuild: the container file was replaced (renamed over, as qzpack does), the open
// bundle still reads the old one until it is reopened, and the cached resource until it is evicted.
TEST_F(ResourceManagerTest, AReopenedContainerAndAnEvictedResourceGiveTheNewBytesAtTheNextLoad) {
  Init();
  auto before = ResourceManager::LoadTextAsync("UI/Title");
  ASSERT_TRUE(Finish(before));
  ASSERT_EQ(before.Result(), "title");

  // The new container is written in full under another name and then renamed over the old one, so
  // "ui.ab" is at no time half written.
  engine::ZipWriter writer;
  writer.Add("Title.txt", std::string_view("edited title"));
  writer.Add("Click.wav", qztest::Wav(80));
  std::string error;
  ASSERT_TRUE(writer.Write((root_ / "next.ab").string(), error)) << error;
  std::filesystem::rename(root_ / "next.ab", root_ / "AssetBundle/ui.ab");

  // False tells the caller that nothing was reopened. The name in the next line is in upper case
  // although the file is "ui.ab".
  EXPECT_FALSE(ResourceManager::ReopenContainer("sys.missing"));
  EXPECT_TRUE(ResourceManager::ReopenContainer("UI"));
  // Reopening changes where the next read comes from, but this call is answered by the resource
  // already loaded and reads nothing.
  auto cached = ResourceManager::LoadTextAsync("UI/Title");
  ASSERT_TRUE(Finish(cached));
  EXPECT_EQ(cached.Result(), "title") << "cached until evicted";

  EXPECT_FALSE(ResourceManager::EvictResource("UI/Nothing.txt"));
  // Eviction takes the full path with its extension and returns false for one that was not loaded,
  // as above. Both steps are needed: without the reopening, a fresh load would still read the old
  // container.
  EXPECT_TRUE(ResourceManager::EvictResource("UI/Title.txt"));
  auto after = ResourceManager::LoadTextAsync("UI/Title");
  ASSERT_TRUE(Finish(after));
  EXPECT_EQ(after.Result(), "edited title");
  // The sweep walks only live resources: the evicted one left its list.
  StepSeconds(ResourceManager::kSweepInterval + 1);
}

}  // namespace
