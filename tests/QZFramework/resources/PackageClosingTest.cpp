// The rules for closing a package that templates were loaded from: everything loaded from it is
// destroyed, so nothing that someone still holds may be in it, and every resource of it goes back
// to None.
#include <gtest/gtest.h>

#include "QZFramework/resources/ResourceManager.h"
#include "ResourceFixture.h"

using namespace QZ::Framework;
using qztest::Png;
using qztest::TemplateBytes;
using qztest::TextBytes;

namespace {

class PackageClosingTest : public qztest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    WriteBundle("pkg.t", {{"Bag.prefab", TemplateBytes("Bag")},
                          {"Icon.png", Png(2, 2)},
                          {"Readme.txt", TextBytes("read me")}});
    WriteBundle("pkg.d", {{"D.txt", TextBytes("d")}});
    ApplyManifest(R"({
      "assetBundleDictionary": {"T": {"name": "pkg.t"}, "D": {"name": "pkg.d"}},
      "packageDependenceDictionary": {"pkg.t": [], "pkg.d": ["pkg.t"]},
      "resourceDependenceDictionary": {"T/Bag.prefab": ["T/Icon.png"], "T/Icon.png": [], "T/Readme.txt": []}
    })");
    package_ = Package("T");
    bag_ = ResourceManager::GetResource<engine::Template>("T/Bag");
    icon_ = ResourceManager::GetResource<engine::Texture2D>("T/Icon");
    readme_ = ResourceManager::GetResource<engine::TextAsset>("T/Readme");
    ASSERT_TRUE(bag_ && icon_ && readme_);
  }
  template <class R>
  void Load(const std::shared_ptr<R>& resource) {
    auto load = resource->PreLoadAsync(LoadPriority::High);
    ASSERT_TRUE(Finish(load));
    ASSERT_EQ(resource->loadStatus(), LoadStatus::Complete) << resource->path();
  }
  void StepPastIdle() {
    StepUntilTime(package_->lastUseTime(), ResourceManager::cacheResourceTime + 0.1f);
  }

  std::shared_ptr<ResourcePackage> package_;
  std::shared_ptr<PrefabResource> bag_;
  std::shared_ptr<TextureResource> icon_;
  std::shared_ptr<TextResource> readme_;
  ResourceReferencer holder_ = ResourceReferencer::New("Holder");
};

}  // namespace

TEST_F(PackageClosingTest, TemplatePackageClosesDestroyingWhatItLoadedButNotInstances) {
  Load(bag_);
  engine::Ref<engine::Template> original = bag_->asset();
  engine::Ref<engine::GameObject> instance = bag_->value();
  ASSERT_TRUE(original && instance);
  // The template announced its dependency; announced resources do not hold the package open.
  EXPECT_EQ(icon_->loadStatus(), LoadStatus::Preload);
  EXPECT_TRUE(icon_->isReferencedBy(bag_->referencer()));
  Load(readme_);

  StepPastIdle();
  EXPECT_FALSE(bag_->TryUnload(false));  // a template goes only with its package
  EXPECT_TRUE(package_->TryUnload());
  EXPECT_EQ(package_->loadStatus(), LoadStatus::None);
  EXPECT_FALSE(original);
  EXPECT_TRUE(instance);
  for (const IResource* resource :
       {static_cast<IResource*>(bag_.get()), static_cast<IResource*>(icon_.get()),
        static_cast<IResource*>(readme_.get())}) {
    EXPECT_EQ(resource->loadStatus(), LoadStatus::None) << resource->path();
  }
  EXPECT_EQ(icon_->referencerCount(), 0);
  EXPECT_TRUE(log_.Contains("预制件卸载资源：T/Bag"));
  EXPECT_TRUE(log_.Contains("强制卸载资源包：pkg.t"));

  // Loading again works from scratch.
  Load(bag_);
  EXPECT_NE(bag_->asset(), nullptr);
}

TEST_F(PackageClosingTest, ReferencedAssetOfATemplatePackageKeepsItOpen) {
  Load(bag_);
  Load(readme_);
  readme_->AddReference(holder_, "shown");
  StepPastIdle();
  EXPECT_FALSE(package_->TryUnload());
  EXPECT_EQ(bag_->loadStatus(), LoadStatus::Complete);  // nothing was released by the refusal
  EXPECT_EQ(readme_->value(), "read me");

  readme_->RemoveReference(holder_, "shown");
  EXPECT_TRUE(package_->TryUnload());
  EXPECT_EQ(readme_->loadStatus(), LoadStatus::None);
}

