/*
 * Checks single resources, the layer through which a path becomes a loaded asset. Setup puts one
 * bundle with an asset of several kinds and many small texts under the key "R"; tests then look
 * resources up by path, start loads and step until they finish. The tests cover the limit on
 * simultaneous loads, how paths, extensions and mapped names lead to one shared resource, release
 * by references and idle time, and loading through an editor callback. The load counters are
 * static and shared by all resources, so the budget tests end by checking that every slot came
 * back.
 */
#include <gtest/gtest.h>

#include "QZFramework/resources/PathManager.h"

#include <thread>

#include "QZFramework/resources/ResourceManager.h"
#include "ResourceFixture.h"
#include "fixtures/AllocationCounter.h"

using namespace QZ::Framework;
using qztest::Png;
using qztest::TemplateBytes;
using qztest::TextBytes;
using qztest::Wav;

namespace {

// Must exceed the highest index a test uses. With a limit of 30 loads, the range starting at 10
// covers t10 to t39, and t40, t50 and t51 are used beside such ranges.
constexpr int kTexts = 64;

std::string TextName(int i) { return "t" + std::to_string(i); }

// Has the same name as its base in qztest, so the base has to be written with its namespace.
class ResourceTest : public qztest::ResourceTest {
 protected:
  void SetUp() override {
    // An override replaces the base version, so the base fixture's own setup has to be called
    // explicitly.
    qztest::ResourceTest::SetUp();
    std::vector<qztest::Entry> entries = {{"Readme.txt", TextBytes("read me")},
                                          {"Icon.png", Png(4, 2)},
                                          {"Bag.prefab", TemplateBytes("Bag")},
                                          {"Click.wav", Wav(80)},
                                          {"data.bin", TextBytes("\x01\x02")}};
    // Each text contains its own name: t7.txt holds "t7", so a test can tell from the value that
    // the right asset arrived.
    for (int i = 0; i < kTexts; ++i)
      entries.emplace_back(TextName(i) + ".txt", TextBytes(TextName(i)));
    WriteBundle("pkg.r", entries);
    // Only the icon, the prefab and the sound are listed with extensions. Readme, data.bin and the
    // numbered texts are left out on purpose, since tests compare paths that have an entry with
    // paths that don't.
    ApplyManifest(R"({
      "assetBundleDictionary": {"R": {"name": "pkg.r"}},
      "resourceDependenceDictionary": {"R/Icon.png": [], "R/Bag.prefab": ["R/Icon.png"], "R/Click.wav": []}
    })");
  }
  template <class R>
  void Load(const std::shared_ptr<R>& resource) {
    auto load = resource->PreLoadAsync(LoadPriority::High);
    // A failing ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(Finish(load));
  }
  static std::shared_ptr<TextResource> Text(std::string_view path) {
    return ResourceManager::GetResource<engine::TextAsset>(path);
  }
  static void ExpectBudgetFree() {
    // The counters hold free slots, not used ones, so an idle budget shows the maximum. A load
    // that kept its slot would leave the number one short.
    EXPECT_EQ(AResourceBase<>::validLoaderCount(), AResourceBase<>::kMaxLoaderCount);
    EXPECT_EQ(AResourceBase<>::lowPriorityValidLoaderCount(),
              AResourceBase<>::kMaxLowPriorityLoaderCount);
    EXPECT_EQ(AResourceBase<>::waitingHighPriorityCount(), 0);
  }
  std::vector<std::shared_ptr<TextResource>> Texts(int first, int count) {
    std::vector<std::shared_ptr<TextResource>> out;
    // Covers first up to first + count - 1, which must stay below kTexts or the asset does not
    // exist.
    for (int i = first; i < first + count; ++i) out.push_back(Text("R/" + TextName(i)));
    return out;
  }
  std::vector<engine::Task<>> PreloadAll(
      const std::vector<std::shared_ptr<TextResource>>& resources, LoadPriority priority) {
    std::vector<engine::Task<>> tasks;
    // No step happens between the requests, so they all compete for slots before any load can
    // finish.
    for (const auto& resource : resources) tasks.push_back(resource->PreLoadAsync(priority));
    return tasks;
  }
  bool FinishAll(const std::vector<engine::Task<>>& tasks) {
    return StepUntil([&] {
      // An empty list counts as finished.
      return std::all_of(tasks.begin(), tasks.end(), [](auto& t) { return t.IsCompleted(); });
    });
  }
  // Referencers are told apart by identity and not by text, so a reference added with this member
  // must be removed with this member.
  ResourceReferencer holder_ = ResourceReferencer::New("Holder");
};

