/*
 * Checks how a ResourcePackage opens its bundle, pulls in the packages it depends on, counts its
 * dependants and closes once idle. The usual path is to write bundle files, apply a manifest that
 * names them and their dependencies, start a load and step the fixture until a status or a time is
 * reached. Closing hangs on two things the tests vary separately: the reference count, fed by open
 * dependants, and the time since the last use. Error lines a test provokes are announced with
 * ExpectLogged before the code that logs them.
 */
#include "QZFramework/resources/ResourcePackage.h"

#include <gtest/gtest.h>

#include <thread>

#include "QZFramework/resources/ResourceManager.h"
#include "ResourceFixture.h"

using namespace QZ::Framework;
using qztest::TextBytes;

namespace {

class ResourcePackageTest : public qztest::ResourceTest {
 protected:
  // Two plain packages; `dependences` is the packageDependenceDictionary member.
  void TwoPackages(std::string_view dependences) {
    // The nested second path lets a test ask for an asset inside folders without its extension.
    WriteBundle("pkg.a", {{"A.txt", TextBytes("a")}, {"Icons/Bag/icon_01.txt", TextBytes("icon")}});
    WriteBundle("pkg.b", {{"B.txt", TextBytes("b")}});
    // The argument is pasted in as raw JSON, so it must be a complete object: "{}" for no
    // dependencies. The closing brace added at the end belongs to the outer object.
    ApplyManifest(R"({"assetBundleDictionary": {"A": {"name": "pkg.a"}, "B": {"name": "pkg.b"}},
                      "packageDependenceDictionary": )" +
                  std::string(dependences) + "}");
    // Packages are looked up by manifest key ("A"), while the dependency dictionary speaks of
    // bundle names ("pkg.a").
    a_ = Package("A");
    b_ = Package("B");
  }
  std::string LoadText(const std::shared_ptr<ResourcePackage>& package, std::string assetPath) {
    auto load = package->LoadAssetAsync<engine::TextAsset>(std::move(assetPath));
    // EXPECT rather than ASSERT, because gtest allows ASSERT only in functions returning void.
    EXPECT_TRUE(Finish(load));
    const engine::TextAsset* text = load.Result();
    // A missing asset gives "<null>", so it can't be mistaken for an asset whose text is empty.
    return text ? std::string(text->text()) : std::string("<null>");
  }
  // Steps until both packages have been idle for the cache time.
  void StepPastIdle(std::initializer_list<const ResourcePackage*> packages) {
    // The package used last decides: with last uses at 2.0 and 3.5 the wait counts from 3.5, and
    // the other one has then been idle even longer.
    float last = 0;
    for (const auto* package : packages) last = std::max(last, package->lastUseTime());
    StepUntilTime(last, ResourceManager::cacheResourceTime + 0.1f);
  }
  // Null until TwoPackages runs; tests that write their own manifest keep local pointers instead.
  std::shared_ptr<ResourcePackage> a_, b_;
};

}  // namespace

TEST_F(ResourcePackageTest, CircularDependenciesCompleteAndCloseTogetherOnceIdle) {
  TwoPackages(R"({"pkg.a": ["pkg.b"], "pkg.b": ["pkg.a"]})");
  EXPECT_EQ(LoadText(a_, "A.txt"), "a");
  // The finished load speaks only for A, so B is stepped to Complete separately before the counts
  // are read.
  ASSERT_TRUE(StepUntil([&] { return b_->loadStatus() == LoadStatus::Complete; }));
  EXPECT_EQ(a_->referenceCount(), 1);
  EXPECT_EQ(b_->referenceCount(), 1);

  // Each holds the other: neither may close alone, and nothing outside holds the circle.
  StepPastIdle({a_.get(), b_.get()});
  // Called on B alone, yet both end in None: each count of 1 comes from inside the circle, so
  // closing one member closes the other with it.
  EXPECT_TRUE(b_->TryUnload());
  EXPECT_EQ(a_->loadStatus(), LoadStatus::None);
  EXPECT_EQ(b_->loadStatus(), LoadStatus::None);
  EXPECT_EQ(a_->referenceCount(), 0);
  EXPECT_EQ(b_->referenceCount(), 0);

  // And they open again the same way.
  EXPECT_EQ(LoadText(b_, "B.txt"), "b");
  ASSERT_TRUE(StepUntil([&] { return a_->loadStatus() == LoadStatus::Complete; }));
  EXPECT_EQ(a_->referenceCount(), 1);
  EXPECT_EQ(b_->referenceCount(), 1);
}

