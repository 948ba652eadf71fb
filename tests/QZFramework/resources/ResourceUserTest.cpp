// Resource users switch to the newest request only, keep the old resource until the new one has
// loaded, and let go when their object goes, even in the middle of a load.
#include <gtest/gtest.h>

#include "QZFramework/resources/PrefabResourceUser.h"
#include "QZFramework/resources/ResourceManager.h"
#include "QZFramework/resources/SpriteResourceUser.h"
#include "QZFramework/resources/TextureResourceUser.h"
#include "ResourceFixture.h"

using namespace QZ::Framework;
using qztest::Png;
using qztest::TemplateBytes;

namespace {

using qztest::TestRawImage;

class ResourceUserTest : public qztest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    WriteBundle("img",
                {{"A.png", Png(1, 1)}, {"B.png", Png(2, 2)}, {"Bag.prefab", TemplateBytes("Bag")}});
    ApplyManifest(R"({"assetBundleDictionary": {"Img": {"name": "img"}}})");
    a_ = ResourceManager::GetResource<engine::Texture2D>("Img/A");
    b_ = ResourceManager::GetResource<engine::Texture2D>("Img/B");
    object_ = engine::GameObject::Create("Image");
    image_ = object_->AddComponent<TestRawImage>();
    user_ = object_->AddComponent<TextureResourceUser>();
    Step();  // Start: the user finds the image
  }
  // Loads without any user holding it.
  void Preload(const std::shared_ptr<TextureResource>& texture) {
    auto load = texture->PreLoadAsync(LoadPriority::High);
    ASSERT_TRUE(Finish(load));
  }
  bool Holds(const std::shared_ptr<TextureResource>& texture) const {
    return texture->isReferencedBy(user_->referencer());
  }

  std::shared_ptr<TextureResource> a_, b_;
  engine::GameObject* object_ = nullptr;
  TestRawImage* image_ = nullptr;
  TextureResourceUser* user_ = nullptr;
};

}  // namespace

TEST_F(ResourceUserTest, OnlyTheNewestRequestSwitchesAndTheOldStaysUntilTheNewHasLoaded) {
  ExpectLogged(engine::LogType::Error, "AssetBundle 'img' has no asset 'Missing'");
  ExpectLogged(engine::LogType::Error, "载入资源(Img/Missing)失败");
  auto first = user_->SetResource(a_);
  ASSERT_TRUE(Finish(first));
  EXPECT_EQ(first.Result(), a_->asset());
  EXPECT_EQ(image_->shown, a_->asset());

  // A is held; C is asked for, then B overtakes it.
  const auto c = ResourceManager::GetResource<engine::Texture2D>("Img/Missing");
  auto toC = user_->SetResource(c);
  auto toB = user_->SetResource(b_);
  EXPECT_EQ(user_->lastResource(), b_);
  // Asking for the current one again neither waits nor cancels B.
  auto toA = user_->SetResource(a_);
  ASSERT_TRUE(toA.IsCompleted());
  EXPECT_EQ(toA.Result(), nullptr);

  ASSERT_TRUE(StepUntil([&] {
    if (!toB.IsCompleted()) {
      EXPECT_TRUE(Holds(a_));
      EXPECT_EQ(image_->shown, a_->asset());
    }
    EXPECT_FALSE(Holds(c)) << "an overtaken request referenced its resource";
    return toB.IsCompleted() && toC.IsCompleted();
  }));
  EXPECT_EQ(toC.Result(), nullptr);
  EXPECT_EQ(toB.Result(), b_->asset());
  EXPECT_EQ(user_->resource(), b_);
  EXPECT_TRUE(Holds(b_));
  EXPECT_FALSE(Holds(a_));
  EXPECT_EQ(a_->referencerCount(), 0);
  EXPECT_EQ(image_->shown, b_->asset());
}