// References held by the package's own templates go with them.
TEST_F(PackageClosingTest, LoadedDependencyHeldOnlyByItsTemplateDoesNotBlock) {
  Load(bag_);
  Load(icon_);
  EXPECT_TRUE(icon_->isReferencedBy(bag_->referencer()));
  StepPastIdle();
  EXPECT_TRUE(package_->TryUnload());
  EXPECT_EQ(icon_->loadStatus(), LoadStatus::None);
  EXPECT_EQ(icon_->referencerCount(), 0);
}

TEST_F(PackageClosingTest, ReferencedTemplateKeepsItsPackageOpen) {
  Load(bag_);
  bag_->AddReference(holder_, "");
  StepPastIdle();
  bag_->TryUnloadImmediately();
  EXPECT_TRUE(log_.Contains("尝试立刻卸载失败，引用数：1"));
  EXPECT_FALSE(package_->TryUnload());
  bag_->RemoveReference(holder_, "");
  bag_->TryUnloadImmediately();  // asks its package, which is idle: it closes now
  EXPECT_EQ(package_->loadStatus(), LoadStatus::None);
  EXPECT_EQ(bag_->loadStatus(), LoadStatus::None);
}

TEST_F(PackageClosingTest, ForceUnloadWaitsForLoadsResetsEverythingAndWarnsAboutDependants) {
  auto dependant = Package("D");
  auto d = dependant->LoadAssetAsync<engine::TextAsset>("D.txt");
  ASSERT_TRUE(Finish(d));
  ASSERT_TRUE(StepUntil([&] { return package_->loadStatus() == LoadStatus::Complete; }));
  Load(bag_);
  Load(readme_);
  readme_->AddReference(holder_, "");  // forced: it goes all the same

  auto inFlight = package_->LoadAssetAsync<engine::TextAsset>("Readme");
  auto force = package_->ForceUnload();
  EXPECT_FALSE(force.IsCompleted());
  EXPECT_EQ(package_->loadStatus(), LoadStatus::Complete);
  ASSERT_TRUE(Finish(force));
  EXPECT_TRUE(inFlight.IsCompleted());
  EXPECT_NE(inFlight.Result(), nullptr);  // it ended before the bundle closed
  EXPECT_EQ(package_->loadStatus(), LoadStatus::None);
  EXPECT_EQ(bag_->loadStatus(), LoadStatus::None);
  EXPECT_EQ(readme_->loadStatus(), LoadStatus::None);
  EXPECT_TRUE(log_.Contains("强制卸载资源包(pkg.t)时仍有1个资源包依赖它"));

  // The dependant still counts on it; its own close gives that back exactly once.
  EXPECT_EQ(package_->referenceCount(), 1);
  Load(readme_);
  EXPECT_EQ(readme_->value(), "read me");
  Load(bag_);
  StepUntilTime(dependant->lastUseTime(), ResourceManager::cacheResourceTime + 0.1f);
  EXPECT_TRUE(dependant->TryUnload());
  EXPECT_EQ(package_->referenceCount(), 0);
}

// A template's dependency in another package that was announced but never loaded must not keep
// that package open, and goes back to None once the template is gone.
TEST_F(PackageClosingTest, AnnouncedDependencyInAnotherTemplatePackageDoesNotKeepItOpen) {
  WriteBundle("pkg.u", {{"Frame.prefab", TemplateBytes("Frame")}});
  ApplyManifest(R"({"assetBundleDictionary": {"U": {"name": "pkg.u"}},
                    "resourceDependenceDictionary": {"U/Frame.prefab": ["T/Readme.txt"]}})");
  auto frame = ResourceManager::GetResource<engine::Template>("U/Frame");
  Load(frame);
  EXPECT_EQ(readme_->loadStatus(), LoadStatus::Preload);
  Load(bag_);
  StepPastIdle();
  EXPECT_TRUE(package_->TryUnload());
  EXPECT_EQ(readme_->loadStatus(), LoadStatus::None);
  EXPECT_EQ(readme_->referencerCount(), 1);  // the frame still counts on it

  auto other = Package("U");
  StepUntilTime(other->lastUseTime(), ResourceManager::cacheResourceTime + 0.1f);
  EXPECT_TRUE(other->TryUnload());
  EXPECT_EQ(readme_->referencerCount(), 0);
}
