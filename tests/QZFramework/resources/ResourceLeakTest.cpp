// Cycles of load, instantiate, show, destroy and sweep leave nothing behind: every package closed,
// every resource unloaded and unreferenced, no asset alive, the load budget whole. Run under the
// Asan build, leak detection also catches a load whose task frame never ends.
#include <gtest/gtest.h>

#include "QZFramework/resources/ResourceManager.h"
#include "QZFramework/resources/TextureResourceUser.h"
#include "ResourceFixture.h"

using namespace QZ::Framework;
using qztest::Png;
using qztest::TemplateBytes;
using qztest::TextBytes;

namespace {

// Ten packages of ten templates give 100 templates, and SetUp pairs each with one texture of the
// same number, so every cycle handles 100 instances and 100 shown textures.
constexpr int kTemplatePackages = 10;
constexpr int kTemplatesPerPackage = 10;
constexpr int kTemplates = kTemplatePackages * kTemplatesPerPackage;
constexpr int kCycles = 10;

// Integer division picks the package and the remainder picks the entry in it: 37 gives "T3/Bag7".
// SetUp fills the bundles by the same split, so the two must change together. The path carries no
// extension; SetUp appends ".prefab" for the dependency table.
std::string TemplatePath(int i) {
  return "T" + std::to_string(i / kTemplatesPerPackage) + "/Bag" +
         std::to_string(i % kTemplatesPerPackage);
}
std::string TexturePath(int i) { return "Tex/Icon" + std::to_string(i); }

class ResourceLeakTest : public qztest::ResourceTest {
 protected:
  // Builds the manifest's three dictionaries as text while writing the bundles they describe. All
  // textures share one bundle, "tex", on which every template package depends.
  void SetUp() override {
    ResourceTest::SetUp();
    std::string bundles, packageDependences, resourceDependences;
    std::vector<qztest::Entry> textures;
    for (int i = 0; i < kTemplates; ++i) {
      textures.emplace_back("Icon" + std::to_string(i) + ".png", Png(2, 2));
      // Each texture is listed with no dependences, and the template of the same number is listed
      // as needing it, so loading template i also involves texture i.
      resourceDependences += "\"" + TexturePath(i) + ".png\": [], ";
      resourceDependences +=
          "\"" + TemplatePath(i) + ".prefab\": [\"" + TexturePath(i) + ".png\"], ";
    }
    for (int p = 0; p < kTemplatePackages; ++p) {
      std::vector<qztest::Entry> templates;
      for (int j = 0; j < kTemplatesPerPackage; ++j)
        templates.emplace_back("Bag" + std::to_string(j) + ".prefab", TemplateBytes("Bag"));
      // The path key is "T3" but the bundle is named "t3". The package dependency table is keyed
      // by bundle name, so it uses the lower-case form.
      const std::string name = "t" + std::to_string(p);
      WriteBundle(name, templates);
      bundles += "\"T" + std::to_string(p) + "\": {\"name\": \"" + name + "\"}, ";
      packageDependences += "\"" + name + "\": [\"tex\"], ";
    }
    WriteBundle("tex", textures);
    WriteBundle("default", {{"Shared.txt", TextBytes("shared")}});
    // Cuts the final ", ", which JSON does not allow before a closing brace. The other two strings
    // keep theirs because a fixed "Tex" or "tex" entry follows them.
    resourceDependences.resize(resourceDependences.size() - 2);
    ASSERT_TRUE(
        Initialize("{\"assetBundleDictionary\": {" + bundles + "\"Tex\": {\"name\": \"tex\"}}, " +
                   "\"packageDependenceDictionary\": {" + packageDependences + "\"tex\": []}, " +
                   "\"resourceDependenceDictionary\": {" + resourceDependences + "}}"));
  }
};

}  // namespace