TEST_F(ResourcePackageTest, CircleHeldFromOutsideStaysOpen) {
  TwoPackages(R"({"pkg.a": ["pkg.b"], "pkg.b": ["pkg.a"]})");
  WriteBundle("pkg.c", {{"C.txt", TextBytes("c")}});
  // This manifest names only C. The test relies on A, B and their circle staying in place from the
  // first one.
  ApplyManifest(
      R"({"assetBundleDictionary": {"C": {"name": "pkg.c"}}, "packageDependenceDictionary": {"pkg.c": ["pkg.a"]}})");
  auto c = Package("C");
  EXPECT_EQ(LoadText(c, "C.txt"), "c");
  ASSERT_TRUE(StepUntil([&] {
    return a_->loadStatus() == LoadStatus::Complete && b_->loadStatus() == LoadStatus::Complete;
  }));
  StepPastIdle({a_.get(), b_.get(), c.get()});
  // C's reference on A comes from outside the circle. B must stay open as well, although only A
  // refers to it, because A still needs it.
  EXPECT_FALSE(a_->TryUnload());
  EXPECT_FALSE(b_->TryUnload());
  // The order matters: closing C gives back its reference on A, which leaves a circle nobody
  // outside holds, and closing A then takes B along.
  EXPECT_TRUE(c->TryUnload());
  EXPECT_TRUE(a_->TryUnload());
  EXPECT_EQ(b_->loadStatus(), LoadStatus::None);
}

// A dependency that is closed while its dependant waits for the rest is opened again, or the
// dependant would wait for ever.
TEST_F(ResourcePackageTest, DependencyClosedDuringTheWaitIsOpenedAgain) {
  TwoPackages(R"({"pkg.a": ["pkg.b", "pkg.c"]})");
  WriteBundle("pkg.c", {{"C.txt", TextBytes("c")}});
  ApplyManifest(
      R"({"assetBundleDictionary": {"C": {"name": "pkg.c"}}, "packageDependenceDictionary": {"pkg.a": ["pkg.b", "pkg.c"]}})");
  auto c = Package("C");
  // B is opened beforehand so that it is ready while C has yet to start, which creates the wait
  // this test needs.
  EXPECT_EQ(LoadText(b_, "B.txt"), "b");
  auto load = a_->LoadAssetAsync<engine::TextAsset>("A.txt");
  // Loaded means A's own bundle is open but its dependencies are not all ready; Complete comes
  // after that wait.
  ASSERT_TRUE(StepUntil([&] { return a_->loadStatus() == LoadStatus::Loaded; }));
  ASSERT_EQ(c->loadStatus(), LoadStatus::Loading);  // an open takes more than one pass
  // Unlike TryUnload, a forced close goes ahead although A still references B. It finishes within
  // the call, without a step.
  auto force = b_->ForceUnload();
  ASSERT_TRUE(force.IsCompleted());
  EXPECT_EQ(b_->loadStatus(), LoadStatus::None);
  EXPECT_TRUE(log_.Contains("强制卸载资源包(pkg.b)时仍有1个资源包依赖它"));
  ASSERT_TRUE(Finish(load));
  EXPECT_EQ(load.Result()->text(), "a");
  EXPECT_EQ(b_->loadStatus(), LoadStatus::Complete);
  // Opening B again must not count A a second time, so the reference count is 1 and not 2.
  EXPECT_EQ(b_->referenceCount(), 1);
}

TEST_F(ResourcePackageTest, FailedDependencyDoesNotHoldUpItsDependant) {
  ExpectLogged(engine::LogType::Error, "Unable to open the AssetBundle '");
  ExpectLogged(engine::LogType::Error, "AssetBundle(pkg.missing)载入失败");
  // No file is written for pkg.missing although the manifest lists it, so opening it fails.
  WriteBundle("pkg.a", {{"A.txt", TextBytes("a")}});
  ApplyManifest(R"({"assetBundleDictionary": {"A": {"name": "pkg.a"}, "M": {"name": "pkg.missing"}},
                    "packageDependenceDictionary": {"pkg.a": ["pkg.missing"]}})");
  auto a = Package("A");
  auto missing = Package("M");
  EXPECT_EQ(LoadText(a, "A.txt"), "a");
  // A dependency that ended in Error counts as settled, so the dependant still reaches Complete.
  EXPECT_EQ(a->loadStatus(), LoadStatus::Complete);
  EXPECT_EQ(missing->loadStatus(), LoadStatus::Error);
  EXPECT_EQ(log_.CountContaining("AssetBundle(pkg.missing)载入失败"), 1);

  // Its assets are simply missing; the failure was reported once.
  EXPECT_EQ(LoadText(missing, "X.txt"), "<null>");
  // This shorter text matches more lines than the one counted above, so a total of 1 shows that
  // the second request logged nothing new about the bundle.
  EXPECT_EQ(log_.CountContaining("AssetBundle(pkg.missing)"), 1);
  // Failed loads must give back their place in the count too.
  EXPECT_EQ(missing->currentLoadCount(), 0);
}