TEST_F(ResourceUserTest, EmptyOrFailedRequestStillSwitchesAndClearsTheImage) {
  ExpectLogged(engine::LogType::Error, "AssetBundle 'img' has no asset 'Missing'");
  ExpectLogged(engine::LogType::Error, "载入资源(Img/Missing)失败");
  auto toA = user_->SetResource(a_);
  ASSERT_TRUE(Finish(toA));
  auto toNothing = user_->SetResource(nullptr);
  ASSERT_TRUE(toNothing.IsCompleted());  // nothing to load
  EXPECT_EQ(user_->resource(), nullptr);
  EXPECT_EQ(a_->referencerCount(), 0);
  EXPECT_FALSE(image_->shown);

  const auto missing = ResourceManager::GetResource<engine::Texture2D>("Img/Missing");
  auto toMissing = user_->SetResource(missing);
  ASSERT_TRUE(Finish(toMissing));
  EXPECT_EQ(toMissing.Result(), nullptr);
  EXPECT_EQ(user_->resource(), missing);
  EXPECT_TRUE(Holds(missing));
  EXPECT_FALSE(image_->shown);
}

TEST_F(ResourceUserTest, UserDestroyedWhileLoadingIsNeverTouchedAndHoldsNothing) {
  auto toA = user_->SetResource(a_);
  ASSERT_TRUE(Finish(toA));
  auto toB = user_->SetResource(b_);
  ASSERT_FALSE(toB.IsCompleted());
  engine::DestroyImmediate(object_);
  EXPECT_EQ(a_->referencerCount(), 0);  // let go at once
  Step();                               // the user's memory goes back after this frame
  ASSERT_TRUE(Finish(toB));
  EXPECT_EQ(toB.Result(), nullptr);
  EXPECT_EQ(b_->referencerCount(), 0);
  EXPECT_EQ(b_->loadStatus(), LoadStatus::Complete);  // loaded for nobody: the sweep's to release
}

TEST_F(ResourceUserTest, TextureUserShowsAResourceCompleteBeforeItsFirstFrame) {
  Preload(a_);
  engine::GameObject* other = engine::GameObject::Create("Other");
  auto* image = other->AddComponent<TestRawImage>();
  auto* user = other->AddComponent<TextureResourceUser>();
  auto set = user->SetResource(a_);
  ASSERT_TRUE(set.IsCompleted());  // loaded already
  EXPECT_FALSE(image->shown);      // the image is found on the first frame
  Step();
  EXPECT_EQ(image->shown, a_->asset());

  // Not Complete at Start: cleared.
  engine::GameObject* third = engine::GameObject::Create("Third");
  auto* blank = third->AddComponent<TestRawImage>();
  third->AddComponent<TextureResourceUser>()->set_resource(b_);
  Step();
  EXPECT_EQ(blank->calls, 1);
  EXPECT_FALSE(blank->shown);
}

TEST_F(ResourceUserTest, SpriteCallbackIsOneShot) {
  auto* user = object_->AddComponent<SpriteResourceUser>();
  std::vector<engine::Sprite*> calls;
  user->SpriteLoadComplete = [&](engine::Sprite* sprite) { calls.push_back(sprite); };
  const auto spriteA = ResourceManager::GetResource<engine::Sprite>("Img/A");
  auto first = user->SetResource(spriteA);
  ASSERT_TRUE(Finish(first));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], spriteA->asset());
  EXPECT_TRUE(spriteA->isReferencedBy(user->referencer()));
  auto second = user->SetResource(ResourceManager::GetResource<engine::Sprite>("Img/B"));
  ASSERT_TRUE(Finish(second));
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(spriteA->referencerCount(), 0);
}

// An object that never became active gets no OnDestroy; its user still lets go.
TEST_F(ResourceUserTest, UserOfAnInactiveObjectLetsGoWhenFreed) {
  const auto bag = ResourceManager::GetResource<engine::Template>("Img/Bag");
  engine::GameObject* inactive = engine::GameObject::Create("Inactive");
  inactive->SetActive(false);
  auto* user = inactive->AddComponent<PrefabResourceUser>();
  user->set_resource(bag);
  EXPECT_EQ(bag->referencerCount(), 1);
  user->set_resource(nullptr);  // the setter lets go of what it held
  EXPECT_EQ(bag->referencerCount(), 0);
  user->set_resource(bag);
  engine::Destroy(inactive);
  Step();
  EXPECT_EQ(bag->referencerCount(), 0);
}