TEST_F(ResourceLeakTest, CyclesOfInstancesAndTexturesEndWithEverythingReleased) {
  ExpectLogged(engine::LogType::Error,
               "(__sys/ResourceMap)拆分失败");  // this content has no name map
  // Taken after SetUp has initialised the manager, so whatever initialisation itself keeps alive
  // is part of the baseline.
  const std::size_t assetsBefore = engine::AssetStore::count();
  std::vector<std::shared_ptr<PrefabResource>> templates;
  std::vector<std::shared_ptr<TextureResource>> textures;
  // These handles outlive the cycles, so the same objects can be inspected after each sweep.
  // Holding a shared_ptr does not count as a reference: the counts are expected to reach 0 while
  // the vectors still own the resources.
  std::vector<std::shared_ptr<ResourcePackage>> packages{ResourceManager::GetPackage("Tex")};
  for (int i = 0; i < kTemplates; ++i) {
    templates.push_back(ResourceManager::GetResource<engine::Template>(TemplatePath(i)));
    textures.push_back(ResourceManager::GetResource<engine::Texture2D>(TexturePath(i)));
  }
  for (int p = 0; p < kTemplatePackages; ++p)
    packages.push_back(ResourceManager::GetPackage("T" + std::to_string(p)));

  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    std::vector<engine::Task<engine::GameObject*>> instances;
    std::vector<engine::Task<engine::Texture2D*>> shown;
    std::vector<engine::GameObject*> images;
    for (int i = 0; i < kTemplates; ++i) {
      instances.push_back(ResourceManager::CreatePrefabInstance(TemplatePath(i)));
      engine::GameObject* image = engine::GameObject::Create("Image");
      image->AddComponent<qztest::TestRawImage>();
      // The texture is held through a TextureResourceUser on its own object, besides being a
      // dependence of the template instantiated above. Both ways of holding it must be undone by
      // the end of the cycle.
      shown.push_back(image->AddComponent<TextureResourceUser>()->SetResource(
          textures[static_cast<std::size_t>(i)]));
      images.push_back(image);
    }
    // Waits for both groups, because the results read below exist only once their tasks have
    // completed.
    ASSERT_TRUE(StepUntil([&] {
      return std::all_of(instances.begin(), instances.end(),
                         [](auto& t) { return t.IsCompleted(); }) &&
             std::all_of(shown.begin(), shown.end(), [](auto& t) { return t.IsCompleted(); });
    }));
    for (int i = 0; i < kTemplates; ++i) {
      ASSERT_NE(instances[static_cast<std::size_t>(i)].Result(), nullptr) << TemplatePath(i);
      ASSERT_NE(shown[static_cast<std::size_t>(i)].Result(), nullptr) << TexturePath(i);
      engine::Destroy(instances[static_cast<std::size_t>(i)].Result());
      engine::Destroy(images[static_cast<std::size_t>(i)]);
    }
    // With 30 s of caching and a 10 s sweep this is 50 s. One interval covers a resource whose
    // idle time ends just after a beat; the second leaves a further beat for what can close only
    // afterwards.
    StepSeconds(ResourceManager::cacheResourceTime + 2 * ResourceManager::kSweepInterval, 0.25f);

    for (const auto& package : packages)
      EXPECT_EQ(package->loadStatus(), LoadStatus::None) << package->path();
    for (int i = 0; i < kTemplates; ++i) {
      const auto& t = templates[static_cast<std::size_t>(i)];
      const auto& x = textures[static_cast<std::size_t>(i)];
      EXPECT_EQ(t->loadStatus(), LoadStatus::None) << t->path();
      EXPECT_EQ(x->loadStatus(), LoadStatus::None) << x->path();
      EXPECT_EQ(t->referencerCount() + x->referencerCount(), 0) << t->path();
    }
    EXPECT_EQ(engine::AssetStore::count(), assetsBefore);
    EXPECT_EQ(AResourceBase<>::validLoaderCount(), AResourceBase<>::kMaxLoaderCount);
    // The expectations above do not stop the test, so it leaves after the first bad cycle instead
    // of repeating the same failures in the later ones.
    if (HasFailure()) break;
  }
}