TEST_F(ResourcePackageTest, TwoLoadsOnAClosedPackageOpenTheBundleOnce) {
  ExpectLogged(engine::LogType::Error, "(资源问题)资源包(pkg.a)载入");
  // With this tag allowed the package logs its opening at Error level, which is what makes the
  // number of opens countable here.
  Common::AddDebugAllowedTag("资源问题");
  TwoPackages("{}");
  auto first = a_->LoadAssetAsync<engine::TextAsset>("A.txt");
  auto second =
      a_->LoadAssetAsync<engine::TextAsset>("Icons/Bag/icon_01");  // by the name after the last '/'
  // Both requests were made before any step, so the second one met a package that was still
  // Loading and had to join that open.
  EXPECT_EQ(a_->loadStatus(), LoadStatus::Loading);
  EXPECT_EQ(a_->currentLoadCount(), 2);
  ASSERT_TRUE(Finish(first));
  ASSERT_TRUE(Finish(second));
  EXPECT_EQ(first.Result()->text(), "a");
  EXPECT_EQ(second.Result()->text(), "icon");
  EXPECT_EQ(a_->currentLoadCount(), 0);
  EXPECT_EQ(log_.CountContaining("(资源问题)资源包(pkg.a)载入"), 1);
  EXPECT_FALSE(log_.Contains("already loaded"));
  EXPECT_TRUE(log_.Contains("载入资源：Icons/Bag/icon_01"));
}

TEST_F(ResourcePackageTest, PackageClosesOnlyAfterItsLastUseIsIdleLongEnough) {
  ExpectLogged(engine::LogType::Error, "(资源问题)资源包(pkg.a)载入");
  ExpectLogged(engine::LogType::Error, "(资源问题)资源包(pkg.a)卸载，是否强制：False");
  Common::AddDebugAllowedTag("资源问题");
  TwoPackages("{}");
  EXPECT_EQ(LoadText(a_, "A.txt"), "a");
  const float lastUse = a_->lastUseTime();
  StepUntilTime(lastUse, ResourceManager::cacheResourceTime - 0.5f);
  // Half a second short is refused. The refusal does not count as a use either: the next wait
  // still starts from the same lastUse and succeeds.
  EXPECT_FALSE(a_->TryUnload());
  StepUntilTime(lastUse, ResourceManager::cacheResourceTime);
  EXPECT_TRUE(a_->TryUnload());
  EXPECT_EQ(a_->loadStatus(), LoadStatus::None);
  EXPECT_EQ(a_->assetBundle(), nullptr);
  EXPECT_TRUE(log_.Contains("(资源问题)资源包(pkg.a)卸载，是否强制：False"));

  // A second close finds nothing to do.
  a_->Unload();
  EXPECT_EQ(log_.CountContaining("卸载，是否强制"), 1);
}

TEST_F(ResourcePackageTest, DependencyStaysOpenWhileItsDependantIsOpen) {
  TwoPackages(R"({"pkg.b": ["pkg.a"]})");
  EXPECT_EQ(LoadText(b_, "B.txt"), "b");
  ASSERT_TRUE(StepUntil([&] { return a_->loadStatus() == LoadStatus::Complete; }));
  EXPECT_EQ(a_->referenceCount(), 1);
  StepPastIdle({a_.get(), b_.get()});
  // A is idle long enough, so only B's reference keeps it open. Closing B first drops the count to
  // 0 and frees A.
  EXPECT_FALSE(a_->TryUnload());
  EXPECT_TRUE(b_->TryUnload());
  EXPECT_EQ(a_->referenceCount(), 0);
  EXPECT_TRUE(a_->TryUnload());
}