// A kind whose load throws, to show the slot comes back anyway.
class ThrowingResource final : public AResourceBase<engine::TextAsset, std::string> {
 public:
  // The key parameter is not passed by the tests; the object is made through
  // AResourceBase<>::Create.
  ThrowingResource(ConstructKey, std::string path) : AResourceBase(std::move(path), false) {}
  std::string_view fullName() const override { return "ThrowingResource"; }

 protected:
  std::span<const std::string_view> _extensionArray() const override { return {}; }
  std::string _value() override { return {}; }
  engine::Task<engine::Object*> _DoLoadAsync() override {
    throw std::runtime_error("decoder exploded");
    // Never reached, but it makes this function a coroutine. The exception then goes to the
    // coroutine's promise instead of leaving a plain function call directly.
    co_return nullptr;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The load budget
// ---------------------------------------------------------------------------------------------
TEST_F(ResourceTest, ThirtyFirstLoadWaitsForAFreeSlot) {
  const auto first = Texts(0, AResourceBase<>::kMaxLoaderCount);
  // These loads take every slot. The next index, kMaxLoaderCount, is the first text outside the
  // range, so it is a different resource and has to queue.
  auto tasks = PreloadAll(first, LoadPriority::High);
  const auto last = Text("R/" + TextName(AResourceBase<>::kMaxLoaderCount));
  tasks.push_back(last->PreLoadAsync(LoadPriority::High));
  EXPECT_EQ(AResourceBase<>::validLoaderCount(), 0);
  EXPECT_TRUE(last->isWaiting());
  EXPECT_EQ(AResourceBase<>::waitingHighPriorityCount(), 1);

  // The wait ends when a slot is handed over. At that moment one of the first loads must be
  // Complete, or more loads than allowed would be running.
  ASSERT_TRUE(StepUntil([&] { return !last->isWaiting(); }));
  EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                          [](auto& r) { return r->loadStatus() == LoadStatus::Complete; }));
  ASSERT_TRUE(FinishAll(tasks));
  EXPECT_EQ(last->value(), TextName(AResourceBase<>::kMaxLoaderCount));
  ExpectBudgetFree();
}

TEST_F(ResourceTest, LowLoadsAreCappedAndWaitBehindWaitingHighLoads) {
  // Five Low loads at most at once.
  const auto lows = Texts(0, AResourceBase<>::kMaxLowPriorityLoaderCount + 1);
  // One request more than the Low limit, so the last has to wait even though the whole budget
  // still has free slots.
  auto lowTasks = PreloadAll(lows, LoadPriority::Low);
  EXPECT_EQ(AResourceBase<>::lowPriorityValidLoaderCount(), 0);
  EXPECT_TRUE(lows.back()->isWaiting());
  ASSERT_TRUE(FinishAll(lowTasks));
  ExpectBudgetFree();

  // Every slot busy; a Low load starts waiting before a High one.
  const auto busy = Texts(10, AResourceBase<>::kMaxLoaderCount);
  auto tasks = PreloadAll(busy, LoadPriority::High);
  // Both texts lie outside the busy range, so they are fresh resources and need slots of their
  // own. Low is queued first to show that arrival order does not beat priority.
  const auto low = Text("R/" + TextName(50));
  const auto high = Text("R/" + TextName(51));
  tasks.push_back(low->PreLoadAsync(LoadPriority::Low));
  tasks.push_back(high->PreLoadAsync(LoadPriority::High));
  ASSERT_TRUE(low->isWaiting() && high->isWaiting());
  // The condition runs on every pass, so it would also catch a Low load that slipped in for a
  // moment before the High one.
  ASSERT_TRUE(StepUntil([&] {
    EXPECT_FALSE(!low->isWaiting() && high->isWaiting())
        << "a Low load was let in ahead of a waiting High one";
    return !high->isWaiting();
  }));
  // Only one of the two has been let in at this point; Low follows once no High load is waiting.
  EXPECT_TRUE(low->isWaiting());
  ASSERT_TRUE(FinishAll(tasks));
  EXPECT_EQ(low->value(), TextName(50));
  ExpectBudgetFree();
}