// A package built from an open bundle never referenced the dependencies wired afterwards: its close
// must not take counts it never gave.
TEST_F(ResourcePackageTest, PackageAddedOpenReleasesOnlyWhatItReferenced) {
  ExpectLogged(engine::LogType::Error, "资源包(Startup/Cover)已存在");
  WriteBundle("startup.cover", {{"Cover.txt", TextBytes("cover")}});
  WriteBundle("pkg.a", {{"A.txt", TextBytes("a")}});
  // The bundle is opened through the engine directly, so the package receives it already open and
  // never runs its own opening.
  engine::AssetBundle* bundle =
      engine::AssetBundle::LoadFromFile((root_ / "AssetBundle" / "startup.cover.ab").string());
  ASSERT_NE(bundle, nullptr);
  ASSERT_TRUE(ResourceManager::AddAssetBundle("Startup/Cover", "startup.cover", bundle));
  // The key is taken, so the second call returns false and logs the line announced at the top.
  EXPECT_FALSE(ResourceManager::AddAssetBundle("Startup/Cover", "startup.cover", bundle));
  ApplyManifest(
      R"({"assetBundleDictionary": {"Startup/Cover": {"name": "startup.cover"}, "A": {"name": "pkg.a"}},
                    "packageDependenceDictionary": {"startup.cover": ["pkg.a"]}})");
  auto cover = Package("Startup/Cover");
  auto a = Package("A");
  EXPECT_EQ(cover->assetBundle(), bundle);  // the manifest's entry keeps the open bundle
  EXPECT_EQ(cover->loadStatus(), LoadStatus::Complete);

  StepPastIdle({cover.get()});
  EXPECT_TRUE(cover->TryUnload());
  // A result of -1 would mean the close had given back a reference that was never taken.
  EXPECT_EQ(a->referenceCount(), 0);

  // Opened by the package itself, it references and releases its dependency like any other.
  EXPECT_EQ(LoadText(cover, "Cover.txt"), "cover");
  ASSERT_TRUE(StepUntil([&] { return a->loadStatus() == LoadStatus::Complete; }));
  EXPECT_EQ(a->referenceCount(), 1);
  StepPastIdle({cover.get()});
  EXPECT_TRUE(cover->TryUnload());
  EXPECT_EQ(a->referenceCount(), 0);
}

TEST_F(ResourcePackageTest, SelfDependencyIsIgnored) {
  TwoPackages(R"({"pkg.a": ["pkg.a", "pkg.b"]})");
  ASSERT_TRUE(a_->dependentPackageList().has_value());
  // The manifest lists A and B for A, but only B survives in the list.
  EXPECT_EQ(*a_->dependentPackageList(), APackageBase::PackageList{b_.get()});
  EXPECT_EQ(LoadText(a_, "A.txt"), "a");
  // A reference by A to itself would show up here as 1.
  EXPECT_EQ(a_->referenceCount(), 0);
  StepPastIdle({a_.get()});
  EXPECT_TRUE(a_->TryUnload());
}

TEST_F(ResourcePackageTest, PackageOfAMissingBundleIsAnError) {
  ExpectLogged(engine::LogType::Error, "AssetBundle(pkg.gone)载入失败");
  // Adding a null bundle succeeds, but the resulting package is in Error from the start.
  ASSERT_TRUE(ResourceManager::AddAssetBundle("Gone", "pkg.gone", nullptr));
  auto gone = Package("Gone");
  EXPECT_EQ(gone->loadStatus(), LoadStatus::Error);
  EXPECT_TRUE(log_.Contains("AssetBundle(pkg.gone)载入失败"));
  EXPECT_EQ(LoadText(gone, "X.txt"), "<null>");
  // A package in Error has no open bundle, so there is nothing to close.
  EXPECT_FALSE(gone->TryUnload());
}

TEST_F(ResourcePackageTest, ClosingOffTheMainThreadIsRefused) {
  ExpectLogged(engine::LogType::Error, "在非主线程卸载资源包：pkg.a");
  TwoPackages("{}");
  EXPECT_EQ(LoadText(a_, "A.txt"), "a");
  // The package is made idle first, so the calling thread is the only reason left for a refusal.
  StepPastIdle({a_.get()});
  // Starts as true, so a false afterwards must have come from the call. The join makes it safe to
  // read here.
  bool closed = true;
  std::thread worker([&] { closed = a_->TryUnload(); });
  worker.join();
  EXPECT_FALSE(closed);
  Step();  // worker log lines are written on the main thread
  EXPECT_TRUE(log_.Contains("在非主线程卸载资源包：pkg.a"));
  EXPECT_EQ(a_->loadStatus(), LoadStatus::Complete);
}

TEST_F(ResourcePackageTest, ForceUnloadLeavesAPackageThatIsStillOpening) {
  TwoPackages("{}");
  auto load = a_->LoadAssetAsync<engine::TextAsset>("A.txt");
  // The bundle is still opening, so the forced close returns a finished task and leaves the open
  // running; the load then ends normally.
  auto force = a_->ForceUnload();
  EXPECT_TRUE(force.IsCompleted());
  ASSERT_TRUE(Finish(load));
  EXPECT_EQ(a_->loadStatus(), LoadStatus::Complete);
}