TEST_F(ResourceTest, LaterRequestRaisesTheWaitingLoadsPriority) {
  auto tasks = PreloadAll(Texts(0, AResourceBase<>::kMaxLoaderCount), LoadPriority::High);
  const auto waiting = Text("R/" + TextName(40));
  tasks.push_back(waiting->PreLoadAsync(LoadPriority::Low));
  // A waiting Low load is not part of this count.
  EXPECT_EQ(AResourceBase<>::waitingHighPriorityCount(), 0);
  // The second request is for the same resource, so it raises the queued load instead of adding
  // another: the High count goes from 0 to 1.
  tasks.push_back(waiting->PreLoadAsync(LoadPriority::High));
  EXPECT_EQ(waiting->priority(), LoadPriority::High);
  EXPECT_EQ(AResourceBase<>::waitingHighPriorityCount(), 1);
  ASSERT_TRUE(FinishAll(tasks));
  ExpectBudgetFree();
}

TEST_F(ResourceTest, FailedOrThrowingLoadReturnsItsSlotAndEndsInError) {
  ExpectLogged(engine::LogType::Error, "AssetBundle 'pkg.r' has no asset 'missing'");
  ExpectLogged(engine::LogType::Error, "载入资源(R/missing)失败");
  ExpectLogged(engine::LogType::Exception, "decoder exploded");
  ExpectLogged(engine::LogType::Error, "载入资源(R/Readme)失败");
  // The package "R" exists and only the asset is absent, so the failure happens in the asset load
  // and not in splitting the path.
  const auto missing = Text("R/missing");
  auto load = missing->LoadAsync(LoadPriority::High);
  ASSERT_TRUE(Finish(load));
  // A failed text load yields an empty string, so the status is what tells failure from an empty
  // file.
  EXPECT_EQ(load.Result(), "");
  EXPECT_EQ(missing->loadStatus(), LoadStatus::Error);
  EXPECT_TRUE(log_.Contains("载入资源(R/missing)失败"));

  // The path belongs to a real asset, which leaves the exception as the only possible cause of the
  // failure. Low priority checks that both counters are restored.
  const auto throwing = AResourceBase<>::Create<ThrowingResource>("R/Readme");
  auto failed = throwing->PreLoadAsync(LoadPriority::Low);
  ASSERT_TRUE(Finish(failed));
  EXPECT_EQ(throwing->loadStatus(), LoadStatus::Error);
  EXPECT_TRUE(log_.Contains("decoder exploded"));
  ExpectBudgetFree();

  // Error is final: asking again neither loads nor waits.
  auto again = missing->PreLoadAsync(LoadPriority::High);
  // Complete at once, without a step in between.
  EXPECT_TRUE(again.IsCompleted());
}

TEST_F(ResourceTest, TwoLoadsOfOneResourceShareOneAssetLoad) {
  const auto readme = Text("R/Readme");
  auto first = readme->LoadAsync(LoadPriority::High);
  auto second = readme->LoadAsync(LoadPriority::High);
  ASSERT_TRUE(Finish(first) && Finish(second));
  EXPECT_EQ(first.Result(), "read me");
  EXPECT_EQ(second.Result(), "read me");
  // The line is written once per asset load, so a count of 1 shows that the second request joined
  // the first.
  EXPECT_EQ(log_.CountContaining("载入资源：Readme"), 1);
}

// ---------------------------------------------------------------------------------------------
// Paths, extensions and kinds
// ---------------------------------------------------------------------------------------------
TEST_F(ResourceTest, DependencyTableTeachesAPathItsExtension) {
  const auto icon = ResourceManager::GetResource<engine::Texture2D>("R/Icon");
  // The caller asked for "R/Icon"; the ".png" was learned from the key "R/Icon.png" in the
  // manifest's dependency table.
  EXPECT_EQ(icon->path(), "R/Icon.png");
  const auto bag = ResourceManager::GetResource<engine::Template>("R/Bag");
  EXPECT_EQ(bag->path(), "R/Bag.prefab");
  ASSERT_EQ(bag->dependenceList().size(), 1u);
  // The dependency is the very object the lookup returned, so references and status are shared
  // between both routes.
  EXPECT_EQ(bag->dependenceList()[0], icon);

  // No entry: no extension, and the asset is found by its bare name.
  const auto readme = Text("R/Readme");
  EXPECT_EQ(readme->path(), "R/Readme");
  auto load = readme->LoadAsync(LoadPriority::High);
  ASSERT_TRUE(Finish(load));
  EXPECT_EQ(load.Result(), "read me");
}

TEST_F(ResourceTest, LookupsShareOneResourcePerPathAndType) {
  ExpectLogged(engine::LogType::Error, "资源类型: Object, 路径名为空");
  // The untyped lookup picks the kind from the extension and ignores its case: ".PNG" leads to the
  // same texture as the typed request without an extension.
  const auto texture = ResourceManager::_GetResource("R/Icon.PNG");
  EXPECT_EQ(ResourceManager::GetResource<engine::Texture2D>("R/Icon"), texture);
  // Same path but another type, hence a separate resource. The sprite and its texture point at
  // each other, which release and loading rely on.
  const auto sprite = ResourceManager::GetResource<engine::Sprite>("R/Icon");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<TextureResource>(texture)->spriteResource(), sprite);
  EXPECT_EQ(sprite->textureResource(), texture);

  // An extension without a kind of its own falls to OtherResource, and the path keeps its ".bin".
  const auto other = ResourceManager::_GetResource("R/data.bin");
  EXPECT_NE(std::dynamic_pointer_cast<OtherResource>(other), nullptr);
  EXPECT_EQ(other->path(), "R/data.bin");
  EXPECT_NE(
      std::dynamic_pointer_cast<AudioClipResource>(ResourceManager::_GetResource("R/Click.wav")),
      nullptr);

  EXPECT_EQ(ResourceManager::_GetResource(""), nullptr);
  EXPECT_TRUE(log_.Contains("资源类型: Object, 路径名为空"));

  // A lookup of an existing resource builds no string.
  qztest::AllocationCounter allocations;
  // Only the lookup may stand between Start and Stop, as any other allocation there would be
  // counted too.
  allocations.Start();
  const auto again =
      ResourceManager::_DoGetResource(std::string_view("R/Icon.png"), engine::AssetType::Texture);
  EXPECT_EQ(allocations.Stop(), 0u);
  EXPECT_EQ(again, texture);
}

// The lookup hashes the asked path once for the name map and the typed map; a mapped name must
// still land on the resource of the path it maps to, with or without an extension on either side.
TEST_F(ResourceTest, NamesFromTheNameMapShareTheResourceOfTheirPath) {
  // Each entry is a case of its own: a target with an extension, one without, one with
  // placeholders, and a name that itself looks like an asset path.
  PathManager::SetResourceMap(PathManager::ResourceNameMap{{"IconName", "R/Icon.png"},
                                                           {"BareName", "R/Icon"},
                                                           {"Lang", "$R/$gen$/Title.txt"},
                                                           {"R/Icon.png", "R/Frame.png"}});
  PathManager::SetWildcardValue("gen", "en");
  const auto icon = ResourceManager::GetResource<engine::Texture2D>("R/Icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(ResourceManager::GetResource<engine::Texture2D>("IconName"), icon);
  EXPECT_EQ(ResourceManager::GetResource<engine::Texture2D>("BareName"), icon);
  // The map holds "R/Icon.png" in lower case, so this spelling is not a mapped name and still
  // reaches the icon.
  EXPECT_EQ(ResourceManager::_GetResource("R/Icon.PNG"), icon);
  // A path that is itself a name goes where the map says, not to the resource of its stem.
  const auto frame = ResourceManager::GetResource<engine::Texture2D>("R/Icon.png");
  // The path has no extension because the dependency table has no entry for the frame.
  EXPECT_EQ(frame->path(), "R/Frame");
  // "$R/$gen$/Title.txt" becomes "R/en/Title": the placeholder takes the value set above and the
  // extension is dropped.
  EXPECT_EQ(ResourceManager::GetResource<engine::TextAsset>("Lang")->path(), "R/en/Title");
  // The default type keeps the extension in its key.
  EXPECT_EQ(ResourceManager::_GetResource("R/data.bin")->path(), "R/data.bin");
  // The map is set on PathManager and not on the fixture, so it is removed again before the next
  // test.
  PathManager::SetResourceMap(std::nullopt);
}

TEST_F(ResourceTest, PathsSplitByThePackageKeysInManifestOrder) {
  ExpectLogged(engine::LogType::Error, "(Nowhere/Bag.prefab)拆分失败");
  ExpectLogged(engine::LogType::Error, "(Nowhere/x)拆分失败");
  // Listed "UI/Common" first: a sorted dictionary would try "UI" first.
  ApplyManifest(
      R"({"assetBundleDictionary": {"UI/Common": {"name": "ui.common"}, "UI": {"name": "ui"}}})");
  // The path and the prefab flag go in; the package key and the asset name are the expected
  // result.
  struct Case {
    std::string path;
    bool isPrefab;
    std::string key;
    std::string asset;
  };
  // Keys are tried in listed order and must be followed by a separator unless the asset is a
  // template. "UI/CommonBag" therefore splits after "UI/Common" as a template but after "UI"
  // otherwise. With backslashes "UI/Common" does not match, while "UI" does, and a backslash is
  // accepted as the separator behind it.
  const std::vector<Case> cases = {
      {"UI/Common/Bag.prefab", true, "UI/Common", "Bag.prefab"},
      {"UI/Common/icon.png", false, "UI/Common", "icon.png"},
      {"UI/Other/icon.png", false, "UI", "Other/icon.png"},
      {"UI\\Common\\icon.png", false, "UI", "Common\\icon.png"},
      {"UI/CommonBag", true, "UI/Common", "CommonBag"},  // templates need no separator
      {"UI/CommonBag", false, "UI", "CommonBag"},
      {"R/Icons/Bag/icon_01", false, "R", "Icons/Bag/icon_01"},
  };
  for (const auto& c : cases) {
    // The key "R" from setup still works although the manifest applied above does not mention it.
    const auto [key, asset] = ResourceManager::SplitAssetPath(c.path, c.isPrefab);
    EXPECT_EQ(key, c.key) << c.path;
    EXPECT_EQ(asset, c.asset) << c.path;
  }
  // None of the successful splits may log anything, so the messages checked below belong to the
  // failing path.
  EXPECT_TRUE(log_.entries().empty());

  const auto [key, asset] = ResourceManager::SplitAssetPath("Nowhere/Bag.prefab", true);
  // A path no key matches gives an empty key, and here the asset is what follows the slash.
  EXPECT_EQ(key, "");
  EXPECT_EQ(asset, "Bag.prefab");
  EXPECT_TRUE(log_.Contains("(Nowhere/Bag.prefab)拆分失败"));
  // The line after it says where to look.
  EXPECT_TRUE(
      log_.Contains("(Nowhere/Bag.prefab)不属于任何资源包: "
                    "按名称载入时请检查资源名映射表(__sys/ResourceMap.json)"));
  const auto failed = Text("Nowhere/x");
  // The lookup still returns an object, but one already in Error without a load having been asked
  // for.
  EXPECT_EQ(failed->loadStatus(), LoadStatus::Error);
}

TEST_F(ResourceTest, SpriteLoadsAfterItsTexture) {
  const auto sprite = ResourceManager::GetResource<engine::Sprite>("R/Icon");
  const auto texture = sprite->textureResource();
  auto load = sprite->LoadAsync(LoadPriority::High);
  // Asking for the sprite starts the texture first; the sprite itself is only announced as Preload
  // meanwhile.
  EXPECT_EQ(texture->loadStatus(), LoadStatus::Loading);
  EXPECT_EQ(sprite->loadStatus(), LoadStatus::Preload);
  ASSERT_TRUE(StepUntil([&] {
    // Checked on every pass: the sprite may leave Preload only when its texture is Complete.
    if (sprite->loadStatus() != LoadStatus::Preload) {
      EXPECT_EQ(texture->loadStatus(), LoadStatus::Complete);
    }
    return load.IsCompleted();
  }));
  ASSERT_NE(load.Result(), nullptr);
  // The width comes from the 4 by 2 image written in setup.
  EXPECT_EQ(load.Result()->texture()->width(), 4);
  EXPECT_EQ(log_.CountContaining("载入资源：Icon.png"),
            1);  // the texture's; sprite loads are not logged
}

TEST_F(ResourceTest, TextureReleaseResetsItsOneSpriteAndOnlyALoadedSpriteBlocksIt) {
  const auto texture = ResourceManager::GetResource<engine::Texture2D>("R/Icon");
  // Fetching the sprite does not load it, and a sprite that isn't loaded does not keep the texture
  // from being released.
  const auto sprite = texture->spriteResource();  // never loaded
  Load(texture);
  StepUntilTime(texture->lastUseTime(), ResourceManager::cacheResourceTime);
  EXPECT_TRUE(texture->TryUnload(false));

  Load(sprite);
  ASSERT_EQ(sprite->loadStatus(), LoadStatus::Complete);
  // Kept to see later whether the engine object is gone: the reference turns false once the sprite
  // asset is destroyed.
  engine::Ref<engine::Sprite> asset = sprite->asset();
  sprite->AddReference(holder_, "");
  texture->MarkOverTime();
  // The texture has no referencer of its own and is marked as idle, so only the loaded, referenced
  // sprite can hold it back.
  EXPECT_FALSE(texture->TryUnload(false));
  sprite->RemoveReference(holder_, "");
  // Dropping the reference makes the sprite free, and the mark replaces waiting for its idle time.
  // Releasing the texture then resets the sprite as well.
  sprite->MarkOverTime();
  EXPECT_TRUE(texture->TryUnload(false));
  EXPECT_EQ(sprite->loadStatus(), LoadStatus::None);
  EXPECT_FALSE(asset);
  EXPECT_EQ(texture->spriteResource(), sprite);  // the same object, ready to load again
  Load(sprite);
  EXPECT_EQ(sprite->loadStatus(), LoadStatus::Complete);
}

TEST_F(ResourceTest, TemplateValueIsANewInstancePerRead) {
  const auto bag = ResourceManager::GetResource<engine::Template>("R/Bag");
  // There is nothing to instantiate before the load, so the value is null.
  EXPECT_EQ(bag->value(), nullptr);
  auto load = bag->LoadAsync(LoadPriority::High);
  ASSERT_TRUE(Finish(load));
  engine::GameObject* first = load.Result();
  // The load result was already one instance; reading the value creates another one with the same
  // name.
  engine::GameObject* second = bag->value();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(second->name(), first->name());
}

TEST_F(ResourceTest, AudioAndOtherKindsLoadTheirAssets) {
  const auto click = ResourceManager::GetResource<engine::AudioClip>("R/Click");
  auto clip = click->LoadAsync(LoadPriority::High);
  // The untyped lookup returns the common base, so the cast is needed to reach this kind's own
  // load.
  const auto other =
      std::dynamic_pointer_cast<OtherResource>(ResourceManager::_GetResource("R/data.bin"));
  auto data = other->LoadAsync(LoadPriority::High);
  ASSERT_TRUE(Finish(clip) && Finish(data));
  ASSERT_NE(clip.Result(), nullptr);
  EXPECT_EQ(clip.Result()->frequency(), 8000);
  ASSERT_NE(data.Result(), nullptr);
  EXPECT_EQ(data.Result()->type(), engine::AssetType::Binary);
}

// ---------------------------------------------------------------------------------------------
// References and release
// ---------------------------------------------------------------------------------------------
TEST_F(ResourceTest, ReferencersAreKnownByIdAndMisuseIsLogged) {
  ExpectLogged(engine::LogType::Error, "(R/Readme)添加引用时，引用者(Holder)已存在，描述：y");
  ExpectLogged(engine::LogType::Error, "(R/Readme)移除引用时，引用者不存在：Stranger 描述：d");
  ExpectLogged(engine::LogType::Error, "参数错误");
  ExpectLogged(engine::LogType::Error, "在错误线程调用 AddReference Worker bg");
  const auto readme = Text("R/Readme");
  // Has the same text as holder_ but its own identity, so it is accepted where the repeated
  // holder_ is refused.
  const auto twin = ResourceReferencer::New("Holder");  // same text form, another referencer
  readme->AddReference(holder_, "x");
  readme->AddReference(holder_, "y");
  readme->AddReference(twin, "");
  // holder_ counts once, because its second add was refused, and the twin makes 2.
  EXPECT_EQ(readme->referencerCount(), 2);
  EXPECT_EQ(log_.Messages(engine::LogType::Error),
            std::vector<std::string>{"(R/Readme)添加引用时，引用者(Holder)已存在，描述：y"});

  // Cleared so that the exact comparison below sees only the next two messages.
  log_.Clear();
  readme->RemoveReference(ResourceReferencer::New("Stranger"), "d");
  // An empty referencer is refused with a log line and does not change the count.
  readme->AddReference(ResourceReferencer{}, "");
  EXPECT_EQ(log_.Messages(engine::LogType::Error),
            (std::vector<std::string>{"(R/Readme)移除引用时，引用者不存在：Stranger 描述：d",
                                      "参数错误"}));

  // Engine objects by instance id: the same object is the same referencer, a new one is not.
  engine::GameObject* go = engine::GameObject::Create("User");
  readme->AddReference(ResourceReferencer::Of(go), "");
  EXPECT_TRUE(readme->isReferencedBy(ResourceReferencer::Of(go)));
  // The object goes away but its reference stays in the list, which matters for the count at the
  // end.
  engine::DestroyImmediate(go);
  Step();
  // The same name on a new object has a new instance id, so it is not taken for the destroyed one.
  engine::GameObject* next = engine::GameObject::Create("User");
  EXPECT_FALSE(readme->isReferencedBy(ResourceReferencer::Of(next)));

  log_.Clear();
  std::thread worker([&] { readme->AddReference(ResourceReferencer::New("Worker"), "bg"); });
  worker.join();
  Step();
  // Still 3: holder_, the twin and the destroyed object. The call from the worker thread added
  // nothing.
  EXPECT_EQ(readme->referencerCount(), 3);
  EXPECT_TRUE(log_.Contains("在错误线程调用 AddReference Worker bg"));
}

TEST_F(ResourceTest, ReferencedResourceIsKeptAndReleasedOnceFreeAndIdle) {
  ExpectLogged(engine::LogType::Error, "(R/Readme)移除引用时，引用者不存在：Second 描述：");
  const auto readme = Text("R/Readme");
  readme->AddReference(holder_, "");
  readme->AddReference(ResourceReferencer::New("Second"), "");
  Load(readme);
  const float created = readme->lastUseTime();
  StepUntilTime(created, ResourceManager::cacheResourceTime + 1.0f);
  // The idle time has passed by a full second, so the two references alone prevent the release.
  EXPECT_FALSE(readme->TryUnload(false));
  // The immediate variant skips the idle time but not the references, and its message reports the
  // 2 that remain.
  readme->TryUnloadImmediately();
  EXPECT_TRUE(log_.Contains("尝试立刻卸载(R/Readme)失败，引用数：2"));
  EXPECT_EQ(readme->loadStatus(), LoadStatus::Complete);

  readme->RemoveReference(holder_, "");
  // New makes another identity each time, so this one does not match the earlier "Second", whose
  // reference stays.
  readme->RemoveReference(ResourceReferencer::New("Second"), "");  // a stranger: still held
  EXPECT_FALSE(readme->TryUnload(false));
}

TEST_F(ResourceTest, UnreferencedResourceGoesAfterTheIdleTimeOrWhenMarked) {
  const auto readme = Text("R/Readme");
  Load(readme);
  EXPECT_EQ(readme->value(), "read me");  // a read is a use
  const float lastUse = readme->lastUseTime();
  // Reading the value moved the last use to the current time, so the idle period starts here and
  // not at the load.
  EXPECT_EQ(lastUse, Common::time());
  StepUntilTime(lastUse, ResourceManager::cacheResourceTime - 1.0f);
  EXPECT_FALSE(readme->TryUnload(false));
  StepUntilTime(lastUse, ResourceManager::cacheResourceTime);
  EXPECT_TRUE(readme->TryUnload(false));
  EXPECT_EQ(readme->loadStatus(), LoadStatus::None);
  EXPECT_TRUE(log_.Contains("卸载(QZ.Framework.TextResource)资源(R/Readme)"));

  const auto other = Text("R/t1");
  Load(other);
  EXPECT_EQ(other->value(), "t1");
  // The value was read a moment ago, so the resource is not idle yet. MarkOverTime lifts exactly
  // that condition without any waiting.
  EXPECT_FALSE(other->TryUnload(false));
  other->MarkOverTime();
  EXPECT_TRUE(other->TryUnload(false));
  Load(other);  // and it loads again
  EXPECT_EQ(other->value(), "t1");
}

TEST_F(ResourceTest, AnnouncedResourceThatLosesItsLastReferencerReleasesItsDependencies) {
  const auto bag = ResourceManager::GetResource<engine::Template>("R/Bag");
  const auto icon = ResourceManager::GetResource<engine::Texture2D>("R/Icon");
  bag->AddReference(holder_, "");
  // Announces the load without starting it. The announcement reaches the icon too, and the bag
  // takes a reference on it.
  bag->SetPreloadStatus();
  EXPECT_EQ(bag->loadStatus(), LoadStatus::Preload);
  EXPECT_EQ(icon->loadStatus(), LoadStatus::Preload);
  EXPECT_EQ(icon->referencerCount(), 1);
  // The bag was never loaded, so losing its last referencer withdraws the announcement. It then
  // gives up the icon, whose count falls from 1 to 0 and whose status goes back to None.
  bag->RemoveReference(holder_, "");
  EXPECT_EQ(bag->loadStatus(), LoadStatus::None);
  EXPECT_EQ(icon->loadStatus(), LoadStatus::None);
  EXPECT_EQ(icon->referencerCount(), 0);
}

TEST_F(ResourceTest, UnloadingOffTheMainThreadIsRefused) {
  ExpectLogged(engine::LogType::Error, "在非主线程卸载资源：Readme");
  const auto readme = Text("R/Readme");
  Load(readme);
  // Marked as idle and without referencers, so the calling thread is the only thing that can cause
  // a refusal.
  readme->MarkOverTime();
  bool unloaded = true;
  std::thread worker([&] { unloaded = readme->TryUnload(false); });
  worker.join();
  Step();
  EXPECT_FALSE(unloaded);
  EXPECT_EQ(readme->loadStatus(), LoadStatus::Complete);
  EXPECT_TRUE(log_.Contains("在非主线程卸载资源：Readme"));
}

// ---------------------------------------------------------------------------------------------
// Editor mode
// ---------------------------------------------------------------------------------------------
TEST_F(ResourceTest, EditorModeWithoutALoaderFailsWithAMessage) {
  ExpectLogged(engine::LogType::Error, "未设置editorLoadAssetFunction");
  ExpectLogged(engine::LogType::Error, "载入资源(R/Readme)失败");
  // In editor mode assets come from a callback instead of a bundle, and none is set here. The load
  // therefore ends in Error although the bundle from setup contains this asset.
  ResourceManager::isEditor = true;
  const auto readme = AResourceBase<>::Create<TextResource>("R/Readme");
  auto load = readme->LoadAsync(LoadPriority::High);
  ASSERT_TRUE(Finish(load));
  EXPECT_EQ(readme->loadStatus(), LoadStatus::Error);
  EXPECT_TRUE(log_.Contains("未设置editorLoadAssetFunction"));
  EXPECT_TRUE(log_.Contains("载入资源(R/Readme)失败"));
}

TEST_F(ResourceTest, EditorModeLoadsThroughTheLoaderTryingExtensionsAndNeverReleases) {
  ResourceManager::isEditor = true;
  std::vector<std::string> asked;
  // The store takes over ownership, and the plain pointer remains valid for the callback to
  // return.
  engine::TextAsset* text = engine::AssetStore::Add(std::make_unique<engine::TextAsset>(
      "Readme", std::make_shared<const engine::Bytes>(TextBytes("from the editor"))));
  // Records every path asked for and answers only the ".json" one, which forces the resource to go
  // past its first extension.
  ResourceManager::editorLoadAssetFunction = [&](const std::string& fullPath,
                                                 engine::AssetType type) -> engine::Object* {
    asked.push_back(fullPath);
    EXPECT_EQ(type, engine::AssetType::Text);
    return fullPath == "Assets/OriginalResource/R/Readme.json" ? text : nullptr;
  };
  const auto readme = AResourceBase<>::Create<TextResource>("R/Readme");
  auto load = readme->LoadAsync(LoadPriority::High);
  EXPECT_EQ(AResourceBase<>::validLoaderCount(),
            AResourceBase<>::kMaxLoaderCount);  // no slot in the editor
  ASSERT_TRUE(Finish(load));
  EXPECT_EQ(load.Result(), "from the editor");
  // The order shows the search: ".txt" is tried first, returns null, then ".json" succeeds and the
  // search stops.
  EXPECT_EQ(asked, (std::vector<std::string>{"Assets/OriginalResource/R/Readme.txt",
                                             "Assets/OriginalResource/R/Readme.json"}));
  // The extension that worked becomes part of the path, which started as "R/Readme".
  EXPECT_EQ(readme->path(), "R/Readme.json");
  EXPECT_TRUE(log_.Contains("载入：R/Readme.json"));
  readme->MarkOverTime();
  // Idle and unreferenced, but resources are not released in editor mode.
  EXPECT_FALSE(readme->TryUnload(true));
  // The callback captures local variables by reference, so it must be dropped before they go out
  // of scope.
  ResourceManager::editorLoadAssetFunction = nullptr;
}
